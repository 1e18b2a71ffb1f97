#include "pcmz/codec.h"

namespace {

constexpr std::int16_t clip_level = 8159;
constexpr std::uint16_t sign_flag = 0x10;

bool bits_14_and_15_equal(std::uint16_t word)
{
    return ((word >> 14) & 1U) == ((word >> 15) & 1U);
}

} // namespace

int count_normalize_shifts(std::uint16_t& word)
{
    int shifts = 0;
    while (bits_14_and_15_equal(word)) {
        word = static_cast<std::uint16_t>(word << 1);
        ++shifts;
    }
    return shifts;
}

Code encode_sample(Sample sample)
{
    // Arithmetic shift: the sample reduced to the 14 bits G.711 quantises.
    const auto shifted = static_cast<std::int16_t>(sample >> 2);
    if (shifted <= -clip_level) {
        return 0x00;
    }
    if (shifted >= clip_level) {
        return 0x1F;
    }
    const bool negative = shifted < 0;
    std::uint16_t sign = negative ? sign_flag : 0;
    const auto magnitude = static_cast<std::uint16_t>(negative ? -shifted : shifted);
    auto biased = static_cast<std::uint16_t>(4U * magnitude + 132U);
    const int shifts = count_normalize_shifts(biased);
    auto step = static_cast<std::uint16_t>((biased >> 10) & 0x0FU);
    const auto segment = static_cast<std::uint16_t>(7 - shifts);
    // Segment 0 packs its sign reversed and its step complemented for both
    // signs; the decoder's rows 0xE and 0xF rely on exactly this.
    if (segment == 0) {
        sign ^= sign_flag;
    } else if (sign == 0) {
        step = static_cast<std::uint16_t>(15U - step);
    }
    return static_cast<Code>(~(step | (segment << 5U) | sign));
}

Sample decode_code(Code code)
{
    const unsigned row = code >> 4U;
    const unsigned step = code & 0x0FU;
    if (row == 0xE) {
        return static_cast<Sample>(step << 3U);
    }
    if (row == 0xF) {
        return static_cast<Sample>(-128 + static_cast<int>(step << 3U));
    }
    // Rows 0x0 to 0xD: row 2k has base -2^(15-k), row 2k+1 base 2^(14-k),
    // and both have a step size of 2^(10-k).
    const unsigned k = row >> 1U;
    const int magnitude_log2 = static_cast<int>(15U - k);
    const int base = (row & 1U) != 0 ? (1 << (magnitude_log2 - 1)) : -(1 << magnitude_log2);
    return static_cast<Sample>(base + static_cast<int>(step << (10U - k)));
}
