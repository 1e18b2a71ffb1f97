/* SPDX-License-Identifier: MIT */
/* The codec's definitions, in portable C99: the one source of the encoder
   and the decoder, for the desktop library and for firmware alike.

   Freestanding: integers only (no floating point, no division), no call to
   any library, and no data but the decoder's table of 256 samples, so that a
   microcontroller's C compiler takes the file as it stands:

       cc -std=c99 -ffreestanding -O2 -c codec.c     (pcmz/codec.h beside it)

   Options, as macros on the compiler's command line:

     PCMZ_DECODE_BY_RULE       decode by the sixteen-row rule, a base and a
                               shift per row, in place of the 512-byte table
                               (smaller, a few instructions a code slower)
     PCMZ_VECTOR_LOOPS         1: every choice of the encoder a select, so
                               that the compiler vectorises the block loop; 0:
                               branches, cheaper without a vector unit. The
                               default is 0 on Arm (32-bit), RISC-V and AVR, 1
                               elsewhere (x86, 64-bit Arm)
     PCMZ_SEGMENT_BY_CLZ       1: find the segment with __builtin_clz; 0: by
                               normalising shifts. The default is 1 on a
                               microcontroller with a count-leading-zeros
                               instruction (Cortex-M3, M4, M7, RISC-V with
                               Zbb), 0 elsewhere (Cortex-M0, RV32IMC, AVR, and
                               the desktop, where the shifts vectorise)
     PCMZ_ENCODE_SAMPLES_NAME  the names under which the two block functions
     PCMZ_DECODE_CODES_NAME    are defined, for a library whose public ones
                               pick a processor-specific build (the desktop
                               library defines them as its baseline)

   On AVR the table goes to program memory and is read with lpm, so that it
   costs no RAM. */
#include <stddef.h>
#include <stdint.h>

#include "pcmz/codec.h"

#ifndef PCMZ_ENCODE_SAMPLES_NAME
#define PCMZ_ENCODE_SAMPLES_NAME pcmz_encode_samples
#endif
#ifndef PCMZ_DECODE_CODES_NAME
#define PCMZ_DECODE_CODES_NAME pcmz_decode_codes
#endif

/* On a microcontroller a branch costs least where the encoder's paths part;
   where the block loop vectorises (the desktop's processors) every choice
   is a select, which a vector unit makes for every lane and a branch would
   stop. */
#ifndef PCMZ_VECTOR_LOOPS
#if defined(__arm__) || defined(__riscv) || defined(__AVR__)
#define PCMZ_VECTOR_LOOPS 0
#else
#define PCMZ_VECTOR_LOOPS 1
#endif
#endif

#ifndef PCMZ_SEGMENT_BY_CLZ
#if !PCMZ_VECTOR_LOOPS && defined(__GNUC__) && __SIZEOF_INT__ == 4 &&                                                  \
    (defined(__ARM_FEATURE_CLZ) || defined(__riscv_zbb))
#define PCMZ_SEGMENT_BY_CLZ 1
#else
#define PCMZ_SEGMENT_BY_CLZ 0
#endif
#endif

/* The encoder's working values: 16 bits where a vector unit takes twice
   the lanes of 32 and on AVR, a whole register on the 32-bit processors of
   firmware, which then need no instruction to cut a value to 16 bits. */
#if defined(__arm__) || defined(__riscv)
typedef uint32_t pcmz_word;
#define pcmz_word_bits 32
#else
typedef uint16_t pcmz_word;
#define pcmz_word_bits 16
#endif

#if defined(__GNUC__)
#define PCMZ_INLINE static inline __attribute__((__always_inline__))
#else
#define PCMZ_INLINE static inline
#endif

/* Segment 0 is the encoder's rare case. */
#if !PCMZ_VECTOR_LOOPS
#if defined(__GNUC__)
#define PCMZ_RARELY_FLIP(variable, condition, flips)                                                                   \
    if (__builtin_expect((condition), 0)) {                                                                            \
        (variable) = (pcmz_word)((variable) ^ (flips));                                                                \
    }
#else
#define PCMZ_RARELY_FLIP(variable, condition, flips)                                                                   \
    if (condition) {                                                                                                   \
        (variable) = (pcmz_word)((variable) ^ (flips));                                                                \
    }
#endif
#else
#define PCMZ_RARELY_FLIP(variable, condition, flips) (variable) = (pcmz_word)((variable) ^ ((condition) ? (flips) : 0u))
#endif

/* The encoder, in its parts.

   The biased magnitude, 4 |x| + 132 with x the sample shifted right by two,
   is taken here at the sample's own scale: s + 132 for s >= 0, 135 - s for
   s < 0 (the magnitude rounded up to a multiple of four), both of them
   ((s - 2) XOR the sign's mask) + 134, two instructions and the mask.
   It differs from 4 |x| + 132 only in its two lowest bits, which neither the
   segment (the leading one, bit 7 or above) nor the step (the four bits
   below it, bit 3 or above) reads. Past the clip levels it reaches bit 15;
   0x7FFF in its place has the codes of the clip, 0x1F and 0x00.

   Normalised, the leading one at bit 14 after n shifts, bits 14..10 are 1
   and the step: bits 7..5 of the code hold n, and bits 4..0 are those five
   bits as they stand for a positive sample outside segment 0, all five
   complemented for a negative one. Segment 0 (n = 7) reverses the sign bit
   and complements the step for both signs, which is one more exclusive or. */
/* The biased magnitude, clipped, for one value at a time. */
PCMZ_INLINE pcmz_word biased_magnitude(int16_t sample, pcmz_word negative)
{
    const pcmz_word unclipped = (pcmz_word)((((pcmz_word)sample - 2u) ^ negative) + 134u);
#if defined(__ARM_FEATURE_SAT) && defined(__GNUC__) && !PCMZ_VECTOR_LOOPS
    /* Arm's usat clamps to 15 bits in one instruction, which GCC does not
       find for this clamp by itself. */
    pcmz_word biased;
    __asm__("usat %0, #15, %1" : "=r"(biased) : "r"(unclipped));
    return biased;
#else
    return unclipped > 0x7FFFu ? 0x7FFFu : unclipped;
#endif
}

/* The code from the normalising shifts n and bits 14..10 of the normalised
   magnitude. The mask's top bits, five and four of them, are 0x1F and 0x0F
   for a negative sample, in one shift where a register shifts for free; in
   a 32-bit register the sample's own top bits are copies of its sign. */
PCMZ_INLINE uint8_t pack(int16_t sample, pcmz_word negative, pcmz_word shifts, pcmz_word sign_and_step)
{
#if pcmz_word_bits == 32
    const pcmz_word sign_bits = (pcmz_word)(int32_t)sample;
    (void)negative;
#else
    const pcmz_word sign_bits = negative;
    (void)sample;
#endif
    pcmz_word code = (pcmz_word)(((shifts << 5) | sign_and_step) ^ (pcmz_word)(sign_bits >> (pcmz_word_bits - 5)));
    PCMZ_RARELY_FLIP(code, shifts == 7u, (pcmz_word)(0x1Fu ^ (pcmz_word)(sign_bits >> (pcmz_word_bits - 4))));
    return (uint8_t)code;
}

#if PCMZ_SEGMENT_BY_CLZ || (PCMZ_VECTOR_LOOPS && defined(__GNUC__) && __SIZEOF_INT__ == 4)
#define PCMZ_HAS_ENCODE_BY_CLZ 1
/* At bit 31 the leading one is as many places from the top as there are
   shifts to normalise it at bit 14. */
PCMZ_INLINE uint8_t encode_by_clz(int16_t sample)
{
    const pcmz_word negative = sample < 0 ? (pcmz_word)~0u : 0u;
    const uint32_t top = (uint32_t)biased_magnitude(sample, negative) << 17;
    const pcmz_word shifts = (pcmz_word)__builtin_clz(top);
    return pack(sample, negative, shifts, (pcmz_word)((top << shifts) >> 27));
}
#endif

#if PCMZ_VECTOR_LOOPS
/* For the lanes of a vector unit: the normalising shifts four, two and one
   at a time (at most three tests in place of seven), each a multiply by 16,
   4 or 2 where the test's mask says so, which takes fewer steps there than
   a select; the clip a signed minimum on the magnitude less one for a
   negative sample (0 to 32767, no overflow), any magnitude of the loudest
   step having the clip's code. The compares are signed, the kind a vector
   unit has: below 0x8000 their order is the unsigned one. */
PCMZ_INLINE uint8_t encode_in_lanes(int16_t sample)
{
    const pcmz_word negative = sample < 0 ? (pcmz_word)~0u : 0u;
    const int16_t folded = (int16_t)(sample ^ (int16_t)negative);
    const int16_t clipped = folded < 32631 ? folded : 32631;
    const int16_t word_0 = (int16_t)((pcmz_word)clipped + 132u + (negative & 4u));
    const int16_t below_11 = (int16_t)(word_0 < 0x0800 ? -1 : 0);
    const int16_t word_4 = (int16_t)(word_0 * ((below_11 & 15) + 1));
    const int16_t below_13 = (int16_t)(word_4 < 0x2000 ? -1 : 0);
    const int16_t word_2 = (int16_t)(word_4 * ((below_13 & 3) + 1));
    const int16_t below_14 = (int16_t)(word_2 < 0x4000 ? -1 : 0);
    const pcmz_word word = (pcmz_word)(word_2 + (word_2 & below_14));
    const pcmz_word shifts = (pcmz_word)((below_11 & 4) | (below_13 & 2) | (below_14 & 1));
    return pack(sample, negative, shifts, (pcmz_word)(word >> 10));
}
#endif

#if !PCMZ_SEGMENT_BY_CLZ && !PCMZ_VECTOR_LOOPS
/* The normalising shifts four, two and one at a time, each test a branch. */
PCMZ_INLINE uint8_t encode_by_branches(int16_t sample)
{
    const pcmz_word negative = sample < 0 ? (pcmz_word)~0u : 0u;
    pcmz_word word = biased_magnitude(sample, negative);
    pcmz_word shifts = 0;
    if (word < 0x0800u) {
        word = (pcmz_word)(word << 4);
        shifts = 4;
    }
    if (word < 0x2000u) {
        word = (pcmz_word)(word << 2);
        shifts = (pcmz_word)(shifts + 2u);
    }
    if (word < 0x4000u) {
        word = (pcmz_word)(word << 1);
        shifts = (pcmz_word)(shifts + 1u);
    }
    return pack(sample, negative, shifts, (pcmz_word)(word >> 10));
}
#endif

/* The block loops' encoder and the single value's: on a vector unit's
   processor the lanes' form for the loops, and a count of leading zeros,
   which every desktop processor has, for one value. */
#if PCMZ_VECTOR_LOOPS
#define PCMZ_ENCODE_IN_LOOP encode_in_lanes
#if defined(PCMZ_HAS_ENCODE_BY_CLZ)
#define PCMZ_ENCODE_SINGLE encode_by_clz
#else
#define PCMZ_ENCODE_SINGLE encode_in_lanes
#endif
#elif PCMZ_SEGMENT_BY_CLZ
#define PCMZ_ENCODE_IN_LOOP encode_by_clz
#define PCMZ_ENCODE_SINGLE encode_by_clz
#else
#define PCMZ_ENCODE_IN_LOOP encode_by_branches
#define PCMZ_ENCODE_SINGLE encode_by_branches
#endif

#ifdef PCMZ_DECODE_BY_RULE

/* Row 2k has base -2^(15-k) and row 2k+1 base 2^(14-k), both a step size of
   2^(10-k): the sample is (d - 32) or (d + 16) times the step size, d the
   low nibble. Rows 0xE and 0xF, the pair k = 7, have bases 0 and -128 in
   place of -256 and 128: d and d - 16 times 8. */
PCMZ_INLINE int16_t decode(uint8_t code)
{
    const unsigned row = (unsigned)code >> 4;
    const unsigned pair = row >> 1;
    const unsigned positive = row & 1u;
    unsigned steps = (code & 0x0Fu) + (positive != 0 ? 16u : 0u - 32u);
    if (pair == 7u) {
        steps += positive != 0 ? 0u - 32u : 32u;
    }
    return (int16_t)(uint16_t)(steps << (10u - pair));
}

#else

/* Row by row, d = 0 to 15: base + step size * d. */
#define PCMZ_ROW(base, step)                                                                                           \
    (base), (base) + (step), (base) + 2 * (step), (base) + 3 * (step), (base) + 4 * (step), (base) + 5 * (step),       \
        (base) + 6 * (step), (base) + 7 * (step), (base) + 8 * (step), (base) + 9 * (step), (base) + 10 * (step),      \
        (base) + 11 * (step), (base) + 12 * (step), (base) + 13 * (step), (base) + 14 * (step), (base) + 15 * (step)

#if defined(__AVR__)
#define PCMZ_TABLE_PLACE __attribute__((__progmem__))
#else
#define PCMZ_TABLE_PLACE
#endif

static const int16_t decode_table[256] PCMZ_TABLE_PLACE = {
    PCMZ_ROW(-32767 - 1, 1024), PCMZ_ROW(16384, 1024), PCMZ_ROW(-16384, 512), PCMZ_ROW(8192, 512),
    PCMZ_ROW(-8192, 256),       PCMZ_ROW(4096, 256),   PCMZ_ROW(-4096, 128),  PCMZ_ROW(2048, 128),
    PCMZ_ROW(-2048, 64),        PCMZ_ROW(1024, 64),    PCMZ_ROW(-1024, 32),   PCMZ_ROW(512, 32),
    PCMZ_ROW(-512, 16),         PCMZ_ROW(256, 16),     PCMZ_ROW(0, 8),        PCMZ_ROW(-128, 8)};

#undef PCMZ_ROW

PCMZ_INLINE int16_t decode(uint8_t code)
{
#if defined(__AVR__)
    /* Program memory is a separate address space, read by lpm through Z. */
    const int16_t* entry = &decode_table[code];
    uint16_t value;
    __asm__("lpm %A0, Z+\n\tlpm %B0, Z" : "=r"(value), "+z"(entry));
    return (int16_t)value;
#else
    return decode_table[(size_t)code];
#endif
}

#endif

uint8_t pcmz_encode_sample(int16_t sample)
{
    return PCMZ_ENCODE_SINGLE(sample);
}

int16_t pcmz_decode_code(uint8_t code)
{
    return decode(code);
}

/* Built for size (-Os) on a microcontroller, the block loops call the
   single-value functions, so that each is there once; otherwise each loop
   has its own copy inline (a vector unit's its own form). */
#if defined(__OPTIMIZE_SIZE__) && !PCMZ_VECTOR_LOOPS
#define PCMZ_ENCODE_ONE pcmz_encode_sample
#define PCMZ_DECODE_ONE pcmz_decode_code
#else
#define PCMZ_ENCODE_ONE PCMZ_ENCODE_IN_LOOP
#define PCMZ_DECODE_ONE decode
#endif

/* A microcontroller's decode loop, unrolled four times, spends less than an
   instruction a code on counting; a vector unit's is unrolled by its lanes. */
#if !PCMZ_VECTOR_LOOPS && !defined(PCMZ_DECODE_BY_RULE) && !defined(__OPTIMIZE_SIZE__) && defined(__GNUC__) &&         \
    __GNUC__ >= 8 && !defined(__clang__)
#define PCMZ_UNROLL_DECODE _Pragma("GCC unroll 4")
#else
#define PCMZ_UNROLL_DECODE
#endif

void PCMZ_ENCODE_SAMPLES_NAME(const int16_t* restrict samples, uint8_t* restrict codes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        codes[i] = PCMZ_ENCODE_ONE(samples[i]);
    }
}

void PCMZ_DECODE_CODES_NAME(const uint8_t* restrict codes, int16_t* restrict samples, size_t count)
{
    PCMZ_UNROLL_DECODE
    for (size_t i = 0; i < count; ++i) {
        samples[i] = PCMZ_DECODE_ONE(codes[i]);
    }
}
