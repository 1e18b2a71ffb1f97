// SPDX-License-Identifier: MIT
// The POSIX half of system_files.h.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/loop.h>
#include <sys/ioctl.h>
#endif

#include "platform/system_files.h"

namespace platform::system_files {

namespace {

// Which of descriptors 0, 1 and 2 ensure_standard_descriptors found closed:
// a fact of the process, set once before anything is opened.
bool closed_descriptors[3] = {};

#ifdef F_SETPIPE_SZ
// As large as pcmz's writes.
constexpr std::size_t pipe_buffer_bytes = std::size_t{1024} * 1024;
#endif

FileType type_of(mode_t mode)
{
    if (S_ISREG(mode)) {
        return FileType::regular;
    }
    if (S_ISDIR(mode)) {
        return FileType::directory;
    }
    if (S_ISCHR(mode)) {
        return FileType::character_device;
    }
    if (S_ISFIFO(mode)) {
        return FileType::fifo;
    }
    if (S_ISBLK(mode)) {
        return FileType::block_device;
    }
    return FileType::other;
}

FileIdentity identity_of(const struct stat& status)
{
    FileIdentity identity;
    identity.known = true;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.type = type_of(status.st_mode);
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

FileIdentity identify_path(const char* path)
{
    struct stat status {};
    if (::stat(path, &status) != 0) {
        return FileIdentity{};
    }
    return identity_of(status);
}

// The identity of what the destination argument names, without opening it.
FileIdentity destination_identity(const char* destination_path)
{
    if (std::strcmp(destination_path, "-") == 0 || names_standard_output_otherwise(destination_path)) {
        return identify(STDOUT_FILENO);
    }
    return identify_path(destination_path);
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

} // namespace

std::int64_t bytes_left(int descriptor)
{
    struct stat status {};
    const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
    if (position < 0 || ::fstat(descriptor, &status) != 0) {
        return -1;
    }
    return status.st_size > position ? static_cast<std::int64_t>(status.st_size - position) : 0;
}

bool move_by(int descriptor, std::int64_t offset)
{
    return ::lseek(descriptor, static_cast<off_t>(offset), SEEK_CUR) >= 0;
}

std::int64_t read(int descriptor, void* bytes, std::size_t count)
{
    return ::read(descriptor, bytes, count);
}

std::int64_t write(int descriptor, const void* bytes, std::size_t count)
{
    return ::write(descriptor, bytes, count);
}

int close(int descriptor)
{
    return ::close(descriptor);
}

bool wait_until_ready(int descriptor, Readiness readiness)
{
    pollfd waited{};
    waited.fd = descriptor;
    waited.events = readiness == Readiness::readable ? POLLIN : POLLOUT;
    for (;;) {
        // An error or hang-up on the descriptor ends the wait too: the next
        // read or write then meets it and reports it.
        if (::poll(&waited, 1, -1) >= 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

FileIdentity identify(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return FileIdentity{};
    }
    FileIdentity identity = identity_of(status);
    if (identity.type == FileType::block_device) {
        note_backing_file(descriptor, identity);
    }
    return identity;
}

bool closed_at_start(int descriptor)
{
    return descriptor >= 0 && descriptor <= 2 && closed_descriptors[descriptor];
}

void ensure_standard_descriptors()
{
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number is this one. Without it the program
            // could not promise anything about its messages, so it stops.
            const int opened = open_retrying("/dev/null", O_RDWR);
            if (opened != descriptor) {
                std::_Exit(127);
            }
            ::fcntl(opened, F_SETFD, 0);
            closed_descriptors[descriptor] = true;
        }
    }
}

void block_write_signals()
{
    // Blocked rather than ignored or caught: no handler runs, and the mask is
    // all a write needs to fail with EPIPE where the reader has gone, and
    // with EFBIG at the file size limit (ulimit -f), instead of the signal
    // ending the run without a message.
    sigset_t write_signals;
    sigemptyset(&write_signals);
    sigaddset(&write_signals, SIGPIPE);
    sigaddset(&write_signals, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &write_signals, nullptr);
}

bool names_standard_output_otherwise(const char* path)
{
    return std::strcmp(path, "/dev/stdout") == 0 || std::strcmp(path, "/dev/fd/1") == 0;
}

bool is_file_of_standard_output(const char* destination_path)
{
    const FileIdentity destination = identify_path(destination_path);
    return destination.type != FileType::character_device && same_file(destination, identify(STDOUT_FILENO));
}

OpenResult adopt_standard(int descriptor, FileIdentity& identity)
{
    identity = identify(descriptor);
    if (!identity.known) {
        return failure(errno);
    }
    return OpenResult{OpenStatus::opened, 0};
}

bool input_fifo_is_destination(const FileIdentity& input, const char* destination_path)
{
    return same_file(input, destination_identity(destination_path));
}

OpenResult open_source_path(const char* path, const char* destination_path, OwnedFile& source)
{
    // Standard input by another name: the null device stands in for it.
    if (closed_at_start(STDIN_FILENO) &&
        (std::strcmp(path, "/dev/stdin") == 0 || std::strcmp(path, "/dev/fd/0") == 0)) {
        return failure(EBADF);
    }
    // Opening a FIFO waits for its writer, which would never come if it is
    // the destination as well: that is told from the names first. Opening
    // it without waiting instead would lose a writer that comes and goes
    // before the reading starts. The open files are compared again later.
    const FileIdentity named = identify_path(path);
    if (named.type == FileType::fifo && same_file(named, destination_identity(destination_path))) {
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
    if (identity.type == FileType::directory) {
        return refuse(descriptor, EISDIR);
    }
    return adopt(descriptor, identity, source);
}

OpenResult open_destination_path(const char* path, const OwnedFile& source, OwnedFile& destination)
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
    if (!clear_non_blocking(descriptor) || (identity.type == FileType::regular && !truncate_retrying(descriptor))) {
        return refuse(descriptor, errno);
    }
    return adopt(descriptor, identity, destination);
}

// A pipe of the default 64 KiB passes a block in many pieces, each a wait
// for the program on the other end, which then waits in turn; where the
// system allows a larger one, a whole block goes at once and both ends run
// side by side. Refused above the user's limit, which changes nothing else.
void raise_pipe_buffer([[maybe_unused]] const OwnedFile& file)
{
#ifdef F_SETPIPE_SZ
    if (file.identity.type == FileType::fifo) {
        ::fcntl(file.descriptor, F_SETPIPE_SZ, static_cast<int>(pipe_buffer_bytes));
    }
#endif
}

} // namespace platform::system_files
