// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/memory_streams.h"
#include "pcmz/engine/hex_lines.h"
#include "pcmz/engine/text_reader.h"

namespace {

using pcmz::hex_lines::line_bytes;

using Parser = std::size_t (*)(const unsigned char*, std::size_t, std::uint16_t*, std::size_t);
using Formatter = unsigned char* (*)(const unsigned char*, std::size_t, unsigned char*);

struct Build {
    const char* name;
    Parser parse;
    Formatter format;
    std::size_t group; // lines a parser takes at least, 0 for no parser of its own
    bool runs_here;
};

std::vector<Build> every_build()
{
    using namespace pcmz::hex_lines::variants;
    std::vector<Build> builds = {{"portable", nullptr, format_portable, 0, true}};
#if PCMZ_HAS_SIMD_HEX_LINES
    builds.push_back({"ssse3", parse_ssse3, format_ssse3, 16, ssse3_runs_here()});
    builds.push_back({"avx2", parse_avx2, format_ssse3, 16, avx2_runs_here() && ssse3_runs_here()});
    builds.push_back(
        {"avx512", parse_avx512, format_avx512, 16, avx512_runs_here() && avx2_runs_here() && ssse3_runs_here()});
#endif
    builds.push_back({"dispatched", pcmz::hex_lines::parse_lines, pcmz::hex_lines::format_lines, 0, true});
    return builds;
}

// Every 16-bit word, stored low byte first, and its line as printf makes it.
std::vector<unsigned char> every_word()
{
    std::vector<unsigned char> bytes;
    for (unsigned word = 0; word < 65536; ++word) {
        bytes.push_back(static_cast<unsigned char>(word & 0xFFU));
        bytes.push_back(static_cast<unsigned char>(word >> 8U));
    }
    return bytes;
}

std::string line_of(unsigned word, const char* format = "%04X\n")
{
    char line[8];
    std::snprintf(line, sizeof line, format, word);
    return line;
}

// All words, from each of the first few starting points so that the vector
// loop meets every length of tail, and nothing written past the end.
TEST(HexLines, EveryFormatterWritesEveryWordAsPrintfDoes)
{
    const std::vector<unsigned char> words = every_word();
    std::string expected;
    for (unsigned word = 0; word < 65536; ++word) {
        expected += line_of(word);
    }
    for (const Build& build : every_build()) {
        if (!build.runs_here) {
            continue;
        }
        for (std::size_t start = 0; start < 17; ++start) {
            const std::size_t count = 65536 - start;
            std::string out(count * line_bytes + 1, '#');
            auto* begin = reinterpret_cast<unsigned char*>(out.data());
            const unsigned char* end = build.format(words.data() + 2 * start, count, begin);
            ASSERT_EQ(static_cast<std::size_t>(end - begin), count * line_bytes) << build.name;
            ASSERT_EQ(out.back(), '#') << build.name << ": written past the end, start " << start;
            out.pop_back();
            ASSERT_TRUE(out == expected.substr(start * line_bytes)) << build.name << ", start " << start;
        }
    }
}

// Every value in upper, lower and mixed case; a parser takes whole groups
// while they fit the text and the capacity.
TEST(HexLines, EveryParserReadsEveryWordInEveryCase)
{
    for (const char* format : {"%04X\n", "%04x\n"}) {
        std::string text;
        for (unsigned word = 0; word < 65536; ++word) {
            text += line_of(word, format);
        }
        text[0xAB * line_bytes + 2] ^= 0x20; // "00aB" or "00Ab": the cases mixed on one line
        for (const Build& build : every_build()) {
            if (!build.runs_here || build.group == 0) {
                continue;
            }
            std::vector<std::uint16_t> words(65536, 0xFFFF);
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            ASSERT_EQ(build.parse(bytes, text.size(), words.data(), words.size()), 65536U) << build.name;
            for (unsigned word = 0; word < 65536; ++word) {
                ASSERT_EQ(words[word], word) << build.name << " " << format;
            }
            // Limits just short of a group, and not a word written past them.
            for (const std::size_t limit : {std::size_t{15}, std::size_t{47}, std::size_t{95}}) {
                words.assign(words.size(), 0xFFFF);
                const std::size_t by_bytes = build.parse(bytes, limit * line_bytes + 4, words.data(), words.size());
                const std::size_t by_capacity = build.parse(bytes, text.size(), words.data(), limit);
                EXPECT_EQ(by_bytes, limit / 16 * 16) << build.name << " " << limit;
                EXPECT_EQ(by_capacity, limit / 16 * 16) << build.name << " " << limit;
                EXPECT_EQ(words[limit / 16 * 16], 0xFFFF) << build.name << " " << limit;
            }
        }
    }
}

// No plain parser: where no vector build runs, the text reader
// (read_text_value) reads every line, and it reads every word in every case
// as the vector builds do.
TEST(HexLines, TheScalarReaderReadsEveryWordInEveryCase)
{
    for (const char* format : {"%04X\n", "%04x\n"}) {
        std::string text;
        for (unsigned word = 0; word < 65536; ++word) {
            text += line_of(word, format);
        }
        text[0xAB * line_bytes + 2] ^= 0x20;
        io::MemorySource source(text);
        std::vector<unsigned char> buffer(pcmz::text_reader_buffer_bytes);
        pcmz::TextReader reader;
        pcmz::start_text_reader(reader, source, buffer.data());
        for (unsigned word = 0; word < 65536; ++word) {
            const pcmz::TextValue value = pcmz::read_text_value(reader);
            ASSERT_EQ(value.status, pcmz::TextStatus::value) << format << " " << word;
            ASSERT_EQ(static_cast<unsigned>(value.value) & 0xFFFFU, word) << format;
        }
        EXPECT_EQ(pcmz::read_text_value(reader).status, pcmz::TextStatus::exhausted) << format;
    }
}

struct LineFault {
    std::size_t column;
    char byte;
};

// A line that is not canonical, at every place of a run of 96 lines: the
// parser stops at the start of its group, with the lines before it read.
// Beside the named cases, every byte that does not belong in a column.
TEST(HexLines, ParsersStopAtTheGroupOfALineThatIsNotCanonical)
{
    std::vector<LineFault> faults = {
        {0, 'g'}, {1, 'G'}, {2, '/'},  {3, ':'},    {0, '@'},    {1, '`'},  {2, ' '}, {3, '\n'}, {0, 'x'},
        {1, '+'}, {2, '-'}, {3, '\0'}, {0, '\x80'}, {1, '\xB0'}, {4, '\r'}, {4, ' '}, {4, '0'},  {4, '\0'},
    };
    for (std::size_t column = 0; column < line_bytes; ++column) {
        for (unsigned value = 0; value < 256; ++value) {
            const bool digit = std::isxdigit(static_cast<int>(value)) != 0;
            if (column == line_bytes - 1 ? value != '\n' : !digit) {
                faults.push_back({column, static_cast<char>(value)});
            }
        }
    }
    std::string clean;
    for (unsigned line = 0; line < 96; ++line) {
        clean += line_of(line * 677U);
    }
    for (const Build& build : every_build()) {
        if (!build.runs_here || build.group == 0) {
            continue;
        }
        for (const auto& fault : faults) {
            for (std::size_t bad = 0; bad < 96; ++bad) {
                std::string text = clean;
                text[bad * line_bytes + fault.column] = fault.byte;
                std::vector<std::uint16_t> words(96);
                const std::size_t lines = build.parse(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                                      words.data(), words.size());
                ASSERT_EQ(lines, bad / build.group * build.group)
                    << build.name << ": byte " << int{fault.byte} << " in column " << fault.column << " of line "
                    << bad;
                for (std::size_t i = 0; i < lines; ++i) {
                    ASSERT_EQ(words[i], (i * 677U) & 0xFFFFU) << build.name << " line " << i;
                }
            }
        }
    }
}

} // namespace
