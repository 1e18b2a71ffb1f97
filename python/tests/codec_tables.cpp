// SPDX-License-Identifier: MIT
// Writes the codec's answers for every sample and every code, one call of
// the scalar functions each: 65,536 codes, sample -32768 first, then 256
// samples as 16-bit little-endian words, code 0 first.
//
//   codec_tables OUTPUT
#include <cstdint>
#include <cstdio>
#include <memory>

#include "pcmz/codec.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: codec_tables OUTPUT\n", stderr);
        return 2;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(argv[1], "wb"));
    if (!file) {
        return 1;
    }
    bool written = true;
    for (std::int32_t sample = INT16_MIN; sample <= INT16_MAX; ++sample) {
        written = written && std::fputc(static_cast<int>(pcmz::encode_sample(static_cast<pcmz::Sample>(sample))),
                                        file.get()) != EOF;
    }
    for (unsigned code = 0; code < 256; ++code) {
        const auto word = static_cast<std::uint16_t>(pcmz::decode_code(static_cast<pcmz::Code>(code)));
        written = written && std::fputc(static_cast<int>(word & 0xFFU), file.get()) != EOF &&
                  std::fputc(static_cast<int>(word >> 8U), file.get()) != EOF;
    }
    // Flushed here so that a full disk is seen; the closer only closes.
    return written && std::fflush(file.get()) == 0 ? 0 : 1;
}
