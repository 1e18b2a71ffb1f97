// SPDX-License-Identifier: MIT
// The Windows half of system_files.h.
#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/system_files.h"

namespace platform::system_files {

namespace {

using SystemSize = unsigned int;
// _read and _write return an int, so one call must not move more than INT_MAX bytes; 1 GiB stays
// below that.
constexpr std::size_t largest_call = 1U << 30U;

// Clamps before narrowing to 32 bits. A bare cast would turn a request for 4 GiB into 0 bytes, and
// a read of 0 looks like the end of the file. A caller with more than 1 GiB to move has to call
// again.
SystemSize call_size(std::size_t count)
{
    return static_cast<SystemSize>(count < largest_call ? count : largest_call);
}

} // namespace

std::int64_t bytes_left(int descriptor)
{
    struct _stat64 status {};
    const __int64 position = _lseeki64(descriptor, 0, SEEK_CUR);
    if (position < 0 || _fstat64(descriptor, &status) != 0) {
        return -1;
    }
    // A position beyond the end gives 0, not a negative count: size 1000 and position 1200 leave
    // nothing.
    return status.st_size > position ? static_cast<std::int64_t>(status.st_size - position) : 0;
}

bool move_by(int descriptor, std::int64_t offset)
{
    return _lseeki64(descriptor, offset, SEEK_CUR) >= 0;
}

std::int64_t read(int descriptor, void* bytes, std::size_t count)
{
    return _read(descriptor, bytes, call_size(count));
}

std::int64_t write(int descriptor, const void* bytes, std::size_t count)
{
    return _write(descriptor, bytes, call_size(count));
}

int close(int descriptor)
{
    return _close(descriptor);
}

// The C run-time's descriptors never fail with EAGAIN: nothing to wait for.
bool wait_until_ready(int /*descriptor*/, Readiness /*readiness*/)
{
    return true;
}

// Consoles and pipes come back with a type but with `known` false. Callers therefore treat an
// unknown identity as a failure only when the type is regular.
FileIdentity identify(int descriptor)
{
    FileIdentity identity;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        identity.type = FileType::character_device;
        return identity;
    case FILE_TYPE_PIPE:
        // No file a path names on Windows can be a pipe opened elsewhere.
        identity.type = FileType::fifo;
        return identity;
    default:
        break;
    }
    // A file on a disk: one whose identity cannot be read is refused.
    identity.type = FileType::regular;
    BY_HANDLE_FILE_INFORMATION information;
    // The type is already regular here, so a failed query returns regular with `known` false, the
    // pair that both open functions refuse. errno is set by hand because Win32 calls do not set
    // it.
    if (GetFileInformationByHandle(handle, &information) == 0) {
        errno = EIO;
        return identity;
    }
    identity.known = true;
    identity.device = information.dwVolumeSerialNumber;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    identity.inode = (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow;
    identity.type =
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::directory : FileType::regular;
    return identity;
}

bool closed_at_start(int /*descriptor*/)
{
    return false;
}

void ensure_standard_descriptors() {}

void block_write_signals() {}

bool names_standard_output_otherwise(const char* /*path*/)
{
    return false;
}

bool is_file_of_standard_output(const char* /*destination_path*/)
{
    return false;
}

OpenResult adopt_standard(int descriptor, FileIdentity& identity)
{
    // In text mode the C run-time would translate line endings and take a Ctrl-Z in the input for
    // its end, so this must come before the first read or write.
    _setmode(descriptor, _O_BINARY);
    identity = identify(descriptor);
    return OpenResult{OpenStatus::opened, 0};
}

bool input_fifo_is_destination(const FileIdentity& /*input*/, const char* /*destination_path*/)
{
    return false;
}

OpenResult open_source_path(const char* path, const char* /*destination_path*/, OwnedFile& source)
{
    const int descriptor = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        return failure(errno);
    }
    const FileIdentity identity = identify(descriptor);
    if (identity.type == FileType::regular && !identity.known) {
        return refuse(descriptor, EIO);
    }
    if (identity.type == FileType::directory) {
        return refuse(descriptor, EISDIR);
    }
    return adopt(descriptor, identity, source);
}

OpenResult open_destination_path(const char* path, const OwnedFile& source, OwnedFile& destination)
{
    // Opened without _O_TRUNC because the path may name the source, whose bytes would be lost
    // before the comparison below.
    const int descriptor = _open(path, _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return failure(errno);
    }
    const FileIdentity identity = identify(descriptor);
    if (identity.type == FileType::regular && !identity.known) {
        return refuse(descriptor, EIO);
    }
    SourceOverlap overlap = SourceOverlap::same_file;
    if (overlaps(identity, source.identity, overlap)) {
        discard_descriptor(descriptor);
        return overlapping(overlap);
    }
    // Reached only once the file is known not to overlap the source. Without it, writing 200 bytes
    // over an old file of 500 would leave 300 old bytes at the end. Pipes and devices have no
    // length to cut.
    if (identity.type == FileType::regular && _chsize_s(descriptor, 0) != 0) {
        return refuse(descriptor, errno);
    }
    return adopt(descriptor, identity, destination);
}

void raise_pipe_buffer(const OwnedFile& /*file*/) {}

} // namespace platform::system_files
