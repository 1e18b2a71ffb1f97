// Anonymous temporary files standing in for a pass's source and destination.
#ifndef PCMZ_TESTS_TEMP_STREAM_H
#define PCMZ_TESTS_TEMP_STREAM_H

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#endif

// An empty read-write binary stream whose file goes when it is closed.
// Windows' tmpfile is no use to tests that run side by side: msvcrt picks a
// name without creating it exclusively (Wine's lets two processes share one
// file) or places it where a user may not write (the root of the drive).
inline std::FILE* temp_stream()
{
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("pcmz-stream-" + std::to_string(random()) + ".tmp");
        const int descriptor =
            _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
        if (descriptor != -1) {
            return _fdopen(descriptor, "w+b");
        }
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}

inline std::FILE* stream_holding(const std::string& bytes)
{
    std::FILE* file = temp_stream();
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
