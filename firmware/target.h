/* SPDX-License-Identifier: MIT */
/* What a check program needs of the board it runs on: a console, a clock
   and a way to stop. One file per processor family defines these. */
#ifndef PCMZ_FIRMWARE_TARGET_H
#define PCMZ_FIRMWARE_TARGET_H

#include <stdint.h>

/* Sets up the console and the clock. */
void target_start(void);

/* Writes a text to the console. */
void target_write(const char* text);

/* A count that rises with the work done: cycles where the simulator counts
   them (AVR), instructions retired elsewhere. */
uint32_t target_count(void);

/* The count between two readings of target_count, in cycles or
   instructions. */
uint32_t target_elapsed(uint32_t start, uint32_t end);

/* Ends the run with a status for the simulator to return, 0 for a pass. */
void target_stop(int status);

#endif
