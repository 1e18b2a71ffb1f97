// SPDX-License-Identifier: MIT
#include "run_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <csignal>

#include <unistd.h>
#endif

#ifdef __linux__
#include <linux/loop.h>
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {

// A write that reports success without writing anything would otherwise be
// retried for ever.
constexpr int no_progress_error = EIO;

// Which of descriptors 0, 1 and 2 ensure_standard_descriptors found closed:
// a fact of the process, set once before anything is opened.
bool closed_at_start[3] = {};

#ifdef F_SETPIPE_SZ
// As large as pcmz's writes.
constexpr std::size_t pipe_buffer_bytes = std::size_t{1024} * 1024;
#endif

#ifdef _WIN32
using SystemSize = unsigned int;
constexpr std::size_t largest_call = 1U << 30U;

int system_read(int descriptor, void* bytes, std::size_t count)
{
    return _read(descriptor, bytes, static_cast<SystemSize>(count < largest_call ? count : largest_call));
}

int system_write(int descriptor, const void* bytes, std::size_t count)
{
    return _write(descriptor, bytes, static_cast<SystemSize>(count < largest_call ? count : largest_call));
}

int system_close(int descriptor)
{
    return _close(descriptor);
}

void make_binary(int descriptor)
{
    _setmode(descriptor, _O_BINARY);
}

FileIdentity identify(int descriptor)
{
    FileIdentity identity;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        identity.kind = FileKind::character_device;
        return identity;
    case FILE_TYPE_PIPE:
        identity.kind = FileKind::fifo;
        return identity;
    default:
        break;
    }
    // A file on a disk: one whose identity cannot be read is refused.
    identity.kind = FileKind::regular;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information) == 0) {
        errno = EIO;
        return identity;
    }
    identity.known = true;
    identity.device = information.dwVolumeSerialNumber;
    identity.inode = (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow;
    identity.kind =
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::regular;
    return identity;
}

// No file a path names on Windows can be a pipe that was opened elsewhere.
bool comparable(const FileIdentity& identity)
{
    return identity.known;
}
#else
ssize_t system_read(int descriptor, void* bytes, std::size_t count)
{
    return ::read(descriptor, bytes, count);
}

ssize_t system_write(int descriptor, const void* bytes, std::size_t count)
{
    return ::write(descriptor, bytes, count);
}

int system_close(int descriptor)
{
    return ::close(descriptor);
}

void make_binary(int /*descriptor*/) {}

FileKind kind_of(mode_t mode)
{
    if (S_ISREG(mode)) {
        return FileKind::regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::directory;
    }
    if (S_ISCHR(mode)) {
        return FileKind::character_device;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::fifo;
    }
    if (S_ISBLK(mode)) {
        return FileKind::block_device;
    }
    return FileKind::other;
}

FileIdentity identity_of(const struct stat& status)
{
    FileIdentity identity;
    identity.known = true;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.kind = kind_of(status.st_mode);
    return identity;
}

// The loop driver names the file behind a loop device by its device and
// inode, as a stat of it would: no path, which could name another file by
// now or none at all in this mount namespace (/sys/block/loopN/loop/
// backing_file holds one). Any other block device refuses the request.
void note_backing_file([[maybe_unused]] int descriptor, [[maybe_unused]] FileIdentity& identity)
{
#ifdef __linux__
    struct loop_info64 information {};
    if (::ioctl(descriptor, LOOP_GET_STATUS64, &information) == 0) {
        identity.backed = true;
        identity.backing_device = information.lo_device;
        identity.backing_inode = information.lo_inode;
    }
#endif
}

FileIdentity identify(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return FileIdentity{};
    }
    FileIdentity identity = identity_of(status);
    if (identity.kind == FileKind::block_device) {
        note_backing_file(descriptor, identity);
    }
    return identity;
}

FileIdentity identify_path(const char* path)
{
    struct stat status {};
    if (::stat(path, &status) != 0) {
        return FileIdentity{};
    }
    return identity_of(status);
}

bool comparable(const FileIdentity& identity)
{
    return identity.known;
}

int open_retrying(const char* path, int flags, mode_t mode = 0)
{
    int descriptor = -1;
    do {
        descriptor = ::open(path, flags | O_NOCTTY | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

bool clear_non_blocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags != -1 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// An empty file is left as it is: on ext4, truncating a file to nothing
// marks it to have all it is given written out when it is closed (for
// programs that replace a file without syncing it), which would make a new
// file's close wait for the disk.
bool truncate_retrying(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && status.st_size == 0) {
        return true;
    }
    int result = -1;
    do {
        result = ::ftruncate(descriptor, 0);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}
#endif

bool same_file(const FileIdentity& first, const FileIdentity& second)
{
    return comparable(first) && comparable(second) && first.device == second.device && first.inode == second.inode;
}

bool backed_by(const FileIdentity& loop, const FileIdentity& file)
{
    return loop.backed && comparable(file) && loop.backing_device == file.device && loop.backing_inode == file.inode;
}

// Whether writing the destination would write the source: a character
// device (a terminal, /dev/null) may be both.
bool overlaps(const FileIdentity& destination, const FileIdentity& source, SourceOverlap& overlap)
{
    if (destination.kind != FileKind::character_device && same_file(destination, source)) {
        overlap = SourceOverlap::same_file;
    } else if (backed_by(destination, source)) {
        overlap = SourceOverlap::loop_over_source;
    } else if (backed_by(source, destination)) {
        overlap = SourceOverlap::source_loop_over_this;
    } else if (destination.backed && source.backed && destination.backing_device == source.backing_device &&
               destination.backing_inode == source.backing_inode) {
        overlap = SourceOverlap::loop_over_same_file;
    } else {
        return false;
    }
    return true;
}

OpenResult overlapping(SourceOverlap overlap)
{
    return OpenResult{OpenStatus::is_source, 0, overlap};
}

// Closes a descriptor that no stream owns yet, keeping errno.
void discard_descriptor(int descriptor)
{
    const int kept = errno;
    system_close(descriptor);
    errno = kept;
}

OpenResult failure(int error)
{
    return OpenResult{OpenStatus::failed, error};
}

// A failure after the open: the descriptor is closed again, `error` kept.
OpenResult refuse(int descriptor, int error)
{
    discard_descriptor(descriptor);
    return failure(error);
}

// Wraps an open descriptor in an unbuffered stream: the programs read and
// write whole blocks through buffers of their own and the system calls below.
OpenResult adopt(int descriptor, const char* mode, const FileIdentity& identity, OwnedStream& stream)
{
#ifdef _WIN32
    std::FILE* file = _fdopen(descriptor, mode);
#else
    std::FILE* file = ::fdopen(descriptor, mode);
#endif
    if (file == nullptr) {
        return refuse(descriptor, errno);
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    stream.file = file;
    stream.identity = identity;
    return OpenResult{OpenStatus::opened, 0};
}

OpenResult adopt_standard(std::FILE* file, OwnedStream& stream)
{
    const int descriptor = fileno(file);
    if (descriptor >= 0 && descriptor <= 2 && closed_at_start[descriptor]) {
        return failure(EBADF);
    }
    make_binary(descriptor);
    const FileIdentity identity = identify(descriptor);
#ifndef _WIN32
    if (!identity.known) {
        return failure(errno);
    }
#endif
    if (identity.kind == FileKind::directory) {
        return failure(EISDIR);
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    stream.file = file;
    stream.identity = identity;
    return OpenResult{OpenStatus::opened, 0};
}

#ifndef _WIN32
// The identity of what the destination argument names, without opening it.
FileIdentity destination_identity(const char* destination_path)
{
    if (names_standard_output(destination_path)) {
        return identify(STDOUT_FILENO);
    }
    return identify_path(destination_path);
}

OpenResult open_source_path(const char* path, const char* destination_path, OwnedStream& source)
{
    // Standard input by another name: the null device stands in for it.
    if (closed_at_start[STDIN_FILENO] &&
        (std::strcmp(path, "/dev/stdin") == 0 || std::strcmp(path, "/dev/fd/0") == 0)) {
        return failure(EBADF);
    }
    // Opening a FIFO waits for its writer, which would never come if it is
    // the destination as well: that is told from the names first. Opening
    // it without waiting instead would lose a writer that comes and goes
    // before the reading starts. The open files are compared again later.
    const FileIdentity named = identify_path(path);
    if (named.kind == FileKind::fifo && same_file(named, destination_identity(destination_path))) {
        return OpenResult{OpenStatus::is_source, 0};
    }
    const int descriptor = open_retrying(path, O_RDONLY);
    if (descriptor < 0) {
        return failure(errno);
    }
    const FileIdentity identity = identify(descriptor);
    if (!identity.known) {
        return refuse(descriptor, errno);
    }
    if (identity.kind == FileKind::directory) {
        return refuse(descriptor, EISDIR);
    }
    return adopt(descriptor, "rb", identity, source);
}

OpenResult open_destination_path(const char* path, const OwnedStream& source, OwnedStream& destination)
{
    // Not truncated yet: the file may be the source. Without O_NONBLOCK, a
    // FIFO with no reader would keep the open waiting; one that has none
    // (ENXIO) is not the source, which is open for reading, and is opened
    // again to wait for its reader.
    int descriptor = open_retrying(path, O_WRONLY | O_CREAT | O_NONBLOCK, 0666);
    if (descriptor < 0 && errno == ENXIO) {
        descriptor = open_retrying(path, O_WRONLY);
    }
    if (descriptor < 0) {
        return failure(errno);
    }
    const FileIdentity identity = identify(descriptor);
    if (!identity.known) {
        return refuse(descriptor, errno);
    }
    SourceOverlap overlap = SourceOverlap::same_file;
    if (overlaps(identity, source.identity, overlap)) {
        discard_descriptor(descriptor);
        return overlapping(overlap);
    }
    if (!clear_non_blocking(descriptor) || (identity.kind == FileKind::regular && !truncate_retrying(descriptor))) {
        return refuse(descriptor, errno);
    }
    return adopt(descriptor, "wb", identity, destination);
}
#else
OpenResult open_source_path(const char* path, const char* /*destination_path*/, OwnedStream& source)
{
    const int descriptor = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        return failure(errno);
    }
    const FileIdentity identity = identify(descriptor);
    if (identity.kind == FileKind::regular && !identity.known) {
        return refuse(descriptor, EIO);
    }
    if (identity.kind == FileKind::directory) {
        return refuse(descriptor, EISDIR);
    }
    return adopt(descriptor, "rb", identity, source);
}

OpenResult open_destination_path(const char* path, const OwnedStream& source, OwnedStream& destination)
{
    const int descriptor = _open(path, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return failure(errno);
    }
    const FileIdentity identity = identify(descriptor);
    if (identity.kind == FileKind::regular && !identity.known) {
        return refuse(descriptor, EIO);
    }
    SourceOverlap overlap = SourceOverlap::same_file;
    if (overlaps(identity, source.identity, overlap)) {
        discard_descriptor(descriptor);
        return overlapping(overlap);
    }
    if (identity.kind == FileKind::regular && _chsize_s(descriptor, 0) != 0) {
        return refuse(descriptor, errno);
    }
    return adopt(descriptor, "wb", identity, destination);
}
#endif

int descriptor_of(std::FILE* file)
{
#ifdef _WIN32
    return _fileno(file);
#else
    return ::fileno(file);
#endif
}

// A pipe of the default 64 KiB passes a block in many pieces, each a wait
// for the program on the other end, which then waits in turn; where the
// system allows a larger one, a whole block goes at once and both ends run
// side by side. Refused above the user's limit, which changes nothing else.
void raise_pipe_buffer([[maybe_unused]] const OwnedStream& stream)
{
#ifdef F_SETPIPE_SZ
    if (stream.identity.kind == FileKind::fifo) {
        ::fcntl(descriptor_of(stream.file), F_SETPIPE_SZ, static_cast<int>(pipe_buffer_bytes));
    }
#endif
}

} // namespace

OwnedStream::~OwnedStream()
{
    if (file != nullptr) {
        std::fclose(file);
    }
}

OwnedStream::OwnedStream(OwnedStream&& other) noexcept
    : file(std::exchange(other.file, nullptr)), identity(other.identity)
{
}

OwnedStream& OwnedStream::operator=(OwnedStream&& other) noexcept
{
    if (this != &other) {
        if (file != nullptr) {
            std::fclose(file);
        }
        file = std::exchange(other.file, nullptr);
        identity = other.identity;
    }
    return *this;
}

void block_broken_pipe_signal()
{
#ifndef _WIN32
    // Blocked rather than ignored or caught: no handler runs, and the mask is
    // all a write needs to see EPIPE instead of the signal.
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    sigprocmask(SIG_BLOCK, &broken_pipe, nullptr);
#endif
}

void ensure_standard_descriptors()
{
#ifndef _WIN32
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number is this one. Without it the program
            // could not promise anything about its messages, so it stops.
            const int opened = open_retrying("/dev/null", O_RDWR);
            if (opened != descriptor) {
                std::_Exit(127);
            }
            ::fcntl(opened, F_SETFD, 0);
            closed_at_start[descriptor] = true;
        }
    }
#endif
}

bool names_standard_output(const char* path)
{
    if (std::strcmp(path, "-") == 0) {
        return true;
    }
#ifdef _WIN32
    return false;
#else
    return std::strcmp(path, "/dev/stdout") == 0 || std::strcmp(path, "/dev/fd/1") == 0;
#endif
}

bool destination_is_standard_output(const char* destination_path)
{
    if (names_standard_output(destination_path)) {
        return true;
    }
#ifdef _WIN32
    return false;
#else
    const FileIdentity destination = identify_path(destination_path);
    return destination.kind != FileKind::character_device && same_file(destination, identify(STDOUT_FILENO));
#endif
}

OpenResult open_source(const char* path, const char* destination_path, OwnedStream& source)
{
    if (std::strcmp(path, "-") != 0) {
        return open_source_path(path, destination_path, source);
    }
    OwnedStream input;
    const OpenResult adopted = adopt_standard(stdin, input);
    if (adopted.status != OpenStatus::opened) {
        return adopted;
    }
#ifndef _WIN32
    // A FIFO that is the destination as well would be waited on for ever:
    // this program holds its only writer (`0<> fifo`) or none will come.
    if (input.identity.kind == FileKind::fifo && same_file(input.identity, destination_identity(destination_path))) {
        input.file = nullptr;
        return overlapping(SourceOverlap::same_file);
    }
#endif
    source = std::move(input);
    return adopted;
}

OpenResult open_destination(const char* path, const OwnedStream& source, OwnedStream& destination)
{
    if (!names_standard_output(path)) {
        return open_destination_path(path, source, destination);
    }
    OwnedStream output;
    const OpenResult adopted = adopt_standard(stdout, output);
    if (adopted.status != OpenStatus::opened) {
        return adopted;
    }
    SourceOverlap overlap = SourceOverlap::same_file;
    if (overlaps(output.identity, source.identity, overlap)) {
        // Standard output stays open for the messages of other programs
        // the shell runs after this one.
        output.file = nullptr;
        return overlapping(overlap);
    }
    destination = std::move(output);
    return adopted;
}

int close_stream(OwnedStream& stream)
{
    std::FILE* file = std::exchange(stream.file, nullptr);
    if (file == nullptr || std::fclose(file) == 0) {
        return 0;
    }
    // Linux and most systems release the descriptor before they report an
    // interrupted close, and every byte was handed to the system already;
    // closing again could close another file.
    return errno == EINTR ? 0 : errno;
}

io::ReadOutcome FileSource::read_some(void* bytes, std::size_t count)
{
    io::ReadOutcome outcome;
    for (;;) {
        const auto got = system_read(descriptor_, bytes, count);
        if (got > 0) {
            outcome.got = static_cast<std::size_t>(got);
            return outcome;
        }
        if (got == 0) {
            outcome.end = io::ReadEnd::ended;
            return outcome;
        }
        if (errno != EINTR) {
            error_ = errno;
            outcome.end = io::ReadEnd::failed;
            return outcome;
        }
    }
}

FileSource::FileSource(const OwnedStream& stream) : descriptor_(descriptor_of(stream.file))
{
    raise_pipe_buffer(stream);
}

FileSink::FileSink(const OwnedStream& stream) : file_(stream.file), descriptor_(descriptor_of(stream.file))
{
    raise_pipe_buffer(stream);
}

bool FileSink::write_all(const void* bytes, std::size_t count)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const auto written = system_write(descriptor_, from, count);
        if (written > 0) {
            from += written;
            count -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            error_ = no_progress_error;
            return false;
        } else if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
    return true;
}

bool FileSink::flush()
{
    if (std::fflush(file_) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

Messages messages_for(const char* program, const char* destination_path)
{
    Messages messages;
    messages.program = program;
    if (destination_path != nullptr && destination_is_standard_output(destination_path)) {
        messages.stream = stderr;
    }
    return messages;
}

void print_message(const Messages& messages, const char* format, const char* path)
{
    // The formats are the programs' own fixed texts.
    std::fprintf(messages.stream, format, path);
}

void print_text(const Messages& messages, const char* text)
{
    std::fputs(text, messages.stream);
}

void flush_messages(const Messages& messages)
{
    std::fflush(messages.stream);
}

void print_error_lines(const Messages& messages, const char* lines)
{
    if (lines[0] == '\0') {
        return;
    }
    flush_messages(messages);
    std::fputs(lines, stderr);
}

void print_system_reason(const Messages& messages, const char* path, int error)
{
    flush_messages(messages);
    std::fprintf(stderr, "%s: %s: %s\n", messages.program, path, std::strerror(error != 0 ? error : EIO));
}

void print_reason_line(const Messages& messages, const char* line)
{
    flush_messages(messages);
    std::fprintf(stderr, "%s: %s\n", messages.program, line);
}

void print_overlap_reason(const Messages& messages, const RunPaths& paths, SourceOverlap overlap)
{
    const char* how = "";
    switch (overlap) {
    case SourceOverlap::same_file:
        how = "the same file as the source,";
        break;
    case SourceOverlap::loop_over_source:
        how = "a loop device backed by the source,";
        break;
    case SourceOverlap::source_loop_over_this:
        how = "the file behind the source, the loop device";
        break;
    case SourceOverlap::loop_over_same_file:
        how = "a loop device backed by the file behind the source, the loop device";
        break;
    }
    print_reason_format(messages, "%s: %s %s; it is left as it was", paths.destination, how, paths.source);
}

} // namespace platform
