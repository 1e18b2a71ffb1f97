// SPDX-License-Identifier: MIT
// The I/O floor of a conversion: reads SOURCE in 1 MiB calls and writes
// OUTPUT_BYTES to DESTINATION in 1 MiB calls, in step with the reading
// (the same share of the output written after each read), computing
// nothing. What pcmz or riffpeel takes beyond this program's time is their
// own work; cat is no floor here, since it may copy inside the kernel.
//
//   io_floor [--map] SOURCE DESTINATION OUTPUT_BYTES
//
// The buffer is page-aligned: the kernel copies into and out of an aligned
// buffer faster than a misaligned one, and a floor that paid for that would
// flatter every job measured against it. With --map the source is not read
// but mapped, 1 MiB at a time, each window read in whole before it is used
// and written from in place, as a program that maps its source does; the
// fair floor of such a program is the faster of the two.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t call_bytes = std::size_t{1} << 20U;
constexpr std::size_t page_bytes = 4096;

struct Descriptor {
    int number = -1;
    explicit Descriptor(int opened) : number(opened) {}
    ~Descriptor()
    {
        if (number >= 0) {
            ::close(number);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

struct AlignedBuffer {
    unsigned char* bytes = nullptr;
    AlignedBuffer() : bytes(static_cast<unsigned char*>(::operator new (call_bytes, std::align_val_t{page_bytes}))) {}
    ~AlignedBuffer() { ::operator delete (bytes, std::align_val_t{page_bytes}); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
};

struct Window {
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    ~Window() { unmap(); }
    void unmap()
    {
        if (bytes != nullptr) {
            ::munmap(bytes, size);
            bytes = nullptr;
        }
    }
};

bool write_all(int destination, const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(destination, bytes, count);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes from `bytes` (`size` of them, at least one) until `target` bytes of
// the output are written, in calls of at most 1 MiB.
bool write_up_to(int destination, const unsigned char* bytes, std::size_t size, std::uint64_t& written,
                 std::uint64_t target)
{
    while (written < target) {
        const std::uint64_t left = target - written;
        const std::size_t piece = left < size ? static_cast<std::size_t>(left) : size;
        if (!write_all(destination, bytes, piece)) {
            return false;
        }
        written += piece;
    }
    return true;
}

std::uint64_t share_of(std::uint64_t output_bytes, std::uint64_t done, std::uint64_t source_bytes)
{
    if (source_bytes == 0 || done >= source_bytes) {
        return output_bytes;
    }
    return static_cast<std::uint64_t>(static_cast<double>(output_bytes) * static_cast<double>(done) /
                                      static_cast<double>(source_bytes));
}

int fail(const char* what, const char* path)
{
    std::fprintf(stderr, "io_floor: %s %s: %s\n", what, path, std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool map = argc > 1 && std::strcmp(argv[1], "--map") == 0;
    if (map) {
        --argc;
        ++argv;
    }
    if (argc != 4) {
        std::fputs("usage: io_floor [--map] SOURCE DESTINATION OUTPUT_BYTES\n", stderr);
        return 2;
    }
    const Descriptor source(::open(argv[1], O_RDONLY | O_CLOEXEC));
    if (source.number < 0) {
        return fail("cannot open", argv[1]);
    }
    const Descriptor destination(::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (destination.number < 0) {
        return fail("cannot create", argv[2]);
    }
    struct stat status {};
    if (::fstat(source.number, &status) != 0) {
        return fail("cannot stat", argv[1]);
    }
    const std::uint64_t output_bytes = std::strtoull(argv[3], nullptr, 10);
    const auto source_bytes = static_cast<std::uint64_t>(status.st_size);
    AlignedBuffer buffer;
    std::memset(buffer.bytes, 0, call_bytes);
    std::uint64_t done = 0;
    std::uint64_t written = 0;
    Window window;
    for (;;) {
        const unsigned char* bytes = buffer.bytes;
        std::size_t got = 0;
        if (map) {
            window.unmap();
            const std::uint64_t left = source_bytes - done;
            got = left < call_bytes ? static_cast<std::size_t>(left) : call_bytes;
            if (got != 0) {
                void* mapped = ::mmap(nullptr, got, PROT_READ, MAP_PRIVATE, source.number, static_cast<off_t>(done));
                if (mapped == MAP_FAILED) {
                    return fail("cannot map", argv[1]);
                }
                window.bytes = static_cast<unsigned char*>(mapped);
                window.size = got;
#ifdef MADV_POPULATE_READ
                ::madvise(mapped, got, MADV_POPULATE_READ);
#endif
                bytes = window.bytes;
            }
        } else {
            const ssize_t read = ::read(source.number, buffer.bytes, call_bytes);
            if (read < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return fail("cannot read", argv[1]);
            }
            got = static_cast<std::size_t>(read);
        }
        done += got;
        // The output's share of what has been read so far; all of it at the end.
        const std::uint64_t target = got == 0 ? output_bytes : share_of(output_bytes, done, source_bytes);
        if (!write_up_to(destination.number, got == 0 ? buffer.bytes : bytes, got == 0 ? call_bytes : got, written,
                         target < output_bytes ? target : output_bytes)) {
            return fail("cannot write", argv[2]);
        }
        if (got == 0) {
            break;
        }
    }
    return 0;
}
