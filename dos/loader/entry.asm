; entry: the 32-bit side of the loader. The image header the build reads, the entry point the
; stub jumps to, the switch into the stub's real-mode gate and back, and the interrupt stubs
; that the IDT points at.

bits 32
cpu 386

CODE32 equ 0x08
DATA32 equ 0x10
MASTER_COMMAND equ 0x20
READ_IRR equ 0x0A
READ_ISR equ 0x0B

extern dos_start
extern dos_interrupt_dispatch
extern dos_exception_report
extern __image_end
extern __memory_end
global _start
global gate_switch
global gate_return
global gate_return_pointer
global gate_target
global interrupt_stubs

section .text.entry progbits alloc exec nowrite align=16

; Read by the build (with the image linked at 0): magic, file bytes, memory bytes, entry.
image_header:
    dd 0x4D495642                    ; 'BVIM'
    dd __image_end
    dd __memory_end
    dd _start

; EBX: the stub's boot record. Interrupts are off until the program's start-up enables them.
_start:
    mov ax, DATA32
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    mov esp, stack_top
    cld
    push ebx
    call dos_start
.halt:
    hlt
    jmp .halt

section .text

; Interrupts must be off and the service block filled. Every register survives.
gate_switch:
    pushad
    mov [saved_esp], esp
    jmp far [gate_target]

; The stub comes back here in 32-bit protected mode with the real-mode IDT loaded.
gate_return:
    mov ax, DATA32
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    mov esp, [saved_esp]
    lidt [idt_register]
    popad
    ret

; Vectors 0 to 31 and the slave controller's 0x70 to 0x77. Vectors 8 to 15 are also the master
; controller's lines 0 to 7 as the BIOS leaves them: the in-service register tells which.
%macro exception_plain 1
vector_%1:
    push dword 0
    push dword %1
    jmp exception_common
%endmacro

%macro exception_with_code 1
vector_%1:
    push dword %1
    jmp exception_common
%endmacro

%macro shared_vector 2        ; vector, 1 when the exception pushes an error code
vector_%1:
    push eax
    mov al, READ_ISR
    out MASTER_COMMAND, al
    in al, MASTER_COMMAND
    mov ah, al
    mov al, READ_IRR
    out MASTER_COMMAND, al
    test ah, 1 << (%1 - 8)
    pop eax
    jnz irq_common_%1
%if %1 == 15
    iretd                     ; no exception 15 exists: a spurious IRQ 7, not acknowledged
%elif %2
    push dword %1
    jmp exception_common
%else
    push dword 0
    push dword %1
    jmp exception_common
%endif
irq_common_%1:
    push dword %1
    jmp irq_common
%endmacro

%macro irq_vector 1
vector_%1:
    push dword %1
    jmp irq_common
%endmacro

exception_plain 0
exception_plain 1
exception_plain 2
exception_plain 3
exception_plain 4
exception_plain 5
exception_plain 6
exception_plain 7
shared_vector 8, 1
shared_vector 9, 0
shared_vector 10, 1
shared_vector 11, 1
shared_vector 12, 1
shared_vector 13, 1
shared_vector 14, 1
shared_vector 15, 0
exception_plain 16
exception_with_code 17
%assign v 18
%rep 14
exception_plain v
%assign v v + 1
%endrep
%assign v 0x70
%rep 8
irq_vector v
%assign v v + 1
%endrep

; Stack: vector, then EIP, CS, EFLAGS of the interrupted code.
irq_common:
    pushad
    cld
    push dword [esp + 32]
    call dos_interrupt_dispatch
    add esp, 4
    popad
    add esp, 4
    iretd

; Stack: vector, error code, EIP, CS, EFLAGS. The report does not return.
exception_common:
    pushad
    cld
    mov eax, esp
    push eax
    call dos_exception_report
.halt:
    hlt
    jmp .halt

section .rodata
; The stubs' addresses by vector, for the IDT (0 where the IDT holds no gate).
interrupt_stubs:
%assign v 0
%rep 32
    dd vector_ %+ v
%assign v v + 1
%endrep
%assign v 0x70
%rep 8
    dd vector_ %+ v
%assign v v + 1
%endrep

section .data
align 4
gate_target:
    dd 0
    dw 0
    dw 0
global idt_register
idt_register:
    dw 0
    dd 0

section .bss
align 16
saved_esp: resd 1
; A whole session with the full grid, the pane and a launch reaches about 2.2 KB deep,
; interrupts included; every KB here is one the heap lacks in the smallest machines.
stack: resb 8192
stack_top:

section .note.GNU-stack noalloc noexec nowrite progbits
