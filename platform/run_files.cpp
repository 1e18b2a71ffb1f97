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
#include <unistd.h>
#endif

namespace platform {

namespace {

// A write that reports success without writing anything would otherwise be
// retried for ever.
constexpr int no_progress_error = EIO;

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

FileIdentity identify(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return FileIdentity{};
    }
    return identity_of(status);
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
    if (identity.kind != FileKind::character_device && same_file(identity, source.identity)) {
        discard_descriptor(descriptor);
        return OpenResult{OpenStatus::is_source, 0};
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
    if (identity.kind != FileKind::character_device && same_file(identity, source.identity)) {
        discard_descriptor(descriptor);
        return OpenResult{OpenStatus::is_source, 0};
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
    if (std::strcmp(path, "-") == 0) {
        return adopt_standard(stdin, source);
    }
    return open_source_path(path, destination_path, source);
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
    if (output.identity.kind != FileKind::character_device && same_file(output.identity, source.identity)) {
        // Standard output stays open for the messages of other programs
        // the shell runs after this one.
        output.file = nullptr;
        return OpenResult{OpenStatus::is_source, 0};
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

void print_system_reason(const Messages& messages, const char* path, int error)
{
    std::fflush(messages.stream);
    std::fprintf(stderr, "%s: %s: %s\n", messages.program, path, std::strerror(error != 0 ? error : EIO));
}

void print_reason_line(const Messages& messages, const char* line)
{
    std::fflush(messages.stream);
    std::fprintf(stderr, "%s: %s\n", messages.program, line);
}

} // namespace platform
