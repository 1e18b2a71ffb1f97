/* SPDX-License-Identifier: MIT */
#include "anchors.h"

/* Three block encoders turn 16-bit linear samples into G.711 mu-law octets by much the same steps:
   bias the magnitude, find its segment, take the four bits below the leading one and invert the
   result. They differ mainly in how they find the segment. They keep no state between calls, so
   their order is free. A fourth function leaves its arguments untouched. */
#define G711_BIAS 0x84
#define G711_CLIP 8159

static const int16_t segment_ends[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};

static int16_t search(int16_t value, const int16_t* table, int16_t size)
{
    for (int16_t i = 0; i < size; ++i) {
        if (value <= *table++) {
            return i;
        }
    }
    return size;
}

/* Sample 1000 becomes 250 + 33 = 283, which lies in segment 3 (up to 0x1FF); (283 >> 4) & 0xF is
   1, and 0x31 inverted is 0xCE. */
static uint8_t segment_search_encode(int16_t pcm)
{
    int16_t mask;
    /* Shifting before the negation turns -32768 into -8192, whose magnitude still fits 16 bits. */
    pcm = (int16_t)(pcm >> 2);
    if (pcm < 0) {
        pcm = (int16_t)-pcm;
        mask = 0x7F;
    } else {
        mask = 0xFF;
    }
    if (pcm > G711_CLIP) {
        pcm = G711_CLIP;
    }
    pcm = (int16_t)(pcm + (G711_BIAS >> 2));
    const int16_t segment = search(pcm, segment_ends, 8);
    /* A clipped magnitude is 8159 + 33 = 8192, one past the last end, so the loudest samples leave
       here as 0x80, or 0x00 when negative. */
    if (segment >= 8) {
        return (uint8_t)(0x7F ^ mask);
    }
    const uint8_t code = (uint8_t)((segment << 4) | ((pcm >> (segment + 1)) & 0xF));
    return (uint8_t)(code ^ mask);
}

void anchor_segment_search(const int16_t* samples, uint8_t* codes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        codes[i] = segment_search_encode(samples[i]);
    }
}

static int top_bit(unsigned int bits)
{
#if defined(__ARM_FEATURE_CLZ) || defined(__riscv_zbb)
    /* __builtin_clz is undefined for 0, hence the separate case. */
    return bits == 0 ? -1 : 31 - __builtin_clz(bits);
#else
    if (bits == 0) {
        return -1;
    }
    int i = 0;
#if __SIZEOF_INT__ > 2
    if (bits & 0xFFFF0000u) {
        bits &= 0xFFFF0000u;
        i += 16;
    }
#endif
    /* Each step drops the lower groups once a higher one has a bit: 0x46C becomes 0x400 here, and
       the steps add 8 and 2 to give 10. */
    if (bits & (unsigned int)0xFF00FF00u) {
        bits &= (unsigned int)0xFF00FF00u;
        i += 8;
    }
    if (bits & (unsigned int)0xF0F0F0F0u) {
        bits &= (unsigned int)0xF0F0F0F0u;
        i += 4;
    }
    if (bits & (unsigned int)0xCCCCCCCCu) {
        bits &= (unsigned int)0xCCCCCCCCu;
        i += 2;
    }
    if (bits & (unsigned int)0xAAAAAAAAu) {
        i += 1;
    }
    return i;
#endif
}

static uint8_t top_bit_encode(int16_t sample)
{
    /* Unsigned: on a 16-bit int the biased magnitude passes 32767. */
    unsigned int linear;
    int mask;
    if (sample < 0) {
        /* This is 131 plus the magnitude, so -1 and 0 both start at 132. */
        linear = (unsigned int)(G711_BIAS - 1) - (unsigned int)sample;
        mask = 0x7F;
    } else {
        linear = (unsigned int)G711_BIAS + (unsigned int)sample;
        mask = 0xFF;
    }
    const int segment = top_bit(linear | 0xFF) - 7;
    if (segment >= 8) {
        return (uint8_t)(0x7F ^ mask);
    }
    return (uint8_t)(((segment << 4) | ((linear >> (segment + 3)) & 0xF)) ^ (unsigned int)mask);
}

void anchor_top_bit(const int16_t* samples, uint8_t* codes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        codes[i] = top_bit_encode(samples[i]);
    }
}

void anchor_tool_library(const int16_t* samples, int16_t* codes, size_t count)
{
    for (size_t n = 0; n < count; ++n) {
        int16_t absno = samples[n] < 0 ? (int16_t)(((~samples[n]) >> 2) + 33) : (int16_t)((samples[n] >> 2) + 33);
        /* Without this limit, 8192 would count nine segments and make the high nibble negative. */
        if (absno > 0x1FFF) {
            absno = 0x1FFF;
        }
        int16_t i = (int16_t)(absno >> 6);
        int16_t segno = 1;
        while (i != 0) {
            segno++;
            i = (int16_t)(i >> 1);
        }
        /* segno runs from 1 to 8, so the subtraction already inverts the segment: 283 gives segno
           4 and nibble 4. */
        const int16_t high_nibble = (int16_t)(0x0008 - segno);
        int16_t low_nibble = (int16_t)((absno >> segno) & 0x000F);
        low_nibble = (int16_t)(0x000F - low_nibble);
        codes[n] = (int16_t)((high_nibble << 4) | low_nibble);
        if (samples[n] >= 0) {
            codes[n] = (int16_t)(codes[n] | 0x0080);
        }
    }
}

void anchor_nothing(const int16_t* samples, uint8_t* codes, size_t count)
{
    (void)samples;
    (void)codes;
    (void)count;
}
