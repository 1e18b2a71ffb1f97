// SPDX-License-Identifier: MIT
// The harnesses' independent spelling of the converter's output forms, made
// with snprintf rather than the converter's own tables.
#ifndef PCMZ_FUZZ_EXPECTED_FORMS_H
#define PCMZ_FUZZ_EXPECTED_FORMS_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "pcmz/codec.h"

using pcmz::Code;
using pcmz::Sample;

inline void append_code_pair_line(std::string& out, Code first, Code second)
{
    char line[8];
    std::snprintf(line, sizeof line, "%02X%02X\n", static_cast<unsigned>(second), static_cast<unsigned>(first));
    out += line;
}

inline void append_sample(std::string& out, Sample sample, bool binary)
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

#endif
