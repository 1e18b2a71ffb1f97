/*
 * Parses hexadecimal numbers from a C stream, one value a call, through the reader's buffer.
 * start_text_reader must run first; read_text_value then takes white space, a sign, a 0x prefix
 * and digits in turn. It looks at characters through peek, which refills a used-up buffer, and
 * steps over them with advance. The end of the input and a read failure both appear as
 * end_of_input, and the reader's failed flag tells them apart.
 */
#include "text_reader.h"

namespace {

constexpr int end_of_input = -1;
constexpr int value_width = 4;

bool refill(TextReader& reader)
{
    // After one empty read the stream is not asked again until a restart; position and filled stay
    // 0, so later peeks keep giving end_of_input.
    if (reader.at_end) {
        return false;
    }
    reader.position = 0;
    reader.filled = std::fread(reader.buffer, 1, sizeof reader.buffer, reader.file);
    if (reader.filled == 0) {
        reader.at_end = true;
        reader.failed = std::ferror(reader.file) != 0;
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

inline int hex_digit_value(int c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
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

TextValue stop_reading(const TextReader& reader, std::uint64_t line)
{
    TextValue result;
    result.status = reader.failed ? TextStatus::read_error : TextStatus::bad_text;
    result.line = line;
    return result;
}

} // namespace

void start_text_reader(TextReader& reader, std::FILE* file)
{
    reader.file = file;
    reader.line = 1;
    reader.position = 0;
    reader.filled = 0;
    reader.at_end = false;
    reader.failed = false;
}

TextValue read_text_value(TextReader& reader)
{
    int c = skip_white_space(reader);
    if (c == end_of_input) {
        TextValue result;
        result.status = reader.failed ? TextStatus::read_error : TextStatus::exhausted;
        return result;
    }
    // Kept now because the white space skipped after the value may move reader.line on.
    const std::uint64_t line = reader.line;
    int width = value_width;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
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
    // The sign and prefix have used up part of the width: "-0x1F" leaves room for one digit, so it
    // gives -1, and the F begins the next value, 15.
    for (int digit = hex_digit_value(c); width > 0 && digit >= 0; digit = hex_digit_value(c)) {
        magnitude = magnitude * 16 + digit;
        has_digits = true;
        advance(reader);
        --width;
        c = peek(reader);
    }
    if (!has_digits) {
        return stop_reading(reader, line);
    }
    skip_white_space(reader);
    // A read failure here drops the finished value in favour of read_error, while a plain end of
    // input keeps it.
    if (reader.failed) {
        return stop_reading(reader, line);
    }
    TextValue result;
    result.status = TextStatus::value;
    result.value = negative ? -magnitude : magnitude;
    return result;
}
