// SPDX-License-Identifier: MIT
// Texts the programs print, as the tests expect them.
#ifndef PCMZ_TESTS_SUPPORT_PROGRAM_MESSAGES_H
#define PCMZ_TESTS_SUPPORT_PROGRAM_MESSAGES_H

#include <string>

// The lines riffpeel prints first in every run.
inline const std::string riffpeel_banner = "WAV to Raw ASCII file Conversion Utility\n"
                                           " Written by the riffpeel authors; free to use, copy and modify.\n\n";

// Messages as a program prints them on this platform's standard output:
// Windows writes every line feed there as CR LF.
inline std::string as_printed(const std::string& text)
{
#ifdef _WIN32
    std::string crlf;
    for (const char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
#else
    return text;
#endif
}

#endif
