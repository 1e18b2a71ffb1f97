#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "conversion.h"
#include "pcmz/codec.h"
#include "temp_stream.h"

using pcmz::Code;
using pcmz::decode_code;
using pcmz::encode_sample;
using pcmz::Sample;

namespace {

struct PassOutput {
    PassResult result;
    std::string bytes;
};

PassOutput run_pass(bool encode, bool binary_input, bool binary_output, const std::string& source_bytes)
{
    ConversionMode mode;
    mode.encode = encode;
    mode.binary_input = binary_input;
    mode.binary_output = binary_output;
    std::FILE* source = stream_holding(source_bytes);
    std::FILE* destination = temp_stream();
    PassOutput out;
    out.result = encode ? encode_pass(source, destination, mode) : decode_pass(source, destination, mode);
    out.bytes = stream_contents(destination);
    std::fclose(source);
    std::fclose(destination);
    return out;
}

std::string bytes_of(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

struct FormCase {
    const char* name;
    bool encode;
    bool binary_input;
    bool binary_output;
    std::string source;
    std::string expected;
};

// Samples 0, 100, -1000, 32767 encode to EF E2 8E 1F; codes EF E2 decode to 120 and 16.
TEST(Passes, AllEightFormCombinations)
{
    const std::string samples = bytes_of({0x00, 0x00, 0x64, 0x00, 0x18, 0xFC, 0xFF, 0x7F});
    const std::string sample_text = "0000\n0064\nfc18\r\n7FFF\n";
    const std::string codes = bytes_of({0xEF, 0xE2, 0x8E, 0x1F});
    const std::string code_text = "E2EF\n1F8E\n";
    const std::string decoded = bytes_of({0x78, 0x00, 0x10, 0x00, 0x80, 0xFB, 0x00, 0x7C});
    const std::string decoded_text = "0078\n0010\nFB80\n7C00\n";
    const FormCase cases[] = {
        {"encode b->b", true, true, true, samples, codes},
        {"encode b->t", true, true, false, samples, code_text},
        {"encode t->b", true, false, true, sample_text, codes},
        {"encode t->t", true, false, false, sample_text, code_text},
        {"decode b->b", false, true, true, codes, decoded},
        {"decode b->t", false, true, false, codes, decoded_text},
        {"decode t->b", false, false, true, "e2ef\r\n1F8E", decoded},
        {"decode t->t", false, false, false, code_text, decoded_text},
    };
    for (const auto& c : cases) {
        const PassOutput out = run_pass(c.encode, c.binary_input, c.binary_output, c.source);
        EXPECT_EQ(out.result.status, PassStatus::complete) << c.name;
        EXPECT_EQ(out.bytes, c.expected) << c.name;
        const PassOutput empty = run_pass(c.encode, c.binary_input, c.binary_output, c.binary_input ? "" : " \r\n");
        EXPECT_EQ(empty.result.status, PassStatus::complete) << c.name;
        EXPECT_EQ(empty.bytes, "") << c.name;
    }
}

TEST(Passes, SourcesEndingInsideAPair)
{
    const std::string three_samples = bytes_of({0x00, 0x00, 0x64, 0x00, 0x18, 0xFC});
    const FormCase cases[] = {
        {"odd binary samples to binary", true, true, true, three_samples, bytes_of({0xEF, 0xE2, 0x8E})},
        {"odd binary samples to text", true, true, false, three_samples, "E2EF\nEF8E\n"},
        {"odd text samples to text", true, false, false, "0\n64\n-3E8\n", "E2EF\nEF8E\n"},
        {"odd text samples to binary", true, false, true, "0\n64\n-3E8\n", bytes_of({0xEF, 0xE2, 0x8E})},
        {"odd binary codes to binary", false, true, true, bytes_of({0xEF, 0xE2, 0xFF}),
         bytes_of({0x78, 0x00, 0x10, 0x00, 0xF8, 0xFF})},
        {"odd binary codes to text", false, true, false, bytes_of({0xEF, 0xE2, 0xFF}), "0078\n0010\nFFF8\n"},
    };
    for (const auto& c : cases) {
        const PassOutput out = run_pass(c.encode, c.binary_input, c.binary_output, c.source);
        EXPECT_EQ(out.result.status, PassStatus::complete) << c.name;
        EXPECT_EQ(out.bytes, c.expected) << c.name;
    }

    const PassOutput half = run_pass(true, true, false, bytes_of({0x00, 0x00, 0x64, 0x00, 0x18}));
    EXPECT_EQ(half.result.status, PassStatus::half_sample);
    EXPECT_EQ(half.bytes, "E2EF\n");
    const PassOutput lone_and_half = run_pass(true, true, true, three_samples + "\x01");
    EXPECT_EQ(lone_and_half.result.status, PassStatus::half_sample);
    EXPECT_EQ(lone_and_half.bytes, bytes_of({0xEF, 0xE2, 0x8E}));
}

TEST(Passes, BadTextKeepsWhatWasConvertedAndDropsThePairInProgress)
{
    const PassOutput encoded = run_pass(true, false, true, "0000\n0064\n0001\nzz\n0002\n");
    EXPECT_EQ(encoded.result.status, PassStatus::bad_text);
    EXPECT_EQ(encoded.result.line, 4U);
    EXPECT_EQ(encoded.bytes, bytes_of({0xEF, 0xE2}));

    const PassOutput decoded = run_pass(false, false, false, "E2EF\n\n-x\n");
    EXPECT_EQ(decoded.result.status, PassStatus::bad_text);
    EXPECT_EQ(decoded.result.line, 3U);
    EXPECT_EQ(decoded.bytes, "0078\n0010\n");
}

// Many blocks: every form path must agree with the scalar codec value by
// value, across block and buffer boundaries.
TEST(Passes, LongStreamsAgreeWithTheScalarCodec)
{
    std::string samples;
    std::string sample_text;
    std::string codes;
    std::string code_text;
    std::string decoded;
    char line[16];
    const int count = 3 * 65536 + 1;
    for (int i = 0; i < count; ++i) {
        const auto word = static_cast<std::uint16_t>(static_cast<unsigned>(i) * 40503U);
        samples.push_back(static_cast<char>(word & 0xFF));
        samples.push_back(static_cast<char>(word >> 8));
        std::snprintf(line, sizeof line, "%04X\n", word);
        sample_text += line;
        codes.push_back(static_cast<char>(encode_sample(static_cast<Sample>(word))));
    }
    for (std::size_t i = 0; i < codes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(codes[i]);
        const unsigned char second = i + 1 < codes.size() ? static_cast<unsigned char>(codes[i + 1]) : 0xEF;
        std::snprintf(line, sizeof line, "%02X%02X\n", second, first);
        code_text += line;
    }
    for (const char c : codes) {
        const auto word = static_cast<std::uint16_t>(decode_code(static_cast<Code>(c)));
        decoded.push_back(static_cast<char>(word & 0xFF));
        decoded.push_back(static_cast<char>(word >> 8));
    }
    EXPECT_EQ(run_pass(true, true, true, samples).bytes, codes);
    EXPECT_EQ(run_pass(true, false, true, sample_text).bytes, codes);
    EXPECT_EQ(run_pass(true, true, false, samples).bytes, code_text);
    EXPECT_EQ(run_pass(false, true, true, codes).bytes, decoded);
}

TEST(Passes, AFullDestinationIsAWriteError)
{
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full here";
    }
    std::FILE* source = stream_holding(std::string(10, '\0'));
    ConversionMode mode;
    mode.encode = true;
    mode.binary_input = true;
    mode.binary_output = true;
    EXPECT_EQ(encode_pass(source, full, mode).status, PassStatus::write_error);
    std::fclose(source);
    std::fclose(full);
}

} // namespace
