// SPDX-License-Identifier: MIT
// The system's half of opening, identifying, reading, writing and closing a
// file: one interface, built from system_files_posix.cpp or
// system_files_windows.cpp, so that no other file of the project holds a
// system's #ifdef for files. Only platform/ includes it.
#ifndef PLATFORM_SYSTEM_FILES_H
#define PLATFORM_SYSTEM_FILES_H

#include <cstddef>
#include <cstdint>

#include "platform/open_files.h"

namespace platform::system_files {

// What a read or write call returned: the bytes it moved, 0, or -1 with errno
// set. A call moves at most what the system takes in one.
[[nodiscard]] std::int64_t read(int descriptor, void* bytes, std::size_t count);
[[nodiscard]] std::int64_t write(int descriptor, const void* bytes, std::size_t count);
// 0, or -1 with errno set.
int close(int descriptor);
// For a regular file: the bytes from the descriptor's position to the
// file's end, and moving the position by `offset` (back where negative);
// -1 (errno set) and false where the system refuses.
[[nodiscard]] std::int64_t bytes_left(int descriptor);
[[nodiscard]] bool move_by(int descriptor, std::int64_t offset);

// The identity of an open descriptor; `known` false (errno set) where it
// cannot be read.
[[nodiscard]] FileIdentity identify(int descriptor);

// Whether ensure_standard_descriptors found descriptor 0, 1 or 2 closed.
[[nodiscard]] bool closed_at_start(int descriptor);
void ensure_standard_descriptors();
void block_write_signals();

// The system's other names of standard output (/dev/stdout), `-` aside.
[[nodiscard]] bool names_standard_output_otherwise(const char* path);
// Whether the destination, not a name of standard output, is the file
// standard output is open on.
[[nodiscard]] bool is_file_of_standard_output(const char* destination_path);

// Descriptor 0 or 1 made ready for binary reading or writing: its identity,
// refused where it cannot be read (on the systems where that is a fault).
[[nodiscard]] OpenResult adopt_standard(int descriptor, FileIdentity& identity);
// Whether standard input, a FIFO, is what the destination names: no writer
// would ever come.
[[nodiscard]] bool input_fifo_is_destination(const FileIdentity& input, const char* destination_path);

// Opening a named source or destination, compared and truncated as
// open_files.h says.
[[nodiscard]] OpenResult open_source_path(const char* path, const char* destination_path, OwnedFile& source);
[[nodiscard]] OpenResult open_destination_path(const char* path, const OwnedFile& source, OwnedFile& destination);

// The steps of an open both halves share (open_files.cpp).
[[nodiscard]] OpenResult failure(int error);
// A failure after the open: the descriptor is closed again, `error` kept.
[[nodiscard]] OpenResult refuse(int descriptor, int error);
// Closes a descriptor that no file owns yet, keeping errno.
void discard_descriptor(int descriptor);
[[nodiscard]] OpenResult overlapping(SourceOverlap overlap);
// Hands an open descriptor to the file that owns it from now on.
[[nodiscard]] OpenResult adopt(int descriptor, const FileIdentity& identity, OwnedFile& file);

// Which way a descriptor left non-blocking by the program's parent is
// waited on.
enum class Readiness { readable, writable };
// Waits until a read or write would not fail with EAGAIN again; false
// (errno set) where the wait itself fails.
[[nodiscard]] bool wait_until_ready(int descriptor, Readiness readiness);

// A pipe's buffer raised to a whole block where the system allows it.
void raise_pipe_buffer(const OwnedFile& file);

} // namespace platform::system_files

#endif
