// SPDX-License-Identifier: MIT
// The file side of the byte seam: an open file read or written with every
// call checked and retried when interrupted.
#ifndef PLATFORM_FILE_STREAMS_H
#define PLATFORM_FILE_STREAMS_H

#include <cstddef>

#include "io/byte_streams.h"
#include "platform/open_files.h"

namespace platform {

// The programs' byte source. Every source is read, a large file too:
// mapped, it would end the run by a signal where another program cuts the
// file short, and it was no faster than reads into page-aligned buffers.
class FileSource final : public io::ByteSource {
public:
    explicit FileSource(const OwnedFile& file);
    io::ReadOutcome read_some(void* bytes, std::size_t count) override;
    // The system's error number of the read that failed, kept for the
    // message that reports it: the engines report a failure as a status.
    [[nodiscard]] int error() const { return error_; }

private:
    int descriptor_;
    int error_ = 0;
};

// The programs' byte sink, written as the source is read. It holds nothing
// back: each block goes to the system as it is given.
class FileSink final : public io::ByteSink {
public:
    explicit FileSink(const OwnedFile& file);
    // False if a write fails or makes no progress.
    bool write_all(const void* bytes, std::size_t count) override;
    bool flush() override;
    [[nodiscard]] int error() const { return error_; }

private:
    int descriptor_;
    int error_ = 0;
};

} // namespace platform

#endif
