; stub: BRIVANE.EXE's real-mode start, which loads the 32-bit image that follows it in the
; file above 1 MB and enters it in flat protected mode, then stays its gate to real mode for
; DOS and BIOS calls, interrupts passed to their real-mode vectors and the exit.

; It checks for a 386, takes extended memory from XMS (else INT 15h AH=88h, else E801h) and
; enables A20. In V86 mode under a memory manager that offers VCPI (EMM386, JEMMEX, QEMM) it
; switches through the server instead of through CR0: the server's page table for the first
; megabyte, its own for the XMS block mapped at its physical address (or for the server's own
; pages, when no XMS block is large enough), and every way back to DOS through the server's
; switch to V86 mode. File: MZ header | this stub | payload header | image | relocations (dword
; offsets). Memory: one segment of code, data, transfer buffer and stack; CS = DS = SS while in
; real mode.

bits 16
cpu 386

CODE32 equ 0x08      ; flat 4 GB code, the image's
DATA32 equ 0x10      ; flat 4 GB data
CODE16 equ 0x18      ; this segment as 16-bit code, for the way back to real mode
DATA16 equ 0x20      ; this segment as 16-bit data with a 64 KB limit, as real mode expects
STACK32 equ 0x28     ; this segment as a 32-bit stack, for the VCPI server's switch to V86
TSS_SELECTOR equ 0x30
VCPI_CODE equ 0x38   ; the three descriptors the VCPI server fills, its code first

BSS_BASE equ 0x1000               ; the code and data above fit below this offset
TRANSFER_SIZE equ 16384
STACK_SIZE equ 4096                ; real-mode calls: the BIOS and IRQ handlers use this stack
KEY_QUEUE_SIZE equ 64            ; a power of two
; Image and heap, msg_memory names this figure: a full grid of 234 games with pictures, each
; with an action or two, was measured to run in 820 KB (the image 107 KB of it).
REQUIRED_KB equ 824
DOS_NEEDED equ 0x031E            ; 3.30, major then minor: RUNBVANE.BAT's CALL needs it
PAYLOAD_MAGIC equ 0x31585642     ; 'BVX1'

OP_INTERRUPT equ 0               ; INT n with the block's registers
OP_EXIT equ 1                    ; end the program with AL

; DOS services, INT 21h, by AH
DOS_PRINT equ 0x09               ; DS:DX the text, ended by '$'
DOS_SET_VECTOR equ 0x25          ; AL the vector, DS:DX the handler
DOS_VERSION equ 0x30             ; AL the major version
DOS_GET_VECTOR equ 0x35          ; AL the vector; ES:BX the handler
DOS_OPEN equ 0x3D                ; AL the access mode, DS:DX the name; AX the handle
DOS_CLOSE equ 0x3E               ; BX the handle
DOS_READ equ 0x3F                ; BX the handle, CX the bytes, DS:DX the buffer; AX the bytes read
DOS_SEEK equ 0x42                ; AL the origin, BX the handle, CX:DX the offset
DOS_RESIZE equ 0x4A              ; ES the block, BX its new size in paragraphs
DOS_EXIT equ 0x4C                ; AL the errorlevel
OPEN_READ equ 0x00               ; DOS_OPEN's access mode
SEEK_FROM_START equ 0x00         ; DOS_SEEK's origin
PSP_ENVIRONMENT equ 0x2C         ; the PSP's word with the environment's segment
VECTOR_CTRL_C equ 0x23
VECTOR_CRITICAL_ERROR equ 0x24
VECTOR_KEYBOARD equ 0x09

; The multiplex interrupt, INT 2Fh, by AX: is an XMS driver there, and where is its entry
XMS_INSTALLED equ 0x4300         ; AL 0x80 when it is
XMS_PRESENT equ 0x80
XMS_GET_ENTRY equ 0x4310         ; ES:BX the entry

; XMS functions, far calls to the entry, by AH; AX 1 on success
XMS_A20_GLOBAL_ENABLE equ 0x03
XMS_A20_GLOBAL_DISABLE equ 0x04
XMS_QUERY_FREE equ 0x08          ; AX the largest free block in KB
XMS_ALLOCATE equ 0x09            ; DX the KB; DX the handle
XMS_FREE equ 0x0A                ; DX the handle
XMS_LOCK equ 0x0C                ; DX the handle; DX:BX the block's linear address
XMS_UNLOCK equ 0x0D              ; DX the handle

BIOS_EXTENDED_SIZE equ 0x88      ; INT 15h AH: AX the KB above 1 MB, carry when unknown
BIOS_MEMORY_MAP_E801 equ 0xE801  ; INT 15h AX: AX (or CX) the KB from 1 to 16 MB, BX (or DX)
                                 ; the 64 KB blocks above 16 MB; carry when unknown
E801_BELOW_16MB_FULL equ 15360   ; KB: no hole below 16 MB, the blocks above follow on

VECTOR_EMS equ 0x67
EMS_DEVICE_NAME_AT equ 0x0A      ; in the driver's segment: 'EMMXXXX0'

; System control port A: bit 1 gates A20, writing bit 0 resets the CPU
PORT_SYSTEM_CONTROL equ 0x92
SYSTEM_CONTROL_A20 equ 0x02
SYSTEM_CONTROL_RESET equ 0x01

; The keyboard controller: its data port, its status (read) and command (write) port
KBC_DATA equ 0x60
KBC_STATUS equ 0x64
KBC_COMMAND equ 0x64
KBC_INPUT_FULL equ 0x02          ; status: the controller has not yet taken the last byte
KBC_WRITE_OUTPUT equ 0xD1        ; command: the next data byte goes to the output port
KBC_OUTPUT_A20_ON equ 0xDF       ; output port: A20 on, reset off, keyboard lines idle

PIC1_COMMAND equ 0x20            ; the master interrupt controller's command port (write)
PIC_EOI equ 0x20                 ; non-specific end of interrupt

CR0_PE equ 0x01                  ; protection enable

; VCPI, INT 67h AX (AH 0 on success)
VCPI_PRESENT equ 0xDE00          ; BX the version
VCPI_INTERFACE equ 0xDE01        ; ES:DI the first page table, DS:SI three descriptors; DI past
                                 ; the entries filled, EBX the entry's offset
VCPI_FREE_PAGES equ 0xDE03       ; EDX the 4 KB pages free
VCPI_ALLOCATE_PAGE equ 0xDE04    ; EDX the physical address of a new page
VCPI_FREE_PAGE equ 0xDE05        ; EDX a page's physical address
VCPI_PHYSICAL equ 0xDE06         ; CX a page of the first megabyte; EDX its physical address
VCPI_PIC_VECTORS equ 0xDE0A      ; BX the master controller's first vector, CX the slave's
VCPI_TO_PROTECTED equ 0xDE0C     ; ESI the switch record's linear address
PIC_MASTER_BIOS_BASE equ 0x08
PIC_SLAVE_BIOS_BASE equ 0x70
PAGE_PRESENT_WRITABLE_USER equ 0x007
PAGE_BYTES equ 4096
PAGE_TABLES equ 3                ; the first (the server's) and two for the XMS block or pages
VCPI_XMS_LIMIT_KB equ 4092       ; so that the block spans no more than two tables
VCPI_PAGE_LIMIT equ 1023         ; the same for VCPI's own pages
VCPI_PAGES_LINEAR equ 0x400000   ; where VCPI's own pages are mapped: the second table's 4 MB
VCPI_PARAGRAPHS equ (PAGE_TABLES + 2) * PAGE_BYTES / 16   ; the directory, the tables, alignment
DOS_ALLOCATE equ 0x48            ; BX the paragraphs; AX the segment
TSS_BUSY equ 0x02                ; in the TSS descriptor's type: set by LTR
FLAGS_RESERVED equ 0x0002
FLAGS_CARRY equ 0x0001
FLAGS_INTERRUPT equ 0x0200
CRITICAL_FAIL equ 3              ; an INT 24h handler's answer: fail the call

; Stores this segment's linear address plus the offset of a label into a dword.
%macro store_linear 2            ; destination, label
    mov eax, [boot_stub_linear]
    add eax, %2
    mov [%1], eax
%endmacro

section header start=0
mz:
    dw 'MZ'
    dw stub_file_bytes % 512
    dw (stub_file_bytes + 511) / 512
    dw 0                            ; no relocations: the stub patches its own segment
    dw 2                            ; header paragraphs
    dw (stub_memory_bytes - stub_code_bytes + 15) / 16   ; minimum extra: bss and stack
    dw (stub_memory_bytes - stub_code_bytes + 15) / 16   ; and no more
    dw 0                            ; SS, relative
    dw stack_top                    ; SP
    dw 0
    dw start                        ; IP
    dw 0                            ; CS, relative
    dw 0x1C
    dw 0
    times 32 - ($ - mz) db 0

section code follows=header vstart=0
code_start:

; The block the image fills for each call; its layout is mirrored in dos/gate.h.
align 4
service:
service_op:      dd 0
service_number:  dd 0
service_eax:     dd 0
service_ebx:     dd 0
service_ecx:     dd 0
service_edx:     dd 0
service_esi:     dd 0
service_edi:     dd 0
service_ebp:     dd 0
service_ds:      dw 0
service_es:      dw 0
service_flags:   dw 0               ; in: bit 9 enables interrupts for the call, bit 0 the carry; out: the flags
service_pad:     dw 0

; What the image learns at its entry (EBX points here); mirrored in dos/gate.h.
align 4
boot:
boot_stub_linear:     dd 0          ; this segment's linear address
boot_service:         dd 0          ; linear address of the service block
boot_transfer:        dd 0          ; linear address of the transfer buffer
boot_transfer_seg:    dw 0          ; its real-mode segment (offset 0)
boot_transfer_size:   dw TRANSFER_SIZE
boot_psp:             dw 0
boot_environment:     dw 0
boot_image:           dd 0          ; where the image was loaded
boot_heap_begin:      dd 0
boot_heap_end:        dd 0
boot_key_queue:       dd 0          ; linear address of the real-mode key queue
boot_key_head:        dd 0          ; linear address of its head (taken by the image)
boot_key_tail:        dd 0          ; linear address of its tail (put by the callback)
boot_key_callback:    dd 0          ; segment:offset of the real-mode IRQ 1 callback
boot_gate:            dd pm16_gate  ; offset, then selector: the image far-jumps here
                      dw CODE16
                      dw 0
boot_return:          dd 0          ; offset, then selector: the image's re-entry point
                      dw CODE32
                      dw 0
boot_idt:             dw 0          ; the image's IDT, limit then base, loaded by the image
                      dd 0
                      dw 0
boot_saved_int9:      dd 0          ; the real-mode keyboard vector at start, put back at exit
boot_key_queue_mask:  dd KEY_QUEUE_SIZE - 1

align 8
gdt:
    dq 0
    dq 0x00CF9A000000FFFF           ; CODE32: base 0, 4 GB, 32-bit, readable
    dq 0x00CF92000000FFFF           ; DATA32: base 0, 4 GB, writable
gdt_code16:
    dq 0x00009A000000FFFF           ; CODE16: base patched, 64 KB, 16-bit, readable
gdt_data16:
    dq 0x000092000000FFFF           ; DATA16: base patched, 64 KB
gdt_stack32:
    dq 0x004092000000FFFF           ; STACK32: base patched, 64 KB, 32-bit
gdt_tss:
    dq 0x0000890000000067           ; TSS_SELECTOR: base patched, an available 386 TSS
gdt_vcpi:
    times 3 dq 0                    ; VCPI_CODE and two more, the server's
gdt_end:

gdtr:
    dw gdt_end - gdt - 1
    dd 0
rm_idtr:
    dw 0x3FF
    dd 0

image_entry:    dd 0                ; offset, then selector
                dw CODE32
file_handle:    dw 0
xms_entry:      dd 0
xms_handle:     dw 0
xms_locked:     db 0
xms_present:    db 0
xms_a20:        db 0                ; A20 was enabled through XMS, to be disabled at the end
exit_code:      db 0
vcpi_active:    db 0                ; the switches go through the VCPI server
vcpi_entry:     dd 0                ; offset, then selector: the server's protected-mode entry
                dw VCPI_CODE
saved_sp:       dw 0                ; the stack across a switch through the server
v86_return:     dw 0
; The record DE0Ch reads to enter protected mode; its target is set before each switch.
align 4
vcpi_switch:
vcpi_cr3:       dd 0
vcpi_gdtr:      dd 0                ; linear address of gdtr
vcpi_idtr:      dd 0                ; linear address of boot_idt: the image's IDT once it has one
vcpi_ldt:       dw 0
vcpi_tr:        dw TSS_SELECTOR
vcpi_eip:       dd 0
vcpi_cs:        dw CODE16
vcpi_switch_linear: dd 0
page_directory: dd 0                ; linear (= below 1 MB, the V86 address) of the directory
vcpi_pages:     dd 0                ; VCPI's own pages taken, mapped from VCPI_PAGES_LINEAR on
tss:            times 104 db 0
payload:
payload_magic:  dd 0
payload_image:  dd 0                ; bytes of image in the file
payload_memory: dd 0                ; bytes the image occupies, its bss included
payload_entry:  dd 0
payload_relocations: dd 0
payload_end:
memory_bytes:   dd 0                ; extended memory obtained
copy_target:    dd 0
copy_bytes:     dd 0
relocation_table: dd 0             ; where the relocations are read to
key_head:       dw 0
key_tail:       dw 0
vector_pointer: dd 0
mz_header:      times 6 dw 0

msg_cpu:        db 'BRIVANE needs a 386 or later processor.', 13, 10, '$'
msg_v86:        db 'BRIVANE cannot start: the processor is in virtual 8086 mode and no VCPI', 13, 10
                db 'answers, which means a Windows DOS box or another DPMI host is running, or a', 13, 10
                db 'memory manager with its VCPI off. Leave Windows, or let EMM386, JEMMEX or QEMM', 13, 10
                db 'offer VCPI, or start DOS without them, and run BRIVANE again.', 13, 10, '$'
msg_vcpi_pic:   db 'BRIVANE cannot start: the memory manager moved the interrupt controllers', 13, 10
                db 'away from the BIOS vectors (08h and 70h).', 13, 10, '$'
msg_vcpi_memory: db 'BRIVANE needs 20 KB of memory below 640 KB for its page tables under a', 13, 10
                db 'memory manager.', 13, 10, '$'
msg_dos:        db 'BRIVANE needs DOS 3.3 or later.', 13, 10, '$'
msg_file:       db 'BRIVANE cannot read its own file BRIVANE.EXE.', 13, 10, '$'
msg_memory:     db 'BRIVANE needs at least 824 KB of extended memory (through HIMEM, or above 1 MB).', 13, 10, '$'
ems_name:       db 'EMMXXXX0'
msg_a20:        db 'BRIVANE cannot enable the A20 line.', 13, 10, '$'

start:
    mov ax, cs
    mov ds, ax
    mov [boot_psp], es
    cli
    mov ss, ax
    mov sp, stack_top
    sti
    cld

    ; A 386: an 8086 keeps flags bits 12 to 15 set, a 286 in real mode keeps them clear.
    pushf
    pop ax
    and ax, 0x0FFF
    push ax
    popf
    pushf
    pop ax
    and ax, 0xF000
    cmp ax, 0xF000
    je .no_386
    pushf
    pop ax
    or ax, 0x7000
    push ax
    popf
    pushf
    pop ax
    test ax, 0x7000
    jnz .is_386
.no_386:
    mov dx, msg_cpu
    jmp fail
.is_386:
    ; Protection enabled here means V86 mode under a memory manager or Windows: VCPI, below.
    smsw ax
    and al, CR0_PE
    mov [vcpi_active], al
    mov ah, DOS_VERSION
    int 0x21
    xchg al, ah                     ; major.minor as one number
    cmp ax, DOS_NEEDED
    jae .dos_ok
    mov dx, msg_dos
    jmp fail
.dos_ok:
    ; Patch this segment into the way back to real mode and the 16-bit descriptors.
    mov ax, cs
    mov [rm_jump_segment], ax
    mov [rm_jump_segment_1], ax
    movzx eax, ax
    shl eax, 4
    mov [boot_stub_linear], eax
    mov [gdt_code16 + 2], ax
    mov [gdt_data16 + 2], ax
    mov [gdt_stack32 + 2], ax
    shr eax, 16
    mov [gdt_code16 + 4], al
    mov [gdt_data16 + 4], al
    mov [gdt_stack32 + 4], al
    mov eax, [boot_stub_linear]
    add eax, tss
    mov [gdt_tss + 2], ax
    shr eax, 16
    mov [gdt_tss + 4], al
    mov [gdt_tss + 7], ah
    store_linear gdtr + 2, gdt
    store_linear boot_service, service
    store_linear boot_transfer, transfer
    mov ax, transfer
    shr ax, 4
    add ax, [rm_jump_segment]
    mov [boot_transfer_seg], ax
    store_linear boot_key_queue, key_queue
    store_linear boot_key_head, key_head
    store_linear boot_key_tail, key_tail
    mov ax, [rm_jump_segment]
    mov [boot_key_callback + 2], ax
    mov word [boot_key_callback], rm_keyboard_callback

    ; Give back the conventional memory beyond this segment.
    mov es, [boot_psp]
    mov bx, [rm_jump_segment]
    sub bx, [boot_psp]
    add bx, (stub_memory_bytes + 15) / 16
    mov ah, DOS_RESIZE
    int 0x21
    mov es, [boot_psp]
    mov ax, [es:PSP_ENVIRONMENT]
    mov [boot_environment], ax
    push ds
    pop es

    cmp byte [vcpi_active], 0
    je .raw
    call vcpi_setup
    jnc .raw
    jmp fail                        ; DX: the message
.raw:

    call file_open_self
    jc .no_file
    call memory_take
    jc .no_memory
    call a20_enable
    jc .no_a20
    call image_load
    jc .no_file
    mov bx, [file_handle]
    mov ah, DOS_CLOSE
    int 0x21

    ; Ctrl+C and critical errors: a DOS call fails rather than ending the program midway
    ; with the image's vectors in place.
    mov ax, (DOS_SET_VECTOR << 8) | VECTOR_CTRL_C
    mov dx, rm_iret
    int 0x21
    mov ax, (DOS_SET_VECTOR << 8) | VECTOR_CRITICAL_ERROR
    mov dx, rm_critical_error
    int 0x21
    mov ax, (DOS_GET_VECTOR << 8) | VECTOR_KEYBOARD
    int 0x21
    mov [boot_saved_int9], bx
    mov [boot_saved_int9 + 2], es

    mov eax, [boot_image]
    add eax, [payload_entry]
    mov [image_entry], eax
    cmp byte [vcpi_active], 0
    je .raw_entry
    call pm16_enter
    mov ebx, [boot_stub_linear]
    add ebx, boot
    jmp dword far [image_entry]
.raw_entry:
    cli
    lgdt [gdtr]
    mov eax, cr0
    or al, CR0_PE
    mov cr0, eax
    mov ebx, [boot_stub_linear]
    add ebx, boot
    jmp dword far [image_entry]

.no_file:
    mov dx, msg_file
    jmp fail
.no_memory:
    mov dx, msg_memory
    jmp fail
.no_a20:
    mov dx, msg_a20
    jmp fail

; Prints the '$' text at DS:DX and ends with errorlevel 1, after releasing what was taken.
fail:
    mov ah, DOS_PRINT
    int 0x21
    mov byte [exit_code], 1
    jmp program_end

; Gives back A20 and the extended memory and ends the program with exit_code.
program_end:
    call vcpi_give_pages
    cmp byte [xms_present], 0
    je .no_xms
    cmp byte [xms_a20], 0
    je .a20_kept
    mov ah, XMS_A20_GLOBAL_DISABLE   ; global, not local: HIMEM keeps A20 on for whoever else asked
    call far [xms_entry]
.a20_kept:
    cmp word [xms_handle], 0
    je .no_xms
    cmp byte [xms_locked], 0
    je .unlocked
    mov ah, XMS_UNLOCK
    mov dx, [xms_handle]
    call far [xms_entry]
.unlocked:
    mov ah, XMS_FREE
    mov dx, [xms_handle]
    call far [xms_entry]
.no_xms:
    mov ah, DOS_EXIT
    mov al, [exit_code]
    int 0x21

; Opens the program's own file, named after the environment's strings, and reads the payload
; header after the stub. Carry on failure.
file_open_self:
    push ds
    mov ax, [boot_environment]
    mov ds, ax
    xor si, si
.scan:
    cmp word [si], 0
    je .found
    inc si
    jmp .scan
.found:
    lea dx, [si + 4]                ; past the two zeros and the string count
    mov ax, (DOS_OPEN << 8) | OPEN_READ
    int 0x21
    pop ds
    jc .done
    mov [file_handle], ax
    mov bx, ax
    mov ah, DOS_READ
    mov cx, 12
    mov dx, mz_header
    int 0x21
    jc .done
    cmp ax, 12
    jne .bad
    ; The load module ends at (pages - 1) * 512 + bytes in the last page.
    movzx eax, word [mz_header + 4]
    dec eax
    shl eax, 9
    movzx ecx, word [mz_header + 2]
    test ecx, ecx
    jnz .partial
    mov ecx, 512
.partial:
    add eax, ecx
    mov dx, ax
    shr eax, 16
    mov cx, ax
    mov bx, [file_handle]
    mov ax, (DOS_SEEK << 8) | SEEK_FROM_START
    int 0x21
    jc .done
    mov bx, [file_handle]
    mov ah, DOS_READ
    mov cx, payload_end - payload
    mov dx, payload
    int 0x21
    jc .done
    cmp ax, payload_end - payload
    jne .bad
    cmp dword [payload_magic], PAYLOAD_MAGIC
    jne .bad
    clc
    ret
.bad:
    stc
.done:
    ret

; Extended memory from XMS when a driver is there (which also handles A20), else the INT 15h
; AH=88h size above 1 MB, else E801h's. An EMS driver without XMS makes AH=88h read 0 because
; it keeps the memory above 1 MB for itself: E801h's raw figure is then not taken, since the
; driver's pages lie somewhere in it. Sets boot_image, memory_bytes. Carry when too little.
memory_take:
    mov ax, XMS_INSTALLED
    int 0x2F
    cmp al, XMS_PRESENT
    jne .bios
    mov byte [xms_present], 1
    push es
    mov ax, XMS_GET_ENTRY
    int 0x2F
    mov [xms_entry], bx
    mov [xms_entry + 2], es
    pop es
    mov ah, XMS_QUERY_FREE
    xor bl, bl
    call far [xms_entry]
    cmp byte [vcpi_active], 0
    je .xms_raw
    cmp ax, REQUIRED_KB             ; too small a block: VCPI's own pages, which need not be
    jb .vcpi_pages                  ; contiguous
    cmp ax, VCPI_XMS_LIMIT_KB
    jbe .size_kept
    mov ax, VCPI_XMS_LIMIT_KB
    jmp .size_kept
.xms_raw:
    test ax, ax
    jz .fail
.size_kept:
    movzx edx, ax
    push edx
    mov ah, XMS_ALLOCATE
    call far [xms_entry]
    pop ecx
    cmp ax, 1
    jne .fail
    mov [xms_handle], dx
    shl ecx, 10
    mov [memory_bytes], ecx
    mov ah, XMS_LOCK
    mov dx, [xms_handle]
    call far [xms_entry]
    cmp ax, 1
    jne .fail
    mov byte [xms_locked], 1
    mov [boot_image], bx
    mov [boot_image + 2], dx
    cmp byte [vcpi_active], 0
    je .check
    call vcpi_map_block
    jmp .check
.vcpi_pages:
    call vcpi_take_pages
    jmp .check
.bios:
    cmp byte [vcpi_active], 0
    jne .vcpi_pages
    mov ah, BIOS_EXTENDED_SIZE
    clc
    int 0x15
    jc .e801
    test ax, ax
    jnz .bios_size
.e801:
    call ems_present
    jnc .fail
    mov ax, BIOS_MEMORY_MAP_E801
    xor bx, bx
    xor cx, cx
    xor dx, dx
    clc
    int 0x15
    jc .fail
    test ax, ax
    jnz .e801_ax
    mov ax, cx                      ; the BIOSes that answer in CX and DX only
    mov bx, dx
.e801_ax:
    cmp ax, E801_BELOW_16MB_FULL
    jne .bios_size
    movzx eax, ax
    movzx ebx, bx
    shl ebx, 6
    add eax, ebx
    jmp .bios_kb
.bios_size:
    movzx eax, ax
.bios_kb:
    shl eax, 10
    mov [memory_bytes], eax
    mov dword [boot_image], 0x100000
.check:
    ; Image, then the heap; the relocations are read to just past the image's memory.
    mov eax, [boot_image]
    add eax, 15
    and eax, ~15
    mov ecx, eax
    sub ecx, [boot_image]
    mov [boot_image], eax
    mov edx, [memory_bytes]
    sub edx, ecx
    mov [memory_bytes], edx
    mov ecx, [payload_memory]
    add ecx, 15
    and ecx, ~15
    mov ebx, [payload_relocations]
    shl ebx, 2
    add ebx, ecx
    cmp ebx, REQUIRED_KB * 1024
    jae .room
    mov ebx, REQUIRED_KB * 1024
.room:
    cmp edx, ebx
    jb .fail
    add eax, ecx
    mov [boot_heap_begin], eax
    mov [relocation_table], eax
    mov eax, [boot_image]
    add eax, edx
    mov [boot_heap_end], eax
    clc
    ret
.fail:
    stc
    ret

; V86 mode: VCPI's interface into the GDT and a page directory, and the controllers' vectors
; checked. Carry with DX the message when VCPI is not there or cannot be used.
vcpi_setup:
    mov dx, msg_v86
    call ems_present
    jc .fail
    mov ax, VCPI_PRESENT
    int 0x67
    test ah, ah
    jnz .fail
    mov dx, msg_vcpi_pic
    mov ax, VCPI_PIC_VECTORS
    int 0x67
    test ah, ah
    jnz .fail
    cmp bx, PIC_MASTER_BIOS_BASE
    jne .fail
    cmp cx, PIC_SLAVE_BIOS_BASE
    jne .fail
    ; The directory and the tables, on a page boundary, in memory of their own.
    mov dx, msg_vcpi_memory
    mov ah, DOS_ALLOCATE
    mov bx, VCPI_PARAGRAPHS
    int 0x21
    jc .fail
    movzx eax, ax
    shl eax, 4
    add eax, PAGE_BYTES - 1
    and eax, ~(PAGE_BYTES - 1)
    mov [page_directory], eax
    ; Everything zero: no table present but those set below.
    push es
    mov ebx, eax
    shr ebx, 4
    mov es, bx
    xor di, di
    mov cx, (PAGE_TABLES + 1) * PAGE_BYTES / 2
    xor ax, ax
    rep stosw
    ; The first table from the server, at the page after the directory.
    add bx, PAGE_BYTES / 16
    mov es, bx
    xor di, di
    mov si, gdt_vcpi
    mov ax, VCPI_INTERFACE
    int 0x67
    pop es
    test ah, ah
    jnz .fail
    mov [vcpi_entry], ebx
    ; The directory's first entry is that table; CR3 is the directory's physical address.
    mov eax, [page_directory]
    call vcpi_physical
    jc .fail
    mov [vcpi_cr3], edx
    mov eax, [page_directory]
    add eax, PAGE_BYTES
    call vcpi_physical
    jc .fail
    or edx, PAGE_PRESENT_WRITABLE_USER
    mov ebx, [page_directory]
    call linear_store
    store_linear vcpi_gdtr, gdtr
    store_linear vcpi_idtr, boot_idt
    store_linear vcpi_switch_linear, vcpi_switch
    clc
    ret
.fail:
    stc
    ret

; Takes as many of VCPI's own pages as are free, up to VCPI_PAGE_LIMIT, and maps them one
; after another from VCPI_PAGES_LINEAR through the loader's two tables. Sets boot_image,
; memory_bytes and vcpi_pages; too few for the program is left to the check.
vcpi_take_pages:
    mov ebx, 1                      ; the directory's entries 1 and 2: tables 2 and 3's pages
.table:
    mov eax, ebx
    inc eax
    shl eax, 12
    add eax, [page_directory]
    push ebx
    call vcpi_physical
    pop ebx
    jc .none
    or edx, PAGE_PRESENT_WRITABLE_USER
    push ebx
    shl ebx, 2
    add ebx, [page_directory]
    call linear_store
    pop ebx
    inc ebx
    cmp ebx, PAGE_TABLES
    jb .table
    mov ax, VCPI_FREE_PAGES
    int 0x67
    test ah, ah
    jnz .none
    cmp edx, VCPI_PAGE_LIMIT
    jbe .count_kept
    mov edx, VCPI_PAGE_LIMIT
.count_kept:
    mov ecx, edx
    xor esi, esi
.page:
    cmp esi, ecx
    jae .none
    push ecx
    mov ax, VCPI_ALLOCATE_PAGE
    int 0x67
    pop ecx
    test ah, ah
    jnz .none
    or edx, PAGE_PRESENT_WRITABLE_USER
    call vcpi_page_entry
    call linear_store
    inc esi
    mov [vcpi_pages], esi
    jmp .page
.none:
    mov eax, [vcpi_pages]
    shl eax, 12
    mov [memory_bytes], eax
    mov dword [boot_image], VCPI_PAGES_LINEAR
    ret

; EBX: the linear address below 1 MB of the entry for page ESI of VCPI's own pages.
vcpi_page_entry:
    mov ebx, esi
    shl ebx, 2
    add ebx, [page_directory]
    add ebx, 2 * PAGE_BYTES
    ret

; Gives VCPI's own pages back, in V86 mode, at the exit.
vcpi_give_pages:
    xor esi, esi
.next:
    cmp esi, [vcpi_pages]
    jae .done
    call vcpi_page_entry
    push es
    mov eax, ebx
    shr eax, 4
    mov es, ax
    and bx, 15
    mov edx, [es:bx]
    pop es
    and edx, ~(PAGE_BYTES - 1)
    mov ax, VCPI_FREE_PAGE
    int 0x67
    inc esi
    jmp .next
.done:
    mov dword [vcpi_pages], 0
    ret

; EDX: the physical address of the page of the first megabyte at linear EAX. Carry on failure.
vcpi_physical:
    push eax
    mov ecx, eax
    shr ecx, 12
    mov ax, VCPI_PHYSICAL
    int 0x67
    test ah, ah
    pop eax
    jnz .fail
    and edx, ~(PAGE_BYTES - 1)
    clc
    ret
.fail:
    stc
    ret

; Stores EDX at linear EBX below 1 MB.
linear_store:
    push es
    push ebx
    mov eax, ebx
    shr eax, 4
    mov es, ax
    and bx, 15
    mov [es:bx], edx
    pop ebx
    pop es
    ret

; Maps the XMS block (DX:BX its physical address, memory_bytes long) at the same linear
; addresses: its pages into the first table after the server's entries, or into the two of
; its own, whichever of the directory's 4 MB ranges it falls in.
vcpi_map_block:
    push es
    mov edi, [boot_image]           ; physical = linear
    mov ecx, edi
    add ecx, [memory_bytes]
    and edi, ~(PAGE_BYTES - 1)
    sub ecx, edi
    add ecx, PAGE_BYTES - 1
    shr ecx, 12                     ; the pages the block touches
    mov esi, 1                      ; the next table of our own (1 or 2) to hand out
.page:
    ; The directory entry for EDI's 4 MB: present already, or the next table of our own.
    mov ebx, edi
    shr ebx, 22
    shl ebx, 2
    add ebx, [page_directory]
    mov eax, ebx
    shr eax, 4
    mov es, ax
    mov ax, bx
    and ax, 15
    push di
    mov di, ax
    mov edx, [es:di]
    pop di
    test dl, 1
    jnz .table_known
    cmp esi, PAGE_TABLES
    jae .done                        ; cannot happen with VCPI_XMS_LIMIT_KB
    mov eax, esi
    inc esi
    inc eax                          ; the tables follow the directory: table n at page n + 1
    shl eax, 12
    add eax, [page_directory]
    push ecx
    push ebx
    call vcpi_physical
    pop ebx
    pop ecx
    jc .done
    or edx, PAGE_PRESENT_WRITABLE_USER
    push ecx
    call linear_store
    pop ecx
.table_known:
    ; The table's linear address below 1 MB is the directory's plus its own page number: the
    ; physical address in the entry is not what real mode can address.
    push ecx
    mov eax, edx
    and eax, ~(PAGE_BYTES - 1)
    call table_linear
    mov ebx, edi
    shr ebx, 12
    and ebx, 1023
    shl ebx, 2
    add ebx, eax
    mov edx, edi
    or edx, PAGE_PRESENT_WRITABLE_USER
    call linear_store
    pop ecx
    add edi, PAGE_BYTES
    loop .page_far
    jmp .done
.page_far:
    jmp .page
.done:
    pop es
    ret

; EAX: the linear address below 1 MB of the table whose physical address is EAX: one of the
; pages after the directory.
table_linear:
    push ecx
    push edx
    push ebx
    mov ebx, eax
    mov ecx, 1
.next:
    mov eax, ecx
    shl eax, 12
    add eax, [page_directory]
    push ebx
    push ecx
    push eax
    call vcpi_physical
    pop eax
    pop ecx
    pop ebx
    cmp edx, ebx
    je .found
    inc ecx
    cmp ecx, PAGE_TABLES
    jbe .next
.found:
    pop ebx
    pop edx
    pop ecx
    ret

; From V86 mode into 16-bit protected mode on this segment through the server, interrupts
; off, the stack as it was: the way pm16_enter goes under VCPI.
vcpi_to_protected:
    cli
    mov [saved_sp], sp
    and byte [gdt_tss + 5], ~TSS_BUSY & 0xFF   ; the server's LTR refuses a busy TSS
    mov dword [vcpi_eip], vcpi_arrived
    mov word [vcpi_cs], CODE16
    mov esi, [vcpi_switch_linear]
    mov ax, VCPI_TO_PROTECTED
    int 0x67
vcpi_arrived:
    mov ax, DATA16
    mov ss, ax
    movzx esp, word [cs:saved_sp]
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    ret

; From 16-bit protected mode (DS = DATA16) back to V86 mode through the server, at the
; address on top of the stack, with the stack below it: the way pm16_leave and the gate go
; under VCPI. Interrupts stay off.
vcpi_to_v86:
    pop word [v86_return]
    mov [saved_sp], sp
    mov ax, STACK32
    mov ss, ax
    movzx esp, sp
    movzx eax, word [rm_jump_segment]
    push eax                        ; GS
    push eax                        ; FS
    push eax                        ; DS
    push eax                        ; ES
    push eax                        ; SS
    movzx edx, word [saved_sp]
    push edx                        ; ESP
    push dword FLAGS_RESERVED       ; EFLAGS, interrupts off: the server sets VM
    push eax                        ; CS
    movzx edx, word [v86_return]
    push edx                        ; EIP
    mov ax, VCPI_TO_PROTECTED
    call dword far [vcpi_entry]

; Carry clear when an EMS driver is loaded: INT 67h leads into a segment with its device name.
ems_present:
    push es
    xor ax, ax
    mov es, ax
    les di, [es:VECTOR_EMS * 4]
    mov ax, es
    test ax, ax
    jz .absent
    mov di, EMS_DEVICE_NAME_AT
    mov si, ems_name
    mov cx, 8
    repe cmpsb
    jne .absent
    pop es
    clc
    ret
.absent:
    pop es
    stc
    ret

; A20 through XMS, else port 0x92 and the keyboard controller; checked by the wrap-around of
; 0000:0500 and FFFF:0510. Carry when it stays off.
a20_enable:
    cmp byte [xms_present], 0
    je .manual
    mov ah, XMS_A20_GLOBAL_ENABLE
    call far [xms_entry]
    cmp ax, 1
    jne .xms_refused
    mov byte [xms_a20], 1
.xms_refused:
    call a20_check
    ret
.manual:
    call a20_check
    jnc .done
    in al, PORT_SYSTEM_CONTROL
    or al, SYSTEM_CONTROL_A20
    and al, ~SYSTEM_CONTROL_RESET & 0xFF
    out PORT_SYSTEM_CONTROL, al
    call a20_check
    jnc .done
    call kbc_wait
    mov al, KBC_WRITE_OUTPUT
    out KBC_COMMAND, al
    call kbc_wait
    mov al, KBC_OUTPUT_A20_ON
    out KBC_DATA, al
    call kbc_wait
    call a20_check
.done:
    ret

kbc_wait:
    mov cx, 0xFFFF
.loop:
    in al, KBC_STATUS
    test al, KBC_INPUT_FULL
    loopnz .loop
    ret

; Carry when 0000:0500 and FFFF:0510 are the same byte (A20 off). Both bytes are put back:
; the second may belong to DOS loaded into the HMA.
a20_check:
    push ds
    push es
    xor ax, ax
    mov ds, ax
    dec ax
    mov es, ax
    mov al, [0x0500]
    mov ah, [es:0x0510]
    push ax
    mov byte [0x0500], 0x00
    mov byte [es:0x0510], 0xFF
    cmp byte [0x0500], 0xFF
    pop ax
    mov [es:0x0510], ah
    mov [0x0500], al
    pop es
    pop ds
    je .off
    clc
    ret
.off:
    stc
    ret

; Reads the image into the transfer buffer piece by piece and copies each piece above 1 MB
; in protected mode; then the relocations, which are applied there. Carry on a short read.
image_load:
    mov eax, [boot_image]
    mov [copy_target], eax
    mov esi, [payload_image]
    call file_to_extended
    jc .done
    mov eax, [relocation_table]
    mov [copy_target], eax
    mov esi, [payload_relocations]
    shl esi, 2
    call file_to_extended
    jc .done
    call pm16_enter
    call pm16_relocate
    call pm16_leave
    clc
.done:
    ret

; Copies ESI bytes of the file to copy_target onwards. Carry on a short read.
file_to_extended:
.next:
    test esi, esi
    jz .ok
    mov ecx, TRANSFER_SIZE
    cmp esi, ecx
    jae .full
    mov ecx, esi
.full:
    push esi
    push ecx
    mov bx, [file_handle]
    mov ah, DOS_READ
    mov dx, transfer
    int 0x21
    pop ecx
    pop esi
    jc .fail
    movzx eax, ax
    cmp eax, ecx
    jne .fail
    mov [copy_bytes], ecx
    push esi
    call pm16_enter
    call pm16_copy
    call pm16_leave
    pop esi
    mov ecx, [copy_bytes]
    add [copy_target], ecx
    sub esi, ecx
    jmp .next
.ok:
    clc
    ret
.fail:
    stc
    ret

; Into 16-bit protected mode on this segment, interrupts off.
pm16_enter:
    cmp byte [vcpi_active], 0
    jne vcpi_to_protected
    cli
    lgdt [gdtr]
    mov eax, cr0
    or al, CR0_PE
    mov cr0, eax
    jmp CODE16:.pm
.pm:
    mov ax, DATA16
    mov ds, ax
    mov ss, ax
    mov es, ax
    ret

; Back to real mode from 16-bit protected mode, interrupts on again.
pm16_leave:
    cmp byte [vcpi_active], 0
    je .raw
    push word leave_real            ; resumed there, the caller's return below it
    jmp vcpi_to_v86
.raw:
    mov eax, cr0
    and al, ~CR0_PE & 0xFF
    mov cr0, eax
    db 0xEA                          ; jmp far to this segment, patched at start
    dw leave_real
rm_jump_segment_1: dw 0
leave_real:
    mov ax, cs
    mov ds, ax
    mov ss, ax
    mov es, ax
    sti
    ret

; Copies copy_bytes from the transfer buffer to copy_target through the flat selector.
pm16_copy:
    mov esi, [boot_transfer]
    mov edi, [copy_target]
    mov ecx, [copy_bytes]
    add ecx, 3
    shr ecx, 2
    mov ax, DATA32
    mov es, ax
    push ds
    mov ds, ax
    cld
    a32 rep movsd
    pop ds
    mov ax, DATA16
    mov es, ax
    ret

; Adds the image's address to each dword the relocation table names, then clears the bss.
pm16_relocate:
    mov esi, [relocation_table]
    mov ecx, [payload_relocations]
    mov ebx, [boot_image]
    mov edx, [payload_memory]
    mov ax, DATA32
    mov es, ax
    push ds
    mov ds, ax
.next:
    jecxz .relocated
    a32 lodsd
    add [es:ebx + eax], ebx
    dec ecx
    jmp .next
.relocated:
    pop ds
    mov edi, [boot_image]
    add edi, [payload_image]
    mov ecx, edx
    sub ecx, [payload_image]
    xor eax, eax
    a32 rep stosb
    mov ax, DATA16
    mov es, ax
    ret

; --- The gate: the image far-jumps here (16-bit protected mode, interrupts off) with the
; service block filled, and gets back to boot_return when the call is done.
pm16_gate:
    mov ax, DATA16
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    cmp byte [vcpi_active], 0
    je .raw
    mov esp, stack_top - 2          ; gate_real starts on a fresh stack
    mov word [stack_top - 2], gate_real
    jmp vcpi_to_v86
.raw:
    mov eax, cr0
    and al, ~CR0_PE & 0xFF
    mov cr0, eax
    db 0xEA                          ; jmp far to this segment, patched at start
    dw gate_real
rm_jump_segment: dw 0
gate_real:
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov ss, ax
    xor esp, esp
    mov sp, stack_top
    cmp byte [vcpi_active], 0
    jne .idt_kept                   ; V86 mode: the server's IDT stays
    lidt [rm_idtr]
.idt_kept:
    cmp dword [service_op], OP_EXIT
    je service_exit
    call service_interrupt
    cmp byte [vcpi_active], 0
    je .raw_return
    call pm16_enter
    jmp dword far [boot_return]
.raw_return:
    cli
    lgdt [gdtr]
    mov eax, cr0
    or al, CR0_PE
    mov cr0, eax
    jmp dword far [boot_return]

; INT n as the CPU would do it, through the real-mode vector table, with the block's registers.
service_interrupt:
    xor ax, ax
    mov es, ax
    mov bx, [service_number]
    shl bx, 2
    mov eax, [es:bx]
    mov [vector_pointer], eax
    mov ax, [service_es]
    mov es, ax
    mov eax, [service_eax]
    mov ebx, [service_ebx]
    mov ecx, [service_ecx]
    mov edx, [service_edx]
    mov esi, [service_esi]
    mov edi, [service_edi]
    mov ebp, [service_ebp]
    push word [service_ds]
    test word [service_flags], FLAGS_INTERRUPT
    jz .quiet
    sti
.quiet:
    ; The carry the caller chose, for services that return without touching it.
    test word [service_flags], FLAGS_CARRY
    jz .no_carry
    stc
    jmp .carry_set
.no_carry:
    clc
.carry_set:
    pop ds
    pushf
    cli
    call far [cs:vector_pointer]
    cli
    mov [cs:service_eax], eax
    mov [cs:service_ebx], ebx
    mov [cs:service_ecx], ecx
    mov [cs:service_edx], edx
    mov [cs:service_esi], esi
    mov [cs:service_edi], edi
    mov [cs:service_ebp], ebp
    mov [cs:service_ds], ds
    mov [cs:service_es], es
    pushf
    pop word [cs:service_flags]
    mov ax, cs
    mov ds, ax
    cld
    ret

; The image's exit: the keyboard vector as it was, the memory back, errorlevel AL.
service_exit:
    sti
    mov al, [service_eax]
    mov [exit_code], al
    push ds
    mov dx, [boot_saved_int9]
    mov ds, [boot_saved_int9 + 2]
    mov ax, (DOS_SET_VECTOR << 8) | VECTOR_KEYBOARD
    int 0x21
    pop ds
    jmp program_end

; INT 23h while the image runs: Ctrl+C is ignored.
rm_iret:
    iret

; INT 24h: fail the call, so that the program sees a DOS error instead of a prompt.
rm_critical_error:
    mov al, CRITICAL_FAIL
    iret

; IRQ 1 while the CPU is in real mode for a call and the program has its own keyboard
; handler: the byte waits in the queue for that handler, which gets it on the way back.
rm_keyboard_callback:
    push ax
    push bx
    push ds
    mov ax, cs
    mov ds, ax
    in al, KBC_DATA
    mov bx, [key_tail]
    inc bx
    and bx, KEY_QUEUE_SIZE - 1
    cmp bx, [key_head]
    je .full
    xchg bx, [key_tail]
    mov [key_queue + bx], al
.full:
    mov al, PIC_EOI
    out PIC1_COMMAND, al
    pop ds
    pop bx
    pop ax
    iret

stub_code_end:

; The code must end below the buffers, which take no room in the file.
times (BSS_BASE - (stub_code_end - code_start)) >= 0 ? 0 : -1 db 0

absolute BSS_BASE
transfer:   resb TRANSFER_SIZE
key_queue:  resb KEY_QUEUE_SIZE
stack:      resb STACK_SIZE
stack_top:

stub_code_bytes equ stub_code_end - code_start
stub_memory_bytes equ BSS_BASE + TRANSFER_SIZE + KEY_QUEUE_SIZE + STACK_SIZE
stub_file_bytes equ 32 + stub_code_bytes
