// SPDX-License-Identifier: MIT
// A file name from the command line as std::filesystem must be given it to
// name the same file that fopen opens.
#ifndef PLATFORM_ARGUMENT_PATH_H
#define PLATFORM_ARGUMENT_PATH_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct Utf8Lead {
    std::size_t length;   // 0: not a lead byte
    std::uint32_t lowest; // the least value this length may carry
    std::uint32_t bits;   // the value bits of the lead byte
};

inline Utf8Lead utf8_lead(std::uint8_t byte)
{
    if (byte < 0x80) {
        return {1, 0, byte};
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, byte & 0x1FU};
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return {3, 0x800, byte & 0x0FU};
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return {4, 0x10000, byte & 0x07U};
    }
    return {0, 0, 0};
}

// True if `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
inline bool is_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Lead lead = utf8_lead(static_cast<std::uint8_t>(text[i]));
        if (lead.length == 0 || text.size() - i < lead.length) {
            return false;
        }
        std::uint32_t value = lead.bits;
        for (std::size_t continuation = 1; continuation < lead.length; ++continuation) {
            const auto next = static_cast<std::uint8_t>(text[i + continuation]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            value = (value << 6U) | (next & 0x3FU);
        }
        if (value < lead.lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += lead.length;
    }
    return true;
}

// On Windows the programs' manifest makes UTF-8 the process code page, so the
// arguments arrive in UTF-8 and fopen reads them so; libstdc++'s
// std::filesystem, though, widens a narrow string byte by byte, which would
// name another file. Given as UTF-8 text it names the one fopen opens. Where
// the manifest is ignored (Windows before version 1903) an argument in the
// legacy code page is seldom valid UTF-8 and goes on unchanged, since
// converting it would throw. Elsewhere a path is its bytes.
inline std::filesystem::path argument_path(const char* argument)
{
#if defined(_WIN32) && defined(__GLIBCXX__)
    const std::string_view text(argument);
    if (is_utf8(text)) {
        return std::filesystem::path(std::u8string(text.begin(), text.end()));
    }
#endif
    return std::filesystem::path(argument);
}

#endif
