/* SPDX-License-Identifier: MIT */
/* qemu's virt board starts a -bios none image at the start of its RAM. */
MEMORY
{
    ram (rwx) : ORIGIN = 0x80000000, LENGTH = 1M
}
ENTRY(entry)
SECTIONS
{
    .text : { *(.text.entry) *(.text*) *(.rodata*) *(.srodata*) } > ram
    .bss (NOLOAD) : { __bss_start = .; *(.bss*) *(.sbss*) *(COMMON) . = ALIGN(4); __bss_end = .; } > ram
    __stack_top = ORIGIN(ram) + LENGTH(ram);
    /DISCARD/ : { *(.data*) *(.sdata*) *(.riscv.attributes) }
}
