// SPDX-License-Identifier: MIT
#include "codec/block_variants.h"

#if PCMZ_HAS_X86_VARIANTS

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace {

using pcmz::Code;
using pcmz::Sample;

// The same steps as the portable encoder in codec.cpp, with byte lookups
// in tables of 128 entries (one instruction with AVX-512 VBMI) in place of
// arithmetic: the segment from the biased magnitude's high byte (0 to 127),
// and the code from the segment and the step (seven bits), one table for
// positive samples and one for negative ones. The step is the four bits
// below the leading one, which a shift by lane reaches (AVX-512 BW). Fewer
// than a third of the AVX2 build's operations a sample: the encoder was the
// largest part of a binary encode's own time.
constexpr std::array<std::int8_t, 128> make_segments()
{
    std::array<std::int8_t, 128> segments{};
    for (unsigned high = 1; high < 128; ++high) {
        int log2 = 0;
        while ((high >> static_cast<unsigned>(log2 + 1)) != 0) {
            ++log2;
        }
        segments[high] = static_cast<std::int8_t>(log2 + 1);
    }
    return segments;
}

// Indexed by the segment times 16 plus the step.
constexpr std::array<std::int8_t, 128> make_codes(bool negative)
{
    std::array<std::int8_t, 128> codes{};
    for (unsigned index = 0; index < 128; ++index) {
        const unsigned segment = index >> 4U;
        const unsigned step = index & 0x0FU;
        const unsigned positive_code = ((7U - segment) << 5U) | 0x10U | step;
        const unsigned segment_zero = segment == 0 ? 0xFFU : 0U;
        const unsigned sign = negative ? 0xFFU : 0U;
        const unsigned flips = ((sign ^ segment_zero) & 0x1FU) ^ (sign & segment_zero & 0x0FU);
        codes[index] = static_cast<std::int8_t>(static_cast<std::uint8_t>(positive_code ^ flips));
    }
    return codes;
}

constexpr std::array<std::int8_t, 128> segments = make_segments();
constexpr std::array<std::int8_t, 128> positive_codes = make_codes(false);
constexpr std::array<std::int8_t, 128> negative_codes = make_codes(true);

// The even bytes of two registers: the low byte of each 16-bit lane.
constexpr std::array<std::int8_t, 64> make_low_bytes()
{
    std::array<std::int8_t, 64> order{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::int8_t>(2 * i);
    }
    return order;
}

constexpr std::array<std::int8_t, 64> low_bytes = make_low_bytes();

#define PCMZ_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

PCMZ_AVX512_TARGET inline __m512i load(const std::int8_t* from)
{
    return _mm512_loadu_si512(from);
}

// Thirty-two samples to their table indices, one in the low byte of each
// 16-bit lane; the lanes of negative samples in `negative`.
PCMZ_AVX512_TARGET inline __m512i code_indices(__m512i samples, __m512i segment_low, __m512i segment_high,
                                               __mmask32& negative)
{
    const __m512i shifted = _mm512_srai_epi16(samples, 2);
    negative = _mm512_movepi16_mask(shifted);
    const __m512i magnitude = _mm512_min_epi16(_mm512_abs_epi16(shifted), _mm512_set1_epi16(8158));
    const __m512i biased = _mm512_add_epi16(_mm512_slli_epi16(magnitude, 2), _mm512_set1_epi16(132));
    const __m512i high_byte = _mm512_srli_epi16(biased, 8);
    // Only the low byte of each lane is looked up; the high one stays 0.
    const __m512i segment = _mm512_maskz_permutex2var_epi8(0x5555555555555555ULL, segment_low, high_byte, segment_high);
    const __m512i step = _mm512_and_si512(_mm512_srlv_epi16(biased, _mm512_add_epi16(segment, _mm512_set1_epi16(3))),
                                          _mm512_set1_epi16(0x0F));
    return _mm512_or_si512(_mm512_slli_epi16(segment, 4), step);
}

} // namespace

namespace pcmz::variants {

PCMZ_AVX512_TARGET void encode_samples_avx512(const Sample* samples, Code* codes, std::size_t count)
{
    const __m512i segment_low = load(segments.data());
    const __m512i segment_high = load(segments.data() + 64);
    const __m512i positive_low = load(positive_codes.data());
    const __m512i positive_high = load(positive_codes.data() + 64);
    const __m512i negative_low = load(negative_codes.data());
    const __m512i negative_high = load(negative_codes.data() + 64);
    const __m512i order = load(low_bytes.data());
    std::size_t i = 0;
    for (; count - i >= 64; i += 64) {
        __mmask32 first_negative = 0;
        __mmask32 second_negative = 0;
        const __m512i first = code_indices(_mm512_loadu_si512(samples + i), segment_low, segment_high, first_negative);
        const __m512i second =
            code_indices(_mm512_loadu_si512(samples + i + 32), segment_low, segment_high, second_negative);
        const __m512i indices = _mm512_permutex2var_epi8(first, order, second);
        const __m512i positive = _mm512_permutex2var_epi8(positive_low, indices, positive_high);
        const __m512i negative = _mm512_permutex2var_epi8(negative_low, indices, negative_high);
        const auto signs = static_cast<__mmask64>((std::uint64_t{second_negative} << 32U) | first_negative);
        _mm512_storeu_si512(codes + i, _mm512_mask_blend_epi8(signs, positive, negative));
    }
    encode_samples_avx2(samples + i, codes + i, count - i);
}

} // namespace pcmz::variants

#endif
