// Opening the files named on the command line, the same way in both programs.
#ifndef PROGRAM_FILES_H
#define PROGRAM_FILES_H

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "program_path.h"

// Both programs read and write whole blocks through buffers of their own; a
// stream buffer would only split those into smaller system calls and copy
// every byte once more. Failing to drop it is harmless, so it is not checked.
inline void unbuffer_stream(std::FILE* file)
{
    std::setvbuf(file, nullptr, _IONBF, 0);
}

// The source opened for binary reading, unbuffered, or nullptr. fopen
// succeeds on a directory on some systems; only the first read tells, and
// its byte goes back for the real reading.
inline std::FILE* open_readable_source(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    unbuffer_stream(file);
    const int first = std::fgetc(file);
    if (first == EOF && std::ferror(file) != 0) {
        std::fclose(file);
        return nullptr;
    }
    if (first != EOF) {
        std::ungetc(first, file);
    }
    return file;
}

// Opening the destination truncates it, so a destination that is the source
// under any name (another path, a hard or symbolic link) must be refused
// before that.
inline bool names_same_file(const char* source_path, const char* destination_path)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(argument_path(source_path), argument_path(destination_path), error);
    return same && !error;
}

#endif
