// SPDX-License-Identifier: MIT
#include "platform/file_streams.h"

#include <cerrno>

#include "platform/system_files.h"

namespace platform {

namespace {

// A write that reports success without writing anything would otherwise be
// retried for ever.
constexpr int no_progress_error = EIO;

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

FileSink::FileSink(const OwnedFile& file) : descriptor_(file.descriptor)
{
    system_files::raise_pipe_buffer(file);
}

bool FileSink::write_all(const void* bytes, std::size_t count)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        const std::int64_t written = system_files::write(descriptor_, from, count);
        if (written > 0) {
            from += written;
            count -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            error_ = no_progress_error;
            return false;
        } else if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
    return true;
}

bool FileSink::flush()
{
    return true;
}

} // namespace platform
