; HILLS.COM: "Moonlit Hills" of the sample collection. Three ranges of hills under a full moon
; in mode 13h, the colours set through the DAC; the stars twinkle and a cottage window flickers
; until a key (or, with /ONCE, the first frame) ends it in text mode with errorlevel 0.
; Build: nasm -f bin -i examples/dos/.

        cpu 186
        org 100h

%include "COMMON.INC"

; Palette. Shades are worked out in sixteenths of a palette step and dithered with a 4 x 4
; ordered pattern, so 64 sky colours make a smooth gradient.
SKY             equ 16          ; 64 entries: top of the sky to the horizon, then into the glow
SKY_STEPS       equ 64
MOON            equ 96          ; 16 entries: the moon's grey seas to its brightest ground
MOON_SHADES     equ 16
FAR_HILLS       equ 112         ; 8 entries a range: the moonlit rim, then the body getting darker
MID_HILLS       equ 120
NEAR_HILLS      equ 128
HILL_SHADES     equ 7           ; body shades after the rim
STARS           equ 136         ; 4 entries, twinkling out of step
STAR_KINDS      equ 4
WINDOW          equ 140         ; the cottage's lit window (flickers)
TITLE           equ 141
SHADOW          equ 142
HINT            equ 143
PALETTE_BYTES   equ 256 * 3
FADE_STEPS      equ 32          ; frames the picture takes to come up from black

; The sky lightens by SKY_PER_ROW sixteenths of a step each line down, and the moon's glow adds
; GLOW_K / (d * d + GLOW_C) - GLOW_EDGE sixteenths at distance d from the moon's centre, which
; falls to nothing at GLOW_R. GLOW_K is a 32-bit dividend; the quotient stays below 1024.
SKY_PER_ROW     equ 4
GLOW_R          equ 128
GLOW_K          equ 648704
GLOW_C          equ 468
GLOW_EDGE       equ GLOW_K / (GLOW_R * GLOW_R + GLOW_C)
MOON_X          equ 236
MOON_Y          equ 44
MOON_R          equ 16
MOON_SHIFT      equ 8           ; log2(MOON_R * MOON_R)
MOON_LIMB       equ 96          ; sixteenths the moon darkens from its centre to its edge
CRATER_DARK     equ 72          ; sixteenths a sea is darker than the ground around it
RIM_ROWS        equ 2           ; lines of moonlit rim along each ridge
HILL_FADE       equ 3           ; sixteenths of a shade a line further down a range

STAR_COUNT      equ 90
STAR_LOWEST     equ 112         ; no stars down in the haze
STAR_FAINTEST   equ SKY + 24    ; stars only where the sky is darker than this
TWINKLE_SPEED   equ 3           ; phase steps a frame (a full twinkle every 256 / 3 frames)
COTTAGE_X       equ 92          ; its left wall, on the middle range
COTTAGE_WIDTH   equ 14
COTTAGE_WALL    equ 7           ; lines of wall above the slope
COTTAGE_ROOF    equ 6           ; lines of roof above the walls

start:
        call    parse_switch
        mov     ax, MODE_13H
        int     10h
        mov     di, palette             ; ES is still our own segment
        mov     cx, PALETTE_BYTES
        xor     al, al
        rep     stosb
        call    palette_show            ; black while the picture is drawn
        mov     si, ramps
        call    ramps_load
        call    font_locate
        mov     ax, VIDEO_SEGMENT
        mov     es, ax

        call    ridges_compute
        call    landscape_draw
        call    trees_draw
        call    cottage_draw
        call    stars_scatter
        mov     si, title
        mov     di, 14 * SCREEN_W + 14
        mov     word [text_scale], 2
        mov     byte [text_colour], TITLE
        call    text_draw_shadowed
        mov     si, hint
        mov     di, 189 * SCREEN_W + 52
        mov     word [text_scale], 1
        mov     byte [text_colour], HINT
        call    text_draw
        call    fade_in

frame:
        call    retrace_wait
        call    lights_animate
        inc     word [frame_count]
        cmp     byte [once], 0
        jne     leave
        next_frame_unless_key frame
leave:  text_mode_exit

        common_routines

; Fills palette from the table at SI: records of a first entry, a count and two colours (red,
; green, blue); the count entries run evenly from the first colour to the second. A count of 0
; ends the table.
ramps_load:
        lodsb
        mov     ah, 3
        mul     ah
        add     ax, palette
        mov     di, ax                  ; the first entry's red
        lodsb
        test    al, al
        jz      .done
        mov     cl, al
        dec     cl                      ; the last place in the ramp
        xor     ch, ch                  ; the entry's place in the ramp
.entry: xor     bx, bx                  ; the component
.part:  mov     al, [si + bx + 3]
        sub     al, [si + bx]           ; to - from, -63 .. 63
        imul    ch
        test    cl, cl                  ; a ramp of one entry is its first colour
        jz      .add
        idiv    cl
.add:   add     al, [si + bx]
        mov     [di], al
        inc     di
        inc     bx
        cmp     bx, 3
        jb      .part
        inc     ch
        cmp     ch, cl
        jbe     .entry
        add     si, 6
        jmp     ramps_load
.done:  ret

; Loads the whole DAC from palette at AL / FADE_STEPS of its brightness.
palette_show:
        mov     bl, al
        mov     dx, DAC_WRITE_INDEX
        xor     al, al
        out     dx, al
        inc     dx
        mov     si, palette
        mov     cx, PALETTE_BYTES
        mov     bh, FADE_STEPS
.part:  lodsb
        mul     bl
        div     bh
        out     dx, al
        loop    .part
        ret

; Brings the picture up from black in FADE_STEPS frames; at once with /ONCE.
fade_in:
        mov     al, FADE_STEPS
        cmp     byte [once], 0
        jne     palette_show
        mov     byte [fade_level], 1
.step:  call    retrace_wait
        mov     al, [fade_level]
        call    palette_show
        inc     byte [fade_level]
        cmp     byte [fade_level], FADE_STEPS
        jbe     .step
        ret

; Works out the three ridge lines, one screen line per column each, from the records in
; ranges: a base line and two waves of an amplitude, a frequency (sixteenths of a phase step a
; column) and a starting phase.
ridges_compute:
        mov     si, ranges
.range: xor     cx, cx                  ; the column
.column:
        mov     bx, [si]                ; the base line
        push    si
        add     si, 2
        call    wave_term
        add     bx, ax
        call    wave_term
        add     bx, ax
        pop     si
        mov     di, [si + RANGE_RIDGES]
        add     di, cx
        add     di, cx
        mov     [di], bx
        inc     cx
        cmp     cx, SCREEN_W
        jb      .column
        add     si, RANGE_SIZE
        cmp     si, ranges_end
        jb      .range
        ret

; The wave of the record at SI (amplitude, frequency, phase, one word each) at column CX, in
; lines; SI moves past the record.
wave_term:
        mov     ax, cx
        mul     word [si + 2]
        shr     ax, 4
        add     ax, [si + 4]
        call    wave
        imul    word [si]
        sar     ax, 6
        add     si, 6
        ret

; Draws the sky, the moon and the three ranges, line by line.
landscape_draw:
        xor     di, di
        xor     bp, bp                  ; the line
.line:  xor     cx, cx                  ; the column
.pixel: mov     bx, cx
        shl     bx, 1
        mov     ax, bp
        sub     ax, [ridge_near + bx]
        jge     .near
        mov     ax, bp
        sub     ax, [ridge_mid + bx]
        jge     .mid
        mov     ax, bp
        sub     ax, [ridge_far + bx]
        jge     .far
        call    sky_colour
        jmp     .store
.near:  mov     dl, NEAR_HILLS
        jmp     .hill
.mid:   mov     dl, MID_HILLS
        jmp     .hill
.far:   mov     dl, FAR_HILLS
.hill:  call    hill_colour
.store: stosb
        inc     cx
        cmp     cx, SCREEN_W
        jb      .pixel
        inc     bp
        cmp     bp, SCREEN_H
        jb      .line
        ret

; The colour AL of a range whose first entry is DL, AX lines below its ridge.
hill_colour:
        cmp     ax, RIM_ROWS
        jae     .body
        mov     al, dl
        ret
.body:  sub     ax, RIM_ROWS
        mov     bx, HILL_FADE
        push    dx
        mul     bx
        pop     dx
        call    dither
        cmp     ax, HILL_SHADES - 1
        jbe     .shade
        mov     ax, HILL_SHADES - 1
.shade: inc     al
        add     al, dl
        ret

; The colour AL of the sky at column CX, line BP: the gradient, the moon's glow, the moon.
sky_colour:
        mov     ax, bp
        mov     bx, SKY_PER_ROW
        mul     bx
        mov     [shade], ax
        mov     ax, cx
        sub     ax, MOON_X
        mov     bx, ax                  ; dx, then |dx|
        test    bx, bx
        jns     .dx
        neg     bx
.dx:    cmp     bx, GLOW_R
        jae     .sky
        mov     bx, bp
        sub     bx, MOON_Y
        mov     [moon_dy], bx
        test    bx, bx
        jns     .dy
        neg     bx
.dy:    cmp     bx, GLOW_R
        jae     .sky
        mov     [moon_dx], ax
        imul    ax
        mov     bx, ax
        mov     ax, [moon_dy]
        imul    ax
        add     bx, ax                  ; d * d, below 2 * GLOW_R * GLOW_R
        cmp     bx, MOON_R * MOON_R
        jb      .moon
        cmp     bx, GLOW_R * GLOW_R
        jae     .sky
        add     bx, GLOW_C
        mov     dx, GLOW_K >> 16
        mov     ax, GLOW_K & 0FFFFh
        div     bx
        sub     ax, GLOW_EDGE
        jbe     .sky
        add     [shade], ax
.sky:   mov     ax, [shade]
        call    dither
        cmp     ax, SKY_STEPS - 1
        jbe     .in
        mov     ax, SKY_STEPS - 1
.in:    add     al, SKY
        ret
.moon:  jmp     moon_colour

; The moon's colour AL at offset (moon_dx, moon_dy) from its centre, d * d = BX: brightest in
; the middle, darker at the limb and in the seas.
moon_colour:
        mov     ax, bx
        mov     dx, MOON_LIMB
        mul     dx
        shr     ax, MOON_SHIFT
        mov     dx, (MOON_SHADES - 1) * 16
        sub     dx, ax
        mov     si, seas
.sea:   mov     ax, [moon_dx]
        sub     al, [si]
        imul    al
        mov     bx, ax
        mov     ax, [moon_dy]
        sub     al, [si + 1]
        imul    al
        add     ax, bx
        test    ah, ah                  ; inside the sea: below its radius squared
        jnz     .next
        cmp     al, [si + 2]
        jae     .next
        sub     dx, CRATER_DARK
        jmp     .shade
.next:  add     si, 3
        cmp     si, seas_end
        jb      .sea
.shade: mov     ax, dx
        call    dither
        add     al, MOON
        ret

; Pines on the near range: each a triangle standing on the ridge.
trees_draw:
        mov     si, trees
.tree:  mov     bx, [si]                ; the trunk's column
        shl     bx, 1
        mov     ax, [ridge_near + bx]
        add     ax, 2                   ; rooted a little into the slope
        sub     ax, [si + 2]            ; the top
        mov     dx, SCREEN_W
        mul     dx
        add     ax, [si]
        mov     di, ax
        xor     cx, cx                  ; the line of the tree, from its top
.line:  mov     bx, cx
        shr     bx, 2                   ; a pixel wider each side every four lines
        push    di
        sub     di, bx
        shl     bx, 1
        inc     bx
        push    cx
        mov     cx, bx
        mov     al, NEAR_HILLS + HILL_SHADES
        rep     stosb
        pop     cx
        pop     di
        add     di, SCREEN_W
        inc     cx
        cmp     cx, [si + 2]
        jb      .line
        add     si, 4
        cmp     si, trees_end
        jb      .tree
        ret

; A cottage on the middle range: walls, a roof, a chimney and two lit windows.
cottage_draw:
        mov     bx, COTTAGE_X * 2
        mov     ax, [ridge_mid + bx]
        add     ax, 2 - COTTAGE_WALL    ; the top of the walls
        mov     dx, SCREEN_W
        mul     dx
        add     ax, COTTAGE_X
        mov     di, ax
        mov     bx, COTTAGE_WIDTH
        mov     dx, COTTAGE_WALL + 4    ; walls down into the slope
        mov     al, MID_HILLS + HILL_SHADES - 1
        call    rectangle_fill
        mov     si, di                  ; the roof: lines growing from the ridge of the roof
        sub     si, (COTTAGE_ROOF) * SCREEN_W - COTTAGE_WIDTH / 2
        mov     cx, 1
.roof:  push    di
        mov     di, si
        sub     di, cx
        push    cx
        shl     cx, 1
        mov     al, MID_HILLS + HILL_SHADES
        rep     stosb
        pop     cx
        pop     di
        add     si, SCREEN_W
        inc     cx
        cmp     cx, COTTAGE_ROOF + 3    ; the eaves stand out a pixel each side
        jb      .roof
        push    di                      ; the chimney
        add     di, 3 - (COTTAGE_ROOF + 1) * SCREEN_W
        mov     bx, 2
        mov     dx, COTTAGE_ROOF - 1
        mov     al, MID_HILLS + HILL_SHADES
        call    rectangle_fill
        pop     di
        add     di, 3 * SCREEN_W + 2    ; two windows
        mov     bx, 3
        mov     dx, 2
        mov     al, WINDOW
        call    rectangle_fill
        add     di, 7
        call    rectangle_fill
        ret

; Fills BX columns by DX lines from ES:DI with colour AL; keeps every register but CX.
rectangle_fill:
        push    dx
        push    di
.line:  push    di
        mov     cx, bx
        rep     stosb
        pop     di
        add     di, SCREEN_W
        dec     dx
        jnz     .line
        pop     di
        pop     dx
        ret

; Stars over the dark part of the sky; the moon's glow and the hills hide the rest.
stars_scatter:
        mov     cx, STAR_COUNT
.star:  call    random
        xor     dx, dx
        mov     bx, SCREEN_W * STAR_LOWEST
        div     bx
        mov     di, dx
        mov     al, [es:di]
        cmp     al, SKY
        jb      .next
        cmp     al, STAR_FAINTEST
        jae     .next
        mov     ax, cx
        and     al, STAR_KINDS - 1
        add     al, STARS
        mov     [es:di], al
.next:  loop    .star
        ret

; Each frame: every kind of star at its own point of a slow twinkle; the window's warm light
; flickers a little.
lights_animate:
        mov     dx, DAC_WRITE_INDEX
        mov     al, STARS
        out     dx, al
        inc     dx
        xor     bx, bx
.star:  mov     ax, [frame_count]
        mov     cl, TWINKLE_SPEED
        mul     cl
        add     al, [twinkle_phase + bx]
        call    wave
        sar     ax, 2
        add     al, 44                  ; 28 .. 60
        out     dx, al
        out     dx, al
        add     al, 3
        out     dx, al
        inc     bx
        cmp     bx, STAR_KINDS
        jb      .star

        dec     dx                      ; DAC_WRITE_INDEX
        mov     al, WINDOW
        out     dx, al
        inc     dx
        call    random
        and     al, 7
        mov     ah, al
        mov     al, 63
        out     dx, al
        mov     al, 42
        add     al, ah
        out     dx, al
        mov     al, 14
        out     dx, al
        ret

; Draws the zero-ended string at SI with its top left at ES:DI in text_colour, each pixel of
; the BIOS font a square of text_scale pixels; the picture shows between the strokes.
text_draw:
        mov     ax, SCREEN_W
        mul     word [text_scale]
        mov     [text_step], ax
.char:  lodsb
        test    al, al
        jz      .done
        push    si
        push    di
        call    glyph_fetch
        mov     si, glyph
        mov     dx, FONT_HEIGHT
.row:   lodsb
        mov     ah, al                  ; the row's bits, leftmost first
        push    di
        mov     bh, 8
.bit:   shl     ah, 1
        jnc     .next
        call    block_fill
.next:  add     di, [text_scale]
        dec     bh
        jnz     .bit
        pop     di
        add     di, [text_step]
        dec     dx
        jnz     .row
        pop     di
        pop     si
        mov     ax, [text_scale]
        shl     ax, 3
        add     di, ax
        jmp     .char
.done:  ret

; A square of text_scale pixels at ES:DI in text_colour; keeps every register.
block_fill:
        push    ax
        push    cx
        push    dx
        push    di
        mov     al, [text_colour]
        mov     dx, [text_scale]
.line:  mov     cx, [text_scale]
        push    di
        rep     stosb
        pop     di
        add     di, SCREEN_W
        dec     dx
        jnz     .line
        pop     di
        pop     dx
        pop     cx
        pop     ax
        ret

        mode_13h_text_routines

ramps:
        db      SKY, 32,          1, 2, 9,      14, 11, 28
        db      SKY + 32, 32,     15, 12, 29,   48, 48, 56
        db      MOON, MOON_SHADES, 34, 33, 32,  63, 62, 54
        db      FAR_HILLS, 1,     22, 22, 38,   22, 22, 38
        db      FAR_HILLS + 1, 7, 14, 14, 30,   10, 10, 24
        db      MID_HILLS, 1,     16, 18, 28,   16, 18, 28
        db      MID_HILLS + 1, 7, 8, 10, 19,    5, 7, 13
        db      NEAR_HILLS, 1,    9, 12, 16,    9, 12, 16
        db      NEAR_HILLS + 1, 7, 3, 5, 8,     1, 2, 4
        db      TITLE, 1,         60, 58, 46,   60, 58, 46
        db      SHADOW, 1,        2, 2, 8,      2, 2, 8
        db      HINT, 1,          18, 22, 28,   18, 22, 28
        db      STARS, STAR_KINDS, 44, 44, 47,  44, 44, 47      ; as they start to twinkle
        db      WINDOW, 1,        63, 45, 14,   63, 45, 14
        db      0, 0

; The ranges, far to near: the base line, two waves (amplitude in lines, frequency in
; sixteenths of a phase step a column, starting phase) and where its ridge line goes.
RANGE_RIDGES    equ 14
RANGE_SIZE      equ 16
ranges: dw      116,   12, 14, 40,    5, 45, 100,   ridge_far
        dw      140,   14, 10, 170,   6, 33, 20,    ridge_mid
        dw      170,   13, 8, 100,    4, 55, 0,     ridge_near
ranges_end:

; The moon's seas: the offset of the centre from the moon's, and the radius squared.
seas:   db      -5, -4, 20
        db      5, 2, 30
        db      -1, 7, 12
        db      7, -7, 8
seas_end:

; The pines on the near range: the column and the height in lines.
trees:  dw      18, 16,   27, 12,   34, 19,   262, 15,   271, 20,   281, 13,   300, 17
trees_end:

twinkle_phase:  db      0, 64, 128, 192

title:          db      "Moonlit Hills", 0
hint:           db      "Any key returns to the menu", 0
seed:           dw      0B00Bh          ; any non-zero start
frame_count:    dw      0

        section .bss
palette:        resb    PALETTE_BYTES   ; every entry, black unless the ramps name it
fade_level:     resb    1
font_pointer:   resd    1               ; offset, then segment
glyph:          resb    FONT_HEIGHT
text_scale:     resw    1
text_colour:    resw    1               ; the low byte is the colour
text_step:      resw    1               ; SCREEN_W lines of text_scale
shade:          resw    1
moon_dx:        resw    1
moon_dy:        resw    1
ridge_far:      resw    SCREEN_W
ridge_mid:      resw    SCREEN_W
ridge_near:     resw    SCREEN_W
