// SPDX-License-Identifier: MIT
// Code as written against version 1.0: the global names, which still build
// (with deprecation warnings).
#include <pcmz/codec.h>

#include <cstdio>

bool legacy_names_work()
{
    const Code code = encode_sample(1000);
    const Sample sample = decode_code(0x91);
    std::printf("encode_sample(1000) = 0x%02X\n", static_cast<unsigned>(code));
    std::printf("decode_code(0x91) = %d\n", static_cast<int>(sample));
    return code == 0x91 && sample == 1088;
}
