// Arbitrary bytes as a hex text source, through both text passes and both
// destination forms. The oracle is the C library itself: fscanf with the
// "%04X\n" format reads the values, and the expected output is built from
// them with encode_sample, decode_code and snprintf. Every pass must end,
// and must agree with the oracle byte for byte, in its status and in the
// line it names for bad text. (Inputs stay far below the reader's 64 KiB
// buffer: padding them across it made every run slower by two orders of
// magnitude under the sanitizers, and a unit test covers the refill.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion.h"
#include "memory_stream.h"
#include "pcmz/codec.h"

namespace {

struct OracleText {
    std::vector<std::uint16_t> words; // the low 16 bits of each value
    bool bad_text = false;
    std::uint64_t bad_line = 0;
};

bool is_scanf_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The 1-based line on which the value after `position` begins.
std::uint64_t line_of_next_value(const std::string& text, std::size_t position)
{
    while (position < text.size() && is_scanf_space(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < position; ++i) {
        line += text[i] == '\n' ? 1U : 0U;
    }
    return line;
}

OracleText read_with_scanf(std::string text)
{
    OracleText oracle;
    std::FILE* file = open_source(text);
    for (;;) {
        const long before = std::ftell(file);
        unsigned int value = 0;
        const int got = std::fscanf(file, "%04X\n", &value);
        if (got == 1) {
            oracle.words.push_back(static_cast<std::uint16_t>(value & 0xFFFFU));
            continue;
        }
        if (got == 0) {
            oracle.bad_text = true;
            oracle.bad_line = line_of_next_value(text, static_cast<std::size_t>(before));
        }
        break;
    }
    std::fclose(file);
    return oracle;
}

void append_code_pair_line(std::string& out, Code first, Code second)
{
    char line[8];
    std::snprintf(line, sizeof line, "%02X%02X\n", static_cast<unsigned>(second), static_cast<unsigned>(first));
    out += line;
}

void append_sample(std::string& out, Sample sample, bool binary)
{
    const auto word = static_cast<std::uint16_t>(sample);
    if (binary) {
        out.push_back(static_cast<char>(word & 0xFFU));
        out.push_back(static_cast<char>(word >> 8U));
        return;
    }
    char line[8];
    std::snprintf(line, sizeof line, "%04X\n", static_cast<unsigned>(word));
    out += line;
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

void check_pass(std::string& text, const OracleText& oracle, bool encode, bool binary_output)
{
    ConversionMode mode;
    mode.encode = encode;
    mode.binary_input = false;
    mode.binary_output = binary_output;
    std::FILE* source = open_source(text);
    unbuffer(source);
    MemorySink sink;
    open_sink(sink);
    const PassResult result = encode ? encode_pass(source, sink.file, mode) : decode_pass(source, sink.file, mode);
    std::fclose(source);
    const std::string written = close_sink(sink);

    const std::string expected =
        encode ? expected_encoding(oracle, binary_output) : expected_decoding(oracle, binary_output);
    check(written == expected, "the pass's output differs from the scanf oracle's");
    if (oracle.bad_text) {
        check(result.status == PassStatus::bad_text, "bad text was not reported");
        check(result.line == oracle.bad_line, "bad text named the wrong line");
    } else {
        check(result.status == PassStatus::complete, "a clean text source did not complete");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const OracleText oracle = read_with_scanf(text);
    for (const bool encode : {true, false}) {
        for (const bool binary_output : {true, false}) {
            check_pass(text, oracle, encode, binary_output);
        }
    }
    return 0;
}
