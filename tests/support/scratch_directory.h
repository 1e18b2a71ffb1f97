// SPDX-License-Identifier: MIT
// A scratch directory for each test, and the whole files the tests write
// into it and read back.
#ifndef PCMZ_TESTS_SUPPORT_SCRATCH_DIRECTORY_H
#define PCMZ_TESTS_SUPPORT_SCRATCH_DIRECTORY_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

// Tests spell file names in UTF-8 everywhere; these keep them so on Windows,
// where std::filesystem would read a narrow string in another encoding.
inline std::filesystem::path utf8_path(const std::string& name)
{
    return std::u8string(name.begin(), name.end());
}

inline std::string utf8_string(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh, empty directory for one test, removed when the test ends. The
// name is the test's; the slash that GoogleTest puts before a table row's
// name does not make a directory of its own.
struct ScratchDirectory {
    std::filesystem::path path;

    explicit ScratchDirectory(std::string name,
                              const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::replace(name.begin(), name.end(), '/', '-');
        path = parent / ("pcmz-test-" + name + "-" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path / utf8_path(name); }

    // The names of the files in the directory, to show that a run created none.
    std::string listing() const
    {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names += utf8_string(entry.path().filename()) + " ";
        }
        return names;
    }
};

#endif
