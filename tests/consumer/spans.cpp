// SPDX-License-Identifier: MIT
// The std::span forms, for C++20 programs.
#define PCMZ_NO_GLOBAL_NAMES
#include <pcmz/codec.h>

#include <array>
#include <cstdio>
#include <span>

bool span_forms_work()
{
    // Each call gets spans of unequal length: three samples into two codes, then two codes into
    // four samples. The untouched decoded[2] must keep its initial 0; a third sample of 0 would
    // have decoded to 120.
    const std::array<pcmz::Sample, 3> samples = {1000, -1000, 0};
    std::array<pcmz::Code, 2> codes{};
    const std::size_t encoded = pcmz::encode_samples(samples, codes);
    std::array<pcmz::Sample, 4> decoded{};
    const std::size_t count = pcmz::decode_codes(codes, decoded);
    std::printf("spans: %zu codes %02X %02X, %zu samples %d %d\n", encoded, static_cast<unsigned>(codes[0]),
                static_cast<unsigned>(codes[1]), count, static_cast<int>(decoded[0]), static_cast<int>(decoded[1]));
    return encoded == 2 && count == 2 && decoded[0] == 1088 && decoded[1] == -1152 && decoded[2] == 0;
}
