; PATROL.COM: "Starfield Patrol" of the sample collection. A patrol ship flies on through a
; mode 13h starfield that streams past it, the name printed through the BIOS; any key (or, with
; /ONCE, the first frame) ends it in text mode with errorlevel 0.
; Build: nasm -f bin -i examples/dos/.

        cpu 186
        org 100h

%include "COMMON.INC"

; The stars live in a box in front of the ship: x and y from -4096 to 4095 (y squeezed by 5/8
; to suit the screen's shape), z from FAR_Z down to NEAR_Z, where a star starts again far away.
; A star at (x, y, z) shows at CENTRE + (x, y) * FOCAL / z, so the box fills the screen at FAR_Z;
; |x| * FOCAL / NEAR_Z stays far inside 16 bits, so the division cannot overflow.
STAR_COUNT      equ 240
FAR_Z           equ 1024
NEAR_Z          equ 24
SPEED           equ 5           ; z units a frame: from far to near in about three seconds
FOCAL           equ 40
BIG_Z           equ 224         ; nearer than this a star is drawn 2 x 2
CENTRE_X        equ 160
CENTRE_Y        equ 88          ; above the middle: the ship flies below the vanishing point
NO_PIXEL        equ 0FFFFh      ; a star not drawn last frame

; Palette: 1-15 the stars, far (dim, bluish) to near (white); 32-39 the ship; 40-41 the text.
; Stars only ever overwrite black or another star, so the ship and the letters stay in front.
STAR_LAST       equ 15
SHIP_BASE       equ 32          ; the sprite's letter 'a' is this entry, 'b' the next, ...
SHIP_GLOW       equ SHIP_BASE + 'f' - 'a'
SHIP_PORT_LIGHT equ SHIP_BASE + 'g' - 'a'
SHIP_STBD_LIGHT equ SHIP_BASE + 'h' - 'a'    ; right after the port light: loaded with it
TITLE_COLOUR    equ 40
HINT_COLOUR     equ 41
LIGHT_PERIOD    equ 64          ; frames: the wing lights flash once in this many
LIGHT_ON        equ 6           ; frames the flash lasts
TEXT_COLUMNS    equ 40          ; the BIOS's 8 x 8 character cells in mode 13h: 40 x 25
TITLE_ROW       equ 1
HINT_ROW        equ 23

SHIP_W          equ 40
SHIP_H          equ 17
SHIP_X          equ (SCREEN_W - SHIP_W * 2) / 2
SHIP_Y          equ 142

start:
        call    parse_switch
        mov     ax, MODE_13H
        int     10h
        mov     si, palette
        call    palette_load
        call    star_ramp_load
        mov     ax, VIDEO_SEGMENT
        mov     es, ax

        mov     dx, TITLE_ROW << 8 | (TEXT_COLUMNS - title_length) / 2
        mov     bl, TITLE_COLOUR
        mov     si, title
        call    print
        mov     dx, HINT_ROW << 8 | (TEXT_COLUMNS - hint_length) / 2
        mov     bl, HINT_COLOUR
        mov     si, hint
        call    print

        mov     si, ship
        mov     di, SHIP_Y * SCREEN_W + SHIP_X
        call    sprite_draw
        call    stars_scatter

frame:
        call    retrace_wait
        call    stars_erase
        call    stars_move_and_draw
        call    lights_animate
        inc     word [frame_count]
        cmp     byte [once], 0
        jne     leave
        next_frame_unless_key frame
leave:  text_mode_exit

        common_routines

; Loads DAC entries from the table at SI: records of a first entry, a count and count red,
; green, blue triples; a count of 0 ends the table.
palette_load:
        lodsb
        mov     ah, al
        lodsb
        test    al, al
        jz      .done
        mov     cl, al
        mov     al, ah
        mov     dx, DAC_WRITE_INDEX
        out     dx, al
        inc     dx                      ; DAC_DATA
.entry: mov     ch, 3
.part:  lodsb
        out     dx, al
        dec     ch
        jnz     .part
        dec     cl
        jnz     .entry
        jmp     palette_load
.done:  ret

; Entries 1-15, the stars: grey-blue when far, white when near.
star_ramp_load:
        mov     dx, DAC_WRITE_INDEX
        mov     al, 1
        out     dx, al
        inc     dx
        mov     bl, 1
.entry: mov     al, bl
        mov     ah, 3
        mul     ah
        add     al, 18                  ; red and green: 21 .. 63
        out     dx, al
        out     dx, al
        add     al, 8                   ; blue a little ahead, up to its ceiling of 63
        cmp     al, 63
        jbe     .blue
        mov     al, 63
.blue:  out     dx, al
        inc     bl
        cmp     bl, STAR_LAST
        jbe     .entry
        ret

; Prints the zero-ended string at SI from row DH, column DL in colour BL through the BIOS
; (INT 10h teletype), which draws the 8 x 8 characters into mode 13h.
print:
        mov     ah, 02h                 ; set the cursor
        xor     bh, bh
        int     10h
.char:  lodsb
        test    al, al
        jz      .done
        mov     ah, 0Eh
        int     10h
        jmp     .char
.done:  ret

; Draws the SHIP_W x SHIP_H sprite at SI to ES:DI, each of its pixels as 2 x 2: '.' leaves the
; screen as it is, a letter is the palette entry SHIP_BASE + (letter - 'a').
sprite_draw:
        mov     dx, SHIP_H * 2
.line:  xor     bx, bx
.pixel: mov     al, [si + bx]
        cmp     al, '.'
        je      .skip
        add     al, SHIP_BASE - 'a'
        mov     ah, al
        mov     [es:di], ax
.skip:  add     di, 2
        inc     bx
        cmp     bx, SHIP_W
        jb      .pixel
        add     di, SCREEN_W - SHIP_W * 2
        test    dl, 1                   ; each row of the sprite makes two lines
        jz      .same
        add     si, SHIP_W
.same:  dec     dx
        jnz     .line
        ret

; Puts star BX (a word index: 2 * number) at a random x and y at depth AX.
star_place:
        mov     [star_z + bx], ax
        call    random
        and     ax, 1FFFh
        sub     ax, 1000h               ; -4096 .. 4095
        mov     [star_x + bx], ax
        call    random
        and     ax, 1FFFh
        sub     ax, 1000h
        sar     ax, 1                   ; y * 5 / 8: the screen is wider than tall
        mov     dx, ax
        sar     dx, 2
        add     ax, dx
        mov     [star_y + bx], ax
        mov     word [star_pixel + bx], NO_PIXEL
        ret

; Spreads the stars over every depth, so the first frame is already full.
stars_scatter:
        xor     bx, bx
.star:  call    random
        and     ax, 03FFh
        cmp     ax, NEAR_Z
        jae     .place
        add     ax, NEAR_Z
.place: call    star_place
        add     bx, 2
        cmp     bx, STAR_COUNT * 2
        jb      .star
        ret

; Clears the pixels each star was drawn at, where they still hold a star colour.
stars_erase:
        xor     bx, bx
.star:  mov     di, [star_pixel + bx]
        cmp     di, NO_PIXEL
        je      .next
        call    star_pixel_clear
        cmp     byte [star_big + bx], 0
        je      .next
        inc     di
        call    star_pixel_clear
        add     di, SCREEN_W
        call    star_pixel_clear
        dec     di
        call    star_pixel_clear
.next:  add     bx, 2
        cmp     bx, STAR_COUNT * 2
        jb      .star
        ret

; Clears ES:DI when a star is there.
star_pixel_clear:
        cmp     byte [es:di], STAR_LAST
        ja      .keep
        mov     byte [es:di], 0
.keep:  ret

; Moves every star SPEED nearer, projects it and draws it in a colour and size for its depth;
; a star that comes too near or leaves the screen starts again far away.
stars_move_and_draw:
        xor     bx, bx
.star:  mov     cx, [star_z + bx]
        sub     cx, SPEED
        cmp     cx, NEAR_Z
        jge     .project
.again: mov     ax, FAR_Z
        call    star_place
        jmp     .next
.project:
        mov     [star_z + bx], cx
        mov     ax, [star_x + bx]
        mov     dx, FOCAL
        imul    dx
        idiv    cx
        add     ax, CENTRE_X
        cmp     ax, SCREEN_W - 1        ; room for a big star's second column
        jae     .again
        mov     di, ax
        mov     ax, [star_y + bx]
        mov     dx, FOCAL
        imul    dx
        idiv    cx
        add     ax, CENTRE_Y
        cmp     ax, SCREEN_H - 1
        jae     .again
        mov     dx, SCREEN_W
        mul     dx
        add     di, ax
        mov     [star_pixel + bx], di
        ; colour 15 - z * 7 / 512: 15 when nearest, 1 at FAR_Z
        mov     ax, cx
        mov     dx, 7
        mul     dx
        shr     ax, 9
        mov     dl, STAR_LAST
        sub     dl, al
        xor     al, al
        cmp     cx, BIG_Z
        jae     .small
        inc     al
.small: mov     [star_big + bx], al
        call    star_pixel_set
        cmp     byte [star_big + bx], 0
        je      .next
        inc     di
        call    star_pixel_set
        add     di, SCREEN_W
        call    star_pixel_set
        dec     di
        call    star_pixel_set
.next:  add     bx, 2
        cmp     bx, STAR_COUNT * 2
        jb      .star
        ret

; Sets ES:DI to colour DL unless something other than the sky or a star is there.
star_pixel_set:
        cmp     byte [es:di], STAR_LAST
        ja      .keep
        mov     [es:di], dl
.keep:  ret

; The engines flicker (a random orange each frame) and the wing lights flash.
lights_animate:
        mov     dx, DAC_WRITE_INDEX
        mov     al, SHIP_GLOW
        out     dx, al
        inc     dx
        call    random
        and     ax, 0Fh
        mov     ah, al
        mov     al, 48
        add     al, ah                  ; red 48 .. 63
        out     dx, al
        mov     al, 20
        add     al, ah                  ; green 20 .. 35
        out     dx, al
        mov     al, ah
        shr     al, 1                   ; a touch of blue
        out     dx, al

        mov     ax, [frame_count]
        and     ax, LIGHT_PERIOD - 1
        mov     cl, 8                   ; the lights' off level
        cmp     ax, LIGHT_ON
        jae     .set
        mov     cl, 63
.set:   dec     dx                      ; DAC_WRITE_INDEX
        mov     al, SHIP_PORT_LIGHT
        out     dx, al
        inc     dx
        mov     al, cl                  ; port: red; then starboard, the next entry: green
        out     dx, al
        mov     al, cl
        shr     al, 3
        out     dx, al
        out     dx, al
        mov     al, cl
        shr     al, 3
        out     dx, al
        mov     al, cl
        out     dx, al
        shr     al, 1
        out     dx, al
        ret

%macro sprite_row 1
%strlen %%length %1
%if %%length <> SHIP_W
%error a row of the ship is not SHIP_W wide
%endif
        db      %1
%endmacro

; The ship seen from behind: a hull lit from above, the canopy, two engines, wing-tip lights.
ship:
        sprite_row "..................aaaa.................."
        sprite_row ".................adddda................."
        sprite_row "................adddddda................"
        sprite_row "...............abddddddba..............."
        sprite_row "..............abbbddddbbba.............."
        sprite_row ".............abbbbbbbbbbbba............."
        sprite_row "g...........abbbbbbbbbbbbbba...........h"
        sprite_row "aa.........abbbbbbbbbbbbbbbba.........aa"
        sprite_row "abaa......abbbbbbbbbbbbbbbbbba......aaba"
        sprite_row "abbbaa...abbbbbbbbbbbbbbbbbbbba...aabbba"
        sprite_row ".abbbbaaabbbbbbbbbbbbbbbbbbbbbbaaabbbba."
        sprite_row "..abbbbbbbbbcccccbbbbbbcccccbbbbbbbbba.."
        sprite_row "...aabbbbbbceeeeecbbbbceeeeecbbbbbbaa..."
        sprite_row ".....aabbbceffffecbbbbceffffecbbbaa....."
        sprite_row ".......aaaceffffeccaacceffffecaaa......."
        sprite_row "..........ceeeeec.a..a.ceeeeec.........."
        sprite_row "...........ccccc........ccccc..........."
%if $ - ship <> SHIP_W * SHIP_H
%error the ship is not SHIP_H rows high
%endif

palette:
        db      SHIP_BASE, 8
        db      44, 48, 56              ; a: edges in the starlight
        db      24, 27, 35              ; b: hull
        db      12, 13, 20              ; c: engine housings
        db      14, 34, 50              ; d: canopy
        db      30, 30, 34              ; e: nozzle rims
        db      60, 30, 4               ; f: engine glow (animated)
        db      8, 1, 1                 ; g: port light, red (animated)
        db      1, 8, 4                 ; h: starboard light, green (animated)
        db      TITLE_COLOUR, 2
        db      63, 54, 20              ; the name
        db      26, 30, 40              ; the hint
        db      0, 0

title:          db      "STARFIELD PATROL", 0
title_length    equ $ - title - 1
hint:           db      "Any key returns to the menu", 0
hint_length     equ $ - hint - 1
seed:           dw      2024h           ; any non-zero start
frame_count:    dw      0

        section .bss
star_x:         resw    STAR_COUNT
star_y:         resw    STAR_COUNT
star_z:         resw    STAR_COUNT
star_pixel:     resw    STAR_COUNT      ; screen offset drawn last frame, or NO_PIXEL
star_big:       resw    STAR_COUNT      ; its low byte: 1 when drawn 2 x 2
