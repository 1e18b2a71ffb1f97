// SPDX-License-Identifier: MIT
// The words both programs' reason and warning lines share: pieces of the
// commands they suggest, so that a user can paste them as they stand, and
// the bytes they name.
#ifndef REASONS_COMMAND_WORDS_H
#define REASONS_COMMAND_WORDS_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace reasons {

// A path as one word of this platform's shell: as it is when it holds only
// characters no shell gives a meaning, quoted otherwise.
[[nodiscard]] inline std::string shell_word(const std::string& path)
{
#ifdef _WIN32
    constexpr const char* plain_characters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_+-.,/:@=\\";
#else
    constexpr const char* plain_characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_+-.,/:@=";
#endif
    if (!path.empty() && path.find_first_not_of(plain_characters) == std::string::npos) {
        return path;
    }
#ifdef _WIN32
    return "\"" + path + "\"";
#else
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

// `path` with its last extension, if it has one, replaced by `extension`
// ("in.wav" gives "in.raw"), or with `extension` added.
[[nodiscard]] inline std::string with_extension(const std::string& path, const std::string& extension)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("/\\");
    const bool has_extension =
        dot != std::string::npos && dot > 0 && (separator == std::string::npos || dot > separator + 1);
    return (has_extension ? path.substr(0, dot) : path) + extension;
}

// Whether a suggested command could not read the source named `path` again:
// standard input by any of its names, or anything but a regular file (a
// pipe, a FIFO, a device), told by the file's type: a file in /dev/shm is a
// file. Such a source is converted by a step of the pipeline it comes
// through, not by a command of its own.
[[nodiscard]] inline bool reads_as_stream(std::string_view path, bool regular_file)
{
    // A descriptor's name means another file in the shell a command is
    // pasted into.
    const bool names_a_descriptor =
        path == "/dev/stdin" || path.rfind("/dev/fd/", 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0;
    return path == "-" || names_a_descriptor || !regular_file;
}

// Bytes as upper-case hex pairs with a space between: "EF BB BF".
[[nodiscard]] inline std::string hex_bytes(const unsigned char* bytes, std::size_t count)
{
    std::string text;
    char byte[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += byte;
    }
    return text;
}

} // namespace reasons

#endif
