// SPDX-License-Identifier: MIT
// The decoder's sixteen-row rule, once for the table of the scalar and
// baseline decoders and the nibble tables of the vector ones: a code's high
// nibble picks a row, and the sample is the row's base plus its step size
// times the low nibble.
#ifndef PCMZ_DECODE_ROWS_H
#define PCMZ_DECODE_ROWS_H

namespace pcmz::variants {

struct DecodeRow {
    int base;
    int step;
};

constexpr DecodeRow decode_row(unsigned row)
{
    // Rows 0xE and 0xF stand apart: the smallest magnitudes, step 8.
    if (row == 0xE) {
        return {0, 8};
    }
    if (row == 0xF) {
        return {-128, 8};
    }
    // Rows 0x0 to 0xD: row 2k has base -2^(15-k), row 2k+1 base 2^(14-k),
    // and both have a step size of 2^(10-k), k being the row pair.
    const unsigned row_pair = row >> 1U;
    const int magnitude_log2 = static_cast<int>(15U - row_pair);
    const int base = (row & 1U) != 0 ? (1 << (magnitude_log2 - 1)) : -(1 << magnitude_log2);
    return {base, 1 << (10U - row_pair)};
}

} // namespace pcmz::variants

#endif
