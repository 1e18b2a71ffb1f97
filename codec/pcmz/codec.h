// SPDX-License-Identifier: MIT
// The pcmz companding codec: 16-bit linear PCM samples to 8-bit codes and
// back. Pure functions without state or failure, safe to call from any
// number of threads.
//
// One header for C (C99 on) and C++ (C++11 on):
//
//   C    pcmz_encode_sample, pcmz_decode_code: one value;
//        pcmz_encode_samples, pcmz_decode_codes: a whole array, vectorised
//        (and AVX2 where the processor has it). Prefer these for buffers:
//        they take many values a step, where a loop of single calls takes
//        one (bench/README.md has the figures).
//   C++  the same in namespace pcmz: Sample, Code, encode_sample,
//        decode_code, encode_samples, decode_codes, plus std::span forms
//        from C++20 on.
//
// The names of version 1.0 (Sample, Code, encode_sample and decode_code in
// the global namespace) are still declared for C++, marked deprecated; define
// PCMZ_NO_GLOBAL_NAMES before the #include to leave them out, for instance
// where a program has a Sample of its own.
//
// Relation to G.711 mu-law
// ------------------------
// The encoder quantises exactly as the G.711 mu-law encoder does: the sample
// is reduced to 14 bits, its magnitude biased by 33 at that scale (132 at the
// 16-bit scale), magnitudes from 8159 up (at 14 bits) are clipped, and the
// biased magnitude falls into one of eight segments of sixteen steps. Sign,
// segment and step are the ones G.711 finds for every sample. Only the
// packing differs, and the decoder is not G.711's expansion: it takes no bias
// off and adds no half step. Codes and G.711 octets are not interchangeable:
// sample 1000 is the G.711 octet 0xCE, but the code 0x91 here, and 0x91
// decodes to 1088.
//
// Encoding (encode_sample)
// ------------------------
//   x       = sample >> 2 (arithmetic: rounds toward minus infinity)
//   x <= -8159 gives 0x00, x >= 8159 gives 0x1F (the clip)
//   v       = 4 * |x| + 132, from 132 to 32764
//   segment = floor(log2 v) - 7, from 0 to 7
//   step    = (v >> (segment + 3)) & 15, the four bits below v's leading one
//
// Code layout:
//
//   | bits 7..5   | bit 4 (sign)                     | bits 3..0 (step)        |
//   |-------------|----------------------------------|-------------------------|
//   | 7 - segment | segments 1-7: 1 positive,        | positive, segments 1-7: |
//   |             |   0 negative                     |   step                  |
//   |             | segment 0: reversed, 0 for zero  | everything else:        |
//   |             |   and positive, 1 for negative   |   15 - step             |
//
// So segment 0 has a rule of its own: its sign bit is reversed and its step
// is complemented for both signs.
//
//   | segment | samples per step | positive samples | codes     | negative samples | codes     |
//   |---------|------------------|------------------|-----------|------------------|-----------|
//   | 7       | 1024             | 16252 to 32635   | 0x10-0x1F | -32632 to -16249 | 0x0F-0x00 |
//   | 6       | 512              | 8060 to 16251    | 0x30-0x3F | -16248 to -8057  | 0x2F-0x20 |
//   | 5       | 256              | 3964 to 8059     | 0x50-0x5F | -8056 to -3961   | 0x4F-0x40 |
//   | 4       | 128              | 1916 to 3963     | 0x70-0x7F | -3960 to -1913   | 0x6F-0x60 |
//   | 3       | 64               | 892 to 1915      | 0x90-0x9F | -1912 to -889    | 0x8F-0x80 |
//   | 2       | 32               | 380 to 891       | 0xB0-0xBF | -888 to -377     | 0xAF-0xA0 |
//   | 1       | 16               | 124 to 379       | 0xD0-0xDF | -376 to -121     | 0xCF-0xC0 |
//   | 0       | 8                | 0 to 123         | 0xEF-0xE0 | -120 to -1       | 0xFE-0xF0 |
//   | clip    | -                | 32636 to 32767   | 0x1F      | -32768 to -32633 | 0x00      |
//
// Codes are listed from step 0 to step 15; a negative sample of segment 0
// never has step 0, so those codes start at step 1. In segments 1 to 7 the
// code rises with the sample for both signs; in segment 0 positive codes fall
// as the sample grows (0 gives 0xEF, 123 gives 0xE0) and negative ones rise
// toward zero (-120 gives 0xF0, -1 gives 0xFE). 0xFF is never produced.
// Examples:
// 0 -> 0xEF, 100 -> 0xE2, 124 -> 0xD0, 1000 -> 0x91, -1000 -> 0x8E,
// 12345 -> 0x38, -12345 -> 0x27.
//
// Decoding (decode_code)
// ----------------------
// The high nibble h selects a row, the low nibble d counts steps in it; the
// sample is base + step size * d:
//
//   | h   | codes     | base   | step size | d = 0  | d = 15 |
//   |-----|-----------|--------|-----------|--------|--------|
//   | 0x0 | 0x00-0x0F | -32768 | 1024      | -32768 | -17408 |
//   | 0x1 | 0x10-0x1F | 16384  | 1024      | 16384  | 31744  |
//   | 0x2 | 0x20-0x2F | -16384 | 512       | -16384 | -8704  |
//   | 0x3 | 0x30-0x3F | 8192   | 512       | 8192   | 15872  |
//   | 0x4 | 0x40-0x4F | -8192  | 256       | -8192  | -4352  |
//   | 0x5 | 0x50-0x5F | 4096   | 256       | 4096   | 7936   |
//   | 0x6 | 0x60-0x6F | -4096  | 128       | -4096  | -2176  |
//   | 0x7 | 0x70-0x7F | 2048   | 128       | 2048   | 3968   |
//   | 0x8 | 0x80-0x8F | -2048  | 64        | -2048  | -1088  |
//   | 0x9 | 0x90-0x9F | 1024   | 64        | 1024   | 1984   |
//   | 0xA | 0xA0-0xAF | -1024  | 32        | -1024  | -544   |
//   | 0xB | 0xB0-0xBF | 512    | 32        | 512    | 992    |
//   | 0xC | 0xC0-0xCF | -512   | 16        | -512   | -272   |
//   | 0xD | 0xD0-0xDF | 256    | 16        | 256    | 496    |
//   | 0xE | 0xE0-0xEF | 0      | 8         | 0      | 120    |
//   | 0xF | 0xF0-0xFF | -128   | 8         | -128   | -8     |
//
// Rows 0x0 to 0xD follow one rule: row 2k has base -2^(15-k), row 2k+1 base
// 2^(14-k), both a step size of 2^(10-k). Outside segment 0 a positive code
// gives the lower end of its interval of biased magnitudes v and a negative
// code gives -(upper end + 1). Rows 0xE and 0xF stand apart (base 0 and
// -128, step size 8).
//
// Value ranges: every Sample encodes (all 65,536 values); every Code decodes
// (all 256, 0xFF included). The 256 results are distinct multiples of 8 from
// -32768 to 31744; 32767 never comes out, and 0xE0 is the only code that gives
// 0. The sign survives a round trip: negative samples come back negative, all
// others as 0 or more.
//
// Round trip decode_code(encode_sample(s)): 1000 -> 1088, 12345 -> 12288,
// 124 -> 256, 32767 -> 31744, -1000 -> -1152, -121 -> -272, -32768 -> -32768.
// Samples 0 to 123 come back in reverse order, 120 - 8 * floor((s + 4) / 8):
// 0 to 3 as 120, 100 as 16, 116 to 123 as 0, because row 0xE reads the low
// nibble as the plain step while the encoder stores 15 - step there. Samples
// -120 to -1 come back in order, -8 * (ceil(-s / 8) + 1): -1 as -16, -120 as
// -128.
//
// Accuracy (the contract, not a fault)
// ------------------------------------
// The expansion is coarser than G.711's: it adds no half step, takes no bias
// off and reads segment 0 in reverse. Round trip SNR of 8 kHz speech (a
// synthetic voice), the whole signal scaled to each RMS level below full
// scale, against G.711 mu-law's own round trip:
//
//   | RMS level | G.711   | pcmz    | pcmz below G.711 |
//   |-----------|---------|---------|------------------|
//   | -10 dBFS  | 36.2 dB | 31.0 dB | 5.2 dB           |
//   | -20 dBFS  | 37.3 dB | 26.7 dB | 10.6 dB          |
//   | -26 dBFS  | 37.2 dB | 22.3 dB | 14.9 dB          |
//   | -30 dBFS  | 37.0 dB | 18.9 dB | 18.2 dB          |
//   | -40 dBFS  | 35.7 dB | 10.3 dB | 25.4 dB          |
//   | -50 dBFS  | 31.6 dB | 1.2 dB  | 30.4 dB          |
//
// So about 11 dB below G.711 at a normal speech level, and the gap grows as
// the level falls. Digital silence (all samples 0) comes back as a constant
// 120, not 0. Decoding a code and encoding the result gives the same code
// back only for 49 of the 256: 0x00 and rows 0x1, 0x3 and 0x5 (the positive
// codes of segments 7, 6 and 5); every other code moves by one step or more.
// bench/codec_accuracy measures these figures.
#ifndef PCMZ_CODEC_H
#define PCMZ_CODEC_H

#include <stddef.h>
#include <stdint.h>

// PCMZ_API marks what the library exports. A shared build hides every other
// name; a Windows program that links the DLL defines PCMZ_SHARED (the CMake
// and pkg-config files do that for it).
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(PCMZ_BUILDING_SHARED)
#define PCMZ_API __declspec(dllexport)
#elif defined(PCMZ_SHARED)
#define PCMZ_API __declspec(dllimport)
#else
#define PCMZ_API
#endif
#elif defined(__GNUC__)
#define PCMZ_API __attribute__((visibility("default")))
#else
#define PCMZ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Compresses one sample to its code.
PCMZ_API uint8_t pcmz_encode_sample(int16_t sample);

// Expands one code by the sixteen-row rule above.
PCMZ_API int16_t pcmz_decode_code(uint8_t code);

// codes[i] = pcmz_encode_sample(samples[i]) for every i below count. The
// arrays must not overlap.
PCMZ_API void pcmz_encode_samples(const int16_t* samples, uint8_t* codes, size_t count);

// samples[i] = pcmz_decode_code(codes[i]) for every i below count. The
// arrays must not overlap.
PCMZ_API void pcmz_decode_codes(const uint8_t* codes, int16_t* samples, size_t count);

#ifdef __cplusplus
} // extern "C"

#include <cstddef>
#include <cstdint>

#if __cplusplus >= 202002L || (defined(_MSVC_LANG) && _MSVC_LANG >= 202002L)
#include <span>
#endif

namespace pcmz {

// One 16-bit signed linear PCM sample, -32768 to 32767 (little-endian in
// binary files).
using Sample = std::int16_t;
// One 8-bit companded code, 0x00 to 0xFF, laid out as above.
using Code = std::uint8_t;

inline Code encode_sample(Sample sample)
{
    return pcmz_encode_sample(sample);
}

inline Sample decode_code(Code code)
{
    return pcmz_decode_code(code);
}

inline void encode_samples(const Sample* samples, Code* codes, std::size_t count)
{
    pcmz_encode_samples(samples, codes, count);
}

inline void decode_codes(const Code* codes, Sample* samples, std::size_t count)
{
    pcmz_decode_codes(codes, samples, count);
}

#if defined(__cpp_lib_span) && __cpp_lib_span >= 202002L
// Converts as many values as both spans hold, the shorter one's size, and
// returns that count; a shorter destination is never written past.
inline std::size_t encode_samples(std::span<const Sample> samples, std::span<Code> codes)
{
    const std::size_t count = samples.size() < codes.size() ? samples.size() : codes.size();
    pcmz_encode_samples(samples.data(), codes.data(), count);
    return count;
}

inline std::size_t decode_codes(std::span<const Code> codes, std::span<Sample> samples)
{
    const std::size_t count = codes.size() < samples.size() ? codes.size() : samples.size();
    pcmz_decode_codes(codes.data(), samples.data(), count);
    return count;
}
#endif

} // namespace pcmz

#ifndef PCMZ_NO_GLOBAL_NAMES
#if __cplusplus >= 201402L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201402L)
#define PCMZ_DEPRECATED(message) [[deprecated(message)]]
#elif defined(__GNUC__)
#define PCMZ_DEPRECATED(message) __attribute__((deprecated(message)))
#else
#define PCMZ_DEPRECATED(message)
#endif

// The names of version 1.0, kept so that its users' code still builds. A
// compiler that finds one of them clashing with a program's own name shows
// the line declaring it, so each such line says how to leave them out.
using Sample PCMZ_DEPRECATED("use pcmz::Sample") = pcmz::Sample; // clash? define PCMZ_NO_GLOBAL_NAMES before #include
using Code PCMZ_DEPRECATED("use pcmz::Code") = pcmz::Code;       // clash? define PCMZ_NO_GLOBAL_NAMES before #include

PCMZ_DEPRECATED("use pcmz::encode_sample")
inline pcmz::Code encode_sample(pcmz::Sample sample) // clash? define PCMZ_NO_GLOBAL_NAMES before #include
{
    return pcmz_encode_sample(sample);
}

PCMZ_DEPRECATED("use pcmz::decode_code")
inline pcmz::Sample decode_code(pcmz::Code code) // clash? define PCMZ_NO_GLOBAL_NAMES before #include
{
    return pcmz_decode_code(code);
}

#undef PCMZ_DEPRECATED
#endif // PCMZ_NO_GLOBAL_NAMES

#endif // __cplusplus

#endif
