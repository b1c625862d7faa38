; SCENE.COM: the title screen of a game of the sample collection, one program assembled once for
; each game with its title: a pattern in mode 13h whose colours flow through it, the game's name
; printed through the BIOS; any key (or, with /ONCE, the first frame) ends it in text mode with
; errorlevel 0. Build: nasm -f bin -i examples/dos/ -P GAME.INC, where GAME.INC defines TITLE
; (a string) and the defaults DEFAULT_SCENE, DEFAULT_HUE and DEFAULT_SPEED.
;
; The command line may choose other ones, any case, in any order:
;   /SCENE:n   the pattern, 0 to 6: stripes, rings, plasma, diamond, waves, tunnel, tiles
;   /HUE:n     the colours, 0 to 7: dusk, night, forest, ember, ice, violet, sand, neon
;   /SPEED:n   how fast the colours flow, 1 to 9 palette steps a frame
; A value out of range, or a switch without a digit, leaves the default.

        cpu 186
        org 100h

%include "COMMON.INC"

%ifndef TITLE
%error "TITLE is not defined: assemble with -P and the game's include file"
%endif

; The palette: entries FIRST to FIRST + GRADIENT - 1 take turns through one gradient, dark to
; bright and back, shifted by the phase each frame; entry 0 stays black behind the text, which
; is drawn in TEXT_COLOUR, white.
FIRST           equ 1
GRADIENT        equ 128
HALF            equ GRADIENT / 2
TEXT_COLOUR     equ 255
SCENES          equ 7
HUES            equ 8
CENTRE_X        equ SCREEN_W / 2
CENTRE_Y        equ SCREEN_H / 2
TEXT_COLUMNS    equ 40              ; the BIOS's text grid in mode 13h: 40 x 25 characters
TITLE_ROW       equ 11
HINT_ROW        equ 14
SETTINGS_ROW    equ 23

start:
        call    parse_switch
        call    options_parse
        mov     ax, MODE_13H
        int     10h
        call    gradient_make
        call    tables_make
        call    pattern_draw
        mov     dx, DAC_WRITE_INDEX
        mov     al, TEXT_COLOUR
        out     dx, al
        inc     dx                      ; DAC_DATA
        mov     al, 63
        out     dx, al
        out     dx, al
        out     dx, al
        call    texts_show
        call    palette_rotate
frame:
        call    retrace_wait
        call    palette_rotate
        cmp     byte [once], 0
        jne     leave
        next_frame_unless_key frame
leave:  text_mode_exit

        common_routines

; Looks for the switch /NAME:d in the command tail, any case: SI the name with its colon, CX its
; length. CF clear and AL the digit's value when found; CF set when not. Keeps SI and CX.
option_digit:
        mov     di, PSP_TAIL
        mov     bl, [PSP_TAIL_LENGTH]
        xor     bh, bh
        add     bx, PSP_TAIL            ; BX: the end of the tail
.scan:  cmp     di, bx
        jae     .none
        cmp     byte [di], '/'
        je      .slash
        inc     di
        jmp     .scan
.slash: inc     di
        mov     ax, di
        add     ax, cx                  ; the digit must lie inside the tail
        cmp     ax, bx
        jae     .none
        push    si
        push    cx
        push    di
.same:  mov     al, [di]
        mov     ah, [si]
        and     ax, 0DFDFh              ; upper case, for the letters compared here
        cmp     al, ah
        jne     .other
        inc     si
        inc     di
        loop    .same
        mov     al, [di]
        pop     di
        pop     cx
        pop     si
        sub     al, '0'
        cmp     al, 9
        ja      .scan
        clc
        ret
.other: pop     di
        pop     cx
        pop     si
        jmp     .scan
.none:  stc
        ret

; Takes /SCENE:, /HUE: and /SPEED: from the command tail over the defaults.
options_parse:
        mov     si, scene_switch
        mov     cx, scene_switch_length
        call    option_digit
        jc      .hue
        cmp     al, SCENES
        jae     .hue
        mov     [scene], al
.hue:   mov     si, hue_switch
        mov     cx, hue_switch_length
        call    option_digit
        jc      .speed
        cmp     al, HUES
        jae     .speed
        mov     [hue], al
.speed: mov     si, speed_switch
        mov     cx, speed_switch_length
        call    option_digit
        jc      .done
        test    al, al
        jz      .done
        mov     [speed], al
.done:  ret

; AL = (AL * (63 - BL) + AH * BL) / 63: the mix of two 6-bit levels at BL sixty-thirds of the way.
mix:
        push    cx
        push    dx
        mov     cl, ah
        mov     ch, 63
        sub     ch, bl
        mul     ch
        mov     dx, ax
        mov     al, cl
        mul     bl
        add     ax, dx
        mov     cl, 63
        div     cl
        pop     dx
        pop     cx
        ret

; Fills gradient with GRADIENT colours of the hue: its dark colour rising to its bright one over
; the first half, falling back over the second, so the turning palette has no seam.
gradient_make:
        mov     al, [hue]
        mov     ah, 6
        mul     ah
        add     ax, hues
        mov     si, ax
        mov     di, gradient
        xor     cx, cx
.entry: mov     bl, cl
        cmp     bl, HALF
        jb      .rise
        mov     bl, GRADIENT - 1
        sub     bl, cl
.rise:  mov     al, [si]                ; BL: 0 .. 63, sixty-thirds of the way up
        mov     ah, [si + 3]
        call    mix
        stosb
        mov     al, [si + 1]
        mov     ah, [si + 4]
        call    mix
        stosb
        mov     al, [si + 2]
        mov     ah, [si + 5]
        call    mix
        stosb
        inc     cx
        cmp     cx, GRADIENT
        jb      .entry
        ret

; A triangle wave of the phase AL (256 to a turn): 0 .. 127 and back. Returns AL.
triangle:
        test    al, al
        jns     .up
        not     al
.up:    ret

; The pattern is the sum of a value per column (columns) and one per row (rows); each scene
; makes the two tables its own way.
tables_make:
        mov     bl, [scene]
        xor     bh, bh
        shl     bx, 1
        jmp     [scene_makers + bx]

; 0, stripes: diagonal bands.
stripes_make:
        xor     bx, bx
.x:     mov     [columns + bx], bl
        inc     bx
        cmp     bx, SCREEN_W
        jb      .x
        xor     bx, bx
.y:     mov     [rows + bx], bl
        inc     bx
        cmp     bx, SCREEN_H
        jb      .y
        ret

; 1, rings: the square of the distance from the centre, an eighth of it.
rings_make:
        xor     bx, bx
.x:     mov     ax, bx
        sub     ax, CENTRE_X
        imul    ax
        shr     ax, 7
        mov     [columns + bx], al
        inc     bx
        cmp     bx, SCREEN_W
        jb      .x
        xor     bx, bx
.y:     mov     ax, bx
        sub     ax, CENTRE_Y
        imul    ax
        shr     ax, 7
        mov     [rows + bx], al
        inc     bx
        cmp     bx, SCREEN_H
        jb      .y
        ret

; 2, plasma: two triangle waves across and three down.
plasma_make:
        xor     bx, bx
.x:     mov     al, bl
        mov     ah, 3
        mul     ah
        call    triangle
        mov     [columns + bx], al
        inc     bx
        cmp     bx, SCREEN_W
        jb      .x
        xor     bx, bx
.y:     mov     al, bl
        mov     ah, 5
        mul     ah
        call    triangle
        mov     [rows + bx], al
        inc     bx
        cmp     bx, SCREEN_H
        jb      .y
        ret

; 3, diamond: how far from the centre across plus how far down.
diamond_make:
        xor     bx, bx
.x:     mov     ax, bx
        sub     ax, CENTRE_X
        jns     .xp
        neg     ax
.xp:    mov     [columns + bx], al
        inc     bx
        cmp     bx, SCREEN_W
        jb      .x
        xor     bx, bx
.y:     mov     ax, bx
        sub     ax, CENTRE_Y
        jns     .yp
        neg     ax
.yp:    mov     [rows + bx], al
        inc     bx
        cmp     bx, SCREEN_H
        jb      .y
        ret

; 4, waves: bands down the screen that a triangle wave across bends.
waves_make:
        xor     bx, bx
.x:     mov     al, bl
        shl     al, 2
        call    triangle
        shr     al, 2
        mov     [columns + bx], al
        inc     bx
        cmp     bx, SCREEN_W
        jb      .x
        xor     bx, bx
.y:     mov     al, bl
        shl     al, 1
        mov     [rows + bx], al
        inc     bx
        cmp     bx, SCREEN_H
        jb      .y
        ret

; 5, tunnel: rows that crowd towards the middle line as a floor and a ceiling do.
tunnel_make:
        xor     bx, bx
.x:     mov     byte [columns + bx], 0
        inc     bx
        cmp     bx, SCREEN_W
        jb      .x
        xor     bx, bx
.y:     mov     ax, bx
        sub     ax, CENTRE_Y
        jns     .yp
        neg     ax
.yp:    add     ax, 4
        mov     cx, ax
        mov     ax, 4096
        xor     dx, dx
        div     cx
        mov     [rows + bx], al
        inc     bx
        cmp     bx, SCREEN_H
        jb      .y
        ret

; 6, tiles: squares of 16 pixels, every other one half a turn of the palette along.
tiles_make:
        xor     bx, bx
.x:     mov     al, bl
        and     al, 10h
        shl     al, 2
        mov     ah, bl
        and     ah, 0Fh
        add     al, ah
        mov     [columns + bx], al
        inc     bx
        cmp     bx, SCREEN_W
        jb      .x
        xor     bx, bx
.y:     mov     al, bl
        and     al, 10h
        shl     al, 2
        mov     ah, bl
        and     ah, 0Fh
        add     al, ah
        mov     [rows + bx], al
        inc     bx
        cmp     bx, SCREEN_H
        jb      .y
        ret

; Draws the pattern into the whole screen: each pixel the palette entry FIRST + (column value
; + row value) mod GRADIENT.
pattern_draw:
        push    es
        mov     ax, VIDEO_SEGMENT
        mov     es, ax
        xor     di, di
        xor     dx, dx
.row:   mov     bx, dx
        mov     ah, [rows + bx]
        xor     bx, bx
.pixel: mov     al, [columns + bx]
        add     al, ah
        and     al, GRADIENT - 1
        add     al, FIRST
        stosb
        inc     bx
        cmp     bx, SCREEN_W
        jb      .pixel
        inc     dx
        cmp     dx, SCREEN_H
        jb      .row
        pop     es
        ret

; Loads the gradient into the turning entries, PHASE entries along, and moves the phase on.
palette_rotate:
        mov     dx, DAC_WRITE_INDEX
        mov     al, FIRST
        out     dx, al
        inc     dx                      ; DAC_DATA
        xor     cx, cx
.entry: mov     bx, cx
        add     bl, [phase]
        and     bx, GRADIENT - 1
        mov     ax, bx
        shl     bx, 1
        add     bx, ax
        mov     al, [gradient + bx]
        out     dx, al
        mov     al, [gradient + bx + 1]
        out     dx, al
        mov     al, [gradient + bx + 2]
        out     dx, al
        inc     cx
        cmp     cx, GRADIENT
        jb      .entry
        mov     al, [phase]
        add     al, [speed]
        and     al, GRADIENT - 1
        mov     [phase], al
        ret

; Prints the zero-terminated text at SI centred on row DH in TEXT_COLOUR, through the BIOS.
centred_print:
        mov     di, si
        xor     cx, cx
.count: cmp     byte [di], 0
        je      .place
        inc     di
        inc     cx
        jmp     .count
.place: mov     dl, TEXT_COLUMNS
        sub     dl, cl
        shr     dl, 1
        mov     ah, 02h                 ; set the cursor
        xor     bh, bh
        int     10h
.char:  lodsb
        test    al, al
        jz      .done
        mov     ah, 0Eh
        mov     bl, TEXT_COLOUR
        int     10h
        jmp     .char
.done:  ret

; The title, the hint and the settings line with the scene, hue and speed put in.
texts_show:
        mov     si, title
        mov     dh, TITLE_ROW
        call    centred_print
        mov     si, hint
        mov     dh, HINT_ROW
        call    centred_print
        mov     al, [scene]
        add     al, '0'
        mov     [settings_scene], al
        mov     al, [hue]
        add     al, '0'
        mov     [settings_hue], al
        mov     al, [speed]
        add     al, '0'
        mov     [settings_speed], al
        mov     si, settings
        mov     dh, SETTINGS_ROW
        jmp     centred_print

scene_makers:   dw      stripes_make, rings_make, plasma_make, diamond_make, waves_make
                dw      tunnel_make, tiles_make

; Each hue: its dark colour and its bright one, red, green and blue, 6 bits each.
hues:   db       0,  0, 16,   63, 32,  8        ; dusk
        db       0,  0,  4,   16, 40, 63        ; night
        db       0,  8,  0,   40, 63, 16        ; forest
        db       8,  0,  0,   63, 48,  0        ; ember
        db       0, 12, 24,   48, 63, 63        ; ice
        db       8,  0, 16,   63, 16, 63        ; violet
        db      20, 10,  0,   63, 56, 32        ; sand
        db       0,  0,  0,    0, 63, 48        ; neon

scene_switch:   db      "SCENE:"
scene_switch_length equ $ - scene_switch
hue_switch:     db      "HUE:"
hue_switch_length equ $ - hue_switch
speed_switch:   db      "SPEED:"
speed_switch_length equ $ - speed_switch

title:          db      TITLE, 0
hint:           db      "Any key returns to the menu", 0
settings:       db      "scene "
settings_scene: db      "0, colours "
settings_hue:   db      "0, speed "
settings_speed: db      "0", 0

scene:          db      DEFAULT_SCENE
hue:            db      DEFAULT_HUE
speed:          db      DEFAULT_SPEED
phase:          db      0
seed:           dw      1               ; random's, which this program does not call

columns:        times SCREEN_W db 0
rows:           times SCREEN_H db 0
gradient:       times GRADIENT * 3 db 0
