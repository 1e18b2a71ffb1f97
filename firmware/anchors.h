/* SPDX-License-Identifier: MIT */
/* G.711 mu-law encoders of three well-known designs, written here from
   their published descriptions, for the cycle figures only: they give
   G.711 octets, not this codec's codes. Each converts a block, as the
   codec's block encoder does. */
#ifndef PCMZ_FIRMWARE_ANCHORS_H
#define PCMZ_FIRMWARE_ANCHORS_H

#include <stddef.h>
#include <stdint.h>

/* The classic public-domain reference: the 14-bit magnitude searched
   against the table of segment ends, one compare a segment. */
void anchor_segment_search(const int16_t* samples, uint8_t* codes, size_t count);

/* The telephony DSP library's: the segment from the top set bit of the
   biased magnitude, count-leading-zeros where the processor has it, else a
   five-step bisection. */
void anchor_top_bit(const int16_t* samples, uint8_t* codes, size_t count);

/* The ITU-T software tool library's: the segment counted by shifting the
   magnitude right until it is gone; its output is an array of shorts. */
void anchor_tool_library(const int16_t* samples, int16_t* codes, size_t count);

/* Does nothing: the cost of the call and the loop around it, taken off
   the figures of the others. */
void anchor_nothing(const int16_t* samples, uint8_t* codes, size_t count);

#endif
