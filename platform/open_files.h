// SPDX-License-Identifier: MIT
// Opening the two files a run names, `-` being a standard stream, refusing a
// destination that is the source under any name, and closing them: the same
// for both programs on every system (the system's half is
// system_files.h).
#ifndef PLATFORM_OPEN_FILES_H
#define PLATFORM_OPEN_FILES_H

#include "platform/file_identity.h"

namespace platform {

// An open descriptor and what it is open on, closed unchecked if nobody
// closed it first: only a failure path that has already failed leaves that
// to it.
struct OwnedFile {
    int descriptor = -1;
    FileIdentity identity;

    OwnedFile() = default;
    ~OwnedFile();
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    OwnedFile(OwnedFile&& other) noexcept;
    OwnedFile& operator=(OwnedFile&& other) noexcept;
};

enum class OpenStatus {
    opened,
    failed,    // `error` holds the system's error number
    is_source, // the destination is the file the source is open on
};

struct OpenResult {
    OpenStatus status = OpenStatus::failed;
    int error = 0;
    SourceOverlap overlap = SourceOverlap::same_file; // for is_source
};

// Descriptors 0, 1 and 2 are opened on the null device where they are
// closed, so that no file a run opens can take one of their numbers and
// receive its messages. To be called before anything is opened. The null
// device stands in for messages only: `-` naming a descriptor that was
// closed is refused as a file that cannot be opened (EBADF).
void ensure_standard_descriptors();

// A destination whose reader has gone away (a pipe into `head`) fails its
// next write with EPIPE, and one at the file size limit (`ulimit -f`) with
// EFBIG, a write error like any other, instead of ending the run by SIGPIPE
// or SIGXFSZ. To be called before anything is written.
void block_write_signals();

// True for the names that mean standard output itself: `-`, and where the
// system has them /dev/stdout and /dev/fd/1. Such a destination is written
// through descriptor 1 as it is, never reopened or truncated.
[[nodiscard]] bool names_standard_output(const char* path);

// True when the run's destination is what standard output is: a name of it,
// or the same file (`prog ... out > out`). Such a run prints its messages on
// standard error, so that the destination receives only the data. A
// character device (a terminal, /dev/null) is not taken for a file here.
[[nodiscard]] bool destination_is_standard_output(const char* destination_path);

// Opens the source for binary reading, `-` being standard input, and
// refuses a directory (EISDIR). A FIFO waits for its writer, as opening one
// does, except that it is refused as is_source first when the destination
// names the same FIFO: no writer would ever come. Such a FIFO is never
// opened; standard input that is such a FIFO is refused before it is read.
// On Windows a disk file whose identity cannot be read is refused.
[[nodiscard]] OpenResult open_source(const char* path, const char* destination_path, OwnedFile& source);

// Opens the destination for binary writing, `-` being standard output. The
// file is opened without truncating it and compared with the open source by
// device and inode: the same file, whatever its type, is refused unless it
// is a character device, and so is a loop device backed by the source or
// the file behind a source that is a loop device; an identity that cannot
// be read is a failure. Only then is a regular file truncated.
[[nodiscard]] OpenResult open_destination(const char* path, const OwnedFile& source, OwnedFile& destination);

// Closes the file; 0 or the system's error number.
[[nodiscard]] int close_file(OwnedFile& file);

} // namespace platform

#endif
