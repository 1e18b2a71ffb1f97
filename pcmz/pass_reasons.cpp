// SPDX-License-Identifier: MIT
#include "pcmz/pass_reasons.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/file_kind.h"
#include "reasons/command_words.h"

namespace pcmz {

namespace {

// The bad byte and the ones after it that the reader still held.
std::string bytes_from(const BadCharacter& bad, std::size_t count)
{
    // `count` includes the bad byte itself, so it must be 1 to 4: zero would wrap the `memcpy`
    // length, and `next` holds three bytes. The callers pass 2 after `follows` has matched, or a
    // length that `utf8_code_point` has checked against `next_count`.
    unsigned char bytes[4] = {static_cast<unsigned char>(bad.found)};
    std::memcpy(bytes + 1, bad.next, count - 1);
    return reasons::hex_bytes(bytes, count);
}

bool follows(const BadCharacter& bad, int first, int second)
{
    // `next` is zero-filled past `next_count`, so the count is tested before a byte there is taken
    // as read.
    return bad.found == first && bad.next_count >= 1 && bad.next[0] == second;
}

bool is_utf8_byte_order_mark(const BadCharacter& bad)
{
    return follows(bad, 0xEF, 0xBB) && bad.next_count >= 2 && bad.next[1] == 0xBF;
}

// The code point of the UTF-8 sequence that starts at the bad byte, or -1
// when the reader did not hold a whole, well-formed one.
long utf8_code_point(const BadCharacter& bad, std::size_t& length)
{
    const auto lead = static_cast<unsigned>(bad.found);
    // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF. Those bytes,
    // ASCII and the continuation bytes 80 to BF all get length 0, which the next test refuses.
    length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || length > std::size_t{bad.next_count} + 1) {
        return -1;
    }
    // The shift leaves the lead byte's payload bits: masks 1F, 0F and 07 for lengths 2, 3 and 4.
    // E2 82 AC starts as 2, becomes 82 after the second byte and 20AC after the third.
    unsigned long point = lead & (0x7FU >> length);
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if ((bad.next[i] & 0xC0U) != 0x80U) {
            return -1;
        }
        point = point << 6U | (bad.next[i] & 0x3FU);
    }
    // Indexed by length, so the first two entries are only padding. The table turns away overlong
    // forms the lead byte lets through, such as E0 80 80; the test below it also refuses
    // surrogates and points past U+10FFFF.
    constexpr unsigned long shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < shortest[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000)) {
        return -1;
    }
    return static_cast<long>(point);
}

// A null result tells `found_text` that the byte is not white space and that its later tests
// apply.
const char* white_space_name(int c)
{
    switch (c) {
    case ' ':
        return "a space";
    case '\t':
        return "a tab";
    case '\n':
    case '\r':
        return "the end of the line";
    case '\v':
        return "a vertical tab";
    case '\f':
        return "a form feed";
    default:
        return nullptr;
    }
}

constexpr const char* digit_after_sign = ": a hex digit must follow the sign";
constexpr const char* binary_hint = ": is the source binary? Then its form is b";
constexpr const char* comment_hint = ": a comment is // to the end of the line or /* ... */";

std::string address_text(std::uint64_t address)
{
    // Room for '@', the 16 hex digits of the largest 64-bit address and the terminating NUL, 18
    // bytes in all.
    char text[24];
    std::snprintf(text, sizeof text, "@%llX", static_cast<unsigned long long>(address));
    return text;
}

// What stopped the reading in a simulator's memory file, or nothing.
std::string memory_file_text(const BadCharacter& bad)
{
    switch (bad.fault) {
    case TextFault::unclosed_comment:
        return "a comment '/*' that no '*/' closes";
    case TextFault::address_without_digits:
        return "'@' without a hex address after it";
    case TextFault::address_not_next:
        // With address 16 and next index 15 this reads "the address @10 where the next value's
        // index is @F". An address that overflowed has no usable number, so only its width is
        // told.
        return (bad.address_overflows ? std::string("an address wider than 64 bits")
                                      : "the address " + address_text(bad.address)) +
               " where the next value's index is " + address_text(bad.next_index) +
               ": an address may only give the index of the value after it";
    case TextFault::character:
        break;
    }
    return {};
}

// What was found, and what a reader of the message should know about it.
std::string found_text(const BadCharacter& bad)
{
    // Must come before the tests on the byte: an unclosed comment's '/' would otherwise get the
    // general hint on how comments are written.
    if (bad.fault != TextFault::character) {
        return memory_file_text(bad);
    }
    const int c = bad.found;
    const std::string after_sign = bad.sign != 0 ? std::string(" after '") + static_cast<char>(bad.sign) + "'" : "";
    char byte[8];
    // The mask keeps the text to two digits even when `c` is -1 for the end of the input, so it
    // fits the buffer.
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(c) & 0xFFU);
    if (c == -1) {
        return "the end of the text" + after_sign + (bad.sign != 0 ? digit_after_sign : "");
    }
    // Tested before the general UTF-8 decoding, which would accept EF BB BF as the character
    // U+FEFF.
    if (is_utf8_byte_order_mark(bad)) {
        return "a UTF-8 byte-order mark (EF BB BF)" + after_sign + ": save the text without one";
    }
    if (follows(bad, 0xFF, 0xFE) || follows(bad, 0xFE, 0xFF)) {
        return "a UTF-16 byte-order mark (" + bytes_from(bad, 2) + ")" + after_sign + ": the text must be ASCII";
    }
    // The reader skips white space before a value, so it is a bad character only after a sign;
    // hence the sign hint without a condition. Tabs and line ends must be caught here, before the
    // control byte test below 0x20.
    if (const char* name = white_space_name(c)) {
        return name + after_sign + digit_after_sign;
    }
    // After a sign no comment can begin, so a '/' there falls through to the plain "not a hex
    // digit" text.
    if (c == '#' || (c == '/' && bad.sign == 0)) {
        return std::string("'") + static_cast<char>(c) + "'" + after_sign + comment_hint;
    }
    if (c == ',' || c == ';') {
        return (c == ',' ? "a comma" : "a semicolon") + after_sign + ": values are separated by white space";
    }
    if (c == 0) {
        return "a NUL byte" + after_sign + ": is the source binary (form b) or UTF-16 text?";
    }
    if (c < 0x20 || c == 0x7F) {
        return std::string("the control byte ") + byte + after_sign + binary_hint;
    }
    if (c < 0x80) {
        return std::string("'") + static_cast<char>(c) + "'" + after_sign +
               (bad.sign != 0 ? ", which is not a hex digit" : ", which cannot begin a hex value");
    }
    // Only bytes from 0x80 up get this far. `length` is of use only when the point is not
    // negative, since a malformed sequence leaves it set too.
    std::size_t length = 0;
    const long point = utf8_code_point(bad, length);
    if (point >= 0) {
        char name[24];
        std::snprintf(name, sizeof name, "U+%04lX", static_cast<unsigned long>(point));
        return std::string("the character ") + name + " (UTF-8 " + bytes_from(bad, length) + ")" + after_sign +
               ": the text must be ASCII";
    }
    return std::string("the byte ") + byte + after_sign + ", which is not ASCII" + binary_hint;
}

} // namespace

std::string bad_text_reason(const PassResult& result)
{
    // The fixed words take 22 characters and two 64-bit numbers at most 20 digits each, so 63
    // bytes with the NUL. Longer wording needs a larger buffer, or `snprintf` cuts it short.
    char place[64];
    std::snprintf(place, sizeof place, "line %llu, column %llu: found ", static_cast<unsigned long long>(result.line),
                  static_cast<unsigned long long>(result.character.column));
    return place + found_text(result.character);
}

std::string container_warning(const char* source_path, const PassResult& result, const std::string& pipeline_step)
{
    const char* container = io::file_kind_name(result.container);
    if (container == nullptr) {
        return {};
    }
    std::string line = std::string(source_path) + " is " + container +
                       ", not raw samples; its bytes are converted as they are, header included. ";
    // The riffpeel commands below are offered for WAV sources alone; other containers must first
    // be made into one.
    if (result.container != io::FileKind::wav) {
        return line + "Make a WAV file of 16-bit samples of it (sox and ffmpeg do); riffpeel takes them out of that.";
    }
    if (!pipeline_step.empty()) {
        return line + "riffpeel takes the samples out, before pcmz in the pipeline: ... | riffpeel - - | " +
               pipeline_step;
    }
    // The suggested output must not be the source itself. If swapping the extension gives back the
    // same path, the other ending keeps the two names apart.
    std::string raw = reasons::with_extension(source_path, ".raw");
    if (raw == source_path) {
        raw = reasons::with_extension(source_path, "-samples.raw");
    }
    return line + "riffpeel takes the samples out: riffpeel " + reasons::shell_word(source_path) + " " +
           reasons::shell_word(raw);
}

namespace {

const char* form_letter(Form form)
{
    return form == Form::binary ? "b" : "t";
}

// The run's command with the source's form letter t, or its step of the
// pipeline a stream comes through.
std::string text_form_command(const ConversionMode& mode, const char* source_path, const char* destination_path,
                              bool source_is_stream)
{
    // The source letter is a fixed t, not `mode.source_form`, because the command is meant to
    // differ from this run in just that. An encode to binary gives "pcmz e t in.txt b out.bin",
    // with "-" for the source when it is a stream.
    const std::string command = std::string("pcmz ") + (mode.direction == Direction::encode ? "e" : "d") + " t " +
                                (source_is_stream ? std::string("-") : reasons::shell_word(source_path)) + " " +
                                form_letter(mode.destination_form) + " " + reasons::shell_word(destination_path);
    return source_is_stream ? ", in the pipeline: ... | " + command : ": " + command;
}

} // namespace

std::string text_as_binary_warning(const char* source_path, const PassResult& result, const ConversionMode& mode,
                                   const char* destination_path, bool source_is_stream)
{
    if (!result.begins_as_text) {
        return {};
    }
    const std::string line = std::string(source_path) + " looks like hex text, not binary " +
                             (mode.direction == Direction::encode ? "samples" : "codes") +
                             ": it begins with hex digits, blanks and line ends alone, and its bytes are converted "
                             "as they are. If it is text, its form ";
    // Returns before the command is built, since that needs a destination path to quote.
    if (destination_path == nullptr) {
        return line + "is \"text\"";
    }
    return line + "letter is t" + text_form_command(mode, source_path, destination_path, source_is_stream);
}

std::string two_digit_codes_warning(const char* source_path, const PassResult& result)
{
    // Zero means there is nothing to warn of; any other number is the count the message quotes.
    if (result.two_digit_values == 0) {
        return {};
    }
    // A line "EF" is the value 00EF, and with the low byte first it gives the codes EF and 00, so
    // the output has twice as many codes as the text has values.
    return std::string(source_path) + " holds only values of at most two hex digits, " +
           std::to_string(result.two_digit_values) +
           " of them: one 8-bit code a line, as $writememh writes an 8-bit memory. The text form of codes is one "
           "pair a line, four digits, the second code first (E2EF is the codes EF then E2): each value was read as "
           "its code and the code 00 after it";
}

} // namespace pcmz
