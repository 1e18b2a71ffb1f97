// SPDX-License-Identifier: MIT
// Arbitrary bytes as a hex text source, through both text passes and both
// destination forms. The oracle is the C library itself: fscanf with the
// "%04X\n" format reads the values, and the expected output is built from
// them with encode_sample, decode_code and snprintf. Every pass must end,
// and must agree with the oracle byte for byte, in its status and in the
// line it names for bad text. Each build of the SIMD line parser that runs
// here is checked against the same oracle directly, with the input shifted
// by 0 to 31 lines so that its values and errors fall at every place of the
// parser's groups.
//
// Built with FUZZ_BEHIND_REFILL=1 (as fuzz_text_refill), it reads the input
// after its first byte from a source that gives 1 to 32 bytes a read, as
// that byte says, so that the reader refills inside values, signs, prefixes
// and line ends, and its fast path meets the end of what it holds at every
// offset.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "expected_forms.h"
#include "fuzz_check.h"
#include "io/memory_streams.h"
#include "pcmz/codec.h"
#include "pcmz/engine/conversion.h"
#include "pcmz/engine/hex_lines.h"
#include "pcmz/engine/text_reader.h"
#include "pcmz/pass_reasons.h"

using pcmz::BadCharacter;
using pcmz::Code;
using pcmz::decode_code;
using pcmz::encode_sample;
using pcmz::PassResult;
using pcmz::PassStatus;
using pcmz::Sample;

namespace {

#ifndef FUZZ_BEHIND_REFILL
#define FUZZ_BEHIND_REFILL 0
#endif
constexpr bool behind_refill = FUZZ_BEHIND_REFILL != 0;

struct OracleText {
    std::vector<std::uint16_t> words; // the low 16 bits of each value
    bool bad_text = false;
    pcmz::TextFault fault = pcmz::TextFault::character;
    std::uint64_t bad_line = 0;
    // Where the character that stops the reading stands (the text's size
    // for its end), and the sign before it, if any.
    std::size_t bad_offset = 0;
    int bad_sign = 0;
    // Values that fscanf took in at most two hex digits, a 0x prefix not
    // counted, without a sign.
    std::size_t two_digit_values = 0;
};

bool is_scanf_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t start_of_next_value(const std::string& text, std::size_t position)
{
    while (position < text.size() && is_scanf_space(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    return position;
}

// The 1-based line on which the value after `position` begins.
std::uint64_t line_of_next_value(const std::string& text, std::size_t position)
{
    position = start_of_next_value(text, position);
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < position; ++i) {
        line += text[i] == '\n' ? 1U : 0U;
    }
    return line;
}

bool is_hex_character(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where a value could begin, what simulators write into memory files: a
// "//" comment to the end of its line, a "/* */" comment, an address "@hex"
// that must be the index of the next value. Returns where the value's own
// text starts, or a fault with the oracle's bad place filled.
std::size_t skip_memory_file_text(const std::string& text, std::size_t at, OracleText& oracle)
{
    for (at = start_of_next_value(text, at); at < text.size(); at = start_of_next_value(text, at)) {
        if (text.compare(at, 2, "//") == 0) {
            at = std::min(text.find('\n', at), text.size());
        } else if (text.compare(at, 2, "/*") == 0) {
            const std::size_t close = text.find("*/", at + 2);
            if (close == std::string::npos) {
                oracle.fault = pcmz::TextFault::unclosed_comment;
                return at;
            }
            at = close + 2;
        } else if (text[at] == '@') {
            std::size_t end = at + 1;
            while (end < text.size() && is_hex_character(text[end])) {
                ++end;
            }
            const std::string digits = text.substr(at + 1, end - at - 1);
            const std::size_t significant = digits.find_first_not_of('0');
            const bool fits = significant == std::string::npos || digits.size() - significant <= 16;
            if (digits.empty()) {
                oracle.fault = pcmz::TextFault::address_without_digits;
                return at;
            }
            if (!fits || std::stoull(digits, nullptr, 16) != oracle.words.size()) {
                oracle.fault = pcmz::TextFault::address_not_next;
                return at;
            }
            at = end;
        } else {
            break;
        }
    }
    return at;
}

// Whether the value fscanf read from text[start, end) has at most two
// digits and no sign.
bool is_two_digit_value(const std::string& text, std::size_t start, std::size_t end)
{
    if (text[start] == '+' || text[start] == '-') {
        return false;
    }
    const bool prefix = end - start >= 2 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X');
    return end - start - (prefix ? 2 : 0) <= 2;
}

OracleText read_with_scanf(std::string text)
{
    OracleText oracle;
    // fmemopen wants a writable buffer even for reading, and refuses none of
    // the sizes used here, including 0.
    std::FILE* file = fmemopen(text.data(), text.size(), "rb");
    check(file != nullptr, "fmemopen");
    for (;;) {
        const std::size_t before = skip_memory_file_text(text, static_cast<std::size_t>(std::ftell(file)), oracle);
        if (oracle.fault != pcmz::TextFault::character) {
            oracle.bad_text = true;
            oracle.bad_line = line_of_next_value(text, before);
            oracle.bad_offset = before;
            break;
        }
        check(std::fseek(file, static_cast<long>(before), SEEK_SET) == 0, "fseek");
        unsigned int value = 0;
        int value_end = 0;
        // fscanf's own reading is the oracle, overflow rules and all; %n
        // tells where its value ended, and counts nothing.
        const int got = std::fscanf(file, "%04X%n\n", &value, &value_end); // NOLINT(cert-err34-c)
        if (got == 1) {
            oracle.words.push_back(static_cast<std::uint16_t>(value & 0xFFFFU));
            oracle.two_digit_values += is_two_digit_value(text, start_of_next_value(text, before),
                                                          before + static_cast<std::size_t>(value_end))
                                           ? 1U
                                           : 0U;
            continue;
        }
        if (got == 0) {
            oracle.bad_text = true;
            oracle.bad_line = line_of_next_value(text, before);
            // No digit at all was read: a '0' would have been one, so the
            // value's first character is it, or the one after its sign.
            oracle.bad_offset = start_of_next_value(text, before);
            if (oracle.bad_offset < text.size() && (text[oracle.bad_offset] == '+' || text[oracle.bad_offset] == '-')) {
                oracle.bad_sign = static_cast<unsigned char>(text[oracle.bad_offset]);
                ++oracle.bad_offset;
            }
        }
        break;
    }
    std::fclose(file);
    return oracle;
}

// Bad text drops the pair in progress; a clean end encodes a lone last
// sample alone, paired on a text line with the code of a silent sample.
std::string expected_encoding(const OracleText& oracle, bool binary)
{
    std::size_t count = oracle.words.size();
    if (oracle.bad_text) {
        count -= count % 2;
    }
    std::vector<Code> codes;
    for (std::size_t i = 0; i < count; ++i) {
        codes.push_back(encode_sample(static_cast<Sample>(oracle.words[i])));
    }
    if (binary) {
        return std::string(codes.begin(), codes.end());
    }
    std::string out;
    for (std::size_t i = 0; i < count; i += 2) {
        append_code_pair_line(out, codes[i], i + 1 < count ? codes[i + 1] : encode_sample(0));
    }
    return out;
}

std::string expected_decoding(const OracleText& oracle, bool binary)
{
    std::string out;
    for (const std::uint16_t word : oracle.words) {
        append_sample(out, decode_code(static_cast<Code>(word & 0xFFU)), binary);
        append_sample(out, decode_code(static_cast<Code>(word >> 8U)), binary);
    }
    return out;
}

// The column, the byte and the bytes after it that a pass reports for the
// bad character at `at` in `text`, which the reason line must word whole.
void check_bad_character(const std::string& text, std::size_t at, int sign, const PassResult& result)
{
    const BadCharacter& bad = result.character;
    const std::size_t newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const std::size_t line_start = newline == std::string::npos ? 0 : newline + 1;
    check(bad.column == at - line_start + 1, "bad text named the wrong column");
    check(bad.found == (at < text.size() ? static_cast<unsigned char>(text[at]) : -1), "bad text named another byte");
    check(bad.sign == sign, "bad text named the sign wrongly");
    const std::size_t after = at < text.size() ? text.size() - at - 1 : 0;
    check(bad.next_count <= 3 && bad.next_count <= after, "bad text kept bytes it cannot have read");
    check(bad.next_count == 0 ||
              text.compare(at + 1, bad.next_count, reinterpret_cast<const char*>(bad.next), bad.next_count) == 0,
          "bad text kept other bytes than those after it");
    const std::string reason = bad_text_reason(result);
    check(!reason.empty() && reason.find('\n') == std::string::npos, "the bad-text reason is not one line");
}

// `piece` is the most the source gives in one read; a `live` source into
// an awaited sink is handed on at each short read, which must not change
// a byte of what comes out.
void check_pass(const std::string& text, const OracleText& oracle, bool encode, bool binary_output,
                std::size_t piece = io::no_limit, bool live = false)
{
    using pcmz::Form;
    static const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    check(buffers != nullptr, "no memory for the pass buffers");
    const pcmz::ConversionMode mode{encode ? pcmz::Direction::encode : pcmz::Direction::decode, Form::text,
                                    binary_output ? Form::binary : Form::text};
    io::MemorySource source(text, piece);
    io::MemorySink sink;
    if (live) {
        source.pause_at({});
        sink.set_awaited(true);
    }
    const PassResult result = pcmz::run_pass(mode, source, sink, *buffers);

    const std::string expected =
        encode ? expected_encoding(oracle, binary_output) : expected_decoding(oracle, binary_output);
    check(sink.bytes() == expected, "the pass's output differs from the scanf oracle's");
    if (oracle.bad_text) {
        check(result.status == PassStatus::bad_text, "bad text was not reported");
        check(result.line == oracle.bad_line, "bad text named the wrong line");
        check(result.character.fault == oracle.fault, "bad text named the wrong fault");
        check(oracle.fault != pcmz::TextFault::address_not_next || result.character.next_index == oracle.words.size(),
              "a wrong address named another next index");
        check_bad_character(text, oracle.bad_offset, oracle.bad_sign, result);
    } else {
        check(result.status == PassStatus::complete, "a clean text source did not complete");
    }
    const bool two_digits_only =
        !encode && !oracle.bad_text && !oracle.words.empty() && oracle.two_digit_values == oracle.words.size();
    check(result.two_digit_values == (two_digits_only ? oracle.words.size() : 0),
          "the values of two digits at most were miscounted");
}

// The number of whole "HHHH\n" lines at the start of `text`.
std::size_t canonical_lines_of(const std::string& text)
{
    std::size_t lines = 0;
    for (std::size_t at = 0; at + 5 <= text.size(); at += 5, ++lines) {
        const bool canonical = is_hex_character(text[at]) && is_hex_character(text[at + 1]) &&
                               is_hex_character(text[at + 2]) && is_hex_character(text[at + 3]) && text[at + 4] == '\n';
        if (!canonical) {
            break;
        }
    }
    return lines;
}

using LineParser = std::size_t (*)(const unsigned char*, std::size_t, std::uint16_t*, std::size_t);

struct ParserBuild {
    LineParser parse;
    std::size_t group; // the lines it takes at a time
    bool runs_here;
};

std::vector<ParserBuild> parser_builds()
{
    using namespace pcmz::hex_lines::variants;
    std::vector<ParserBuild> builds;
#if PCMZ_HAS_SIMD_HEX_LINES
    builds.push_back({parse_ssse3, 16, ssse3_runs_here()});
    builds.push_back({parse_avx2, 16, avx2_runs_here() && ssse3_runs_here()});
#endif
    return builds;
}

// A parser takes every whole group of canonical lines before the first
// other line, as far as the capacity allows, and reads each as fscanf does.
void check_line_parsers(const std::string& text, const OracleText& oracle)
{
    for (std::size_t shift = 0; shift < 32; ++shift) {
        std::string shifted;
        for (std::size_t i = 0; i < shift; ++i) {
            shifted += "0000\n";
        }
        shifted += text;
        const std::size_t canonical = canonical_lines_of(shifted);
        check(oracle.words.size() + shift >= canonical, "fscanf read fewer values than there are plain lines");
        const auto* bytes = reinterpret_cast<const unsigned char*>(shifted.data());
        std::vector<std::uint16_t> words(shifted.size() / 5 + 1);
        for (const ParserBuild& build : parser_builds()) {
            if (!build.runs_here) {
                continue;
            }
            for (const std::size_t capacity : {words.size(), canonical / 2 + shift}) {
                const std::size_t limit = std::min(canonical, capacity);
                const std::size_t lines = build.parse(bytes, shifted.size(), words.data(), capacity);
                check(lines == limit / build.group * build.group,
                      "a line parser did not take exactly the whole groups of plain lines");
                for (std::size_t i = 0; i < lines; ++i) {
                    const std::uint16_t expected = i < shift ? 0 : oracle.words[i - shift];
                    check(words[i] == expected, "a line parser read a value other than fscanf's");
                }
            }
        }
    }
}

} // namespace

// libFuzzer calls this by name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (behind_refill) {
        if (size == 0) {
            return 0;
        }
        text.erase(0, 1);
        const OracleText oracle = read_with_scanf(text);
        const std::size_t piece = 1 + data[0] % 32U;
        // Text output has nothing to do with how the source is read.
        for (const bool live : {false, true}) {
            check_pass(text, oracle, true, true, piece, live);
            check_pass(text, oracle, false, true, piece, live);
        }
        return 0;
    }
    const OracleText oracle = read_with_scanf(text);
    check_line_parsers(text, oracle);
    for (const bool encode : {true, false}) {
        for (const bool binary_output : {true, false}) {
            check_pass(text, oracle, encode, binary_output);
        }
    }
    return 0;
}
