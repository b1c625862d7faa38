// main: the launcher as a process: the host's own options, then the host chosen and set up
// from the environment, and the program run once on the virtual PC.
#include <cstdio>
#include <cstring>
#include <string>

#include "host.h"

// Runs the launcher process: it answers a request for help or the version itself, and otherwise
// turns the environment into settings and hands the DOS program's entry to host_run. The entry
// declared here is never called directly. It travels as a function pointer, and host_run calls it
// at most once, after the script, capture directory and window are ready and the machine is
// switched on. Settings must therefore be complete before that call, since nothing here can alter
// them afterwards.
int brivane_main(int argc, char **argv);

namespace {

// A raw string, so the backslash in C:\BRIVANE.EXE and the quotes need no escapes; a closing
// parenthesis followed directly by a double quote would end it early. Its numbers are typed by
// hand: the 700 frames repeat HOST_FRAMES_AFTER_SCRIPT, and the upper limits of scale and volume
// are enforced through WINDOW_SCALE_MOST and WINDOW_VOLUME_MOST, so a change there must be made
// here as well.
constexpr const char *USAGE = R"(Usage: brivane -WITHINBATCH
       brivane --help | -h | --version

brivane is a game-launcher menu for collections of DOS games: a DOS program for a VGA PC
with an AdLib card, run here on a virtual PC of its own. It shows the games of DATABASE.TXT
in the current directory as a grid of pictures. When you choose a game's action it writes
the action's DOS commands into VANERUN.BAT and ends with exit code 0, for a wrapper to run.

Start it through the wrapper, which runs VANERUN.BAT in DOSBox and brings the menu back:

    runbvane [COLLECTION-DIRECTORY]        (runbvane --help tells more)

The current directory holds DATABASE.TXT (the games), VEVA12.CHR (the font) and
BRIVANE.INI (the menu's settings, written when it ends). Every command line other than
the options above goes to the DOS program as it stands.

In the menu: the cursor keys move, a letter jumps, Enter starts, Shift opens a game's
actions, Esc goes back or leaves, F3 calibrates the joystick, F2 quiets it, Alt+Enter
switches between a window and full screen. A game pad's stick and buttons are the
joystick; its Back button is F3 and its Start button Esc.

Environment:
  BRIVANE_HOST           window or headless (default: window when a display is there)
  BRIVANE_INPUT          an input script to play, one event a line (below)
  BRIVANE_CAPTURE        a directory for the script's shots, audio.wav, opl.txt, frames.tsv
  BRIVANE_DOS_PATH       the program's path as DOS gives it (default C:\BRIVANE.EXE)
  BRIVANE_ADLIB          1 an AdLib card is present (default), 0 none
  BRIVANE_JOYSTICK       1 a stick is on the game port, 0 none (default: headless 0,
                         window 1 while a stick or pad is plugged in)
  BRIVANE_SCALE          the window's size in 320 x 240 steps, 1 to 16 (default: as the
                         window was last left, else 3)
  BRIVANE_FULLSCREEN     1 full screen, 0 a window (default: as last left)
  BRIVANE_SQUARE_PIXELS  1 square pixels instead of the monitor's 4:3 (default 0)
  BRIVANE_VOLUME         the window's sound in per cent of the card's level, 0 to 800
                         (default 400; the capture keeps the card's own level)
  BRIVANE_QUIET_NO_SOUND 1: a window without a sound output does not say so (runbvane sets
                         it for every menu after the first, which said it); default 0
A value a setting does not take stops brivane before the menu starts (exit code 2).
The window's full screen and size are kept in $XDG_CONFIG_HOME/brivane/window.conf
(~/.config/brivane/window.conf). When the menu stops on an error before it was shown (a
missing DATABASE.TXT or VEVA12.CHR), the window stays open on the message, with what to do
about it, until you press a key or a pad button or close the window (or the input script
presses a key or a button, or switches the machine off).

Input script, one event a line; frame N is the Nth vertical retrace from power-on; # starts
a comment:
  <frame> press|release|tap <KEY>     ESC, RETURN, NUM_UP, F3, A, LSHIFT ...
  <frame> axis <0-3> <-32768..32767>  stick axes: 0, 1 stick A's X and Y
  <frame> button <0-3> down|up
  <frame> shot <file.png>             the picture, into BRIVANE_CAPTURE
  <frame> poweroff                    switch the machine off (exit code 1)
Headless, the machine goes off 700 frames after the script's last event.

Exit codes:
  0    an action was chosen: VANERUN.BAT holds its commands
  1    the menu was left, stopped on an error, or the machine was switched off
  2    the host could not start: a bad setting, a malformed script, no window
  255  the program's own check of a contract failed
)";

}   // namespace

int main(int argc, char **argv)
{
    // Only the first argument is compared: "brivane -WITHINBATCH --help" still runs the program
    // with both words. The argc test comes first because argv[1] is null when there are no
    // arguments, and strcmp must not be given null. Answering before the environment is read keeps
    // the help available even when a setting is bad.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("brivane %s\n", BRIVANE_VERSION);
        return 0;
    }
    // Starts from the defaults in host_settings; an absent variable such as BRIVANE_ADLIB leaves
    // its default standing.
    host_settings settings;
    std::string error;
    // Reading stops at the first value refused, so one run reports one bad setting:
    // BRIVANE_ADLIB=2 prints "brivane: BRIVANE_ADLIB must be 0 or 1, not '2'". The settings are
    // then only partly filled and must not reach host_run.
    if (!host_settings_from_environment(&settings, &error)) {
        std::fprintf(stderr, "brivane: %s\n", error.c_str());
        return 2;
    }
    // May not return: a switch-off ends the process inside the call with code 1, so cleanup placed
    // after it would be skipped. The host's own argv[0] is replaced there by the DOS path.
    return host_run(settings, argc, argv, brivane_main);
}
