// SPDX-License-Identifier: MIT
#include "platform/kernel_copy.h"

#include <cerrno>
#include <cstddef>

#ifdef __linux__
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifdef __linux__
// Large enough that the calls cost nothing next to the bytes, small enough
// to fit a 32-bit size and not to hold one call for seconds.
constexpr std::size_t call_bytes = std::size_t{1} << 30U;

// ext2, ext3 and ext4 share the number.
constexpr unsigned long ext4_magic = 0xEF53;

enum class Method { none, copy_file_range, splice };

// ext4 has no copy of its own: the kernel's copy between two of its files
// moves the pages through a pipe 64 KiB at a time, slower than riffpeel's
// read and write calls (bench/README.md). A file system that copies by
// itself (sharing extents, or a server copying on its side) is spared the
// bytes crossing the machine at all.
bool copies_by_itself(int descriptor)
{
    struct statfs system {};
    return ::fstatfs(descriptor, &system) == 0 && static_cast<unsigned long>(system.f_type) != ext4_magic;
}

Method method_for(const FileIdentity& from, const FileIdentity& to, int to_descriptor)
{
    const bool from_fits = from.type == FileType::regular || from.type == FileType::fifo;
    const bool to_fits = to.type == FileType::regular || to.type == FileType::fifo;
    if (!from_fits || !to_fits) {
        return Method::none;
    }
    if (from.type == FileType::regular && to.type == FileType::regular) {
        return copies_by_itself(to_descriptor) ? Method::copy_file_range : Method::none;
    }
    return Method::splice;
}

ssize_t move_once(Method method, int from, int to, std::size_t count)
{
    if (method == Method::copy_file_range) {
        return ::copy_file_range(from, nullptr, to, nullptr, count, 0U);
    }
    return ::splice(from, nullptr, to, nullptr, count, SPLICE_F_MOVE);
}
#endif

} // namespace

KernelCopy copy_in_kernel([[maybe_unused]] const OwnedFile& source, [[maybe_unused]] const OwnedFile& destination,
                          [[maybe_unused]] std::uint64_t count)
{
    KernelCopy copy;
#ifdef __linux__
    if (source.descriptor < 0 || destination.descriptor < 0) {
        return copy;
    }
    const int from = source.descriptor;
    const int to = destination.descriptor;
    const Method method = method_for(source.identity, destination.identity, to);
    if (method == Method::none) {
        return copy;
    }
    while (copy.copied < count) {
        const std::uint64_t left = count - copy.copied;
        const std::size_t want = left < call_bytes ? static_cast<std::size_t>(left) : call_bytes;
        const ssize_t moved = move_once(method, from, to, want);
        if (moved > 0) {
            copy.copied += static_cast<std::uint64_t>(moved);
        } else if (moved == 0 || errno != EINTR) {
            return copy;
        }
    }
    copy.finished = true;
#endif
    return copy;
}

} // namespace platform
