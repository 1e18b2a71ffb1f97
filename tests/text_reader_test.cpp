// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "io/memory_streams.h"
#include "pcmz/engine/text_reader.h"
#include "support/repeated.h"

using pcmz::BadCharacter;
using pcmz::TextBatch;
using pcmz::TextFault;
using pcmz::TextReader;
using pcmz::TextStatus;
using pcmz::TextValue;

namespace {

// A reader over `text`, with a buffer of its own.
struct ReaderOver {
    explicit ReaderOver(const std::string& text, std::size_t piece = io::no_limit) : source(text, piece)
    {
        start_text_reader(reader, source, buffer.data());
    }

    io::MemorySource source;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(pcmz::text_reader_buffer_bytes);
    TextReader reader;
};

struct ReadAll {
    std::vector<std::int32_t> values;
    TextStatus end = TextStatus::exhausted;
    std::uint64_t line = 0;
};

ReadAll read_all(const std::string& text)
{
    ReaderOver over(text);
    TextReader& reader = over.reader;
    ReadAll result;
    for (TextValue next = read_text_value(reader);; next = read_text_value(reader)) {
        if (next.status != TextStatus::value) {
            result.end = next.status;
            result.line = next.line;
            break;
        }
        result.values.push_back(next.value);
    }
    return result;
}

TEST(TextReader, ReadsLikeScanfHexWithWidthFour)
{
    const struct {
        std::string text;
        std::vector<std::int32_t> values;
        TextStatus end;
        std::uint64_t line;
    } cases[] = {
        {"", {}, TextStatus::exhausted, 0},
        {" \n\t\r\n\v\f", {}, TextStatus::exhausted, 0},
        {"0000\n0064\n", {0, 0x64}, TextStatus::exhausted, 0},
        {"0000\r\n0064\r\n", {0, 0x64}, TextStatus::exhausted, 0},
        {"\n\n0001 0002\t3\n", {1, 2, 3}, TextStatus::exhausted, 0},
        {"ffff\nFFFF\n-1\n", {0xFFFF, 0xFFFF, -1}, TextStatus::exhausted, 0},
        {"0xFF\nff\n7", {0xFF, 0xFF, 7}, TextStatus::exhausted, 0},
        {"12345\n", {0x1234, 0x5}, TextStatus::exhausted, 0},
        {"-7FFF\n", {-0x7FF, 0xF}, TextStatus::exhausted, 0},
        {"+0x1F", {0x1, 0xF}, TextStatus::exhausted, 0},
        {"0X12ab", {0x12, 0xAB}, TextStatus::exhausted, 0},
        {"0x\n5", {0, 5}, TextStatus::exhausted, 0},
        {"-0x", {0}, TextStatus::exhausted, 0},
        {"0001\n0002\nzz\n", {1, 2}, TextStatus::bad_text, 3},
        {"0xg", {0}, TextStatus::bad_text, 1},
        {"00x5", {0}, TextStatus::bad_text, 1},
        {"1\n\n\n+\n2", {1}, TextStatus::bad_text, 4},
        {"- 5", {}, TextStatus::bad_text, 1},
        {"-", {}, TextStatus::bad_text, 1},
        {"0001\r\n\r\n0002;\r\n", {1, 2}, TextStatus::bad_text, 3},
        {std::string("12\0"
                     "34",
                     5),
         {0x12},
         TextStatus::bad_text,
         1},
    };
    for (const auto& c : cases) {
        const ReadAll got = read_all(c.text);
        EXPECT_EQ(got.values, c.values) << "text: " << c.text;
        EXPECT_EQ(got.end, c.end) << "text: " << c.text;
        if (c.end == TextStatus::bad_text) {
            EXPECT_EQ(got.line, c.line) << "text: " << c.text;
        }
    }
}

TEST(TextReader, ValuesSpanningTheBufferBoundary)
{
    const std::size_t buffer = pcmz::text_reader_buffer_bytes;
    for (std::size_t lead = buffer - 4; lead <= buffer; ++lead) {
        const ReadAll got = read_all(std::string(lead, '\n') + "0x1F\n-12\n");
        EXPECT_EQ(got.values, (std::vector<std::int32_t>{0x1F, -0x12})) << lead;
        EXPECT_EQ(got.end, TextStatus::exhausted);
    }
    const ReadAll bad = read_all(std::string(buffer - 1, '\n') + "0x1\nq");
    EXPECT_EQ(bad.end, TextStatus::bad_text);
    EXPECT_EQ(bad.line, buffer + 1);
}

} // namespace

namespace {

struct Stopped {
    TextStatus status = TextStatus::value;
    std::uint64_t line = 0;
    BadCharacter character;
};

// Reads as the passes do, through the plain-line fast path where it applies,
// and returns what stopped the reading.
// `piece`: the most one read of the source gives.
Stopped stop_of(const std::string& text, std::size_t piece = io::no_limit)
{
    ReaderOver over(text, piece);
    std::vector<std::uint16_t> words(4096);
    TextBatch batch;
    do {
        batch = read_text_words(over.reader, words.data(), words.size());
    } while (batch.stop.status == TextStatus::value);
    return {batch.stop.status, batch.stop.line, over.reader.bad};
}

TEST(TextReader, BadTextNamesTheColumnAndTheCharacter)
{
    const std::size_t buffer = pcmz::text_reader_buffer_bytes;
    const struct {
        const char* name;
        std::string text;
        std::uint64_t line;
        std::uint64_t column;
        int found;
        int sign;
    } cases[] = {
        {"first byte", "#1\n", 1, 1, '#', 0},
        {"after values on its line", "0001\n0002 0003,\n", 2, 10, ',', 0},
        {"after a value it ends", "12G\n", 1, 3, 'G', 0},
        {"tabs count one each", "\t\t;", 1, 3, ';', 0},
        {"CR LF lines", "0001\r\n0002\r\n\r\n  z", 4, 3, 'z', 0},
        {"white space after a sign", "1\n  - 5\n", 2, 4, ' ', '-'},
        {"end of line after a sign", "1\n+\r\n", 2, 2, '\r', '+'},
        {"end of text after a sign", "1\n\n-", 3, 2, -1, '-'},
        {"after the plain-line fast path", repeated("0000\n", 100) + "00G0\n", 101, 3, 'G', 0},
        {"fast path with CR LF", repeated("ABCD\r\n", 100) + "#\r\n", 101, 1, '#', 0},
        {"a line longer than the buffer", std::string(buffer + 10, ' ') + "x", 1, buffer + 11, 'x', 0},
        {"a long line after a first one", "1\n" + std::string(buffer + 10, ' ') + "x", 2, buffer + 11, 'x', 0},
        {"end of text after a sign on a long line", std::string(2 * buffer, ' ') + "-", 1, 2 * buffer + 2, -1, '-'},
    };
    for (const auto& c : cases) {
        const Stopped stop = stop_of(c.text);
        EXPECT_EQ(stop.status, TextStatus::bad_text) << c.name;
        EXPECT_EQ(stop.line, c.line) << c.name;
        EXPECT_EQ(stop.character.column, c.column) << c.name;
        EXPECT_EQ(stop.character.found, c.found) << c.name;
        EXPECT_EQ(stop.character.sign, c.sign) << c.name;
    }
}

// What simulators write into memory files, read one value at a time and as
// the passes read, through the fast paths: comments where a value could
// begin, addresses that give the next value's index, and what is refused.
TEST(TextReader, ReadsTheCommentsAndAddressesOfMemoryFiles)
{
    const std::size_t buffer = pcmz::text_reader_buffer_bytes;
    const std::string lines = repeated("0000\n", 40);
    const struct {
        std::string text;
        std::vector<std::int32_t> values;
        TextStatus end;
        std::uint64_t line;   // of bad text
        std::uint64_t column; // of bad text
        TextFault fault;
    } cases[] = {
        {"// 0x00000000\n0000\n1234\n", {0, 0x1234}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"0001 // one\n// two\n0002", {1, 2}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"/* a\n b */ 0001\n/**/0002/*\n*/3", {1, 2, 3}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"/***/ 5 /* ** / */ 6 //", {5, 6}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"12//x\n34/**/56", {0x12, 0x34, 0x56}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"@0\n0001\n@1 0002 @2\n", {1, 2}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"@00000000 0001\n@00000001 0002\n", {1, 2}, TextStatus::exhausted, 0, 0, TextFault::character},
        {lines + "@28\n" + lines + "// 0x50\n", std::vector<std::int32_t>(80), TextStatus::exhausted, 0, 0,
         TextFault::character},
        {"0001\n@2\n0002", {1}, TextStatus::bad_text, 2, 1, TextFault::address_not_next},
        {"@1 1", {}, TextStatus::bad_text, 1, 1, TextFault::address_not_next},
        {"@10000000000000000 1", {}, TextStatus::bad_text, 1, 1, TextFault::address_not_next},
        {lines + "  @27", std::vector<std::int32_t>(40), TextStatus::bad_text, 41, 3, TextFault::address_not_next},
        {"1\n@\n1", {1}, TextStatus::bad_text, 2, 1, TextFault::address_without_digits},
        {"@g", {}, TextStatus::bad_text, 1, 1, TextFault::address_without_digits},
        {"0001\n /* open\n\n", {1}, TextStatus::bad_text, 2, 2, TextFault::unclosed_comment},
        {"/*/ 1", {}, TextStatus::bad_text, 1, 1, TextFault::unclosed_comment},
        {"/* a\n\n */ zz", {}, TextStatus::bad_text, 3, 5, TextFault::character},
        {"0001\n/ 2", {1}, TextStatus::bad_text, 2, 1, TextFault::character},
        {"-//", {}, TextStatus::bad_text, 1, 2, TextFault::character},
        {"1 @1g", {1}, TextStatus::bad_text, 1, 5, TextFault::character},
        // Across the refill: a comment's opening, its close and an address.
        {std::string(buffer - 1, ' ') + "/* x */ 1", {1}, TextStatus::exhausted, 0, 0, TextFault::character},
        {std::string(buffer - 6, ' ') + "/* x */ 1", {1}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"/*" + std::string(buffer - 3, ' ') + "*/ 1", {1}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"1 " + std::string(buffer - 4, ' ') + "@01 2", {1, 2}, TextStatus::exhausted, 0, 0, TextFault::character},
        {"1 " + std::string(buffer - 4, ' ') + "@02 2",
         {1},
         TextStatus::bad_text,
         1,
         buffer - 1,
         TextFault::address_not_next},
    };
    for (const auto& c : cases) {
        const std::string name = c.text.size() < 64 ? c.text : c.text.substr(c.text.size() - 32);
        const ReadAll one_at_a_time = read_all(c.text);
        EXPECT_EQ(one_at_a_time.values, c.values) << name;
        EXPECT_EQ(one_at_a_time.end, c.end) << name;
        ReaderOver over(c.text);
        std::vector<std::uint16_t> words(128);
        const TextBatch batch = read_text_words(over.reader, words.data(), words.size());
        EXPECT_EQ(batch.count, c.values.size()) << name;
        for (std::size_t i = 0; i < std::min(batch.count, c.values.size()); ++i) {
            EXPECT_EQ(words[i], static_cast<std::uint16_t>(c.values[i])) << name << " value " << i;
        }
        EXPECT_EQ(batch.stop.status, c.end) << name;
        if (c.end == TextStatus::bad_text) {
            EXPECT_EQ(batch.stop.line, c.line) << name;
            EXPECT_EQ(over.reader.bad.column, c.column) << name;
            EXPECT_EQ(over.reader.bad.fault, c.fault) << name;
            EXPECT_EQ(one_at_a_time.line, c.line) << name;
        }
    }
    // A wrong address keeps what the reason line says: the address given
    // and the index of the next value.
    const Stopped wrong = stop_of(lines + "@2A 1");
    EXPECT_EQ(wrong.character.address, 0x2AU);
    EXPECT_EQ(wrong.character.next_index, 40U);
    EXPECT_FALSE(wrong.character.address_overflows);
    EXPECT_TRUE(stop_of("@1" + std::string(16, '0')).character.address_overflows);
}

// The headers and layouts other simulators give their memory files, before
// the same three values.
TEST(TextReader, ReadsTheMemoryFilesOfOtherSimulators)
{
    const std::string values = "0000\nFFFF\n1234\n";
    const std::string addressed = "@0 0000\n@1 FFFF\n@2 1234\n";
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"ModelSim's mem save, with addresses",
         "// memory data file (do not edit the following line - required for mem load use)\n"
         "// instance=/testbench/dut/ram\n"
         "// format=hex addressradix=h dataradix=h version=1.0 wordsperline=1\n" +
             addressed},
        {"ModelSim's mem save, no addresses",
         "// memory data file (do not edit the following line - required for mem load use)\n"
         "// instance=/testbench/dut/ram\n"
         "// format=hex addressradix=h dataradix=h version=1.0 wordsperline=1 noaddress\n" +
             values},
        {"a block comment header", "/*\n * Generated memory image\n * depth 3, width 16\n */\n" + values},
        {"a first address of eight digits", "@00000000\n" + values},
        {"comments after the values", "0000 // first\nFFFF /* second */\n1234\t// third\r\n"},
    };
    for (const auto& file : files) {
        const ReadAll got = read_all(file.text);
        EXPECT_EQ(got.values, (std::vector<std::int32_t>{0, 0xFFFF, 0x1234})) << file.name;
        EXPECT_EQ(got.end, TextStatus::exhausted) << file.name;
    }
}

// The bad character, its line's start and the value's start fall on either
// side of the refill, after plain lines and after blank lines.
TEST(TextReader, BadTextColumnsAcrossTheRefill)
{
    const std::size_t buffer = pcmz::text_reader_buffer_bytes;
    const std::string plain_lines = repeated("0000\n", buffer / 5 - 1); // ends 6 + buffer % 5 bytes short
    for (std::size_t lead = 0; lead <= 14; ++lead) {
        const std::string before = plain_lines + std::string(lead, '\n');
        const Stopped stop = stop_of(before + "12 -;\n");
        const std::uint64_t line = buffer / 5 - 1 + lead + 1;
        EXPECT_EQ(stop.status, TextStatus::bad_text) << lead;
        EXPECT_EQ(stop.line, line) << lead;
        EXPECT_EQ(stop.character.column, 5U) << lead;
        EXPECT_EQ(stop.character.found, ';') << lead;
        EXPECT_EQ(stop.character.sign, '-') << lead;
    }
    for (std::size_t lead = buffer - 6; lead <= buffer + 1; ++lead) {
        const Stopped stop = stop_of(std::string(lead, '\n') + "1 2 ,");
        EXPECT_EQ(stop.line, lead + 1) << lead;
        EXPECT_EQ(stop.character.column, 5U) << lead;
        EXPECT_EQ(stop.character.found, ',') << lead;
    }
}

// The bytes after the bad one, up to three, wherever the reads fell: a
// byte-order mark or a UTF-8 character cut by the refill, or by a source
// that gives a byte a read, is whole all the same.
TEST(TextReader, BadTextKeepsTheBytesAfterTheCharacter)
{
    const std::size_t buffer = pcmz::text_reader_buffer_bytes;
    const Stopped mark = stop_of("\xEF\xBB\xBF"
                                 "0001\n");
    EXPECT_EQ(mark.character.found, 0xEF);
    ASSERT_EQ(mark.character.next_count, 3U);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mark.character.next), 3), "\xBB\xBF"
                                                                                  "0");
    const Stopped last = stop_of("1 \xC3");
    EXPECT_EQ(last.character.next_count, 0U);
    const Stopped cut = stop_of(std::string(buffer - 2, ' ') + "\xE2\x88\x92");
    EXPECT_EQ(cut.character.found, 0xE2);
    EXPECT_EQ(cut.character.column, buffer - 1);
    ASSERT_EQ(cut.character.next_count, 2U);
    EXPECT_EQ(cut.character.next[0], 0x88);
    EXPECT_EQ(cut.character.next[1], 0x92);
    for (const std::string& text : {std::string("\xEF\xBB\xBF"
                                                "0001\n"),
                                    std::string("0001\n1 \xE2\x88\x92 2\n"), std::string("0001\n\xC3\xA9\n")}) {
        const Stopped whole = stop_of(text);
        for (std::size_t piece = 1; piece <= 4; ++piece) {
            const Stopped split = stop_of(text, piece);
            EXPECT_EQ(split.status, whole.status) << piece;
            EXPECT_EQ(split.line, whole.line) << piece;
            EXPECT_EQ(split.character.column, whole.character.column) << piece;
            EXPECT_EQ(split.character.found, whole.character.found) << piece;
            ASSERT_EQ(split.character.next_count, whole.character.next_count) << piece;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(split.character.next), split.character.next_count),
                      std::string(reinterpret_cast<const char*>(whole.character.next), whole.character.next_count))
                << piece;
        }
    }
}

} // namespace
