// SPDX-License-Identifier: MIT
// Differential: the block forms of the codec, each processor build of them
// that runs here, and the binary passes that use them must agree with the
// scalar encode_sample and decode_code value by value, for arbitrary bytes
// read as little-endian samples and as codes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/block_variants.h"
#include "expected_forms.h"
#include "fuzz_check.h"
#include "io/memory_streams.h"
#include "pcmz/codec.h"
#include "pcmz/engine/conversion.h"

using pcmz::Code;
using pcmz::decode_code;
using pcmz::encode_sample;
using pcmz::Sample;

namespace {

// Halving the size rounds down, so a dangling odd byte is left out: 5 bytes give 2 samples, and 0
// or 1 byte gives none.
std::vector<Sample> samples_of(const std::string& bytes)
{
    std::vector<Sample> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended and
        // overwriting the other half in the OR. Bytes 34 F2 give the bit pattern 0xF234 whatever
        // the host's byte order.
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        samples[i] = static_cast<Sample>(static_cast<std::uint16_t>(low | (high << 8U)));
    }
    return samples;
}

using BlockEncoder = void (*)(const Sample*, Code*, std::size_t);
using BlockDecoder = void (*)(const Code*, Sample*, std::size_t);

// A build may use instructions this processor lacks, so runs_here must be tested before encode is
// called.
struct EncoderBuild {
    BlockEncoder encode;
    bool runs_here;
};

struct DecoderBuild {
    BlockDecoder decode;
    bool runs_here;
};

// Every build by name, not only the one the dispatcher picks here.
std::vector<EncoderBuild> encoder_builds()
{
    std::vector<EncoderBuild> builds = {{pcmz_encode_samples, true}, {pcmz::variants::encode_samples_baseline, true}};
#if PCMZ_HAS_X86_VARIANTS
    // The macro settles whether this build is compiled in; whether the processor can run it is
    // asked at run time.
    builds.push_back({pcmz::variants::encode_samples_avx2, pcmz::variants::avx2_runs_here()});
#endif
    return builds;
}

std::vector<DecoderBuild> decoder_builds()
{
    std::vector<DecoderBuild> builds = {{pcmz_decode_codes, true}, {pcmz::variants::decode_codes_baseline, true}};
#if PCMZ_HAS_X86_VARIANTS
    // SSSE3 has its own test, so a processor with it but without AVX2 still has this decoder
    // checked.
    builds.push_back({pcmz::variants::decode_codes_ssse3, pcmz::variants::ssse3_runs_here()});
    builds.push_back({pcmz::variants::decode_codes_avx2, pcmz::variants::avx2_runs_here()});
#endif
    return builds;
}

// The same bytes serve twice: n bytes are n / 2 samples for the encoders and n codes for the
// decoders. The input's length is passed on unrounded, so a build must also get right a tail
// shorter than its block, and a count of 0.
void check_blocks(const std::string& bytes)
{
    const std::vector<Sample> samples = samples_of(bytes);
    for (const EncoderBuild& build : encoder_builds()) {
        if (!build.runs_here) {
            continue;
        }
        // Each build writes to its own zeroed buffer, so results left by the build before it
        // cannot hide a value it failed to write.
        std::vector<Code> codes(samples.size());
        build.encode(samples.data(), codes.data(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            check(codes[i] == encode_sample(samples[i]), "a block encoder differs from encode_sample");
        }
    }

    for (const DecoderBuild& build : decoder_builds()) {
        if (!build.runs_here) {
            continue;
        }
        std::vector<Sample> decoded(bytes.size());
        // Reading bytes.size() codes from the string's storage relies on Code being one byte wide.
        build.decode(reinterpret_cast<const Code*>(bytes.data()), decoded.data(), bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            check(decoded[i] == decode_code(static_cast<Code>(bytes[i])), "a block decoder differs from decode_code");
        }
    }
}

// A lone last sample is encoded alone; a dangling odd byte is not converted
// and makes the pass report half a sample.
std::string expected_encoding(const std::string& bytes, bool binary)
{
    const std::vector<Sample> samples = samples_of(bytes);
    std::string out;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Code code = encode_sample(samples[i]);
        if (binary) {
            out.push_back(static_cast<char>(code));
        } else if (i % 2 == 1) {
            // A text line waits for the second sample of its pair and prints that one's code
            // first: codes 12 then 34 give "3412".
            char line[8];
            std::snprintf(line, sizeof line, "%02X%02X\n", static_cast<unsigned>(code),
                          static_cast<unsigned>(encode_sample(samples[i - 1])));
            out += line;
        }
    }
    // In text, an odd count leaves one code without a line, so the code of a zero sample fills the
    // leading place. Three samples make two lines; binary output needs no filler.
    if (!binary && samples.size() % 2 == 1) {
        char line[8];
        std::snprintf(line, sizeof line, "%02X%02X\n", static_cast<unsigned>(encode_sample(0)),
                      static_cast<unsigned>(encode_sample(samples.back())));
        out += line;
    }
    return out;
}

// Each byte is a whole code, so n bytes give 2n bytes of binary output or n text lines.
std::string expected_decoding(const std::string& bytes, bool binary)
{
    std::string out;
    for (const char byte : bytes) {
        append_sample(out, decode_code(static_cast<Code>(byte)), binary);
    }
    return out;
}

void check_binary_pass(const std::string& bytes, bool encode, bool binary_output)
{
    using pcmz::Form;
    using pcmz::PassStatus;
    // Allocated on the first call and shared by all later passes, so output that depended on what
    // an earlier pass left there would show as a mismatch.
    static const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    check(buffers != nullptr, "no memory for the pass buffers");
    const pcmz::ConversionMode mode{encode ? pcmz::Direction::encode : pcmz::Direction::decode, Form::binary,
                                    binary_output ? Form::binary : Form::text};
    io::MemorySource source(bytes);
    io::MemorySink sink;
    const pcmz::PassResult result = pcmz::run_pass(mode, source, sink, *buffers);
    const std::string& written = sink.bytes();

    if (encode) {
        check(written == expected_encoding(bytes, binary_output), "encode_pass differs from encode_sample");
        // Three bytes give one encoded sample and half_sample; empty input counts as complete with
        // no output.
        const PassStatus status = bytes.size() % 2 == 1 ? PassStatus::half_sample : PassStatus::complete;
        check(result.status == status, "encode_pass ended with the wrong status");
    } else {
        check(written == expected_decoding(bytes, binary_output), "decode_pass differs from decode_code");
        check(result.status == PassStatus::complete, "decode_pass did not complete");
    }
}

} // namespace

// libFuzzer calls this by name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The blocks go first, so a faulty build is named by its own message before a pass that uses
    // it fails.
    check_blocks(bytes);
    for (const bool encode : {true, false}) {
        for (const bool binary_output : {true, false}) {
            check_binary_pass(bytes, encode, binary_output);
        }
    }
    return 0;
}
