// SPDX-License-Identifier: MIT
#include "pcmz/engine/text_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pcmz/engine/hex_lines.h"

namespace pcmz {

namespace {

constexpr int end_of_input = -1;
constexpr int value_width = 4;

// The buffer is about to be overwritten: its last line start, if it holds
// one, is kept as an offset so that a column can still be told after it.
void keep_line_start(TextReader& reader)
{
    for (std::size_t i = reader.filled; i > 0; --i) {
        if (reader.buffer[i - 1] == '\n') {
            reader.line_start = reader.buffer_start + i;
            break;
        }
    }
    reader.buffer_start += reader.filled;
}

bool refill(TextReader& reader)
{
    if (reader.at_end || reader.stay) {
        return false;
    }
    keep_line_start(reader);
    reader.position = 0;
    // One read of the system: a terminal ends once, and is not read again.
    const io::ReadOutcome outcome = reader.source->read_some(reader.buffer, text_reader_buffer_bytes);
    reader.filled = outcome.got;
    reader.came_short = outcome.got < text_reader_buffer_bytes;
    if (reader.filled == 0) {
        reader.at_end = true;
        reader.failed = outcome.end == io::ReadEnd::failed;
        return false;
    }
    return true;
}

inline int peek(TextReader& reader)
{
    if (reader.position == reader.filled && !refill(reader)) {
        return end_of_input;
    }
    return reader.buffer[reader.position];
}

inline void advance(TextReader& reader)
{
    ++reader.position;
}

inline bool is_white_space(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr unsigned char not_hex = 0x10;

constexpr std::array<unsigned char, 256> make_hex_digits()
{
    std::array<unsigned char, 256> digits{};
    for (unsigned c = 0; c < digits.size(); ++c) {
        if (c >= '0' && c <= '9') {
            digits[c] = static_cast<unsigned char>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digits[c] = static_cast<unsigned char>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digits[c] = static_cast<unsigned char>(c - 'A' + 10);
        } else {
            digits[c] = not_hex;
        }
    }
    return digits;
}

// A table rather than comparisons: hex digits in real data are random, and
// branching on each one costs more than the rest of the read.
constexpr std::array<unsigned char, 256> hex_digits = make_hex_digits();

inline int hex_digit_value(int c)
{
    if (c == end_of_input) {
        return -1;
    }
    const unsigned char digit = hex_digits[static_cast<unsigned char>(c)];
    return digit == not_hex ? -1 : digit;
}

// The common case, four digits in the buffer: no sign or prefix can be
// among them, and the width ends the value after the fourth.
inline bool read_four_digits(TextReader& reader, std::int32_t& value)
{
    if (reader.filled - reader.position < 4) {
        return false;
    }
    const unsigned char* text = reader.buffer + reader.position;
    const unsigned d0 = hex_digits[text[0]];
    const unsigned d1 = hex_digits[text[1]];
    const unsigned d2 = hex_digits[text[2]];
    const unsigned d3 = hex_digits[text[3]];
    if (((d0 | d1 | d2 | d3) & not_hex) != 0) {
        return false;
    }
    value = static_cast<std::int32_t>((d0 << 12U) | (d1 << 8U) | (d2 << 4U) | d3);
    reader.position += 4;
    return true;
}

int skip_white_space(TextReader& reader)
{
    int c = peek(reader);
    while (is_white_space(c)) {
        if (c == '\n') {
            ++reader.line;
        }
        advance(reader);
        c = peek(reader);
    }
    return c;
}

// The white space after a value. A live reader whose last read came short
// stops at the buffer's end instead of waiting on the next read: the value
// is whole, and the next value's leading white space takes the rest.
void skip_trailing_white_space(TextReader& reader)
{
    reader.stay = reader.live && reader.came_short;
    skip_white_space(reader);
    reader.stay = false;
}

// Whether the buffer holds the next value up to what ends it, so that it
// is read without waiting on the source: a white space after its start, or
// more bytes than a value and the one that ends it take.
bool next_value_in_buffer(const TextReader& reader)
{
    std::size_t at = reader.position;
    while (at < reader.filled && is_white_space(reader.buffer[at])) {
        ++at;
    }
    if (reader.filled - at > static_cast<std::size_t>(value_width)) {
        return true;
    }
    for (; at < reader.filled; ++at) {
        if (is_white_space(reader.buffer[at])) {
            return true;
        }
    }
    return false;
}

TextValue stop_reading(const TextReader& reader, std::uint64_t line)
{
    TextValue result;
    result.status = reader.failed ? TextStatus::read_error : TextStatus::bad_text;
    result.line = line;
    return result;
}

// Columns are found by looking back only when an error needs one, so that
// reading good text never counts them.
std::uint64_t column_at(const TextReader& reader, std::size_t position)
{
    for (std::size_t i = position; i > 0; --i) {
        if (reader.buffer[i - 1] == '\n') {
            return position - i + 1;
        }
    }
    return reader.buffer_start + position - reader.line_start + 1;
}

TextValue stop_at_bad_character(TextReader& reader, std::uint64_t line, int found, int sign)
{
    BadCharacter& character = reader.bad;
    character = BadCharacter{};
    character.column = column_at(reader, reader.position);
    character.found = found;
    character.sign = sign;
    if (found != end_of_input) {
        const std::size_t after = reader.position + 1;
        const std::size_t count = std::min(reader.filled - after, sizeof character.next);
        std::memcpy(character.next, reader.buffer + after, count);
        character.next_count = static_cast<std::uint8_t>(count);
    }
    return stop_reading(reader, line);
}

// The value of every pair of characters that are both hex digits, indexed
// by the first character times 256 plus the second; not_hex_pair otherwise.
// Real lines use a few hundred of its entries, which stay in the cache.
constexpr std::uint16_t not_hex_pair = 0x100;

struct HexPairTable {
    std::uint16_t values[256 * 256];
};

const HexPairTable& hex_pair_table()
{
    static const HexPairTable table = [] {
        HexPairTable made{};
        for (unsigned first = 0; first < 256; ++first) {
            for (unsigned second = 0; second < 256; ++second) {
                const unsigned high = hex_digits[first];
                const unsigned low = hex_digits[second];
                made.values[first * 256 + second] =
                    ((high | low) & not_hex) != 0 ? not_hex_pair : static_cast<std::uint16_t>((high << 4U) | low);
            }
        }
        return made;
    }();
    return table;
}

// Most lines are four digits and a line end, which the width rule and the
// white-space skip handle in one step; this runs over such lines with the
// reader's position and line count in registers. Canonical lines go through
// the SIMD kernel in whole groups; the scalar loop takes the lines a group
// could not (a line end of "\r\n", a group cut by the buffer's end), up to
// the kernel's widest step of 32 lines at a time, so that the kernel resumes
// after them.
std::size_t read_plain_lines(TextReader& reader, std::uint16_t* words, std::size_t capacity)
{
    constexpr std::size_t scalar_lines = 32;
    const std::uint16_t* pairs = hex_pair_table().values;
    std::size_t count = 0;
    std::size_t position = reader.position;
    const std::size_t filled = reader.filled;
    const unsigned char* buffer = reader.buffer;
    for (;;) {
        const std::size_t parsed =
            pcmz::hex_lines::parse_lines(buffer + position, filled - position, words + count, capacity - count);
        count += parsed;
        position += parsed * pcmz::hex_lines::line_bytes;
        const std::size_t scalar_end = count + std::min(capacity - count, scalar_lines);
        const std::size_t scalar_start = count;
        while (count < scalar_end && filled - position >= 6) {
            const unsigned char* text = buffer + position;
            const unsigned high = pairs[text[0] * 256U + text[1]];
            const unsigned low = pairs[text[2] * 256U + text[3]];
            const std::size_t line_length = text[4] == '\n' ? 5 : (text[4] == '\r' && text[5] == '\n' ? 6 : 0);
            if (((high | low) & not_hex_pair) != 0 || line_length == 0) {
                break;
            }
            words[count++] = static_cast<std::uint16_t>((high << 8U) | low);
            position += line_length;
        }
        if (count != scalar_end || count == scalar_start) {
            break;
        }
    }
    reader.line += count;
    reader.position = position;
    return count;
}

} // namespace

void start_text_reader(TextReader& reader, io::ByteSource& source, unsigned char* buffer)
{
    reader.source = &source;
    reader.buffer = buffer;
    reader.line = 1;
    reader.position = 0;
    reader.filled = 0;
    reader.buffer_start = 0;
    reader.line_start = 0;
    reader.at_end = false;
    reader.failed = false;
    reader.live = false;
    reader.came_short = false;
    reader.stay = false;
    reader.bad = BadCharacter{};
}

TextValue read_text_value(TextReader& reader)
{
    TextValue result;
    int c = skip_white_space(reader);
    if (c == end_of_input) {
        result.status = reader.failed ? TextStatus::read_error : TextStatus::exhausted;
        return result;
    }
    if (read_four_digits(reader, result.value)) {
        skip_trailing_white_space(reader);
        if (reader.failed) {
            return stop_reading(reader, reader.line);
        }
        result.status = TextStatus::value;
        return result;
    }
    const std::uint64_t line = reader.line;
    int width = value_width;
    bool negative = false;
    int sign = 0;
    if (c == '+' || c == '-') {
        negative = c == '-';
        sign = c;
        advance(reader);
        --width;
        c = peek(reader);
    }
    bool has_digits = false;
    if (c == '0') {
        // A leading 0 is a digit in its own right, so "0x" with nothing
        // after it still reads as 0, as the C library's scanf has it.
        has_digits = true;
        advance(reader);
        --width;
        c = peek(reader);
        if (c == 'x' || c == 'X') {
            advance(reader);
            --width;
            c = peek(reader);
        }
    }
    std::int32_t magnitude = 0;
    for (int digit = hex_digit_value(c); width > 0 && digit >= 0; digit = hex_digit_value(c)) {
        magnitude = magnitude * 16 + digit;
        has_digits = true;
        advance(reader);
        --width;
        c = peek(reader);
    }
    if (!has_digits) {
        return stop_at_bad_character(reader, line, c, sign);
    }
    skip_trailing_white_space(reader);
    if (reader.failed) {
        return stop_reading(reader, line);
    }
    result.status = TextStatus::value;
    result.value = negative ? -magnitude : magnitude;
    return result;
}

TextBatch read_text_words(TextReader& reader, std::uint16_t* words, std::size_t capacity)
{
    TextBatch batch;
    while (batch.count < capacity) {
        batch.count += read_plain_lines(reader, words + batch.count, capacity - batch.count);
        if (batch.count == capacity) {
            break;
        }
        // What is whole is handed on before a read that may wait.
        if (reader.live && reader.came_short && batch.count > 0 && !next_value_in_buffer(reader)) {
            break;
        }
        // Anything else, and the last few bytes of the buffer, take the
        // general path, which also skips any white space ahead.
        const TextValue next = read_text_value(reader);
        if (next.status != TextStatus::value) {
            batch.stop = next;
            return batch;
        }
        words[batch.count++] = static_cast<std::uint16_t>(next.value);
    }
    batch.stop.status = TextStatus::value;
    return batch;
}

} // namespace pcmz
