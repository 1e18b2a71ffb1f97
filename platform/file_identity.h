// SPDX-License-Identifier: MIT
// What an open file is, as the same-file rule compares it: its type, its
// device and inode, and for a loop device the file behind it.
#ifndef PLATFORM_FILE_IDENTITY_H
#define PLATFORM_FILE_IDENTITY_H

#include <cstdint>

namespace platform {

// The type of file the system reports (what its first bytes show it is, is io::FileKind).
enum class FileType { regular, directory, character_device, block_device, fifo, other };

// What a descriptor is open on. `known` is false for a file the system gives
// no identity to (a pipe on Windows); such a file is never taken for
// another. A loop device (Linux) is backed by a file, whose identity its
// driver gives: writing either writes the other.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileType type = FileType::other;
    bool backed = false; // a loop device, backed by the file below
    std::uint64_t backing_device = 0;
    std::uint64_t backing_inode = 0;
};

// How a destination refused as the source is the source.
enum class SourceOverlap {
    same_file,
    loop_over_source,      // a loop device backed by the source
    source_loop_over_this, // the file behind the source, a loop device
    loop_over_same_file,   // both loop devices, backed by one file
};

[[nodiscard]] bool same_file(const FileIdentity& first, const FileIdentity& second);

// Whether writing the destination would write the source, and how: a
// character device (a terminal, /dev/null) may be both.
[[nodiscard]] bool overlaps(const FileIdentity& destination, const FileIdentity& source, SourceOverlap& overlap);

} // namespace platform

#endif
