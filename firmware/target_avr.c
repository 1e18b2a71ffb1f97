/* SPDX-License-Identifier: MIT */
/* ATmega328P under simavr: the console is USART0, which simavr prints, the
   count Timer1 at the processor's clock (simavr counts cycles exactly), and
   the end of the run a sleep with interrupts off, at which simavr stops.
   simavr returns no status, so a failed run also says so on the console. */
#include <avr/io.h>
#include <stdint.h>

#include "target.h"

void target_start(void)
{
    UCSR0B = (uint8_t)(1u << TXEN0);
    TCCR1A = 0;
    TCCR1B = (uint8_t)(1u << CS10);
}

void target_write(const char* text)
{
    for (; *text != '\0'; ++text) {
        while ((UCSR0A & (1u << UDRE0)) == 0) {
        }
        UDR0 = (uint8_t)*text;
    }
}

uint32_t target_count(void)
{
    return TCNT1;
}

uint32_t target_elapsed(uint32_t start, uint32_t end)
{
    return (end - start) & 0xFFFFu;
}

void target_stop(int status)
{
    if (status != 0) {
        target_write("FAILED\n");
    }
    while ((UCSR0A & (1u << UDRE0)) == 0) {
    }
    SMCR = (uint8_t)(1u << SE);
    __asm__ volatile("cli\n\tsleep");
    for (;;) {
    }
}
