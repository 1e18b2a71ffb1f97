#include "block_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

// encode_sample, reformulated without data-dependent branches so that the
// compiler can vectorise the block loop. The clip becomes a minimum (a
// clipped magnitude of 8158 packs to the same 0x00 and 0x1F). The segment is
// the position of the biased magnitude's leading one and the step the four
// bits below it; converting the magnitude to float, which it fits exactly,
// leaves exactly those in the exponent and the top of the mantissa, in place
// of the normalising shift loop.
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
    const auto exponent_and_step = static_cast<Lane>(bits >> 19U);
    // 7 minus the segment, which is also what bits 7..5 of the code hold.
    const auto shifts = static_cast<Lane>(141 - (exponent_and_step >> 4));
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

std::array<Sample, 256> make_decode_table()
{
    std::array<Sample, 256> table{};
    for (unsigned code = 0; code < table.size(); ++code) {
        table[code] = decode_code(static_cast<Code>(code));
    }
    return table;
}

} // namespace

// Where the toolchain can pick a function body by the running CPU, the block
// loop also gets an AVX2 build: twice the lanes of the baseline SSE2.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define PCMZ_CPU_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PCMZ_CPU_CLONES
#endif

PCMZ_CPU_CLONES void encode_block(const Sample* samples, Code* codes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        codes[i] = encode_without_branches(samples[i]);
    }
}

void decode_block(const Code* codes, Sample* samples, std::size_t count)
{
    static const std::array<Sample, 256> table = make_decode_table();
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = table[codes[i]];
    }
}
