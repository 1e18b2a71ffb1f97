// SPDX-License-Identifier: MIT
#include "platform/file_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_files.h"

namespace platform {

namespace {

// A write that reports success without writing anything would otherwise be
// retried for ever.
constexpr int no_progress_error = EIO;

// Linux moves at most 2 GiB less a page in one write: a call asked for no
// more than whole blocks below that keeps the next call on a block.
constexpr std::size_t largest_write = std::size_t{1} << 30U;

// Whether a call that failed with `error` is to be made again: one that a
// signal interrupted, and one on a standard stream that the program's
// parent left non-blocking (some language run-times and editors do), once
// the stream is ready, since the run would have waited for it there.
bool call_again(int error, int descriptor, system_files::Readiness readiness)
{
    if (error == EINTR) {
        return true;
    }
    return (error == EAGAIN || error == EWOULDBLOCK) && system_files::wait_until_ready(descriptor, readiness);
}

} // namespace

namespace {

// A regular file has all its bytes at once and takes whole blocks best; a
// block device is written through the page cache as one.
bool is_stream(const OwnedFile& file)
{
    return file.identity.type != FileType::regular && file.identity.type != FileType::block_device;
}

} // namespace

FileSource::FileSource(const OwnedFile& file)
    : descriptor_(file.descriptor), live_(is_stream(file)), regular_(file.identity.type == FileType::regular)
{
    system_files::raise_pipe_buffer(file);
}

io::ReadOutcome FileSource::read_some(void* bytes, std::size_t count)
{
    io::ReadOutcome outcome;
    for (;;) {
        const std::int64_t got = system_files::read(descriptor_, bytes, count);
        if (got > 0) {
            outcome.got = static_cast<std::size_t>(got);
            return outcome;
        }
        if (got == 0) {
            outcome.end = io::ReadEnd::ended;
            return outcome;
        }
        if (call_again(errno, descriptor_, system_files::Readiness::readable)) {
            continue;
        }
        error_ = errno;
        outcome.end = io::ReadEnd::failed;
        return outcome;
    }
}

std::optional<std::uint64_t> FileSource::bytes_left()
{
    if (!regular_) {
        return std::nullopt;
    }
    const std::int64_t left = system_files::bytes_left(descriptor_);
    if (left < 0) {
        error_ = errno;
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(left);
}

bool FileSource::move_by(std::int64_t offset)
{
    if (!regular_) {
        return false;
    }
    if (!system_files::move_by(descriptor_, offset)) {
        error_ = errno;
        return false;
    }
    return true;
}

SinkBlock allocate_sink_block()
{
    return SinkBlock(static_cast<unsigned char*>(io::allocate_block(io::sink_block_bytes)));
}

FileSink::FileSink(const OwnedFile& file, SinkBlock block, WriteCall write)
    : descriptor_(file.descriptor), block_(std::move(block)), write_(write != nullptr ? write : system_files::write),
      awaited_(is_stream(file))
{
    system_files::raise_pipe_buffer(file);
}

bool FileSink::write_out(const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const std::int64_t written = write_(descriptor_, bytes, std::min(count, largest_write));
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (written == 0 || !call_again(errno, descriptor_, system_files::Readiness::writable)) {
            failed_ = true;
            error_ = written == 0 ? no_progress_error : errno;
            carried_ = 0;
            return false;
        }
    }
    return true;
}

bool FileSink::write_all(const void* bytes, std::size_t count)
{
    if (failed_) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    constexpr std::size_t block = io::sink_block_bytes;
    const auto* from = static_cast<const unsigned char*>(bytes);
    if (carried_ > 0) {
        const std::size_t taken = std::min(count, block - carried_);
        std::memcpy(block_.get() + carried_, from, taken);
        carried_ += taken;
        from += taken;
        count -= taken;
        if (carried_ < block) {
            return true;
        }
        carried_ = 0;
        if (!write_out(block_.get(), block)) {
            return false;
        }
    }
    const std::size_t whole = count - count % block;
    if (whole > 0 && !write_out(from, whole)) {
        return false;
    }
    carried_ = count - whole;
    if (carried_ > 0) {
        std::memcpy(block_.get(), from + whole, carried_);
    }
    return true;
}

bool FileSink::flush()
{
    if (failed_) {
        return false;
    }
    const std::size_t carried = carried_;
    carried_ = 0;
    return write_out(block_.get(), carried);
}

} // namespace platform
