// SPDX-License-Identifier: MIT
// Texts the programs print, as the tests expect them.
#ifndef PCMZ_TESTS_SUPPORT_PROGRAM_MESSAGES_H
#define PCMZ_TESTS_SUPPORT_PROGRAM_MESSAGES_H

#include <string>

// pcmz's usage line, the first line of its usage text and of every hint.
inline const std::string pcmz_usage_line = "Usage : pcmz.exe [e/d] [b/t] SrcFileName [b/t] DestFileName\n";

// What pcmz prints for a wrong count of arguments.
inline const std::string pcmz_usage = "u-law encoder/decoder\n\n" + pcmz_usage_line +
                                      "        e/d : encoding/decoding\n"
                                      "        b/t : binary/text\n\n"
                                      "                        pcmz - free to use, copy and modify\n\n";

// The lines riffpeel prints first in every run.
inline const std::string riffpeel_banner = "WAV to Raw ASCII file Conversion Utility\n"
                                           " Written by the riffpeel authors; free to use, copy and modify.\n\n";

// What riffpeel prints for a wrong count of arguments.
inline const std::string riffpeel_usage = riffpeel_banner +
                                          "Usage: riffpeel sourceWavFile destRawFile\n"
                                          "Success returns errorlevel 0. Error return greater than zero.\n";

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
