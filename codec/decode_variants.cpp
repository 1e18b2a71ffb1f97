// SPDX-License-Identifier: MIT
#include "codec/block_variants.h"

#if PCMZ_HAS_X86_VARIANTS

#include <immintrin.h>

#include <cstdint>

#include "codec/decode_rows.h"

namespace {

using pcmz::Code;
using pcmz::Sample;

// A code is base + step size * low nibble, and both depend on the high
// nibble alone: three sixteen-entry byte tables, the base split in two bytes
// and the step size in eighths (1 to 128, so that it fits a byte).
struct RowTables {
    std::int8_t base_low[16];
    std::int8_t base_high[16];
    // The entry 128 wraps to -128 here; the decoders widen it with zero bytes, which reads it as
    // 128 again.
    std::int8_t step_eighths[16];
};

constexpr RowTables make_row_tables()
{
    RowTables tables{};
    for (unsigned row = 0; row < 16; ++row) {
        const auto [base, step] = pcmz::variants::decode_row(row);
        // A negative base keeps its two's complement bits: row 0xF has -128, so 0xFF80, split into
        // low byte 0x80 and high byte 0xFF.
        const auto word = static_cast<std::uint16_t>(base);
        tables.base_low[row] = static_cast<std::int8_t>(static_cast<std::uint8_t>(word & 0xFFU));
        tables.base_high[row] = static_cast<std::int8_t>(static_cast<std::uint8_t>(word >> 8U));
        // Exact for each row, since the step sizes are powers of two from 8 to 1024.
        tables.step_eighths[row] = static_cast<std::int8_t>(static_cast<std::uint8_t>(step / 8));
    }
    return tables;
}

constexpr RowTables row_tables = make_row_tables();

__attribute__((target("ssse3"))) inline void decode_sixteen(__m128i codes, Sample* out)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // The table arrays have only byte alignment, so the load has to be an unaligned one.
    const __m128i base_low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row_tables.base_low));
    const __m128i base_high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row_tables.base_high));
    const __m128i step_eighths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row_tables.step_eighths));
    const __m128i zero = _mm_setzero_si128();
    // There is no byte-wise shift, so the 16-bit one pulls bits of the neighbouring code into each
    // low byte; the mask clears them. It also keeps each index below 16, as a set top bit would
    // make the shuffle return 0.
    const __m128i rows = _mm_and_si128(_mm_srli_epi16(codes, 4), nibble);
    const __m128i steps = _mm_and_si128(codes, nibble);
    const __m128i low = _mm_shuffle_epi8(base_low, rows);
    const __m128i high = _mm_shuffle_epi8(base_high, rows);
    const __m128i sizes = _mm_shuffle_epi8(step_eighths, rows);
    // Interleaving low and high bytes rebuilds the 16-bit base, and the shift by 3 turns eighths
    // back into full steps. Code 0x91 has base 1024, size 8 and low nibble 1: 1024 + ((1 * 8) <<
    // 3) = 1088. The largest offset is 15 * 128 * 8 = 15360, so no row overflows a lane: row 0x1
    // ends at 16384 + 15360 = 31744.
    const __m128i first = _mm_add_epi16(
        _mm_unpacklo_epi8(low, high),
        _mm_slli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(steps, zero), _mm_unpacklo_epi8(sizes, zero)), 3));
    const __m128i second = _mm_add_epi16(
        _mm_unpackhi_epi8(low, high),
        _mm_slli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(steps, zero), _mm_unpackhi_epi8(sizes, zero)), 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), second);
}

// The same in both 128-bit lanes. The codes' quarters are reordered first
// (0, 2, 1, 3) so that the lane-wise unpacks leave the samples in order.
__attribute__((target("avx2"))) inline void decode_thirty_two(__m256i codes, Sample* out)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i base_low =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row_tables.base_low)));
    const __m256i base_high =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row_tables.base_high)));
    const __m256i step_eighths =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row_tables.step_eighths)));
    const __m256i zero = _mm256_setzero_si256();
    // After this, the low halves of the two lanes hold codes 0 to 7 and 8 to 15, so the low
    // unpacks give samples 0 to 15 and the high ones 16 to 31.
    codes = _mm256_permute4x64_epi64(codes, 0xD8);
    const __m256i rows = _mm256_and_si256(_mm256_srli_epi16(codes, 4), nibble);
    const __m256i steps = _mm256_and_si256(codes, nibble);
    const __m256i low = _mm256_shuffle_epi8(base_low, rows);
    const __m256i high = _mm256_shuffle_epi8(base_high, rows);
    const __m256i sizes = _mm256_shuffle_epi8(step_eighths, rows);
    const __m256i first = _mm256_add_epi16(
        _mm256_unpacklo_epi8(low, high),
        _mm256_slli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(steps, zero), _mm256_unpacklo_epi8(sizes, zero)), 3));
    const __m256i second = _mm256_add_epi16(
        _mm256_unpackhi_epi8(low, high),
        _mm256_slli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(steps, zero), _mm256_unpackhi_epi8(sizes, zero)), 3));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), second);
}

} // namespace

namespace pcmz::variants {

__attribute__((target("ssse3"))) void decode_codes_ssse3(const Code* codes, Sample* samples, std::size_t count)
{
    std::size_t i = 0;
    // Since i never passes count, the unsigned difference cannot wrap, and a count of 0 goes
    // straight to the tail call.
    for (; count - i >= 16; i += 16) {
        decode_sixteen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)), samples + i);
    }
    // At most 15 codes are left: a count of 40 takes two blocks and leaves 8. The baseline
    // finishes them without reading or writing past either array.
    decode_codes_baseline(codes + i, samples + i, count - i);
}

__attribute__((target("avx2"))) void decode_codes_avx2(const Code* codes, Sample* samples, std::size_t count)
{
    std::size_t i = 0;
    for (; count - i >= 32; i += 32) {
        decode_thirty_two(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + i)), samples + i);
    }
    // Up to 31 codes remain, and they go to the baseline one rather than through the sixteen-code
    // build. The AVX-512 decoder hands its own tail of up to 63 codes to this function, so that
    // tail takes at most one block here.
    decode_codes_baseline(codes + i, samples + i, count - i);
}

} // namespace pcmz::variants

#endif
