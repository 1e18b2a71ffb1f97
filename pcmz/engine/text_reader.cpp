// SPDX-License-Identifier: MIT
#include "pcmz/engine/text_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

// The value of every pair of characters that are both hex digits, indexed
// by the first character times 256 plus the second, or not_hex_pair: one
// lookup for two digits. Real lines use a few hundred of its entries, which
// stay in the cache.
constexpr std::uint16_t not_hex_pair = 0x100;

struct HexPairTable {
    std::uint16_t values[256 * 256];
};

constexpr HexPairTable make_hex_pair_table()
{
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
}

const HexPairTable& hex_pair_table()
{
    static const HexPairTable table = make_hex_pair_table();
    return table;
}

// The value of four hex digits at `text`, or -1: no sign or prefix can be
// among them, and the width ends the value after the fourth.
inline std::int32_t four_hex_digits(const std::uint16_t* pairs, const unsigned char* text)
{
    const unsigned high = pairs[text[0] * 256U + text[1]];
    const unsigned low = pairs[text[2] * 256U + text[3]];
    return ((high | low) & not_hex_pair) != 0 ? -1 : static_cast<std::int32_t>((high << 8U) | low);
}

// The common value, four digits in the buffer.
inline bool read_four_digits(TextReader& reader, std::int32_t& value)
{
    if (reader.filled - reader.position < value_width) {
        return false;
    }
    value = four_hex_digits(hex_pair_table().values, reader.buffer + reader.position);
    if (value < 0) {
        return false;
    }
    reader.position += value_width;
    return true;
}

// The common line, four digits and a line end ("\n" or "\r\n"), all in
// the buffer: the value read_text_value reads there, with its line end,
// which is the only white space after it that this consumes; whatever more
// there is the next read skips before its value. Six bytes are asked even
// for a line feed, which spares the common line a test: the last line of a
// buffer takes the general path.
struct PlainLine {
    std::size_t bytes; // 0 where the text is no plain line
    std::uint16_t value;
};

inline PlainLine plain_line_at(const std::uint16_t* pairs, const unsigned char* text, std::size_t bytes)
{
    if (bytes < 6) {
        return {0, 0};
    }
    const std::int32_t value = four_hex_digits(pairs, text);
    const std::size_t line_bytes = text[4] == '\n' ? 5 : (text[4] == '\r' && text[5] == '\n' ? 6 : 0);
    if (value < 0) {
        return {0, 0};
    }
    return {line_bytes, static_cast<std::uint16_t>(value)};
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

// The bad character at the reader's position, with the bytes after it that
// the buffer holds.
BadCharacter bad_character_here(const TextReader& reader, int found, int sign)
{
    BadCharacter character;
    character.column = column_at(reader, reader.position);
    character.found = found;
    character.sign = sign;
    if (found != end_of_input) {
        const std::size_t after = reader.position + 1;
        const std::size_t count = std::min(reader.filled - after, sizeof character.next);
        std::memcpy(character.next, reader.buffer + after, count);
        character.next_count = static_cast<std::uint8_t>(count);
    }
    return character;
}

// A byte beyond ASCII is told by the ones after it (a byte-order mark, a
// UTF-8 character), which a read that ended inside them left out of the
// buffer: they are read now, so that the reason is the same wherever the
// source's reads fell. The reader stops here, so nothing else needs them.
void read_rest_of_character(TextReader& reader, BadCharacter& character)
{
    if (character.found < 0x80 || reader.at_end) {
        return;
    }
    while (character.next_count < sizeof character.next) {
        const io::ReadOutcome more = reader.source->read_some(character.next + character.next_count,
                                                              sizeof character.next - character.next_count);
        if (more.got == 0) {
            return;
        }
        character.next_count = static_cast<std::uint8_t>(character.next_count + more.got);
    }
}

TextValue stop_at_bad_character(TextReader& reader, std::uint64_t line, int found, int sign)
{
    reader.bad = bad_character_here(reader, found, sign);
    read_rest_of_character(reader, reader.bad);
    return stop_reading(reader, line);
}

// What a '/' or '@' where a value could begin turned out to be.
enum class Skip {
    again,    // a comment or an address line, skipped
    bad_text, // a '/' alone, which cannot begin a value, whatever follows
    stopped,  // a comment never closed, a wrong address, or a failed read
};

// "@hex": the index of the next value, as $readmemh takes it, so that the
// values stay where the file puts them; any other index would leave a gap or
// overwrite, which a stream of values cannot do.
Skip skip_address(TextReader& reader, BadCharacter at_sign)
{
    std::uint64_t address = 0;
    bool digits = false;
    bool overflows = false;
    for (int digit = hex_digit_value(peek(reader)); digit >= 0; digit = hex_digit_value(peek(reader))) {
        overflows = overflows || address > UINT64_MAX >> 4U;
        address = address << 4U | static_cast<std::uint64_t>(digit);
        digits = true;
        advance(reader);
    }
    if (digits && !overflows && address == reader.values) {
        return Skip::again;
    }
    at_sign.fault = digits ? TextFault::address_not_next : TextFault::address_without_digits;
    at_sign.address = address;
    at_sign.next_index = reader.values;
    at_sign.address_overflows = overflows;
    reader.bad = at_sign;
    return Skip::stopped;
}

Skip skip_comment_or_address(TextReader& reader, int c)
{
    BadCharacter here = bad_character_here(reader, c, 0);
    advance(reader);
    if (c == '@') {
        return skip_address(reader, here);
    }
    const int second = peek(reader);
    if (second == '/') {
        // The line end stays, for the white-space skip to count.
        for (int d = second; d != '\n' && d != end_of_input; d = peek(reader)) {
            advance(reader);
        }
        return Skip::again;
    }
    if (second == '*') {
        advance(reader);
        bool after_star = false;
        for (int d = peek(reader); d != end_of_input; d = peek(reader)) {
            advance(reader);
            if (after_star && d == '/') {
                return Skip::again;
            }
            after_star = d == '*';
            reader.line += d == '\n' ? 1U : 0U;
        }
        here.fault = TextFault::unclosed_comment;
        reader.bad = here;
        return Skip::stopped;
    }
    reader.bad = here;
    return Skip::bad_text;
}

// White space, comments and address lines before a value; returns the
// value's first character, or end_of_input with `stop` set when the text
// is refused or a read failed.
int skip_to_value(TextReader& reader, TextValue& stop)
{
    int c = skip_white_space(reader);
    while (c == '/' || c == '@') {
        const std::uint64_t line = reader.line;
        const Skip skip = skip_comment_or_address(reader, c);
        if (skip != Skip::again) {
            stop = stop_reading(reader, line);
            if (skip == Skip::bad_text) {
                stop.status = TextStatus::bad_text;
            }
            return end_of_input;
        }
        c = skip_white_space(reader);
    }
    return c;
}

// Canonical lines go through the SIMD kernel in whole groups, the reader's
// position and line count moved past them at once.
std::size_t read_canonical_lines(TextReader& reader, std::uint16_t* words, std::size_t capacity)
{
    const std::size_t parsed =
        pcmz::hex_lines::parse_lines(reader.buffer + reader.position, reader.filled - reader.position, words, capacity);
    reader.position += parsed * pcmz::hex_lines::line_bytes;
    reader.line += parsed;
    reader.values += parsed;
    if (parsed != 0) {
        reader.wide_value = true;
    }
    return parsed;
}

// Any value, the general path: white space first, a sign, a 0x prefix,
// fewer than four digits, bad text, the end of the input, a refill anywhere.
TextValue read_general_value(TextReader& reader)
{
    TextValue result;
    int c = skip_to_value(reader, result);
    if (c == end_of_input) {
        if (result.status == TextStatus::exhausted && reader.failed) {
            result.status = TextStatus::read_error;
        }
        return result;
    }
    if (read_four_digits(reader, result.value)) {
        reader.wide_value = true;
        skip_trailing_white_space(reader);
        if (reader.failed) {
            return stop_reading(reader, reader.line);
        }
        ++reader.values;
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
    bool prefix = false;
    if (c == '0') {
        // A leading 0 is a digit in its own right, so "0x" with nothing
        // after it still reads as 0, as the C library's scanf has it.
        has_digits = true;
        advance(reader);
        --width;
        c = peek(reader);
        if (c == 'x' || c == 'X') {
            prefix = true;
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
    ++reader.values;
    // Two or more of the width's characters left, a prefix's two counted
    // as left too: the value had two digits at most.
    if (sign != 0 || width + (prefix ? 2 : 0) < 2) {
        reader.wide_value = true;
    }
    result.status = TextStatus::value;
    result.value = negative ? -magnitude : magnitude;
    return result;
}

// Values up to `count`, for as long as they are plain lines, with the
// reader's place held in registers; returns how many were read.
std::size_t read_plain_lines(TextReader& reader, std::uint16_t* words, std::size_t count)
{
    const unsigned char* buffer = reader.buffer;
    const std::size_t filled = reader.filled;
    std::size_t position = reader.position;
    const std::uint16_t* pairs = hex_pair_table().values;
    std::size_t read = 0;
    while (read < count) {
        const PlainLine line = plain_line_at(pairs, buffer + position, filled - position);
        if (line.bytes == 0) {
            break;
        }
        words[read++] = line.value;
        position += line.bytes;
    }
    reader.position = position;
    reader.line += read;
    reader.values += read;
    if (read != 0) {
        reader.wide_value = true;
    }
    return read;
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
    reader.values = 0;
    reader.wide_value = false;
    reader.at_end = false;
    reader.failed = false;
    reader.live = false;
    reader.came_short = false;
    reader.stay = false;
    reader.bad = BadCharacter{};
}

TextValue read_text_value(TextReader& reader)
{
    const PlainLine line =
        plain_line_at(hex_pair_table().values, reader.buffer + reader.position, reader.filled - reader.position);
    if (line.bytes == 0) {
        return read_general_value(reader);
    }
    reader.position += line.bytes;
    ++reader.line;
    ++reader.values;
    reader.wide_value = true;
    TextValue result;
    result.status = TextStatus::value;
    result.value = line.value;
    return result;
}

TextBatch read_text_words(TextReader& reader, std::uint16_t* words, std::size_t capacity)
{
    // What a kernel's group could not take (a line end of "\r\n", a group
    // cut by the buffer's end, anything that is not a canonical line) the
    // reader takes, for up to the kernel's widest step of lines, so that
    // the kernel resumes after them; twice as many each time the kernel
    // took nothing, so that text of another layout (CR LF lines) is not
    // offered to it every few lines. A build without a kernel reads every
    // line here, without a stop.
    constexpr std::size_t kernel_step = 64;
    constexpr std::size_t longest_run = PCMZ_HAS_SIMD_HEX_LINES ? 64 * kernel_step : SIZE_MAX;
    std::size_t run = PCMZ_HAS_SIMD_HEX_LINES ? kernel_step : SIZE_MAX;
    TextBatch batch;
    while (batch.count < capacity) {
        if constexpr (PCMZ_HAS_SIMD_HEX_LINES) {
            const std::size_t parsed = read_canonical_lines(reader, words + batch.count, capacity - batch.count);
            batch.count += parsed;
            run = parsed != 0 ? kernel_step : std::min(2 * run, longest_run);
        }
        const std::size_t until = batch.count + std::min(capacity - batch.count, run);
        while (batch.count < until) {
            batch.count += read_plain_lines(reader, words + batch.count, until - batch.count);
            if (batch.count == until) {
                break;
            }
            // What is whole is handed on before a read that may wait.
            if (reader.live && reader.came_short && batch.count > 0 && !next_value_in_buffer(reader)) {
                batch.stop.status = TextStatus::value;
                return batch;
            }
            const TextValue next = read_general_value(reader);
            if (next.status != TextStatus::value) {
                batch.stop = next;
                return batch;
            }
            words[batch.count++] = static_cast<std::uint16_t>(next.value);
        }
    }
    batch.stop.status = TextStatus::value;
    return batch;
}

} // namespace pcmz
