// SPDX-License-Identifier: MIT
#include "pcmz/codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "codec/block_variants.h"
#include "codec/decode_rows.h"

namespace {

using pcmz::Code;
using pcmz::Sample;

// The encoder, formulated without data-dependent branches so that the
// compiler can vectorise the block loops; the single-value call runs the same
// lines. The clip becomes a minimum (a clipped magnitude of 8158 packs to the
// same 0x00 and 0x1F). The segment is the position of the biased magnitude's
// leading one and the step the four bits below it; converting the magnitude
// to float, which it fits exactly, leaves exactly those in the exponent and
// the top of the mantissa, in place of a normalising shift loop.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24 &&
                  sizeof(float) == sizeof(std::uint32_t),
              "the encoder reads the segment from the bits of an IEEE 754 binary32 float");
constexpr unsigned float_mantissa_bits = 23;
constexpr int float_exponent_bias = 127;
constexpr unsigned step_bits = 4;
// Leaves the exponent and the step bits below the leading one.
constexpr unsigned exponent_and_step_shift = float_mantissa_bits - step_bits;
// A biased magnitude's leading one is bit 7 in segment 0 and bit 14 in
// segment 7; from the biased exponent e, 7 minus the segment is this less e.
constexpr int shifts_from_exponent = float_exponent_bias + 14;

inline Code encode_without_branches(Sample sample)
{
    // Signed 16-bit lanes wherever the values fit, which plain SSE2 handles
    // eight at a time; only the float conversion needs 32 bits.
    using Lane = std::int16_t;
    const auto shifted = static_cast<Lane>(sample >> 2);
    const auto negative = static_cast<Lane>(shifted >> 15); // all ones when negative
    const auto magnitude = std::min(static_cast<Lane>((shifted ^ negative) - negative), Lane{8158});
    const auto biased = static_cast<Lane>(magnitude * 4 + 132);
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(biased));
    // 16 times the exponent plus the four mantissa bits below the leading one.
    const auto exponent_and_step = static_cast<Lane>(bits >> exponent_and_step_shift);
    // 7 minus the segment, which is also what bits 7..5 of the code hold.
    const auto shifts = static_cast<Lane>(shifts_from_exponent - (exponent_and_step >> step_bits));
    const auto step = static_cast<Lane>(exponent_and_step & 0x0F);
    // The code of a positive sample outside segment 0, then the bits that
    // the other three cases flip: a negative sample outside segment 0 and a
    // positive one inside it flip the sign and the step, a negative one
    // inside segment 0 the step alone.
    const auto positive_code = static_cast<Lane>((shifts << 5) | 0x10 | step);
    const auto segment_zero = static_cast<Lane>(shifts == 7 ? -1 : 0);
    const auto flips = static_cast<Lane>(((negative ^ segment_zero) & 0x1F) ^ (negative & segment_zero & 0x0F));
    return static_cast<Code>(positive_code ^ flips);
}

inline void encode_loop(const Sample* samples, Code* codes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        codes[i] = encode_without_branches(samples[i]);
    }
}

constexpr Sample decode_by_rows(unsigned code)
{
    const pcmz::variants::DecodeRow row = pcmz::variants::decode_row(code >> 4U);
    return static_cast<Sample>(row.base + row.step * static_cast<int>(code & 0x0FU));
}

constexpr std::array<Sample, 256> make_decode_table()
{
    std::array<Sample, 256> table{};
    for (unsigned code = 0; code < table.size(); ++code) {
        table[code] = decode_by_rows(code);
    }
    return table;
}

// Both decoders read this one table, computed at compile time.
constexpr std::array<Sample, 256> decode_table = make_decode_table();

} // namespace

namespace pcmz::variants {

void encode_samples_baseline(const Sample* samples, Code* codes, std::size_t count)
{
    encode_loop(samples, codes, count);
}

void decode_codes_baseline(const Code* codes, Sample* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = decode_table[codes[i]];
    }
}

} // namespace pcmz::variants

extern "C" {

uint8_t pcmz_encode_sample(int16_t sample)
{
    return encode_without_branches(sample);
}

int16_t pcmz_decode_code(uint8_t code)
{
    return decode_table[code];
}

void pcmz_encode_samples(const int16_t* samples, uint8_t* codes, size_t count)
{
#if PCMZ_HAS_X86_VARIANTS
    if (pcmz::variants::avx512_runs_here()) {
        pcmz::variants::encode_samples_avx512(samples, codes, count);
        return;
    }
    if (pcmz::variants::avx2_runs_here()) {
        pcmz::variants::encode_samples_avx2(samples, codes, count);
        return;
    }
#endif
    pcmz::variants::encode_samples_baseline(samples, codes, count);
}

void pcmz_decode_codes(const uint8_t* codes, int16_t* samples, size_t count)
{
#if PCMZ_HAS_X86_VARIANTS
    if (pcmz::variants::avx512_runs_here() && pcmz::variants::avx2_runs_here()) {
        pcmz::variants::decode_codes_avx512(codes, samples, count);
        return;
    }
    if (pcmz::variants::avx2_runs_here()) {
        pcmz::variants::decode_codes_avx2(codes, samples, count);
        return;
    }
    if (pcmz::variants::ssse3_runs_here()) {
        pcmz::variants::decode_codes_ssse3(codes, samples, count);
        return;
    }
#endif
    pcmz::variants::decode_codes_baseline(codes, samples, count);
}

} // extern "C"
