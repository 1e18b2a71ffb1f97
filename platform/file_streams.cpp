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

// Every byte, through as many calls as the system needs; false with `error`
// set where a call fails or makes no progress.
bool write_through(WriteCall write, int descriptor, const unsigned char* bytes, std::size_t count, int& error)
{
    while (count > 0) {
        const std::int64_t written = write(descriptor, bytes, std::min(count, largest_write));
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            error = written == 0 ? no_progress_error : errno;
            return false;
        }
    }
    return true;
}

} // namespace

FileSource::FileSource(const OwnedFile& file) : descriptor_(file.descriptor)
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
        if (errno != EINTR) {
            error_ = errno;
            outcome.end = io::ReadEnd::failed;
            return outcome;
        }
    }
}

SinkBlock allocate_sink_block()
{
    return SinkBlock(static_cast<unsigned char*>(io::allocate_block(sink_memory_bytes)));
}

FileSink::FileSink(const OwnedFile& file, SinkBlock block, WriteCall write, Writing writing)
    : descriptor_(file.descriptor), block_(std::move(block)), write_(write != nullptr ? write : system_files::write),
      writing_(writing), filling_(block_.get())
{
    system_files::raise_pipe_buffer(file);
    behind_.start.body = write_blocks_behind;
    behind_.start.argument = this;
}

FileSink::~FileSink()
{
    if (behind_.thread.running) {
        static_cast<void>(wait_for_write_behind());
        tell_write_behind(BehindState::thread_to_end);
        system_threads::join(behind_.thread);
    }
}

// Writes each block it is handed until it is told to end.
void FileSink::write_blocks_behind(void* sink)
{
    FileSink& self = *static_cast<FileSink*>(sink);
    WriteBehind& behind = self.behind_;
    std::unique_lock held(behind.lock);
    for (;;) {
        behind.changed.wait(held, [&behind] { return behind.state != BehindState::nothing_to_write; });
        if (behind.state == BehindState::thread_to_end) {
            return;
        }
        held.unlock();
        int error = 0;
        const bool written = write_through(self.write_, self.descriptor_, behind.bytes, behind.count, error);
        held.lock();
        behind.failed = !written;
        behind.error = error;
        behind.state = BehindState::nothing_to_write;
        behind.changed.notify_one();
    }
}

void FileSink::tell_write_behind(BehindState state)
{
    {
        const std::lock_guard held(behind_.lock);
        behind_.state = state;
    }
    behind_.changed.notify_one();
}

bool FileSink::write_out(const unsigned char* bytes, std::size_t count)
{
    if (!write_through(write_, descriptor_, bytes, count, error_)) {
        failed_ = true;
        carried_ = 0;
        return false;
    }
    return true;
}

// Once the block handed to the thread is written: false if it or any write
// before failed (the error is then the sink's).
bool FileSink::wait_for_write_behind()
{
    if (!behind_.thread.running) {
        return !failed_;
    }
    {
        std::unique_lock held(behind_.lock);
        behind_.changed.wait(held, [this] { return behind_.state == BehindState::nothing_to_write; });
    }
    if (behind_.failed && !failed_) {
        failed_ = true;
        error_ = behind_.error;
        carried_ = 0;
    }
    return !failed_;
}

// The bytes go to the thread, started with the first, once the last it was
// handed are written; where no thread starts, they are written here.
bool FileSink::hand_over(const unsigned char* bytes, std::size_t count)
{
    if (!behind_.thread.running && !system_threads::start(behind_.start, behind_.thread)) {
        writing_ = Writing::in_line;
        return write_out(bytes, count);
    }
    if (!wait_for_write_behind()) {
        return false;
    }
    behind_.bytes = bytes;
    behind_.count = count;
    tell_write_behind(BehindState::block_to_write);
    return true;
}

// The full block is written behind, and the other block filled meanwhile.
bool FileSink::hand_over_full_block()
{
    carried_ = 0;
    const unsigned char* full = filling_;
    filling_ = filling_ == block_.get() ? block_.get() + io::sink_block_bytes : block_.get();
    return hand_over(full, io::sink_block_bytes);
}

bool FileSink::write_gathering(const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const std::size_t taken = std::min(count, io::sink_block_bytes - carried_);
        std::memcpy(filling_ + carried_, bytes, taken);
        carried_ += taken;
        bytes += taken;
        count -= taken;
        if (carried_ == io::sink_block_bytes && !hand_over_full_block()) {
            return false;
        }
    }
    return true;
}

bool FileSink::write_in_line(const void* bytes, std::size_t count)
{
    constexpr std::size_t block = io::sink_block_bytes;
    const auto* from = static_cast<const unsigned char*>(bytes);
    if (carried_ > 0) {
        const std::size_t taken = std::min(count, block - carried_);
        std::memcpy(filling_ + carried_, from, taken);
        carried_ += taken;
        from += taken;
        count -= taken;
        if (carried_ < block) {
            return true;
        }
        carried_ = 0;
        if (!write_out(filling_, block)) {
            return false;
        }
    }
    const std::size_t whole = count - count % block;
    if (whole > 0 && !write_out(from, whole)) {
        return false;
    }
    carried_ = count - whole;
    if (carried_ > 0) {
        std::memcpy(filling_, from + whole, carried_);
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
    if (writing_ == Writing::behind) {
        return write_gathering(static_cast<const unsigned char*>(bytes), count);
    }
    return write_in_line(bytes, count);
}

bool FileSink::write_lent(const void* bytes, std::size_t count)
{
    if (writing_ != Writing::behind || failed_ || carried_ != 0 || count == 0 || count % io::sink_block_bytes != 0) {
        return write_all(bytes, count);
    }
    return hand_over(static_cast<const unsigned char*>(bytes), count);
}

bool FileSink::flush()
{
    if (!wait_for_write_behind()) {
        return false;
    }
    const std::size_t carried = carried_;
    carried_ = 0;
    return write_out(filling_, carried);
}

} // namespace platform
