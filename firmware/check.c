/* SPDX-License-Identifier: MIT */
/* The codec on a processor: every sample through the block encoder and the
   single one, every code through both decoders (the table and the
   sixteen-row rule), each as a digest, then the edge samples and codes one
   by one. The host builds the same program on the desktop library, and its
   text is what every board's must be. On a board it then measures the
   block functions on a 160-sample block beside the anchor encoders. */
#include <stddef.h>
#include <stdint.h>

#include "anchors.h"
#include "pcmz/codec.h"
#include "rule_decoder.h"
#include "target.h"

#ifndef CHECK_REPEATS
/* Calls in one timed run: 64 of 160 values make 10240. A run must fit the target's counter, as the
   AVR's elapsed count is taken modulo 65536; a build can define another number, and write_figure
   divides by whatever is set. */
#define CHECK_REPEATS 64u
#endif

/* chunk is the number of codes and divides 65536 evenly. block must not exceed it, since the
   buffers hold chunk values, and must equal the 160 samples that fill_block writes. */
enum { chunk = 256, block = 160 };

/* The checks and the measurements share these buffers and overwrite them, so nothing may be
   expected to survive from one function to the next unless its caller arranges it. */
static int16_t samples[chunk];
static uint8_t codes[chunk];
static int16_t words[chunk];

static void write_unsigned(uint32_t value)
{
    /* The largest value, 4294967295, takes ten digits and the terminator. Digits are stored from
       the end backwards, and the do loop still writes one for 0. */
    char text[12];
    size_t at = sizeof text - 1;
    text[at] = '\0';
    do {
        text[--at] = (char)('0' + value % 10u);
        value /= 10u;
    } while (value != 0);
    target_write(&text[at]);
}

static void write_signed(int32_t value)
{
    if (value < 0) {
        target_write("-");
        /* The callers pass 16-bit samples, so the negation cannot overflow in 32 bits. */
        write_unsigned((uint32_t)-value);
    } else {
        write_unsigned((uint32_t)value);
    }
}

/* Takes at most 8 digits, as the buffer holds 9 characters; higher digits of the value are
   dropped. */
static void write_hex(uint32_t value, unsigned digits)
{
    char text[9];
    text[digits] = '\0';
    for (unsigned i = digits; i-- > 0; value >>= 4) {
        const unsigned digit = value & 15u;
        text[i] = (char)(digit < 10 ? '0' + digit : 'A' + digit - 10);
    }
    target_write(text);
}

/* FNV-1a, 32 bits. */
static uint32_t digest_bytes(uint32_t digest, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        /* The product wraps modulo 2^32. As the digest so far is passed in, a caller can chain
           chunks and get the digest of the whole sequence. */
        digest = (digest ^ bytes[i]) * 16777619u;
    }
    return digest;
}

static uint32_t digest_samples(uint32_t digest, const int16_t* values, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint16_t word = (uint16_t)values[i];
        /* The low byte goes first whatever the processor's byte order, so the digests can be
           compared between boards. */
        const uint8_t bytes[2] = {(uint8_t)(word & 0xFFu), (uint8_t)(word >> 8)};
        digest = digest_bytes(digest, bytes, 2);
    }
    return digest;
}

static void write_digest(const char* what, uint32_t digest)
{
    target_write(what);
    write_hex(digest, 8);
    target_write("\n");
}

/* Returns 1 when both encoders give the same digest. An error common to both shows only when the
   printed digests are compared with the host's. */
static int check_every_sample(void)
{
    uint32_t block_digest = 2166136261u;
    uint32_t single_digest = 2166136261u;
    for (uint32_t first = 0; first < 65536u; first += chunk) {
        for (unsigned i = 0; i < chunk; ++i) {
            /* The chunks run upwards from -32768: the first ends at -32513, the last at 32767. The
               signed 32-bit cast lets the difference go below zero. */
            samples[i] = (int16_t)((int32_t)(first + i) - 32768);
        }
        pcmz_encode_samples(samples, codes, chunk);
        block_digest = digest_bytes(block_digest, codes, chunk);
        for (unsigned i = 0; i < chunk; ++i) {
            /* The block encoder's codes can be overwritten now that their digest is taken. */
            codes[i] = pcmz_encode_sample(samples[i]);
        }
        single_digest = digest_bytes(single_digest, codes, chunk);
    }
    write_digest("encode, 65536 samples, block: ", block_digest);
    write_digest("encode, 65536 samples, one by one: ", single_digest);
    return block_digest == single_digest;
}

static int check_every_code(void)
{
    for (unsigned i = 0; i < chunk; ++i) {
        codes[i] = (uint8_t)i;
    }
    pcmz_decode_codes(codes, samples, chunk);
    const uint32_t table_digest = digest_samples(2166136261u, samples, chunk);
    /* The codes stay unchanged through all three decodings, so the digests differ only if the
       decoders do. */
    check_decode_codes_by_rule(codes, words, chunk);
    const uint32_t rule_digest = digest_samples(2166136261u, words, chunk);
    for (unsigned i = 0; i < chunk; ++i) {
        samples[i] = pcmz_decode_code(codes[i]);
    }
    const uint32_t single_digest = digest_samples(2166136261u, samples, chunk);
    write_digest("decode, 256 codes, block: ", table_digest);
    write_digest("decode, 256 codes, by the sixteen-row rule: ", rule_digest);
    write_digest("decode, 256 codes, one by one: ", single_digest);
    return table_digest == rule_digest && table_digest == single_digest;
}

/* Adding or moving an entry changes the printed text, so the host's and the boards' outputs must
   be made anew together. */
static const int16_t edge_samples[] = {0,     -1,     3,     -8,     4,     -9,        100,   -100,
                                       123,   -120,   124,   -121,   1000,  -1000,     12345, -12345,
                                       32635, -32632, 32636, -32633, 32767, -32767 - 1};
static const uint8_t edge_codes[] = {0x00, 0x0F, 0x10, 0x1F, 0x38, 0x27, 0xE2, 0xF2,
                                     0x91, 0x8E, 0xD0, 0xCF, 0xE0, 0xEF, 0xF0, 0xFF};

/* Only prints: a wrong value here does not alter the exit status and shows only against the host's
   text. */
static void write_edges(void)
{
    for (size_t i = 0; i < sizeof edge_samples / sizeof edge_samples[0]; ++i) {
        target_write("sample ");
        write_signed(edge_samples[i]);
        target_write(" code ");
        write_hex(pcmz_encode_sample(edge_samples[i]), 2);
        target_write("\n");
    }
    for (size_t i = 0; i < sizeof edge_codes; ++i) {
        target_write("code ");
        write_hex(edge_codes[i], 2);
        target_write(" sample ");
        write_signed(pcmz_decode_code(edge_codes[i]));
        target_write("\n");
    }
}

#ifndef CHECK_ON_HOST

/* Ten samples of each segment of each sign, spread over its steps: every
   segment weighs the same, as the segment searches' cost grows with it. */
static void fill_block(void)
{
    /* Steps stop at 14 because the magnitudes below lie 8 above a step's start once the anchors'
       bias of 132 is added. Segment 0, step 14 gives 116, and 116 + 132 = 248 is still below 256,
       where segment 1 begins. */
    static const uint8_t steps[10] = {0, 2, 3, 5, 6, 8, 9, 11, 12, 14};
    unsigned at = 0;
    for (unsigned segment = 0; segment < 8; ++segment) {
        for (unsigned i = 0; i < 10; ++i) {
            /* The largest result is 16384 + 14336 - 124 = 30596, so both signs fit 16 bits. */
            const int32_t magnitude = (int32_t)((128u << segment) + ((uint32_t)steps[i] << (segment + 3)) - 124u);
            samples[at++] = (int16_t)magnitude;
            samples[at++] = (int16_t)(-magnitude);
        }
    }
}

/* Needs a variable named elapsed in the caller's scope. The count includes the loop and the calls,
   which is why anchor_nothing is measured the same way. */
#define MEASURE(call)                                                                                                  \
    do {                                                                                                               \
        const uint32_t start = target_count();                                                                         \
        for (unsigned r = 0; r < CHECK_REPEATS; ++r) {                                                                 \
            call;                                                                                                      \
        }                                                                                                              \
        elapsed = target_elapsed(start, target_count());                                                               \
    } while (0)

static void write_figure(const char* what, uint32_t elapsed, uint32_t nothing)
{
    /* Tenths a value, rounded. */
    const uint32_t values = CHECK_REPEATS * (uint32_t)block;
    /* Adding half the divisor rounds to the nearest tenth: a difference of 250000 over 10240
       values gives 2505120 / 10240 = 244, printed as 24.4. The difference must not be negative,
       and ten times it must fit 32 bits. */
    const uint32_t tenths = ((elapsed - nothing) * 10u + values / 2) / values;
    target_write("figure ");
    target_write(what);
    target_write(" ");
    write_unsigned(tenths / 10u);
    target_write(".");
    write_unsigned(tenths % 10u);
    target_write("\n");
}

static void measure(void)
{
    uint32_t elapsed;
    /* The checks left decoded values in samples, so the block is filled before the first
       measurement. */
    fill_block();
    MEASURE(anchor_nothing(samples, codes, block));
    const uint32_t nothing = elapsed;
    MEASURE(pcmz_encode_samples(samples, codes, block));
    write_figure("encode", elapsed, nothing);
    MEASURE(anchor_segment_search(samples, codes, block));
    write_figure("segment-search", elapsed, nothing);
    MEASURE(anchor_top_bit(samples, codes, block));
    write_figure("top-bit", elapsed, nothing);
    MEASURE(anchor_tool_library(samples, words, block));
    write_figure("tool-library", elapsed, nothing);
    /* anchor_top_bit left G.711 octets in codes. Encoding again gives both decoders the codec's
       own codes for the same evenly spread block. */
    pcmz_encode_samples(samples, codes, block);
    MEASURE(pcmz_decode_codes(codes, words, block));
    write_figure("decode-table", elapsed, nothing);
    MEASURE(check_decode_codes_by_rule(codes, words, block));
    write_figure("decode-rule", elapsed, nothing);
}

#endif

int main(void)
{
    target_start();
    /* Both results are stored before they are combined; joining the calls with && would skip the
       second check's output after a failure. */
    const int encodes = check_every_sample();
    const int decodes = check_every_code();
    write_edges();
#ifndef CHECK_ON_HOST
    measure();
#endif
    const int status = encodes && decodes ? 0 : 1;
    target_stop(status);
    return status;
}
