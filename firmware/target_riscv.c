/* SPDX-License-Identifier: MIT */
/* RV32 under qemu-system-riscv32 -M virt, in machine mode from reset: the
   console is the 16550 UART, the end of the run the test device, and the
   count minstret, which under -icount counts the instructions retired. */
#include <stdint.h>

#include "target.h"

int main(void);
void begin(void);

__asm__(".section .text.entry\n"
        ".globl entry\n"
        "entry:\n"
        "    la sp, __stack_top\n"
        "    j begin\n");

extern uint32_t __bss_start;
extern uint32_t __bss_end;

void begin(void)
{
    for (uint32_t* word = &__bss_start; word < &__bss_end; ++word) {
        *word = 0;
    }
    target_stop(main());
}

#define UART_DATA (*(volatile uint8_t*)0x10000000u)
#define UART_LINE_STATUS (*(volatile uint8_t*)0x10000005u)
#define TEST_DEVICE (*(volatile uint32_t*)0x00100000u)

void target_start(void) {}

void target_write(const char* text)
{
    for (; *text != '\0'; ++text) {
        while ((UART_LINE_STATUS & 0x20u) == 0) {
        }
        UART_DATA = (uint8_t)*text;
    }
}

uint32_t target_count(void)
{
    uint32_t count;
    /* csrr count, minstret, spelt out: the instruction set of the check,
       rv32imc, names no control register. */
    __asm__ volatile(".insn i 0x73, 2, %0, x0, -1278" : "=r"(count));
    return count;
}

uint32_t target_elapsed(uint32_t start, uint32_t end)
{
    return end - start;
}

void target_stop(int status)
{
    /* 0x5555 passes; 0x3333 fails with the status in the upper half. */
    TEST_DEVICE = status == 0 ? 0x5555u : ((uint32_t)status << 16) | 0x3333u;
    for (;;) {
    }
}
