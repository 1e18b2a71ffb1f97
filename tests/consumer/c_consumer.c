/* SPDX-License-Identifier: MIT */
/* A C99 program that uses the installed codec through pkg-config. */
#include <pcmz/codec.h>

#include <stdio.h>

/* The exit status is the result, 0 for success. The array call and the single-value call must
   agree on 0x91 for 1000, which decodes to 1088 because the coding is lossy. */
int main(void)
{
    const int16_t samples[4] = {1000, -1000, 0, 12345};
    uint8_t codes[4];
    int16_t decoded[4];
    pcmz_encode_samples(samples, codes, 4);
    pcmz_decode_codes(codes, decoded, 4);
    printf("C: %02X %02X %02X %02X -> %d %d %d %d; one at a time %02X -> %d\n", (unsigned)codes[0], (unsigned)codes[1],
           (unsigned)codes[2], (unsigned)codes[3], decoded[0], decoded[1], decoded[2], decoded[3],
           (unsigned)pcmz_encode_sample(1000), pcmz_decode_code(0x91));
    return codes[0] == 0x91 && decoded[0] == 1088 && pcmz_encode_sample(1000) == 0x91 ? 0 : 1;
}
