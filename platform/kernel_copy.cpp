// SPDX-License-Identifier: MIT
#include "kernel_copy.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifdef __linux__
// Large enough that the calls cost nothing next to the bytes, small enough
// to fit a 32-bit size and not to hold one call for seconds.
constexpr std::size_t call_bytes = std::size_t{1} << 30U;

enum class Method { none, copy_file_range, splice };

Method method_for(const FileIdentity& from, const FileIdentity& to)
{
    const bool from_fits = from.kind == FileKind::regular || from.kind == FileKind::fifo;
    const bool to_fits = to.kind == FileKind::regular || to.kind == FileKind::fifo;
    if (!from_fits || !to_fits) {
        return Method::none;
    }
    if (from.kind == FileKind::regular && to.kind == FileKind::regular) {
        return Method::copy_file_range;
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

KernelCopy copy_in_kernel([[maybe_unused]] const OwnedStream& source, [[maybe_unused]] const OwnedStream& destination,
                          [[maybe_unused]] std::uint64_t count)
{
    KernelCopy copy;
#ifdef __linux__
    const Method method = method_for(source.identity, destination.identity);
    if (method == Method::none || source.file == nullptr || destination.file == nullptr) {
        return copy;
    }
    const int from = ::fileno(source.file);
    const int to = ::fileno(destination.file);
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
