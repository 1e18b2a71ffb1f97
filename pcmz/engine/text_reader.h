// SPDX-License-Identifier: MIT
// Reads hexadecimal text values, one at a time, through a fixed buffer.
#ifndef PCMZ_TEXT_READER_H
#define PCMZ_TEXT_READER_H

#include <cstddef>
#include <cstdint>

#include "io/byte_streams.h"

namespace pcmz {

// What refused the text: a character that cannot begin a value, or a
// comment or address line of a simulator's memory file that cannot be read.
enum class TextFault {
    character,
    unclosed_comment,       // "/*" with no "*/" after it; found is its '/'
    address_without_digits, // '@' with no hex digit after it
    address_not_next,       // "@hex" other than the next value's index
};

// The character at which bad text stops the reading. It stands on the line
// on which the value that failed began (or the comment or address line).
struct BadCharacter {
    TextFault fault = TextFault::character;
    std::uint64_t column = 0; // 1-based, counted in bytes
    int found = -1;           // the byte, or -1 for the end of the input
    int sign = 0;             // '+' or '-' when the character follows one
    // The bytes after it, as many as the buffer held (up to three): enough
    // to tell a byte-order mark or a UTF-8 character.
    unsigned char next[3] = {};
    std::uint8_t next_count = 0;
    // For address_not_next: the address given (address_overflows when it
    // does not fit 64 bits) and the next value's index.
    std::uint64_t address = 0;
    std::uint64_t next_index = 0;
    bool address_overflows = false;
};

struct TextReader {
    io::ByteSource* source = nullptr;
    unsigned char* buffer = nullptr; // the owner's, text_reader_buffer_bytes of it
    std::uint64_t line = 1;
    std::size_t position = 0;
    std::size_t filled = 0;
    // Where the buffer and the last line that began before it start, counted
    // from the start of the stream: enough to tell an error's column.
    std::uint64_t buffer_start = 0;
    std::uint64_t line_start = 0;
    // Values read so far: the index an address line must give.
    std::uint64_t values = 0;
    // Whether a value of more than two hex digits, or with a sign, has been
    // read: a text of codes without one is most likely an 8-bit memory's
    // file, one code a line. Every value of the fast paths has four digits,
    // so they set it once a batch, and the general path only for such a
    // value.
    bool wide_value = false;
    bool at_end = false;
    bool failed = false;
    // Set by a pass that hands on what it reads as it comes
    // (io::hand_on_as_read): once a read has come short, a batch ends where the next
    // value would wait on the next read, and a value's trailing white space
    // stops at the buffer's end, so that no whole value is held back while
    // the source has nothing more to give.
    bool live = false;
    bool came_short = false; // the last read gave less than it asked for
    bool stay = false;       // no read now: a live value's trailing white space
    // Kept here rather than in every TextValue, which stays small enough
    // to be returned in registers.
    BadCharacter bad; // after bad_text
};

// What one read asks for.
inline constexpr std::size_t text_reader_buffer_bytes = std::size_t{256} * 1024;

enum class TextStatus { value, exhausted, bad_text, read_error };

struct TextValue {
    TextStatus status = TextStatus::exhausted;
    std::int32_t value = 0;
    // For bad_text: the 1-based line on which the value that failed began.
    std::uint64_t line = 0;
};

void start_text_reader(TextReader& reader, io::ByteSource& source, unsigned char* buffer);

// Reads the next value the way scanf("%04X\n") would: leading white space
// skipped, at most four characters counting a sign and a 0x prefix, trailing
// white space consumed. Unlike scanf it never leaves the reader stuck on a
// character that cannot begin a value: that is bad_text. Where a value could
// begin it also skips what simulators write into memory files: a "//"
// comment to the end of its line, a "/* */" comment over any lines, and an
// address "@hex" that gives the index of the value after it (any other
// address, and a comment never closed, are bad_text).
TextValue read_text_value(TextReader& reader);

struct TextBatch {
    std::size_t count = 0;
    // value when the batch is full; otherwise why reading stopped.
    TextValue stop;
};

// Reads values as read_text_value does, up to `capacity` of them, keeping
// the low 16 bits of each. A live reader's batch may end short of
// `capacity` with more to come (stop.status value).
TextBatch read_text_words(TextReader& reader, std::uint16_t* words, std::size_t capacity);

// Whether the reader has read values and every one was of at most two hex
// digits without a sign.
[[nodiscard]] inline bool only_two_digit_values(const TextReader& reader)
{
    return reader.values > 0 && !reader.wide_value;
}

} // namespace pcmz

#endif
