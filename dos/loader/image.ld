/* image: the 32-bit image's layout. The entry's header comes first; the file holds the
   sections up to the end of .data, the bss follows in memory only. IMAGE_BASE is 0 for the
   image and 16 MB for the second link whose differences give the relocations. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = IMAGE_BASE;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata ALIGN(16) : { *(.rodata .rodata.*) }
    .init_array ALIGN(4) : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data ALIGN(16) : { *(.data .data.*) }
    . = ALIGN(16);
    __image_end = . - IMAGE_BASE;
    .bss ALIGN(16) (NOLOAD) : { *(.bss .bss.* COMMON) }
    . = ALIGN(16);
    __memory_end = . - IMAGE_BASE;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) }
}
