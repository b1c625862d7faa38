; SETUP.COM: the sound setup of a game of the sample collection, one program assembled once for
; each game that has one, with its title: in text mode it looks for an AdLib card at port 388h
; the way games of its time did (its timer 1 must set the status bits within 80 us) and says
; what it found; any key (or, with /ONCE, at once) ends it in text mode with errorlevel 0.
; Build: nasm -f bin -i examples/dos/ -P GAME.INC, where GAME.INC defines TITLE (a string
; without '$').

        cpu 186
        org 100h

%include "COMMON.INC"

%ifndef TITLE
%error "TITLE is not defined: assemble with -P and the game's include file"
%endif

; The AdLib card.
ADLIB_STATUS    equ 388h        ; read: the status byte; write: the register to set
ADLIB_DATA      equ 389h        ; write-only: the register's new value
TIMER_CONTROL   equ 04h         ; 60h masks both timers, 80h resets their flags, 21h starts 1
TIMER_1         equ 02h         ; the count timer 1 starts from (80 us a step)
STATUS_BITS     equ 0E0h        ; IRQ, timer 1 and timer 2 flags
TIMER_1_FIRED   equ 0C0h
ADDRESS_READS   equ 6           ; status reads the card needs after a register number ...
DATA_READS      equ 35          ; ... and after a value
FIRING_READS    equ 1000        ; status reads for timer 1 to fire: far more than 80 us

start:
        call    parse_switch
        mov     ax, MODE_TEXT
        int     10h
        mov     dx, heading
        call    print
        call    adlib_detect
        mov     dx, found
        je      .say
        mov     dx, none
.say:   call    print
        mov     dx, hint
        call    print
        cmp     byte [once], 0
        jne     .leave
        mov     ah, 00h                 ; INT 16h AH=0: wait for a key and take it
        int     16h
.leave: text_mode_exit

        common_routines

; Prints the '$'-terminated text at DX through DOS.
print:
        mov     ah, 09h
        int     21h
        ret

; Sets AdLib register AH to AL, with the pauses the card needs.
adlib_write:
        push    ax
        mov     dx, ADLIB_STATUS
        mov     al, ah
        out     dx, al
        mov     cx, ADDRESS_READS
.a:     in      al, dx
        loop    .a
        pop     ax
        inc     dx                      ; ADLIB_DATA
        out     dx, al
        dec     dx
        mov     cx, DATA_READS
.d:     in      al, dx
        loop    .d
        ret

; ZF set when an AdLib card answers: its timer flags clear after a reset, and timer 1 started
; from FFh sets them in one step.
adlib_detect:
        mov     ax, TIMER_CONTROL << 8 | 60h
        call    adlib_write
        mov     ax, TIMER_CONTROL << 8 | 80h
        call    adlib_write
        mov     dx, ADLIB_STATUS
        in      al, dx
        mov     bl, al
        mov     ax, TIMER_1 << 8 | 0FFh
        call    adlib_write
        mov     ax, TIMER_CONTROL << 8 | 21h
        call    adlib_write
        mov     dx, ADLIB_STATUS
        mov     cx, FIRING_READS
.wait:  in      al, dx
        loop    .wait
        mov     bh, al
        mov     ax, TIMER_CONTROL << 8 | 60h
        call    adlib_write
        mov     ax, TIMER_CONTROL << 8 | 80h
        call    adlib_write
        and     bx, STATUS_BITS << 8 | STATUS_BITS
        cmp     bx, TIMER_1_FIRED << 8
        ret

heading:        db      TITLE, ": sound setup", 13, 10, 13, 10, "$"
found:          db      "Sound card: an AdLib (OPL2) answers at port 388h.", 13, 10
                db      "Music and sound effects will play through it.", 13, 10, "$"
none:           db      "Sound card: none answers at port 388h.", 13, 10
                db      "The game will play without music.", 13, 10, "$"
hint:           db      13, 10, "Any key returns to the menu.", 13, 10, "$"
seed:           dw      1               ; random's, which this program does not call
