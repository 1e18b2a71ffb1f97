#include "block_codec.h"

#include <array>
#include <cstdint>

namespace {

// encode_sample, reformulated without data-dependent branches so that the
// compiler can vectorise the block loop: the clip becomes a minimum (a
// clipped magnitude of 8158 packs to the same 0x00 and 0x1F), and the
// normalising shift loop becomes three fixed conditional shifts.
inline Code encode_without_branches(Sample sample)
{
    const auto shifted = static_cast<std::int16_t>(sample >> 2);
    const auto negative = static_cast<std::uint16_t>(shifted < 0 ? 1U : 0U);
    const auto magnitude_raw = static_cast<std::uint16_t>(negative != 0U ? -shifted : shifted);
    const auto magnitude = static_cast<std::uint16_t>(magnitude_raw < 8158U ? magnitude_raw : 8158U);
    auto biased = static_cast<std::uint16_t>(magnitude * 4U + 132U);

    const auto by4 = static_cast<std::uint16_t>(biased < 0x0800U ? 4U : 0U);
    biased = static_cast<std::uint16_t>(biased << by4);
    const auto by2 = static_cast<std::uint16_t>(biased < 0x2000U ? 2U : 0U);
    biased = static_cast<std::uint16_t>(biased << by2);
    const auto by1 = static_cast<std::uint16_t>(biased < 0x4000U ? 1U : 0U);
    biased = static_cast<std::uint16_t>(biased << by1);
    // The shift count is 7 minus the segment, which is what bits 7..5 hold.
    const auto shifts = static_cast<std::uint16_t>(by4 | by2 | by1);
    const auto step = static_cast<std::uint16_t>((biased >> 10U) & 0x0FU);

    const auto segment_zero = static_cast<std::uint16_t>(shifts == 7U ? 1U : 0U);
    const auto sign_bit = static_cast<std::uint16_t>((negative ^ segment_zero) ^ 1U);
    const auto step_flip = static_cast<std::uint16_t>((negative | segment_zero) != 0U ? 0x0FU : 0U);
    return static_cast<Code>((shifts << 5U) | (sign_bit << 4U) | (step ^ step_flip));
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

void encode_block(const Sample* samples, Code* codes, std::size_t count)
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
