// SPDX-License-Identifier: MIT
#include "codec/block_variants.h"

#if PCMZ_HAS_X86_VARIANTS

#include <immintrin.h>

#include <array>
#include <cstdint>

#include "codec/decode_rows.h"

namespace {

using pcmz::Code;
using pcmz::Sample;

// Every code's sample as two byte tables of 256 entries, its low and its
// high byte: AVX-512 VBMI looks a byte up in 128 entries in one
// instruction, so a code takes two lookups a byte and the code's top bit
// picks between them. A third of the AVX2 build's operations a code, for
// the conversion whose own work is the decoder alone.
struct ByteTables {
    std::array<std::int8_t, 256> low;
    std::array<std::int8_t, 256> high;
};

constexpr ByteTables make_byte_tables()
{
    ByteTables tables{};
    for (unsigned code = 0; code < 256; ++code) {
        const auto [base, step] = pcmz::variants::decode_row(code >> 4U);
        const auto word = static_cast<std::uint16_t>(base + step * static_cast<int>(code & 0x0FU));
        tables.low[code] = static_cast<std::int8_t>(static_cast<std::uint8_t>(word & 0xFFU));
        tables.high[code] = static_cast<std::int8_t>(static_cast<std::uint8_t>(word >> 8U));
    }
    return tables;
}

constexpr ByteTables byte_tables = make_byte_tables();

// Byte j of the samples from the low bytes (0 to 63) and the high bytes (64
// and up): the low byte of sample j / 2 at even j, its high byte at odd j,
// for the first thirty-two samples and the next.
constexpr std::array<std::int8_t, 64> make_interleave(unsigned first_sample)
{
    std::array<std::int8_t, 64> order{};
    for (unsigned j = 0; j < 64; ++j) {
        order[j] = static_cast<std::int8_t>(first_sample + j / 2 + ((j & 1U) != 0 ? 64U : 0U));
    }
    return order;
}

constexpr std::array<std::int8_t, 64> first_half = make_interleave(0);
constexpr std::array<std::int8_t, 64> second_half = make_interleave(32);

#define PCMZ_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

PCMZ_AVX512_TARGET inline __m512i load(const std::int8_t* from)
{
    return _mm512_loadu_si512(from);
}

// One of the two bytes of sixty-four codes' samples: codes below 0x80 from
// the first 128 entries of the table, the others from the rest.
PCMZ_AVX512_TARGET inline __m512i look_up(__m512i codes, __mmask64 top_bit, const __m512i (&table)[4])
{
    const __m512i below = _mm512_permutex2var_epi8(table[0], codes, table[1]);
    const __m512i above = _mm512_permutex2var_epi8(table[2], codes, table[3]);
    return _mm512_mask_blend_epi8(top_bit, below, above);
}

} // namespace

namespace pcmz::variants {

PCMZ_AVX512_TARGET void decode_codes_avx512(const Code* codes, Sample* samples, std::size_t count)
{
    const __m512i low_table[4] = {load(byte_tables.low.data()), load(byte_tables.low.data() + 64),
                                  load(byte_tables.low.data() + 128), load(byte_tables.low.data() + 192)};
    const __m512i high_table[4] = {load(byte_tables.high.data()), load(byte_tables.high.data() + 64),
                                   load(byte_tables.high.data() + 128), load(byte_tables.high.data() + 192)};
    const __m512i first_order = load(first_half.data());
    const __m512i second_order = load(second_half.data());
    std::size_t i = 0;
    for (; count - i >= 64; i += 64) {
        const __m512i block = _mm512_loadu_si512(codes + i);
        const __mmask64 top_bit = _mm512_movepi8_mask(block);
        const __m512i low = look_up(block, top_bit, low_table);
        const __m512i high = look_up(block, top_bit, high_table);
        _mm512_storeu_si512(samples + i, _mm512_permutex2var_epi8(low, first_order, high));
        _mm512_storeu_si512(samples + i + 32, _mm512_permutex2var_epi8(low, second_order, high));
    }
    decode_codes_avx2(codes + i, samples + i, count - i);
}

} // namespace pcmz::variants

#endif
