/* SPDX-License-Identifier: MIT */
/* Cortex-M under qemu-system-arm (micro:bit's nRF51, MPS2 AN385 and AN386):
   the console and the end of the run by semihosting, the count from
   SysTick. Under -icount shift=0 the simulated clock moves one nanosecond
   an instruction, so SysTick's ticks are instructions retired, scaled by a
   ratio measured at start against a loop of known length. */
#include <stdint.h>

#include "target.h"

extern uint32_t __stack_top;
extern uint32_t __bss_start;
extern uint32_t __bss_end;
int main(void);

void reset(void);

/* The start of the vector table: the stack's top and the reset handler. */
struct vectors {
    uint32_t* stack_top;
    void (*reset)(void);
};

__attribute__((section(".vectors"), used)) static const struct vectors vectors = {&__stack_top, reset};

void reset(void)
{
    for (uint32_t* word = &__bss_start; word < &__bss_end; ++word) {
        *word = 0;
    }
    target_stop(main());
}

static uint32_t semihost(uint32_t operation, const void* argument)
{
    register uint32_t r0 __asm__("r0") = operation;
    register const void* r1 __asm__("r1") = argument;
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

#define SYST_CSR (*(volatile uint32_t*)0xE000E010u)
#define SYST_RVR (*(volatile uint32_t*)0xE000E014u)
#define SYST_CVR (*(volatile uint32_t*)0xE000E018u)

/* Instructions of the calibration loop: two a turn. */
#define CALIBRATION_TURNS 100000u

static uint32_t ticks_of_calibration;

static uint32_t ticks(void)
{
    return 0xFFFFFFu - SYST_CVR;
}

void target_start(void)
{
    SYST_RVR = 0xFFFFFFu;
    SYST_CVR = 0;
    SYST_CSR = 5; /* enabled, the processor's clock */
    const uint32_t start = ticks();
    uint32_t turns = CALIBRATION_TURNS;
    __asm__ volatile(".syntax unified\n1: subs %0, %0, #1\n\tbne 1b" : "+l"(turns) : : "cc");
    ticks_of_calibration = (ticks() - start) & 0xFFFFFFu;
}

void target_write(const char* text)
{
    semihost(0x04, text); /* SYS_WRITE0 */
}

uint32_t target_count(void)
{
    return ticks();
}

uint32_t target_elapsed(uint32_t start, uint32_t end)
{
    const uint64_t elapsed = (end - start) & 0xFFFFFFu;
    return (uint32_t)((elapsed * (2u * CALIBRATION_TURNS) + ticks_of_calibration / 2) / ticks_of_calibration);
}

void target_stop(int status)
{
    /* SYS_EXIT_EXTENDED: the reason (application exit) and the status. */
    const uint32_t block[2] = {0x20026u, (uint32_t)status};
    semihost(0x20, block);
    for (;;) {
    }
}
