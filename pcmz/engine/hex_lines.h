// SPDX-License-Identifier: MIT
// Kernels for the text form's common line, four upper- or lower-case hex
// digits and a line feed: parsing runs of them and formatting them. The
// formatter has a plain C++ build that every processor runs; on x86-64 both
// have SIMD builds picked by the running CPU. The parser has no plain build:
// the text reader (text_reader.cpp) is the one scalar reading of a line,
// which every SIMD build is swept against. All are declared here so that
// the tests and fuzzers can run each one.
#ifndef PCMZ_HEX_LINES_H
#define PCMZ_HEX_LINES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/cpu_features.h"

// x86-64 only: its ABI passes vectors in registers, so the helpers shared by
// the SSSE3 and AVX2 builds need no target of their own; 32-bit x86 takes the
// plain build.
#if defined(__x86_64__) && defined(__GNUC__)
#define PCMZ_HAS_SIMD_HEX_LINES 1
#else
#define PCMZ_HAS_SIMD_HEX_LINES 0
#endif

namespace pcmz::hex_lines {

// Two upper-case digits per byte value, in output order.
constexpr std::array<std::array<unsigned char, 2>, 256> make_hex_pairs()
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<unsigned char, 2>, 256> pairs{};
    for (std::size_t value = 0; value < pairs.size(); ++value) {
        pairs[value][0] = static_cast<unsigned char>(digits[value >> 4U]);
        pairs[value][1] = static_cast<unsigned char>(digits[value & 0x0FU]);
    }
    return pairs;
}

inline constexpr std::array<std::array<unsigned char, 2>, 256> hex_pairs = make_hex_pairs();

// Bytes of one line, "HHHH\n".
constexpr std::size_t line_bytes = 5;

// Parses whole groups of canonical lines from the start of `text` (of
// `bytes` bytes) into `words` with the SIMD build this CPU runs, for as long
// as every line of a group is canonical and a group fits both `text` and
// `capacity`; returns the number of lines parsed, which the caller's reader
// continues after (none where no SIMD build runs).
std::size_t parse_lines(const unsigned char* text, std::size_t bytes, std::uint16_t* words, std::size_t capacity);

// Formats `count` 16-bit words, each stored as two bytes low byte first, as
// lines of four upper-case digits, high digit first; returns the end of the
// lines written (line_bytes * count bytes at `out`).
unsigned char* format_lines(const unsigned char* little_endian_words, std::size_t count, unsigned char* out);

namespace variants {

// The plain formatter, which every processor runs.
unsigned char* format_portable(const unsigned char* little_endian_words, std::size_t count, unsigned char* out);

#if PCMZ_HAS_SIMD_HEX_LINES
using pcmz::variants::avx2_runs_here;
using pcmz::variants::avx512_runs_here;
using pcmz::variants::ssse3_runs_here;

// Sixteen lines a step. Only where ssse3_runs_here().
std::size_t parse_ssse3(const unsigned char* text, std::size_t bytes, std::uint16_t* words, std::size_t capacity);
unsigned char* format_ssse3(const unsigned char* little_endian_words, std::size_t count, unsigned char* out);

// Thirty-two lines a step, two groups of sixteen side by side in the two
// halves of each register. Only where avx2_runs_here().
std::size_t parse_avx2(const unsigned char* text, std::size_t bytes, std::uint16_t* words, std::size_t capacity);

// Sixty-four lines at a time, then the AVX2 build. Only where
// avx512_runs_here() (AVX-512 F, BW and VBMI) and avx2_runs_here().
std::size_t parse_avx512(const unsigned char* text, std::size_t bytes, std::uint16_t* words, std::size_t capacity);
unsigned char* format_avx512(const unsigned char* little_endian_words, std::size_t count, unsigned char* out);
#endif

} // namespace variants

} // namespace pcmz::hex_lines

#endif
