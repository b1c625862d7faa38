; xmsfrag: a DOS program for tests/test_dosbox_x. XMSFRAG F takes XMS in 512 KB blocks until
; none is left and gives every other one back, so that XMS has plenty free but no block larger
; than 512 KB (the blocks stay taken after the exit); XMSFRAG P prints the VCPI server's free
; 4 KB pages.
org 0x100
bits 16
cpu 386
    mov ax, 0x4310
    int 0x2F
    mov [xms], bx
    mov [xms + 2], es
    cmp byte [0x82], 'P'
    je pages
    xor si, si
.take:
    mov ah, 0x09
    mov dx, 512
    call far [xms]
    cmp ax, 1
    jne .taken
    mov [handles + si], dx
    add si, 2
    cmp si, 2 * 1000
    jb .take
.taken:
    xor di, di
.give:
    cmp di, si
    jae .done
    mov ah, 0x0A
    mov dx, [handles + di]
    call far [xms]
    add di, 4
    jmp .give
.done:
    mov ax, 0x4C00
    int 0x21
pages:
    mov ax, 0xDE03
    int 0x67
    mov eax, edx
    mov ebx, 10
    xor cx, cx
.digit:
    xor edx, edx
    div ebx
    push dx
    inc cx
    test eax, eax
    jnz .digit
.print:
    pop dx
    add dl, '0'
    mov ah, 0x02
    int 0x21
    loop .print
    mov ax, 0x4C00
    int 0x21
xms: dd 0
handles:
