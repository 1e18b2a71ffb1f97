// SPDX-License-Identifier: MIT
// A piece of text or bytes over and over: long sources of one layout.
#ifndef PCMZ_TESTS_SUPPORT_REPEATED_H
#define PCMZ_TESTS_SUPPORT_REPEATED_H

#include <cstddef>
#include <string>

inline std::string repeated(const std::string& piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

#endif
