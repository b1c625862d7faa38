#!/bin/sh
# dosbox_run.sh: one DOSBox run in the current directory, with dosbox.conf (which mounts c/
# as C:), its output in dosbox.out. Without keys DOSBox runs headless; with keys it runs on an
# Xvfb of its own and gets them through xdotool, each word of keys being an xdotool key name,
# "menu" to wait until the window shows the menu, file:NAME until C:\NAME exists, "pause" for
# two seconds, or "shot" for an xwd of the window into window.xwd. A key is held for 120 ms,
# long enough for the menu's once-a-frame look at its table, and keys are half a second apart.
# A complaint about the session (no menu, no file) goes to standard error.
#   dosbox_run.sh SECONDS [--full-drive] [KEY...]
# --full-drive runs with C: on a drive that has no room left: c/'s files on a small tmpfs
# filled up, in a mount namespace of the run's own (so nothing outlives it); c/ holds what
# the run left there afterwards.
set -u
seconds=$1
shift

if [ "${1:-}" = --full-drive ]; then
    shift
    rm -rf c.after c.copied
    mkdir c.after
    script=$(readlink -f "$0")
    unshare -rm sh -c '
        cp -a c c.before &&
        mount -t tmpfs -o size=1m tmpfs c &&
        cp -a c.before/. c/ &&
        rm -rf c.before || exit 70
        dd if=/dev/zero of=c/FILL.DAT bs=1k 2>/dev/null
        sh "$0" "$@"
        status=$?
        rm -f c/FILL.DAT
        cp -a c/. c.after/ && : >c.copied
        exit $status' "$script" "$seconds" "$@"
    status=$?
    if [ -e c.copied ]; then
        rm -rf c && mv c.after c && rm -f c.copied
    else
        rm -rf c.after c.before
        echo "no full drive: the tmpfs could not be set up or read back" >&2
    fi
    exit $status
fi

if [ $# -eq 0 ]; then
    HOME=. SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout "$seconds" \
        dosbox -conf dosbox.conf >dosbox.out 2>&1
    exit 0
fi

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt 2>xvfb.err &
server=$!
# A loaded machine can take its time to start the server.
i=0
while ! grep -q '[0-9]' display.txt 2>/dev/null && [ $i -lt 1200 ]; do
    kill -0 $server 2>/dev/null || break
    sleep 0.05; i=$((i+1))
done
if ! grep -q '[0-9]' display.txt 2>/dev/null; then
    echo "no display: $(cat xvfb.err 2>/dev/null)" >&2
    kill $server 2>/dev/null
    exit 1
fi
export DISPLAY=":$(tr -d '\n' <display.txt).0"
HOME=. SDL_AUDIODRIVER=dummy timeout "$seconds" dosbox -conf dosbox.conf >dosbox.out 2>&1 &
dosbox=$!
window=$(timeout 60 xdotool search --sync --class dosbox | head -n 1)
[ -n "$window" ] || echo "no DOSBox window" >&2
# The menu is on the screen when row 300 of the window holds the blue of its background
# (#1133AA) faded in, a colour no text attribute makes (their blues have no green, their
# cyans much): xwd's header gives where the row starts and the bits a pixel (bytes blue,
# green, red in that order).
menu_shown() {
    xwd -silent -id "$window" >shot.xwd 2>/dev/null || return 1
    set -- $(od -An -tu4 --endian=big -N100 shot.xwd)
    [ $# -ge 20 ] || return 1
    offset=$(($1 + ${20} * 12 + 300 * ${13}))
    od -An -tu1 -v -j "$offset" -N "${13}" shot.xwd |
        awk -v step=$((${12} / 8 * 8)) '{ for (i = 1; i <= NF; i++) v[n++] = $i }
            END { for (i = 0; i + 2 < n; i += step)
                      if (v[i] > 150 && v[i + 1] > 30 && v[i + 1] < 110 && v[i + 2] < 60) {
                          found = 1; exit }
                  exit !found }'
}
until_menu() {
    i=0
    while [ $i -lt 1200 ]; do
        menu_shown && return 0
        kill -0 $dosbox 2>/dev/null || return 1
        sleep 0.05; i=$((i+1))
    done
    return 1
}
until_file() {
    i=0
    while [ $i -lt 1200 ]; do
        [ -e "c/$1" ] && return 0
        kill -0 $dosbox 2>/dev/null || return 1
        sleep 0.05; i=$((i+1))
    done
    return 1
}
key() {
    xdotool windowfocus "$window" 2>/dev/null
    xdotool keydown "$1" sleep 0.12 keyup "$1" sleep 0.5
}
for k in "$@"; do
    case $k in
        menu) until_menu || echo "no menu" >&2 ;;
        file:*) until_file "${k#file:}" || echo "no ${k#file:}" >&2 ;;
        pause) sleep 2 ;;
        shot) xwd -silent -id "$window" >window.xwd ;;
        *) key "$k" ;;
    esac
done
wait $dosbox
kill $server
wait $server 2>/dev/null
true
