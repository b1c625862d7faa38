; HARBOUR.COM: "Harbour Lights" of the sample collection. A night harbour drawn in text mode
; straight into video memory at B800h: a town with lit windows, a boat, the sea rolling in and a
; lighthouse whose lamp turns and flashes; any key (or, with /ONCE, the first frame) ends it in
; text mode with errorlevel 0. Build: nasm -f bin -i examples/dos/.

        cpu 186
        org 100h

%include "COMMON.INC"

; The text mode, besides what COMMON.INC names.
TEXT_SEGMENT    equ 0B800h      ; colour text memory: a character byte, then its attribute
COLUMNS         equ 80
ROWS            equ 25
NO_CURSOR       equ 2000h       ; INT 10h AH=1, CX: a start line with bit 5 hides the cursor

; Timing: the picture changes every STEP_FRAMES retraces (about nine times a second); the lamp
; goes through its four phases (beam left, facing us, beam right, dark) in BEAM_STEPS steps
; each; a window somewhere goes on or off every WINDOW_STEPS steps.
STEP_FRAMES     equ 8
BEAM_STEPS      equ 5
WINDOW_STEPS    equ 12
BEAM_LEFT       equ 0
FACING          equ 1
BEAM_RIGHT      equ 2
DARK            equ 3

; Where things are in the scene below.
LAMP_ROW        equ 4
LAMP_LEFT       equ 62          ; the lamp's three cells
LAMP_RIGHT      equ 64
SEA_CHAR        equ '~'
LIT_WINDOW      equ 'w'
DARK_WINDOW     equ 'o'
WINDOW_MAX      equ 64
WINDOW_GLINT_ROWS equ 4         ; the windows' reflections reach this many rows out from the quay
QUAY_ROW        equ 15
WAVE_LENGTH     equ 16          ; cells in the pattern of the waves (a power of two)
WAVE_STAGGER    equ 5           ; cells each row's waves sit along from the row above
ROWS_A_SPEED    equ 3           ; the waves roll a cell a step faster every this many rows out
TITLE_ROW       equ 1

; Attributes: background colour in the high nibble, foreground in the low one. The palette
; is retuned for the night: see night_palette.
SKY_BG          equ 10h
SEA_BG          equ 30h
LAMP            equ 0Eh         ; yellow
LAMP_HOT        equ 0Fh         ; white
LAMP_DIM        equ 06h         ; amber
GLOW_FAR        equ 0Ah         ; a faint yellow
WAVE            equ 09h
GLINT           equ 06h
TITLE           equ 0Eh         ; yellow
HINT            equ 07h         ; light grey on black

start:
        call    parse_switch
        mov     ax, MODE_TEXT
        int     10h
        mov     ah, 01h
        mov     cx, NO_CURSOR
        int     10h
        mov     si, night_palette
        call    palette_load
        call    cells_translate
        call    windows_find
        mov     ax, TEXT_SEGMENT
        mov     es, ax
        call    render
        cmp     byte [once], 0
        jne     leave

frame:
        call    retrace_wait
        inc     word [frame_count]
        mov     ax, [frame_count]
        xor     dx, dx
        mov     bx, STEP_FRAMES
        div     bx
        test    dx, dx
        jnz     .key
        inc     word [step]
        call    window_toggle
        call    render
.key:   next_frame_unless_key frame
leave:  text_mode_exit

        common_routines

; Loads DAC entries from the table at SI: records of an entry and its red, green and blue; an
; entry of 0FFh ends the table.
palette_load:
        mov     dx, DAC_WRITE_INDEX
.entry: lodsb
        cmp     al, 0FFh
        je      .done
        out     dx, al
        inc     dx
        mov     cx, 3
.part:  lodsb
        out     dx, al
        loop    .part
        dec     dx
        jmp     .entry
.done:  ret

; Fills cell_table, the character and attribute of each letter of the scene, from the legend;
; a letter the legend lacks shows as a red '?'.
cells_translate:
        mov     di, cell_table
        mov     cx, 128
        mov     ax, 4C3Fh
        push    es
        push    ds
        pop     es
        rep     stosw
        pop     es
        mov     si, legend
.entry: lodsb
        test    al, al
        jz      .done
        xor     bh, bh
        mov     bl, al
        shl     bx, 1
        lodsw
        mov     [cell_table + bx], ax
        jmp     .entry
.done:  ret

; Lists the scene's windows in window_cells, and how many in window_count.
windows_find:
        mov     si, scene
        mov     di, window_cells
.cell:  mov     al, [si]
        cmp     al, LIT_WINDOW
        je      .add
        cmp     al, DARK_WINDOW
        jne     .next
.add:   cmp     word [window_count], WINDOW_MAX
        jae     .next
        mov     [di], si
        add     di, 2
        inc     word [window_count]
.next:  inc     si
        cmp     si, scene_end
        jb      .cell
        ret

; Every WINDOW_STEPS steps somebody somewhere switches a light on or off.
window_toggle:
        mov     ax, [step]
        xor     dx, dx
        mov     bx, WINDOW_STEPS
        div     bx
        test    dx, dx
        jnz     .done
        mov     cx, [window_count]
        jcxz    .done
        call    random
        xor     dx, dx
        div     cx
        mov     bx, dx
        shl     bx, 1
        mov     bx, [window_cells + bx]
        xor     byte [bx], LIT_WINDOW ^ DARK_WINDOW
.done:  ret

; Draws the whole scene as it is at [step] into text memory (ES).
render:
        mov     ax, [step]
        xor     dx, dx
        mov     bx, BEAM_STEPS
        div     bx
        and     al, 3
        mov     [phase], al
        call    lit_columns_find
        mov     si, scene
        xor     di, di
        xor     bp, bp                  ; the row
.row:   call    wave_shift
        xor     cx, cx                  ; the column
.cell:  lodsb
        cmp     al, SEA_CHAR
        je      .sea
        xor     bh, bh
        mov     bl, al
        and     bl, 7Fh
        shl     bx, 1
        mov     ax, [cell_table + bx]
        jmp     .put
.sea:   call    sea_cell
.put:   stosw
        inc     cx
        cmp     cx, COLUMNS
        jb      .cell
        inc     bp
        cmp     bp, ROWS
        jb      .row

        call    lamp_draw
        mov     si, title
        mov     di, (TITLE_ROW * COLUMNS + (COLUMNS - title_length) / 2) * 2
        mov     ah, SKY_BG | TITLE
        call    text_put
        mov     si, hint
        mov     di, ((ROWS - 1) * COLUMNS + (COLUMNS - hint_length) / 2) * 2
        mov     ah, HINT
        call    text_put
        ret

; Marks in lit_column the columns with a lit window, whose light glints on the water below.
lit_columns_find:
        mov     bx, COLUMNS - 1
.clear: mov     byte [lit_column + bx], 0
        dec     bx
        jns     .clear
        mov     si, scene
        xor     bx, bx                  ; the column
.cell:  cmp     byte [si], LIT_WINDOW
        jne     .next
        mov     byte [lit_column + bx], 1
.next:  inc     si
        inc     bx
        cmp     bx, COLUMNS
        jb      .same
        xor     bx, bx
.same:  cmp     si, scene_end
        jb      .cell
        ret

; The waves' offset for row BP into [wave_offset]: rows further down, nearer to us, roll by
; faster; a row's own offset keeps the crests of neighbouring rows apart.
wave_shift:
        mov     ax, bp
        sub     ax, QUAY_ROW
        jae     .sea
        xor     ax, ax
.sea:   mov     bx, ROWS_A_SPEED
        xor     dx, dx
        div     bx
        inc     ax                      ; the speed: 1 near the quay, up to 3 in front
        mul     word [step]
        mov     bx, ax
        mov     ax, bp
        mov     dx, WAVE_STAGGER
        mul     dx
        add     ax, bx
        neg     ax                      ; towards the right: the wind comes from the left
        mov     [wave_offset], ax
        ret

; The cell AX of the sea at column CX, row BP: a wave, or the glint of the lamp or a window.
sea_cell:
        mov     bx, cx
        add     bx, bp
        add     bx, [step]              ; what shimmers changes every step
        cmp     byte [phase], DARK
        je      .windows
        cmp     cx, LAMP_LEFT
        jb      .windows
        cmp     cx, LAMP_RIGHT
        ja      .windows
        mov     ax, (SEA_BG | LAMP) << 8 | 0CDh     ; a double dash
        test    bl, 1
        jz      .done
        mov     ax, (SEA_BG | GLOW_FAR) << 8 | 0C4h ; a single one
        ret
.windows:
        push    bx
        mov     bx, cx
        cmp     byte [lit_column + bx], 0
        pop     bx
        je      .wave
        cmp     bp, QUAY_ROW + WINDOW_GLINT_ROWS
        ja      .wave
        and     bx, 3
        jnz     .wave
        mov     ax, (SEA_BG | GLINT) << 8 | '-'
        ret
.wave:  mov     bx, cx
        sub     bx, [wave_offset]
        and     bx, WAVE_LENGTH - 1
        mov     al, [wave_glyphs + bx]
        mov     ah, SEA_BG | WAVE
.done:  ret

; The lamp and its beams for the phase.
lamp_draw:
        mov     al, [phase]
        mov     si, lamp_lit
        mov     bx, beams_left
        cmp     al, BEAM_LEFT
        je      .draw
        mov     bx, beams_right
        cmp     al, BEAM_RIGHT
        je      .draw
        mov     bx, rays
        cmp     al, FACING
        je      .facing
        mov     si, lamp_dark
        mov     bx, no_beam
        jmp     .draw
.facing:
        mov     si, lamp_facing
.draw:  mov     di, (LAMP_ROW * COLUMNS + LAMP_LEFT) * 2
        mov     cx, LAMP_RIGHT - LAMP_LEFT + 1
.cell:  lodsw
        stosw
        loop    .cell
        mov     si, bx
        jmp     beams_draw

; Draws the beams of the table at SI: each a row, a first column, a direction (1 right, -1
; left) and runs of a count, a character and an attribute, ending with a count of 0; a row of
; 0FFh ends the table. A beam lights only the sky: stars vanish in it, nothing else does.
beams_draw:
        lodsb
        cmp     al, 0FFh
        je      .done
        mov     ah, COLUMNS
        mul     ah
        mov     [beam_row_cell], ax
        lodsb
        xor     ah, ah
        mov     bp, ax                  ; the column
        lodsb
        cbw
        mov     dx, ax                  ; the step
.run:   lodsb
        test    al, al
        jz      beams_draw
        xor     ch, ch
        mov     cl, al
        lodsw                           ; the character and attribute
.cell:  cmp     bp, COLUMNS             ; the edges of the screen end the beam
        jae     .next
        mov     di, [beam_row_cell]
        add     di, bp
        mov     bl, [scene + di]
        cmp     bl, ' '
        je      .light
        cmp     bl, '.'
        je      .light
        cmp     bl, '+'
        je      .light
        cmp     bl, '*'
        jne     .next
.light: shl     di, 1
        mov     [es:di], ax
.next:  add     bp, dx
        loop    .cell
        jmp     .run
.done:  ret

; Writes the zero-ended string at SI from the cell at offset DI in attribute AH.
text_put:
        lodsb
        test    al, al
        jz      .done
        stosw
        jmp     text_put
.done:  ret

; The night: a deep blue sky and sea, dim stone, plain dark walls, warm lights.
night_palette:
        db      1, 2, 3, 13             ; blue: the sky
        db      2, 8, 8, 13             ; green: house walls
        db      3, 1, 7, 17             ; cyan: the sea
        db      5, 24, 9, 10            ; magenta: roofs
        db      20, 44, 26, 6           ; brown: amber glints
        db      56, 14, 14, 19          ; dark grey: rock and stone
        db      57, 12, 22, 40          ; light blue: the waves
        db      58, 36, 32, 12          ; light green: the beam's faint end
        db      61, 30, 15, 8           ; light magenta: the boat's wooden hull
        db      0FFh

; The scene's letters: the letter, then the character and attribute it shows as.
%macro cell 3
        db      %1, %2, %3
%endmacro
legend:
        cell    ' ', ' ',  SKY_BG               ; sky
        cell    '.', 0FAh, SKY_BG | 07h         ; stars, faint to bright
        cell    '+', 07h,  SKY_BG | 07h
        cell    '*', '*',  SKY_BG | 0Fh
        cell    'a', 0DCh, SKY_BG | 0Fh         ; the moon
        cell    'b', 0DFh, SKY_BG | 0Fh
        cell    'M', 0DBh, SKY_BG | 0Fh
        cell    '[', 0DEh, SKY_BG | 0Fh
        cell    ']', 0DDh, SKY_BG | 0Fh
        cell    'c', 0DCh, SKY_BG | 04h         ; the lighthouse: its cap, lamp room, gallery
        cell    'C', 0DBh, SKY_BG | 04h
        cell    'f', 0DEh, SKY_BG | 07h
        cell    'g', 0DDh, SKY_BG | 07h
        cell    'L', 0DBh, SKY_BG | LAMP
        cell    '=', 0DFh, SKY_BG | 07h
        cell    'W', 0DBh, SKY_BG | 0Fh         ; its white and red bands
        cell    'R', 0DBh, SKY_BG | 04h
        cell    'p', 0DEh, SKY_BG | 0Fh
        cell    'q', 0DDh, SKY_BG | 0Fh
        cell    'P', 0DEh, SKY_BG | 04h
        cell    'Q', 0DDh, SKY_BG | 04h
        cell    'd', 0DBh, 06h                  ; a lit doorway
        cell    'x', 0DCh, SKY_BG | 08h         ; rock against the sky, rock, rock in the sea
        cell    'X', 0B2h, 08h
        cell    'Y', 0DFh, SEA_BG | 08h
        cell    ',', 0DCh, SKY_BG | 05h         ; roofs and a chimney
        cell    'A', 0DBh, SKY_BG | 05h
        cell    'k', 0DBh, SKY_BG | 08h
        cell    'H', ' ',  20h                  ; walls, lit and dark windows
        cell    'w', 0FEh, 20h | 0Eh
        cell    'o', 0FEh, 20h | 00h
        cell    '#', 0DFh, SEA_BG | 08h         ; the quay
        cell    'l', 0F9h, SKY_BG | 0Eh         ; the boat: masthead light, mast, sails, hull
        cell    '|', 0B3h, SKY_BG | 07h
        cell    's', 0DDh, SKY_BG | 07h
        cell    'S', 0DBh, SKY_BG | 07h
        cell    'j', 0DEh, SKY_BG | 07h
        cell    'h', 0DFh, SEA_BG | 0Dh
        cell    '_', ' ',  00h                  ; the bar at the bottom
        db      0

; The sea's crests, repeated along every row.
wave_glyphs:
        db      '~', ' ', ' ', '-', ' ', ' ', ' ', 0F7h, ' ', ' ', '-', ' ', ' ', '~', ' ', ' '
%if $ - wave_glyphs <> WAVE_LENGTH
%error the waves are not WAVE_LENGTH long
%endif

; The lamp's three cells in each phase.
lamp_lit:       dw      (SKY_BG | LAMP) << 8 | 0DBh, (SKY_BG | LAMP) << 8 | 0DBh
                dw      (SKY_BG | LAMP) << 8 | 0DBh
lamp_facing:    dw      (SKY_BG | LAMP) << 8 | 0DBh, (SKY_BG | LAMP_HOT) << 8 | 0DBh
                dw      (SKY_BG | LAMP) << 8 | 0DBh
lamp_dark:      dw      (SKY_BG | LAMP_DIM) << 8 | 0B1h, (SKY_BG | LAMP_DIM) << 8 | 0B1h
                dw      (SKY_BG | LAMP_DIM) << 8 | 0B1h

; The beams: a broad one sweeping over the town, the short one out to sea, the lamp's rays
; when it faces us.
LIGHT_MEDIUM    equ 0B1h
LIGHT_FAINT     equ 0B0h
%macro beam 3
        db      %1, %2, %3
%endmacro
%macro run 3
        db      %1, %2, %3
%endmacro
beams_left:
        beam    LAMP_ROW, LAMP_LEFT - 2, -1
        run     6, LIGHT_MEDIUM, SKY_BG | LAMP
        run     12, LIGHT_FAINT, SKY_BG | LAMP
        run     16, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        beam    LAMP_ROW - 1, LAMP_LEFT - 10, -1
        run     6, LIGHT_FAINT, SKY_BG | LAMP
        run     20, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        beam    LAMP_ROW + 1, LAMP_LEFT - 10, -1
        run     6, LIGHT_FAINT, SKY_BG | LAMP
        run     20, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        beam    LAMP_ROW - 2, LAMP_LEFT - 22, -1
        run     14, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        beam    LAMP_ROW + 2, LAMP_LEFT - 22, -1
        run     14, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
no_beam:
        db      0FFh
beams_right:
        beam    LAMP_ROW, LAMP_RIGHT + 2, 1
        run     4, LIGHT_MEDIUM, SKY_BG | LAMP
        run     10, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        beam    LAMP_ROW - 1, LAMP_RIGHT + 7, 1
        run     8, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        beam    LAMP_ROW + 1, LAMP_RIGHT + 7, 1
        run     8, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        db      0FFh
rays:
        beam    LAMP_ROW, LAMP_LEFT - 2, -1
        run     2, LIGHT_MEDIUM, SKY_BG | LAMP
        run     2, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        beam    LAMP_ROW, LAMP_RIGHT + 2, 1
        run     2, LIGHT_MEDIUM, SKY_BG | LAMP
        run     2, LIGHT_FAINT, SKY_BG | GLOW_FAR
        db      0
        db      0FFh

%macro scene_row 1
%strlen %%length %1
%if %%length <> COLUMNS
%error a row of the scene is not COLUMNS wide
%endif
        db      %1
%endmacro

; The picture, one letter a cell (see the legend); '~' is the moving sea.
scene:
        scene_row "    .                                .              +                 +         "
        scene_row "               +                                          .                 .   "
        scene_row "          aMMa        .                     *          +                        "
        scene_row "   +     [MMMM]               .                   .           cCc               "
        scene_row "          bMMb    *                   +                      fLLLg       .      "
        scene_row "     .                     .                  +              =====            * "
        scene_row "              .                    .                   .      WWW      +        "
        scene_row "       *                +                 .                 . RRR               "
        scene_row "  .                           .                   l          pWWWq  .        .  "
        scene_row "    ,AAAAA,                          k  +         |          PRRRQ        *     "
        scene_row "  ,AAAAAAAAA,   ,AAA,.  ,AAA,    ,AAAkA,          |s         WWWWW    .         "
        scene_row "  HwHHoHHwHHH  ,AAAAAAAAAAAAAA,  AAAAAAA   .      |Ss        RRRRR            + "
        scene_row "  HHHHHHHHHHH  HwHHoHHwHHHoHHwH  HwHHHoH         j|SSs xx   pWWWWWq xxx         "
        scene_row "  HoHHwHHoHHH  HHHHHHHHHHHHHHHH  HHHHHHH        jS|SSSsXXXXXPRRdRRQXXXXxxx      "
        scene_row "  HHHdHHHHwHH  HoHdHHwHHdHHHoHH  HdHHwHH       jSS|SSSSsXXXXXXXXXXXXXXXXXxxx    "
        scene_row "##############################################~hhhhhhhXXXXXXXXXXXXXXXXXXXXXXXXXX"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~YXXXXXXXXXXXXXXXXXXXXXXXX"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~YYXXXXXXXXXXXXXXXXXXXX"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~YYYXXXXXXXXXXXXXXX"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~YYYYXXXXXXXXX"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~YYYYYYY"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"
        scene_row "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"
        scene_row "________________________________________________________________________________"
scene_end:
%if scene_end - scene <> ROWS * COLUMNS
%error the scene is not ROWS high
%endif

title:          db      "H A R B O U R   L I G H T S", 0
title_length    equ $ - title - 1
hint:           db      "Any key returns to the menu", 0
hint_length     equ $ - hint - 1
seed:           dw      0C0DEh          ; any non-zero start
frame_count:    dw      0
step:           dw      0
window_count:   dw      0

        section .bss
phase:          resb    1
wave_offset:    resw    1
beam_row_cell:  resw    1               ; the first cell of the beam's row
cell_table:     resw    128
window_cells:   resw    WINDOW_MAX
lit_column:     resb    COLUMNS
