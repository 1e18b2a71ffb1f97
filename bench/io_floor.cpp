// SPDX-License-Identifier: MIT
// The I/O floor of a conversion: the system calls of the job and nothing
// else. It reads SOURCE in calls of READ_BYTES, as the job does, and writes
// OUTPUT_BYTES to DESTINATION the way the programs' file sink does: whole
// 1 MiB blocks from a page-aligned block, each as soon as the output due
// after the reads so far (the same share of OUTPUT_BYTES as of the source)
// fills it, the rest in one last write. It computes nothing, so what pcmz or
// riffpeel takes beyond this program's time is their own work; cat is no
// floor here, since it copies inside the kernel.
//
//   io_floor [--read READ_BYTES] [--skip SKIP_BYTES] [--copy]
//            SOURCE DESTINATION OUTPUT_BYTES
//
// READ_BYTES defaults to 1 MiB. --skip reads SKIP_BYTES first in one call,
// as riffpeel reads a WAV file's header before its data. --copy writes the
// bytes read from the buffer they were read into, as a copy hands its
// buffer straight to the sink; READ_BYTES must then be a whole number of
// blocks. A floor that read or wrote in other sizes than the job, or wrote
// pieces where the job writes whole blocks, would not be the job's floor:
// 1 MiB reads and half-block writes made it 5 to 10 % slower for the jobs
// that read less than 1 MiB a call, and flattered them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t block_bytes = std::size_t{1} << 20U;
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

// Page-aligned and written through once, so that no run pays for first
// touching its pages: the programs allocate and fill their buffers too.
struct AlignedBuffer {
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    explicit AlignedBuffer(std::size_t wanted)
        : bytes(static_cast<unsigned char*>(::operator new (wanted, std::align_val_t{page_bytes}))), size(wanted)
    {
        std::memset(bytes, 0, size);
    }
    ~AlignedBuffer() { ::operator delete (bytes, std::align_val_t{page_bytes}); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
};

struct Options {
    std::size_t read_bytes = block_bytes;
    std::size_t skip_bytes = 0;
    bool copy = false;
    const char* source = nullptr;
    const char* destination = nullptr;
    std::uint64_t output_bytes = 0;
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

// One read call, retried only when interrupted; -1 on a failure.
ssize_t read_once(int source, unsigned char* bytes, std::size_t count)
{
    for (;;) {
        const ssize_t got = ::read(source, bytes, count);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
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

bool parse_size(const char* text, std::size_t& size)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') {
        return false;
    }
    size = static_cast<std::size_t>(value);
    return true;
}

bool parse_options(int argc, char** argv, Options& options)
{
    int index = 1;
    for (; index < argc && argv[index][0] == '-' && argv[index][1] == '-'; ++index) {
        const char* name = argv[index];
        if (std::strcmp(name, "--copy") == 0) {
            options.copy = true;
        } else if (index + 1 < argc && std::strcmp(name, "--read") == 0) {
            if (!parse_size(argv[++index], options.read_bytes) || options.read_bytes == 0) {
                return false;
            }
        } else if (index + 1 < argc && std::strcmp(name, "--skip") == 0) {
            if (!parse_size(argv[++index], options.skip_bytes)) {
                return false;
            }
        } else {
            return false;
        }
    }
    std::size_t output_bytes = 0;
    if (argc - index != 3 || !parse_size(argv[index + 2], output_bytes)) {
        return false;
    }
    options.source = argv[index];
    options.destination = argv[index + 1];
    options.output_bytes = output_bytes;
    return !options.copy || options.read_bytes % block_bytes == 0;
}

// Writes whole blocks from `bytes` while at least one is due, and with
// `last` the rest too; `written` counts the output so far.
bool write_due(int destination, const unsigned char* bytes, std::uint64_t due, bool last, std::uint64_t& written)
{
    while (due - written >= block_bytes) {
        if (!write_all(destination, bytes, block_bytes)) {
            return false;
        }
        written += block_bytes;
    }
    if (last && due > written) {
        const auto rest = static_cast<std::size_t>(due - written);
        if (!write_all(destination, bytes, rest)) {
            return false;
        }
        written = due;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs("usage: io_floor [--read READ_BYTES] [--skip SKIP_BYTES] [--copy] SOURCE DESTINATION "
                   "OUTPUT_BYTES\n",
                   stderr);
        return 2;
    }
    const Descriptor source(::open(options.source, O_RDONLY | O_CLOEXEC));
    if (source.number < 0) {
        return fail("cannot open", options.source);
    }
    // Opened as the programs open a destination: truncated only when it
    // is not empty already, since on ext4 truncating a file marks it to be
    // written out when it is closed, and the close then waits for the disk.
    const Descriptor destination(::open(options.destination, O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (destination.number < 0) {
        return fail("cannot create", options.destination);
    }
    struct stat status {};
    if (::fstat(destination.number, &status) != 0 || (status.st_size != 0 && ::ftruncate(destination.number, 0) != 0)) {
        return fail("cannot empty", options.destination);
    }
    if (::fstat(source.number, &status) != 0) {
        return fail("cannot stat", options.source);
    }
    const auto source_bytes = static_cast<std::uint64_t>(status.st_size);
    AlignedBuffer input(options.read_bytes > options.skip_bytes ? options.read_bytes : options.skip_bytes);
    const AlignedBuffer output(options.copy ? page_bytes : block_bytes);
    std::uint64_t done = 0;
    if (options.skip_bytes > 0) {
        const ssize_t got = read_once(source.number, input.bytes, options.skip_bytes);
        if (got < 0) {
            return fail("cannot read", options.source);
        }
        if (static_cast<std::size_t>(got) != options.skip_bytes) {
            std::fprintf(stderr, "io_floor: %s is shorter than %zu bytes\n", options.source, options.skip_bytes);
            return 1;
        }
        done = options.skip_bytes;
    }
    std::uint64_t written = 0;
    for (;;) {
        const ssize_t got = read_once(source.number, input.bytes, options.read_bytes);
        if (got < 0) {
            return fail("cannot read", options.source);
        }
        done += static_cast<std::uint64_t>(got);
        const bool last = got == 0;
        // A copy owes what it has read past the skipped bytes; a conversion
        // its output's share of the source read so far.
        std::uint64_t due =
            options.copy ? done - options.skip_bytes : share_of(options.output_bytes, done, source_bytes);
        if (last || due > options.output_bytes) {
            due = options.output_bytes;
        }
        if (!write_due(destination.number, options.copy ? input.bytes : output.bytes, due, last, written)) {
            return fail("cannot write", options.destination);
        }
        if (last) {
            break;
        }
    }
    return 0;
}
