/* SPDX-License-Identifier: MIT */
#define PCMZ_DECODE_BY_RULE
/* These names must be defined before the include, or both builds would define the same functions. */
#define pcmz_encode_sample check_encode_sample_by_rule
#define pcmz_decode_code check_decode_code_by_rule
#define PCMZ_ENCODE_SAMPLES_NAME check_encode_samples_by_rule
#define PCMZ_DECODE_CODES_NAME check_decode_codes_by_rule
#include "../codec/codec.c"
