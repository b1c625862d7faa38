; PEBBLE.COM: "Pebble and Pike" of the sample collection. A pike you steer with the arrow keys
; through a pond in mode 13h, nosing the glinting pebbles off its bed; Esc (or, with /ONCE, the
; first frame) ends it in text mode with errorlevel 0. Build: nasm -f bin -i examples/dos/.

        cpu 186
        org 100h

%include "COMMON.INC"

; The PC, its BIOS and DOS, besides what COMMON.INC names.
SCREEN_BYTES    equ SCREEN_W * SCREEN_H
KEY_ESC         equ 01h         ; INT 16h scan codes
KEY_UP          equ 48h
KEY_LEFT        equ 4Bh
KEY_RIGHT       equ 4Dh
KEY_DOWN        equ 50h
PROGRAM_PARAGRAPHS equ 1000h    ; a .COM keeps its 64 KiB segment ...
BUFFER_PARAGRAPHS equ SCREEN_BYTES / 16   ; ... and asks DOS for the pond's picture besides

; The pond. The picture is drawn once into a buffer of its own; every frame puts back the
; buffer's pixels where the pike was, draws the pebbles left and then the pike.
SURFACE_Y       equ 22          ; the water starts here
BED_Y           equ 178         ; the bed's mean line, which rises and falls a little
WATER_FADE      equ 3           ; sixteenths of a shade darker a line further down
RAY_PERIOD      equ 64          ; columns between the slanting rays of light (a power of two)
RAY_WIDTH       equ 14
RAY_LIGHT       equ 96          ; sixteenths a ray lightens the water just below the surface

; Palette.
SKY             equ 16          ; 6 entries, top down
SURFACE         equ 22
WATER           equ 32          ; 32 entries, the shallows to the depths
WATER_SHADES    equ 32
SAND            equ 64          ; 4 entries
WEED            equ 68          ; 4 entries
PIKE            equ 80          ; the sprite's letter 'a' is this entry, 'b' the next, ...
PEBBLE          equ 88          ; the pebble's letters likewise; 'd' is its glint
PEBBLE_GLINT    equ PEBBLE + 'd' - 'a'
TITLE           equ 96
SHADOW          equ 97
HINT            equ 98

PIKE_W          equ 26          ; the sprite's size; on the screen each pixel is 2 x 2
PIKE_H          equ 8
PIKE_TOP        equ SURFACE_Y + 4
HINT_Y          equ SCREEN_H - FONT_HEIGHT - 1
PIKE_BOTTOM     equ HINT_Y - 3 - PIKE_H * 2   ; low enough to nose the bed, clear of the hint
PIKE_RIGHT      equ SCREEN_W - PIKE_W * 2 - 1
PEBBLE_W        equ 8
PEBBLE_H        equ 5
PEBBLES         equ 8
REACH           equ 6           ; how near the pike's snout must come to a pebble's middle
NOT_THERE       equ 0FFFFh      ; a pebble already taken
GLINT_PERIOD    equ 128         ; frames: every pebble glints once in this many

SCORE_X         equ 224
SCORE_Y         equ 7
SCORE_W         equ 90          ; "Pebbles NNN" and its shadow
SCORE_MAX       equ 999
SCORE_DIGITS    equ 3

start:
        call    parse_switch
        mov     bx, PROGRAM_PARAGRAPHS  ; ES is the PSP, the start of our own block
        mov     ah, 4Ah
        int     21h
        jc      no_memory
        mov     bx, BUFFER_PARAGRAPHS
        mov     ah, 48h
        int     21h
        jc      no_memory
        mov     [buffer_segment], ax

        mov     ax, MODE_13H
        int     10h
        mov     si, ramps
        call    ramps_load
        call    font_locate

        mov     es, [buffer_segment]
        call    pond_draw
        call    weeds_draw
        mov     si, title
        mov     di, 6 * SCREEN_W + 8
        mov     byte [text_colour], TITLE
        call    text_draw_shadowed
        mov     si, hint
        mov     di, HINT_Y * SCREEN_W + (SCREEN_W - hint_length * 8) / 2
        mov     byte [text_colour], HINT
        call    text_draw
        call    buffer_show
        mov     ax, VIDEO_SEGMENT
        mov     es, ax
        call    pebbles_scatter
        call    score_show

frame:
        call    retrace_wait
        mov     ax, [pike_x]
        mov     bx, [pike_y]
        mov     cx, PIKE_W * 2
        mov     dx, PIKE_H * 2
        call    buffer_restore
        call    pike_move
        call    pebbles_take
        call    pebbles_draw
        call    pike_draw
        call    glint_animate
        inc     word [frame_count]
        cmp     byte [once], 0
        jne     leave
        call    keys_read
        jnc     frame
leave:  mov     es, [buffer_segment]
        mov     ah, 49h                 ; give the buffer back (DOS would at exit anyway)
        int     21h
        text_mode_exit

no_memory:
        mov     dx, no_memory_text
        mov     ah, 09h
        int     21h
        mov     ax, 4C01h
        int     21h

        common_routines

; Takes every key the BIOS holds: an arrow sets the way the pike swims. Returns with carry set
; when Esc was pressed.
keys_read:
        mov     ah, 01h                 ; INT 16h AH=1: ZF clear when a key is waiting
        int     16h
        jz      .none
        mov     ah, 00h
        int     16h
        cmp     ah, KEY_ESC
        je      .escape
        mov     si, headings
.find:  cmp     byte [si], 0
        je      keys_read
        cmp     ah, [si]
        je      .turn
        add     si, 3
        jmp     .find
.turn:  mov     al, [si + 1]
        cbw
        mov     [pike_dx], ax
        mov     al, [si + 2]
        cbw
        mov     [pike_dy], ax
        jmp     keys_read
.none:  clc
        ret
.escape:
        stc
        ret

; Moves the pike a pixel along its heading, stopping at the pond's edges; it faces the way it
; last swam sideways.
pike_move:
        mov     ax, [pike_dx]
        test    ax, ax
        jz      .vertical
        mov     [pike_facing], ax
        add     ax, [pike_x]
        cmp     ax, 1
        jl      .vertical
        cmp     ax, PIKE_RIGHT
        jg      .vertical
        mov     [pike_x], ax
.vertical:
        mov     ax, [pike_y]
        add     ax, [pike_dy]
        cmp     ax, PIKE_TOP
        jl      .done
        cmp     ax, PIKE_BOTTOM
        jg      .done
        mov     [pike_y], ax
.done:  ret

; Draws the pike at (pike_x, pike_y) on the screen at twice the sprite's size, mirrored when
; it faces left.
pike_draw:
        mov     ax, [pike_y]
        mov     dx, SCREEN_W
        mul     dx
        add     ax, [pike_x]
        mov     di, ax
        mov     si, pike
        mov     bx, 1                   ; the step through a row of the sprite
        cmp     word [pike_facing], 0
        jg      .rows
        add     si, PIKE_W - 1
        neg     bx
.rows:  mov     dx, PIKE_H
.row:   push    si
        mov     cx, PIKE_W
.pixel: mov     al, [si]
        cmp     al, '.'
        je      .skip
        add     al, PIKE - 'a'
        mov     ah, al
        mov     [es:di], ax
        mov     [es:di + SCREEN_W], ax
.skip:  add     di, 2
        add     si, bx
        loop    .pixel
        pop     si
        add     si, PIKE_W
        add     di, 2 * SCREEN_W - 2 * PIKE_W
        dec     dx
        jnz     .row
        ret

; The point the pike takes pebbles with: its snout, in (AX, BX).
snout:
        mov     ax, [pike_x]
        cmp     word [pike_facing], 0
        jl      .left
        add     ax, PIKE_W * 2 - 3
        jmp     .y
.left:  add     ax, 2
.y:     mov     bx, [pike_y]
        add     bx, PIKE_H
        ret

; Takes every pebble within REACH of the snout: its pixels go back to the pond's, the score
; goes up; when the last is taken, a new lot lies on the bed.
pebbles_take:
        call    snout
        xor     si, si
.pebble:
        mov     cx, [pebble_x + si]
        cmp     cx, NOT_THERE
        je      .next
        add     cx, PEBBLE_W / 2
        sub     cx, ax
        jns     .dx
        neg     cx
.dx:    cmp     cx, REACH
        ja      .next
        mov     dx, [pebble_y + si]
        add     dx, PEBBLE_H / 2
        sub     dx, bx
        jns     .dy
        neg     dx
.dy:    cmp     dx, REACH
        ja      .next
        push    ax
        push    bx
        mov     ax, [pebble_x + si]
        mov     bx, [pebble_y + si]
        mov     cx, PEBBLE_W
        mov     dx, PEBBLE_H
        call    buffer_restore
        mov     word [pebble_x + si], NOT_THERE
        cmp     word [score], SCORE_MAX
        jae     .counted
        inc     word [score]
.counted:
        call    score_show
        dec     word [pebbles_left]
        jnz     .taken
        push    si
        call    pebbles_scatter
        pop     si
.taken: pop     bx
        pop     ax
.next:  add     si, 2
        cmp     si, PEBBLES * 2
        jb      .pebble
        ret

; Lays PEBBLES pebbles at random on the bed.
pebbles_scatter:
        xor     si, si
.pebble:
        call    random
        xor     dx, dx
        mov     cx, SCREEN_W - 2 * 8 - PEBBLE_W
        div     cx
        add     dx, 8
        mov     [pebble_x + si], dx
        mov     bx, dx
        shl     bx, 1
        mov     ax, [bed_line + bx]
        dec     ax                      ; lying on the sand
        mov     [pebble_y + si], ax
        add     si, 2
        cmp     si, PEBBLES * 2
        jb      .pebble
        mov     word [pebbles_left], PEBBLES
        ret

; Draws the pebbles still there onto the screen.
pebbles_draw:
        xor     bx, bx
.pebble:
        mov     ax, [pebble_x + bx]
        cmp     ax, NOT_THERE
        je      .next
        push    bx
        mov     di, ax
        mov     ax, [pebble_y + bx]
        mov     dx, SCREEN_W
        mul     dx
        add     di, ax
        mov     si, pebble
        mov     dx, PEBBLE_H
.row:   mov     cx, PEBBLE_W
.pixel: lodsb
        cmp     al, '.'
        je      .skip
        add     al, PEBBLE - 'a'
        mov     [es:di], al
.skip:  inc     di
        loop    .pixel
        add     di, SCREEN_W - PEBBLE_W
        dec     dx
        jnz     .row
        pop     bx
.next:  add     bx, 2
        cmp     bx, PEBBLES * 2
        jb      .pebble
        ret

; The pebbles' glint: a flash of white now and then, otherwise the pebble's own grey.
glint_animate:
        mov     dx, DAC_WRITE_INDEX
        mov     al, PEBBLE_GLINT
        out     dx, al
        inc     dx
        mov     ax, [frame_count]
        and     ax, GLINT_PERIOD - 1
        cmp     ax, 16
        jb      .flash
        mov     al, 44                  ; light grey
        jmp     .set
.flash: mov     ah, 8
        sub     ah, al                  ; up to full white and back within 16 frames
        jns     .abs
        neg     ah
.abs:   mov     al, 63
        shl     ah, 1
        sub     al, ah
.set:   out     dx, al
        out     dx, al
        out     dx, al
        ret

; Puts back the buffer's pixels of the rectangle at column AX, line BX, CX wide and DX high.
; Keeps SI and BX.
buffer_restore:
        push    si
        push    bx
        push    ds
        xchg    ax, bx
        push    dx
        mov     dx, SCREEN_W
        mul     dx
        pop     dx
        add     ax, bx
        mov     si, ax
        mov     di, ax
        mov     ds, [buffer_segment]
.line:  push    cx
        push    si
        rep     movsb
        pop     si
        pop     cx
        add     si, SCREEN_W
        mov     di, si
        dec     dx
        jnz     .line
        pop     ds
        pop     bx
        pop     si
        ret

; Copies the whole buffer to the screen.
buffer_show:
        push    ds
        push    es
        mov     ax, VIDEO_SEGMENT
        mov     es, ax
        mov     ds, [buffer_segment]
        xor     si, si
        xor     di, di
        mov     cx, SCREEN_BYTES / 2
        rep     movsw
        pop     es
        pop     ds
        ret

; Writes "Pebbles NN" at the top right of the screen over the pond's own sky.
score_show:
        push    ax
        push    bx
        push    si
        mov     ax, SCORE_X
        mov     bx, SCORE_Y
        mov     cx, SCORE_W
        mov     dx, FONT_HEIGHT + 1
        call    buffer_restore
        mov     ax, [score]
        mov     bl, 10
        mov     si, score_digits + SCORE_DIGITS
.digit: div     bl                      ; AX <= SCORE_MAX: the quotient fits AL
        add     ah, '0'
        dec     si
        mov     [si], ah
        xor     ah, ah
        test    al, al
        jnz     .digit
        mov     si, score_text
        mov     di, SCORE_Y * SCREEN_W + SCORE_X
        mov     byte [text_colour], TITLE
        call    text_draw_shadowed
        pop     si
        pop     bx
        pop     ax
        ret

; Loads the DAC from the table at SI: records of a first entry, a count and two colours (red,
; green, blue); the count entries run evenly from the first colour to the second. A count of 0
; ends the table.
ramps_load:
        lodsb
        mov     dl, al                  ; the first entry
        lodsb
        test    al, al
        jz      .done
        mov     cl, al
        dec     cl                      ; the last place in the ramp
        mov     al, dl
        mov     dx, DAC_WRITE_INDEX
        out     dx, al
        inc     dx
        xor     ch, ch                  ; the entry's place in the ramp
.entry: xor     bx, bx                  ; the component
.part:  mov     al, [si + bx + 3]
        sub     al, [si + bx]           ; to - from, -63 .. 63
        imul    ch
        test    cl, cl                  ; a ramp of one entry is its first colour
        jz      .add
        idiv    cl
.add:   add     al, [si + bx]
        out     dx, al
        inc     bx
        cmp     bx, 3
        jb      .part
        inc     ch
        cmp     ch, cl
        jbe     .entry
        add     si, 6
        jmp     ramps_load
.done:  ret

; Draws the pond into ES: the sky, the surface, the water with its rays of light and the
; sandy bed, whose line it keeps in bed_line.
pond_draw:
        xor     cx, cx
.bed:   mov     ax, cx
        shl     ax, 1
        add     ax, 60
        call    wave
        sar     ax, 4                   ; +-4 lines
        add     ax, BED_Y
        mov     bx, cx
        shl     bx, 1
        mov     [bed_line + bx], ax
        inc     cx
        cmp     cx, SCREEN_W
        jb      .bed

        xor     di, di
        xor     bp, bp                  ; the line
.line:  xor     cx, cx                  ; the column
.pixel: cmp     bp, SURFACE_Y - 2
        jb      .sky
        cmp     bp, SURFACE_Y
        jb      .surface
        mov     bx, cx
        shl     bx, 1
        cmp     bp, [bed_line + bx]
        jae     .sand
        call    water_colour
        jmp     .store
.sky:   mov     ax, bp
        shr     ax, 2
        add     al, SKY
        jmp     .store
.surface:
        mov     al, SURFACE
        jmp     .store
.sand:  call    random
        and     al, 3
        add     al, SAND
.store: stosb
        inc     cx
        cmp     cx, SCREEN_W
        jb      .pixel
        inc     bp
        cmp     bp, SCREEN_H
        jb      .line
        ret

; The water's colour AL at column CX, line BP: darker with depth, lighter in the slanting rays
; of light, which fade on the way down.
water_colour:
        mov     ax, bp
        sub     ax, SURFACE_Y
        mov     dx, WATER_FADE
        mul     dx
        mov     [shade], ax
        mov     ax, bp                  ; the place across a ray: 0 .. RAY_WIDTH - 1
        shr     ax, 1
        add     ax, cx
        and     ax, RAY_PERIOD - 1
        cmp     ax, RAY_WIDTH
        jae     .shade
        sub     ax, RAY_WIDTH / 2       ; brightest in the ray's middle
        jns     .across
        neg     ax
.across:
        neg     ax
        add     ax, RAY_WIDTH / 2
        mov     bx, ax
        mov     ax, RAY_LIGHT
        sub     ax, bp
        jbe     .shade
        mul     bx
        shr     ax, 3                   ; RAY_WIDTH / 2 is 7: nearly / 8
        sub     [shade], ax
        jae     .shade
        mov     word [shade], 0
.shade: mov     ax, [shade]
        call    dither
        cmp     ax, WATER_SHADES - 1
        jbe     .in
        mov     ax, WATER_SHADES - 1
.in:    add     al, WATER
        ret

; Weed growing from the bed: each strand a column, a height and a phase for its sway.
weeds_draw:
        mov     si, weeds
.weed:  mov     bx, [si]
        shl     bx, 1
        mov     bp, [bed_line + bx]     ; from the bed upwards
        add     bp, 2
        xor     cx, cx                  ; the height reached
.step:  mov     ax, cx
        shl     ax, 2
        add     ax, [si + 4]
        call    wave
        sar     ax, 4                   ; +-4 columns
        add     ax, [si]
        mov     di, ax
        mov     ax, bp
        sub     ax, cx
        mov     dx, SCREEN_W
        mul     dx
        add     di, ax
        mov     ax, cx                  ; lighter towards the tip
        shr     ax, 4
        cmp     ax, 3
        jbe     .colour
        mov     ax, 3
.colour:
        add     al, WEED
        mov     ah, al
        mov     [es:di], ax
        inc     cx
        cmp     cx, [si + 2]
        jb      .step
        add     si, 6
        cmp     si, weeds_end
        jb      .weed
        ret

; Draws the zero-ended string at SI with its top left at ES:DI in text_colour, in the BIOS
; font; the picture shows between the strokes.
text_draw:
        lodsb
        test    al, al
        jz      .done
        push    si
        push    di
        call    glyph_fetch
        mov     si, glyph
        mov     dx, FONT_HEIGHT
.row:   lodsb
        mov     ah, al                  ; the row's bits, leftmost first
        mov     cx, 8
.bit:   shl     ah, 1
        jnc     .next
        mov     al, [text_colour]
        mov     [es:di], al
.next:  inc     di
        loop    .bit
        add     di, SCREEN_W - 8
        dec     dx
        jnz     .row
        pop     di
        pop     si
        add     di, 8
        jmp     text_draw
.done:  ret

        mode_13h_text_routines

; The arrow keys: the scan code and the heading (x, y) it sets.
headings:
        db      KEY_LEFT, -1, 0
        db      KEY_RIGHT, 1, 0
        db      KEY_UP, 0, -1
        db      KEY_DOWN, 0, 1
        db      0

%macro sprite_row 2
%strlen %%length %2
%if %%length <> %1
%error a row of a sprite has the wrong width
%endif
        db      %2
%endmacro

; The pike facing right: an olive back with pale bars, a light belly, its fins set far back.
pike:
        sprite_row PIKE_W, "..aa......................"
        sprite_row PIKE_W, ".abba....ff..............."
        sprite_row PIKE_W, ".abbbaaaafffaaaaaaa......."
        sprite_row PIKE_W, "..abbbdbbbbdbbbbdbbbaaa..."
        sprite_row PIKE_W, "...abbbbbdbbbbbdbbbbbbgeaa"
        sprite_row PIKE_W, "..abccccccccccccccccccbaaa"
        sprite_row PIKE_W, ".abba..aff....ff...aaaa..."
        sprite_row PIKE_W, ".aa.....f......f.........."
%if $ - pike <> PIKE_W * PIKE_H
%error the pike is not PIKE_H rows high
%endif

pebble:
        sprite_row PEBBLE_W, "..aaab.."
        sprite_row PEBBLE_W, ".aadbbb."
        sprite_row PEBBLE_W, "abbbbbbc"
        sprite_row PEBBLE_W, ".bbbbcc."
        sprite_row PEBBLE_W, "..cccc.."
%if $ - pebble <> PEBBLE_W * PEBBLE_H
%error the pebble is not PEBBLE_H rows high
%endif

ramps:
        db      SKY, 6,           44, 50, 58,   34, 46, 56
        db      SURFACE, 1,       52, 60, 62,   52, 60, 62
        db      WATER, 32,        14, 40, 42,   1, 8, 14
        db      SAND, 4,          38, 32, 20,   30, 25, 15
        db      WEED, 4,          4, 16, 8,     12, 36, 14
        db      TITLE, 1,         6, 16, 22,    6, 16, 22
        db      SHADOW, 1,        58, 62, 63,   58, 62, 63
        db      HINT, 1,          9, 6, 2,      9, 6, 2
%macro colour 4
        db      %1, 1,  %2, %3, %4,  %2, %3, %4
%endmacro
        colour  PIKE + 0,         8, 14, 6      ; a: the dark edge
        colour  PIKE + 1,         18, 28, 10    ; b: the olive back
        colour  PIKE + 2,         40, 42, 28    ; c: the belly
        colour  PIKE + 3,         32, 40, 16    ; d: the pale bars
        colour  PIKE + 4,         0, 0, 0       ; e: the eye
        colour  PIKE + 5,         40, 20, 10    ; f: the reddish fins
        colour  PIKE + 6,         56, 52, 20    ; g: the eye's golden ring
        colour  PEBBLE + 0,       54, 56, 58    ; a: the pebble's lit top
        colour  PEBBLE + 1,       36, 40, 46    ; b: its blue-grey
        colour  PEBBLE + 2,       16, 18, 24    ; c: its shadowed side
        db      0, 0

; The strands of weed: column, height, phase of the sway.
weeds:  dw      20, 60, 0,    26, 44, 90,   31, 70, 40,   118, 38, 10,   124, 52, 120
        dw      196, 66, 60,  203, 48, 0,   279, 56, 30,  286, 74, 100,  292, 40, 200
weeds_end:

title:          db      "Pebble and Pike", 0
hint:           db      "Arrows swim, Esc returns to the menu", 0
hint_length     equ $ - hint - 1
score_text:     db      "Pebbles "
score_digits:   db      "  0", 0
no_memory_text: db      "Not enough memory for the pond.", 13, 10, "$"
seed:           dw      5EEDh           ; any non-zero start
frame_count:    dw      0
score:          dw      0
pike_x:         dw      40
pike_y:         dw      90
pike_dx:        dw      1
pike_dy:        dw      0
pike_facing:    dw      1               ; 1 right, -1 left

        section .bss
buffer_segment: resw    1
font_pointer:   resd    1               ; offset, then segment
glyph:          resb    FONT_HEIGHT
text_colour:    resw    1               ; the low byte is the colour
shade:          resw    1
pebbles_left:   resw    1
pebble_x:       resw    PEBBLES         ; column, or NOT_THERE once taken
pebble_y:       resw    PEBBLES
bed_line:       resw    SCREEN_W
