// SPDX-License-Identifier: MIT
#include "pcmz/engine/hex_lines.h"

#include <array>
#include <cstring>

#if PCMZ_HAS_SIMD_HEX_LINES
#include <immintrin.h>
#endif

namespace pcmz::hex_lines {

namespace {

#if PCMZ_HAS_SIMD_HEX_LINES

// Sixteen lines are 80 bytes: five registers of text against four of
// digits, one per four lines. The shuffles below move each digit between the
// two layouts; every digit of a group of four lines lies in two neighbouring
// text registers, so each register of one layout is two shuffles of the
// other, or-ed. Within the four digit bytes of a line the two low digits
// come first, the order of a little-endian word.
constexpr std::size_t group_lines = 16;
constexpr std::size_t group_bytes = group_lines * line_bytes;
constexpr int text_registers = 5;
constexpr int digit_registers = 4;
constexpr std::array<std::size_t, 4> digit_in_line = {2, 3, 0, 1};
constexpr char no_byte = static_cast<char>(0x80); // a shuffle index that gives 0

using Shuffle = std::array<char, 16>;

// gather[j][s] takes, from text register j + s, the digits of lines 4j to
// 4j + 3 that lie there.
constexpr std::array<std::array<Shuffle, 2>, digit_registers> make_gather()
{
    std::array<std::array<Shuffle, 2>, digit_registers> gather{};
    for (std::size_t j = 0; j < digit_registers; ++j) {
        for (std::size_t s = 0; s < 2; ++s) {
            for (std::size_t i = 0; i < 16; ++i) {
                const std::size_t offset = line_bytes * (4 * j + i / 4) + digit_in_line[i % 4];
                gather[j][s][i] = offset / 16 == j + s ? static_cast<char>(offset % 16) : no_byte;
            }
        }
    }
    return gather;
}

// The first digit register that text register k draws on, and the last
// (the two are the same for the first and last text registers).
constexpr std::size_t first_digit_register(std::size_t k)
{
    return 16 * k / line_bytes / 4;
}

constexpr std::size_t second_digit_register(std::size_t k)
{
    return first_digit_register(k) + 1 < digit_registers ? first_digit_register(k) + 1 : digit_registers - 1;
}

// spread[k][s] takes, from the digit register above, the digits of text
// register k; line_feeds[k] puts in the rest.
constexpr std::array<std::array<Shuffle, 2>, text_registers> make_spread()
{
    std::array<std::array<Shuffle, 2>, text_registers> spread{};
    for (std::size_t k = 0; k < text_registers; ++k) {
        const std::size_t sources[2] = {first_digit_register(k), second_digit_register(k)};
        for (std::size_t s = 0; s < 2; ++s) {
            for (std::size_t i = 0; i < 16; ++i) {
                const std::size_t line = (16 * k + i) / line_bytes;
                const std::size_t column = (16 * k + i) % line_bytes;
                const bool digit_here = column < 4 && line / 4 == sources[s] && (s == 0 || sources[1] != sources[0]);
                spread[k][s][i] = digit_here ? static_cast<char>(4 * (line % 4) + digit_in_line[column]) : no_byte;
            }
        }
    }
    return spread;
}

// Byte i of register k of a run of whole lines, registers of `Width`
// bytes: a line feed where it ends a line, 0 elsewhere.
template <std::size_t Width, std::size_t Registers>
constexpr std::array<std::array<char, Width>, Registers> make_line_feeds()
{
    std::array<std::array<char, Width>, Registers> feeds{};
    for (std::size_t k = 0; k < Registers; ++k) {
        for (std::size_t i = 0; i < Width; ++i) {
            feeds[k][i] = (Width * k + i) % line_bytes == 4 ? '\n' : '\0';
        }
    }
    return feeds;
}

constexpr auto gather = make_gather();
constexpr auto spread = make_spread();
constexpr auto line_feeds = make_line_feeds<16, text_registers>();
constexpr char upper_digits[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

template <typename T> __m128i load(const T* from)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

template <typename T> __attribute__((target("avx2"))) __m256i load_both(const T* from)
{
    return _mm256_broadcastsi128_si256(load(from));
}

// Every byte is told by two table lookups, one on each of its nibbles, and
// together: the bits of its class that both nibbles allow. A byte is right
// where its class meets what its place in the line wants (a digit, or the
// line feed), and a digit's value is its low nibble plus 9 for a letter.
// Ten operations a register in place of sixteen with range tests: the
// parse was the largest part of a text conversion's own time.
constexpr unsigned char decimal_class = 1;
constexpr unsigned char letter_class = 2;
constexpr unsigned char line_feed_class = 4;

constexpr std::array<unsigned char, 16> make_low_nibble_classes()
{
    std::array<unsigned char, 16> classes{};
    for (std::size_t n = 0; n < 16; ++n) {
        classes[n] = static_cast<unsigned char>((n <= 9 ? decimal_class : 0) | (n >= 1 && n <= 6 ? letter_class : 0) |
                                                (n == ('\n' & 0x0F) ? line_feed_class : 0));
    }
    return classes;
}

constexpr std::array<unsigned char, 16> make_high_nibble_classes()
{
    std::array<unsigned char, 16> classes{};
    classes['0' >> 4U] = decimal_class;
    classes['A' >> 4U] = letter_class;
    classes['a' >> 4U] = letter_class;
    classes['\n' >> 4U] = line_feed_class;
    return classes;
}

constexpr std::array<unsigned char, 16> make_letter_offsets()
{
    std::array<unsigned char, 16> offsets{};
    offsets['A' >> 4U] = 9;
    offsets['a' >> 4U] = 9;
    return offsets;
}

// The classes each byte of text register k may have.
constexpr std::array<Shuffle, text_registers> make_wanted_classes()
{
    std::array<Shuffle, text_registers> wanted{};
    for (std::size_t k = 0; k < text_registers; ++k) {
        for (std::size_t i = 0; i < 16; ++i) {
            wanted[k][i] =
                static_cast<char>((16 * k + i) % line_bytes == 4 ? line_feed_class : decimal_class | letter_class);
        }
    }
    return wanted;
}

constexpr auto low_nibble_classes = make_low_nibble_classes();
constexpr auto high_nibble_classes = make_high_nibble_classes();
constexpr auto letter_offsets = make_letter_offsets();
constexpr auto wanted_classes = make_wanted_classes();

// Bytes of `text` not as a canonical line wants them, all ones; their
// digit values in `values`.
__attribute__((target("ssse3"), always_inline)) inline __m128i classify(__m128i text, std::size_t k, __m128i& values)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_and_si128(text, nibble);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(text, 4), nibble);
    const __m128i classes = _mm_and_si128(_mm_shuffle_epi8(load(low_nibble_classes.data()), low),
                                          _mm_shuffle_epi8(load(high_nibble_classes.data()), high));
    values = _mm_add_epi8(low, _mm_shuffle_epi8(load(letter_offsets.data()), high));
    return _mm_cmpeq_epi8(_mm_and_si128(classes, load(wanted_classes[k].data())), _mm_setzero_si128());
}

// One group of sixteen lines, written to `words` when every line is
// canonical.
__attribute__((target("ssse3"), always_inline)) inline bool parse_group(const unsigned char* text, std::uint16_t* words)
{
    __m128i values[text_registers];
    __m128i wrong = _mm_setzero_si128();
    for (std::size_t k = 0; k < text_registers; ++k) {
        wrong = _mm_or_si128(wrong, classify(load(text + 16 * k), k, values[k]));
    }
    if (_mm_movemask_epi8(wrong) != 0) {
        return false;
    }
    const __m128i weights = _mm_set1_epi16(0x0110); // 16 for the first of each pair of digits, 1 for the second
    __m128i pairs[digit_registers];
    for (std::size_t j = 0; j < digit_registers; ++j) {
        const __m128i digits = _mm_or_si128(_mm_shuffle_epi8(values[j], load(gather[j][0].data())),
                                            _mm_shuffle_epi8(values[j + 1], load(gather[j][1].data())));
        pairs[j] = _mm_maddubs_epi16(digits, weights);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), _mm_packus_epi16(pairs[0], pairs[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 8), _mm_packus_epi16(pairs[2], pairs[3]));
    return true;
}

// Two groups, the first in the low halves of the registers and the second
// in the high ones.
__attribute__((target("avx2"), always_inline)) inline bool parse_two_groups(const unsigned char* text,
                                                                            std::uint16_t* words)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low_classes = load_both(low_nibble_classes.data());
    const __m256i high_classes = load_both(high_nibble_classes.data());
    const __m256i offsets = load_both(letter_offsets.data());
    __m256i values[text_registers];
    // Gathered without a branch for each register: canonical text is the
    // rule, and one test at the end costs less than five.
    __m256i wrong = _mm256_setzero_si256();
    for (std::size_t k = 0; k < text_registers; ++k) {
        const __m256i bytes =
            _mm256_inserti128_si256(_mm256_castsi128_si256(load(text + 16 * k)), load(text + group_bytes + 16 * k), 1);
        const __m256i low = _mm256_and_si256(bytes, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        const __m256i classes =
            _mm256_and_si256(_mm256_shuffle_epi8(low_classes, low), _mm256_shuffle_epi8(high_classes, high));
        wrong = _mm256_or_si256(wrong, _mm256_cmpeq_epi8(_mm256_and_si256(classes, load_both(wanted_classes[k].data())),
                                                         _mm256_setzero_si256()));
        values[k] = _mm256_add_epi8(low, _mm256_shuffle_epi8(offsets, high));
    }
    if (_mm256_testz_si256(wrong, wrong) == 0) {
        return false;
    }
    const __m256i weights = _mm256_set1_epi16(0x0110);
    __m256i pairs[digit_registers];
    for (std::size_t j = 0; j < digit_registers; ++j) {
        const __m256i digits = _mm256_or_si256(_mm256_shuffle_epi8(values[j], load_both(gather[j][0].data())),
                                               _mm256_shuffle_epi8(values[j + 1], load_both(gather[j][1].data())));
        pairs[j] = _mm256_maddubs_epi16(digits, weights);
    }
    const __m256i first_lines = _mm256_packus_epi16(pairs[0], pairs[1]);
    const __m256i last_lines = _mm256_packus_epi16(pairs[2], pairs[3]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words), _mm256_permute2x128_si256(first_lines, last_lines, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + group_lines),
                        _mm256_permute2x128_si256(first_lines, last_lines, 0x31));
    return true;
}

// Sixteen words (32 bytes) to sixteen lines (80 bytes).
__attribute__((target("ssse3"))) inline void format_group(const unsigned char* words, unsigned char* out)
{
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i characters = load(upper_digits);
    __m128i digits[digit_registers];
    for (std::size_t half = 0; half < 2; ++half) {
        const __m128i bytes = load(words + 16 * half);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
        const __m128i low = _mm_and_si128(bytes, nibble);
        digits[2 * half] = _mm_shuffle_epi8(characters, _mm_unpacklo_epi8(high, low));
        digits[2 * half + 1] = _mm_shuffle_epi8(characters, _mm_unpackhi_epi8(high, low));
    }
    for (std::size_t k = 0; k < text_registers; ++k) {
        const __m128i text =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(digits[first_digit_register(k)], load(spread[k][0].data())),
                                      _mm_shuffle_epi8(digits[second_digit_register(k)], load(spread[k][1].data()))),
                         load(line_feeds[k].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), text);
    }
}

// Sixty-four lines (320 bytes, five registers of AVX-512) at a time, where
// AVX-512 VBMI runs. One lookup in a table of 128 bytes (the byte's low
// seven bits) tells each byte's digit value, or 0x40 for a line feed, or
// 0x80 for anything else; a byte with its top bit set is anything else
// too. Each sixteen lines' digits are then gathered from two neighbouring
// registers by one permutation, in the order of the AVX2 build.
constexpr std::size_t wide_lines = 64;
constexpr std::size_t wide_bytes = wide_lines * line_bytes;
constexpr int wide_registers = 5;
constexpr unsigned char wide_line_feed = 0x40;
constexpr unsigned char wide_other = 0x80;

using WideTable = std::array<char, 64>;

constexpr std::array<WideTable, 2> make_wide_values()
{
    std::array<WideTable, 2> values{};
    for (unsigned c = 0; c < 128; ++c) {
        unsigned value = wide_other;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
            value = (c | 0x20U) - 'a' + 10;
        } else if (c == '\n') {
            value = wide_line_feed;
        }
        values[c / 64][c % 64] = static_cast<char>(value);
    }
    return values;
}

// Per register: which bits of the looked-up byte count, and what they must
// be (none of 0xF0 at a digit, the line feed's value at the line end).
constexpr std::array<std::array<WideTable, wide_registers>, 2> make_wide_checks()
{
    std::array<std::array<WideTable, wide_registers>, 2> checks{};
    for (std::size_t k = 0; k < wide_registers; ++k) {
        for (std::size_t i = 0; i < 64; ++i) {
            const bool line_end = (64 * k + i) % line_bytes == 4;
            checks[0][k][i] = static_cast<char>(line_end ? 0xFF : 0xF0);
            checks[1][k][i] = static_cast<char>(line_end ? wide_line_feed : 0);
        }
    }
    return checks;
}

// For the digits of lines 16j to 16j + 15, indices into registers j and
// j + 1 of values.
constexpr std::array<WideTable, digit_registers> make_wide_gather()
{
    std::array<WideTable, digit_registers> gather_wide{};
    for (std::size_t j = 0; j < digit_registers; ++j) {
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t offset = line_bytes * (16 * j + i / 4) + digit_in_line[i % 4];
            gather_wide[j][i] = static_cast<char>(offset - 64 * j);
        }
    }
    return gather_wide;
}

constexpr WideTable make_low_bytes()
{
    WideTable order{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<char>(2 * i);
    }
    return order;
}

constexpr auto wide_values = make_wide_values();
constexpr auto wide_checks = make_wide_checks();
constexpr auto wide_gather = make_wide_gather();
constexpr auto low_bytes = make_low_bytes();

#define PCMZ_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

PCMZ_AVX512_TARGET inline __m512i load_wide(const void* from)
{
    return _mm512_loadu_si512(from);
}

// For formatting sixty-four lines: the hex digit of each nibble, and the
// orders that move the nibbles of each sixteen lines into their places, and
// those into the five registers of text, where the line feeds are or-ed in.
constexpr WideTable make_upper_digits()
{
    WideTable digits{};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        digits[i] = upper_digits[i % 16];
    }
    return digits;
}

// Line L's four digits, first to last: the high and the low nibble of its
// word's high byte (byte 2L + 1 of the words), then of its low byte. The
// high nibbles are the first 64 of the 128 bytes indexed, the low ones the
// rest; register q holds lines 16q to 16q + 15 of the 32 in one register of
// words.
constexpr std::array<WideTable, 2> make_line_digits()
{
    std::array<WideTable, 2> orders{};
    for (std::size_t q = 0; q < 2; ++q) {
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t line = 16 * q + i / 4;
            const std::size_t digit = i % 4;
            const std::size_t byte = digit < 2 ? 2 * line + 1 : 2 * line;
            orders[q][i] = static_cast<char>((digit % 2 == 0 ? 0 : 64) + byte);
        }
    }
    return orders;
}

// Text register k takes its digits from the digit registers of lines 16a
// to 16a + 31, a its first line over 16 (the last register's lines all lie
// in the last digit register, taken twice).
constexpr std::size_t first_wide_digits(std::size_t k)
{
    const std::size_t first = 64 * k / line_bytes / 16;
    return first + 1 < digit_registers ? first : digit_registers - 2;
}

constexpr std::array<WideTable, wide_registers> make_wide_spread()
{
    std::array<WideTable, wide_registers> spread_wide{};
    for (std::size_t k = 0; k < wide_registers; ++k) {
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t line = (64 * k + i) / line_bytes;
            const std::size_t column = (64 * k + i) % line_bytes;
            spread_wide[k][i] =
                column < 4 ? static_cast<char>(4 * (line - 16 * first_wide_digits(k)) + column) : char{0};
        }
    }
    return spread_wide;
}

constexpr std::array<std::uint64_t, wide_registers> make_wide_digit_bits()
{
    std::array<std::uint64_t, wide_registers> bits{};
    for (std::size_t k = 0; k < wide_registers; ++k) {
        for (std::size_t i = 0; i < 64; ++i) {
            bits[k] |= (64 * k + i) % line_bytes < 4 ? std::uint64_t{1} << i : 0U;
        }
    }
    return bits;
}

constexpr auto wide_upper_digits = make_upper_digits();
constexpr auto line_digits = make_line_digits();
constexpr auto wide_spread = make_wide_spread();
constexpr auto wide_digit_bits = make_wide_digit_bits();
constexpr auto wide_line_feeds = make_line_feeds<64, wide_registers>();

#endif

} // namespace

namespace variants {

unsigned char* format_portable(const unsigned char* little_endian_words, std::size_t count, unsigned char* out)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(out, hex_pairs[little_endian_words[2 * i + 1]].data(), 2);
        std::memcpy(out + 2, hex_pairs[little_endian_words[2 * i]].data(), 2);
        out[4] = '\n';
        out += line_bytes;
    }
    return out;
}

#if PCMZ_HAS_SIMD_HEX_LINES

__attribute__((target("ssse3"))) std::size_t parse_ssse3(const unsigned char* text, std::size_t bytes,
                                                         std::uint16_t* words, std::size_t capacity)
{
    std::size_t lines = 0;
    while (bytes - lines * line_bytes >= group_bytes && capacity - lines >= group_lines &&
           parse_group(text + lines * line_bytes, words + lines)) {
        lines += group_lines;
    }
    return lines;
}

__attribute__((target("avx2"))) std::size_t parse_avx2(const unsigned char* text, std::size_t bytes,
                                                       std::uint16_t* words, std::size_t capacity)
{
    std::size_t lines = 0;
    while (bytes - lines * line_bytes >= 2 * group_bytes && capacity - lines >= 2 * group_lines &&
           parse_two_groups(text + lines * line_bytes, words + lines)) {
        lines += 2 * group_lines;
    }
    // The half of a pair that was canonical, or one group at the end.
    while (bytes - lines * line_bytes >= group_bytes && capacity - lines >= group_lines &&
           parse_group(text + lines * line_bytes, words + lines)) {
        lines += group_lines;
    }
    return lines;
}

PCMZ_AVX512_TARGET std::size_t parse_avx512(const unsigned char* text, std::size_t bytes, std::uint16_t* words,
                                            std::size_t capacity)
{
    const __m512i values_low = load_wide(wide_values[0].data());
    const __m512i values_high = load_wide(wide_values[1].data());
    const __m512i weights = _mm512_set1_epi16(0x0110);
    const __m512i order = load_wide(low_bytes.data());
    std::size_t lines = 0;
    while (bytes - lines * line_bytes >= wide_bytes && capacity - lines >= wide_lines) {
        const unsigned char* at = text + lines * line_bytes;
        __m512i values[wide_registers];
        __mmask64 wrong = 0;
        for (std::size_t k = 0; k < wide_registers; ++k) {
            const __m512i bytes_here = load_wide(at + 64 * k);
            values[k] = _mm512_permutex2var_epi8(values_low, bytes_here, values_high);
            const __m512i checked = _mm512_and_si512(values[k], load_wide(wide_checks[0][k].data()));
            wrong |=
                _mm512_cmpneq_epi8_mask(checked, load_wide(wide_checks[1][k].data())) | _mm512_movepi8_mask(bytes_here);
        }
        if (wrong != 0) {
            break;
        }
        __m512i pairs[digit_registers];
        for (std::size_t j = 0; j < digit_registers; ++j) {
            const __m512i digits = _mm512_permutex2var_epi8(values[j], load_wide(wide_gather[j].data()), values[j + 1]);
            pairs[j] = _mm512_maddubs_epi16(digits, weights);
        }
        _mm512_storeu_si512(words + lines, _mm512_permutex2var_epi8(pairs[0], order, pairs[1]));
        _mm512_storeu_si512(words + lines + 32, _mm512_permutex2var_epi8(pairs[2], order, pairs[3]));
        lines += wide_lines;
    }
    // The group of a line that is not canonical, or the end.
    return lines + parse_avx2(text + lines * line_bytes, bytes - lines * line_bytes, words + lines, capacity - lines);
}

__attribute__((target("ssse3"))) unsigned char* format_ssse3(const unsigned char* little_endian_words,
                                                             std::size_t count, unsigned char* out)
{
    std::size_t i = 0;
    for (; count - i >= group_lines; i += group_lines) {
        format_group(little_endian_words + 2 * i, out);
        out += group_bytes;
    }
    return format_portable(little_endian_words + 2 * i, count - i, out);
}

PCMZ_AVX512_TARGET unsigned char* format_avx512(const unsigned char* little_endian_words, std::size_t count,
                                                unsigned char* out)
{
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    const __m512i characters = load_wide(wide_upper_digits.data());
    std::size_t i = 0;
    for (; count - i >= wide_lines; i += wide_lines) {
        __m512i digits[digit_registers];
        for (std::size_t half = 0; half < 2; ++half) {
            const __m512i bytes = load_wide(little_endian_words + 2 * i + 64 * half);
            const __m512i high = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), nibble);
            const __m512i low = _mm512_and_si512(bytes, nibble);
            for (std::size_t q = 0; q < 2; ++q) {
                // The masked form: GCC 12's plain one warns of its own undefined
                // register.
                digits[2 * half + q] = _mm512_maskz_permutexvar_epi8(
                    ~__mmask64{0}, _mm512_permutex2var_epi8(high, load_wide(line_digits[q].data()), low), characters);
            }
        }
        for (std::size_t k = 0; k < wide_registers; ++k) {
            const std::size_t a = first_wide_digits(k);
            const __m512i text =
                _mm512_or_si512(_mm512_maskz_permutex2var_epi8(wide_digit_bits[k], digits[a],
                                                               load_wide(wide_spread[k].data()), digits[a + 1]),
                                load_wide(wide_line_feeds[k].data()));
            _mm512_storeu_si512(out + 64 * k, text);
        }
        out += wide_bytes;
    }
    return format_ssse3(little_endian_words + 2 * i, count - i, out);
}

#endif

} // namespace variants

std::size_t parse_lines(const unsigned char* text, std::size_t bytes, std::uint16_t* words, std::size_t capacity)
{
#if PCMZ_HAS_SIMD_HEX_LINES
    if (variants::avx512_runs_here()) {
        return variants::parse_avx512(text, bytes, words, capacity);
    }
    if (variants::avx2_runs_here()) {
        return variants::parse_avx2(text, bytes, words, capacity);
    }
    if (variants::ssse3_runs_here()) {
        return variants::parse_ssse3(text, bytes, words, capacity);
    }
#else
    static_cast<void>(text);
    static_cast<void>(bytes);
    static_cast<void>(words);
    static_cast<void>(capacity);
#endif
    // No vector build: the text reader reads every line itself.
    return 0;
}

unsigned char* format_lines(const unsigned char* little_endian_words, std::size_t count, unsigned char* out)
{
#if PCMZ_HAS_SIMD_HEX_LINES
    if (variants::avx512_runs_here()) {
        return variants::format_avx512(little_endian_words, count, out);
    }
    if (variants::ssse3_runs_here()) {
        return variants::format_ssse3(little_endian_words, count, out);
    }
#endif
    return variants::format_portable(little_endian_words, count, out);
}

} // namespace pcmz::hex_lines
