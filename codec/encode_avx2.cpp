// SPDX-License-Identifier: MIT
#include "codec/block_variants.h"

#if PCMZ_HAS_X86_VARIANTS

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace {

using pcmz::Code;
using pcmz::Sample;

// The same steps as the portable encoder in codec.cpp, with the segment
// found by two nibble lookups on the biased magnitude's high byte (0 to
// 127) in place of the float conversion, which needs 32-bit lanes. Table
// entries are the segment for that nibble of the high byte; the larger of
// the two lookups is the segment.
constexpr std::array<std::int8_t, 16> make_segment_table(int above)
{
    std::array<std::int8_t, 16> table{};
    for (int n = 1; n < 16; ++n) {
        int log2 = 0;
        while ((n >> (log2 + 1)) != 0) {
            ++log2;
        }
        table[static_cast<std::size_t>(n)] = static_cast<std::int8_t>(above == 0 || n < 8 ? log2 + 1 + above : 0);
    }
    return table;
}

constexpr std::array<std::int8_t, 16> segment_of_low_nibble = make_segment_table(0);
constexpr std::array<std::int8_t, 16> segment_of_high_nibble = make_segment_table(4);

// 2^(7 - segment): the multiplier that moves the leading one to bit 14.
constexpr std::array<std::int8_t, 16> make_alignments()
{
    std::array<std::int8_t, 16> table{};
    for (int segment = 0; segment < 8; ++segment) {
        table[static_cast<std::size_t>(segment)] =
            static_cast<std::int8_t>(static_cast<std::uint8_t>(1U << static_cast<unsigned>(7 - segment)));
    }
    return table;
}

constexpr std::array<std::int8_t, 16> alignments = make_alignments();

__attribute__((target("avx2"))) inline __m256i table_in_both_lanes(const std::array<std::int8_t, 16>& table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
}

// Sixteen samples to sixteen codes, one in the low byte of each 16-bit lane.
__attribute__((target("avx2"))) inline __m256i encode_sixteen(__m256i samples)
{
    const __m256i low_byte = _mm256_set1_epi16(0x00FF);
    const __m256i shifted = _mm256_srai_epi16(samples, 2);
    const __m256i negative = _mm256_srai_epi16(shifted, 15);
    const __m256i magnitude = _mm256_min_epi16(_mm256_abs_epi16(shifted), _mm256_set1_epi16(8158));
    const __m256i biased = _mm256_add_epi16(_mm256_slli_epi16(magnitude, 2), _mm256_set1_epi16(132));
    const __m256i high_byte = _mm256_srli_epi16(biased, 8);
    const __m256i segment = _mm256_max_epu8(
        _mm256_shuffle_epi8(table_in_both_lanes(segment_of_low_nibble),
                            _mm256_and_si256(high_byte, _mm256_set1_epi16(0x0F))),
        _mm256_shuffle_epi8(table_in_both_lanes(segment_of_high_nibble), _mm256_srli_epi16(high_byte, 4)));
    const __m256i alignment = _mm256_and_si256(_mm256_shuffle_epi8(table_in_both_lanes(alignments), segment), low_byte);
    const __m256i step =
        _mm256_and_si256(_mm256_srli_epi16(_mm256_mullo_epi16(biased, alignment), 10), _mm256_set1_epi16(0x0F));
    const __m256i shifts = _mm256_sub_epi16(_mm256_set1_epi16(7), segment);
    const __m256i positive_code =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(shifts, 5), _mm256_set1_epi16(0x10)), step);
    const __m256i segment_zero = _mm256_cmpeq_epi16(segment, _mm256_setzero_si256());
    const __m256i flips =
        _mm256_xor_si256(_mm256_and_si256(_mm256_xor_si256(negative, segment_zero), _mm256_set1_epi16(0x1F)),
                         _mm256_and_si256(_mm256_and_si256(negative, segment_zero), _mm256_set1_epi16(0x0F)));
    return _mm256_xor_si256(positive_code, flips);
}

} // namespace

namespace pcmz::variants {

__attribute__((target("avx2"))) void encode_samples_avx2(const Sample* samples, Code* codes, std::size_t count)
{
    std::size_t i = 0;
    for (; count - i >= 32; i += 32) {
        const __m256i first = encode_sixteen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i)));
        const __m256i second = encode_sixteen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i + 16)));
        // The pack works lane by lane; the permutation puts the codes back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(codes + i), packed);
    }
    encode_samples_baseline(samples + i, codes + i, count - i);
}

} // namespace pcmz::variants

#endif
