// SPDX-License-Identifier: MIT
// The I/O floor of a conversion: reads SOURCE in 1 MiB calls and writes
// OUTPUT_BYTES to DESTINATION in 1 MiB calls, in step with the reading
// (the same share of the output written after each read), computing
// nothing. What pcmz or riffpeel takes beyond this program's time is their
// own work; cat is no floor here, since it may copy inside the kernel.
//
//   io_floor SOURCE DESTINATION OUTPUT_BYTES
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t call_bytes = std::size_t{1} << 20U;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Unbuffered, so that every call is one read or write of the system.
File open_unbuffered(const char* path, const char* mode)
{
    File file(std::fopen(path, mode));
    if (file && std::setvbuf(file.get(), nullptr, _IONBF, 0) != 0) {
        file.reset();
    }
    return file;
}

std::uint64_t size_of(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    const long size = std::ftell(file);
    std::rewind(file);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

bool write_up_to(std::FILE* destination, const unsigned char* bytes, std::uint64_t& written, std::uint64_t target)
{
    while (written < target) {
        const std::uint64_t left = target - written;
        const std::size_t piece = left < call_bytes ? static_cast<std::size_t>(left) : call_bytes;
        if (std::fwrite(bytes, 1, piece, destination) != piece) {
            return false;
        }
        written += piece;
    }
    return true;
}

int fail(const char* what, const char* path)
{
    std::fprintf(stderr, "io_floor: %s %s: %s\n", what, path, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: io_floor SOURCE DESTINATION OUTPUT_BYTES\n", stderr);
        return 2;
    }
    const File source = open_unbuffered(argv[1], "rb");
    if (!source) {
        return fail("cannot open", argv[1]);
    }
    const File destination = open_unbuffered(argv[2], "wb");
    if (!destination) {
        return fail("cannot create", argv[2]);
    }
    const std::uint64_t output_bytes = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t source_bytes = size_of(source.get());
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[call_bytes]());
    std::uint64_t read_bytes = 0;
    std::uint64_t written = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer.get(), 1, call_bytes, source.get());
        read_bytes += got;
        // The output's share of what has been read so far; all of it at the end.
        const std::uint64_t target =
            got == 0 || source_bytes == 0
                ? output_bytes
                : static_cast<std::uint64_t>(static_cast<double>(output_bytes) * static_cast<double>(read_bytes) /
                                             static_cast<double>(source_bytes));
        if (!write_up_to(destination.get(), buffer.get(), written, target < output_bytes ? target : output_bytes)) {
            return fail("cannot write", argv[2]);
        }
        if (got == 0) {
            break;
        }
    }
    if (std::ferror(source.get()) != 0) {
        return fail("cannot read", argv[1]);
    }
    return 0;
}
