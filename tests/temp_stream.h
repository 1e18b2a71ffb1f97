// Anonymous temporary files standing in for a pass's source and destination.
#ifndef PCMZ_TESTS_TEMP_STREAM_H
#define PCMZ_TESTS_TEMP_STREAM_H

#include <cstdio>
#include <string>

inline std::FILE* stream_holding(const std::string& bytes)
{
    std::FILE* file = std::tmpfile();
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    return file;
}

inline std::string stream_contents(std::FILE* file)
{
    std::string bytes;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.append(buffer, got);
    }
    return bytes;
}

#endif
