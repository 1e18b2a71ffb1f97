/* SPDX-License-Identifier: MIT */
/* The codec built a second time with the decoder of the sixteen-row rule,
   its names changed so that it links beside the first (rule_decoder.c). */
#ifndef PCMZ_FIRMWARE_RULE_DECODER_H
#define PCMZ_FIRMWARE_RULE_DECODER_H

#include <stddef.h>
#include <stdint.h>

void check_decode_codes_by_rule(const uint8_t* codes, int16_t* samples, size_t count);

#endif
