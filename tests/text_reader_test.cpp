#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_stream.h"
#include "text_reader.h"

namespace {

struct ReadAll {
    std::vector<std::int32_t> values;
    TextStatus end = TextStatus::exhausted;
    std::uint64_t line = 0;
};

ReadAll read_all(const std::string& text)
{
    std::FILE* file = stream_holding(text);
    static TextReader reader;
    start_text_reader(reader, file);
    ReadAll result;
    for (TextValue next = read_text_value(reader);; next = read_text_value(reader)) {
        if (next.status != TextStatus::value) {
            result.end = next.status;
            result.line = next.line;
            break;
        }
        result.values.push_back(next.value);
    }
    std::fclose(file);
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
    const std::size_t buffer = sizeof(TextReader::buffer);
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
