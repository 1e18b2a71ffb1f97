// SPDX-License-Identifier: MIT
// Copying a run's bytes from its source to its destination inside the
// kernel, where the system can: no buffer of the program's, no copy into it
// and out again. Whatever this copy leaves undone is the caller's to copy
// its own way, so a system, a file system or a kind of file that refuses is
// never an error here.
#ifndef PLATFORM_KERNEL_COPY_H
#define PLATFORM_KERNEL_COPY_H

#include <cstdint>

#include "platform/open_files.h"

namespace platform {

struct KernelCopy {
    std::uint64_t copied = 0; // bytes moved; both descriptors stand past them
    bool finished = false;    // all `count` bytes were moved
};

// Moves up to `count` bytes from where the source's descriptor stands to
// where the destination's stands: copy_file_range between two regular
// files (unless the destination is on ext4, where it is slower than a
// loop), splice where either side is a pipe, nothing otherwise or on a
// system without them. A count no file reaches (UINT64_MAX) moves every
// byte up to the source's end. It stops early, without a word, at the
// source's end, at the first call that is refused (another file system, a
// destination opened to append, a filter of system calls) and at the first
// call that fails, whichever side failed: the caller copies the rest
// through read and write, which find the end again or meet a lasting fault
// on its own side, and so report it as they always have.
[[nodiscard]] KernelCopy copy_in_kernel(const OwnedFile& source, const OwnedFile& destination, std::uint64_t count);

} // namespace platform

#endif
