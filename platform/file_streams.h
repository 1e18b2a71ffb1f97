// SPDX-License-Identifier: MIT
// The file side of the byte seam: an open file read or written with every
// call checked and retried when interrupted.
#ifndef PLATFORM_FILE_STREAMS_H
#define PLATFORM_FILE_STREAMS_H

#include <cstddef>
#include <cstdint>

#include "io/block_memory.h"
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
    // Anything but a regular file or a block device: a pipe, a socket, a
    // terminal, whose writer may be slow.
    [[nodiscard]] bool live() const override { return live_; }
    // A regular file's, by seeking; nothing for anything else.
    [[nodiscard]] std::optional<std::uint64_t> bytes_left() override;
    [[nodiscard]] bool move_by(std::int64_t offset) override;
    // The system's error number of the read that failed, kept for the
    // message that reports it: the engines report a failure as a status.
    [[nodiscard]] int error() const { return error_; }

private:
    int descriptor_;
    bool live_;
    bool regular_;
    int error_ = 0;
};

// The memory a FileSink gathers into: one block of io::sink_block_bytes,
// page-aligned, allocated before the destination is opened, so that memory
// too short for it never truncates a destination. Empty when memory is
// short.
using SinkBlock = io::OwnedBlock<unsigned char[]>;
[[nodiscard]] SinkBlock allocate_sink_block();

// The call a sink writes with, as system_files::write: the bytes it moved, 0,
// or -1 with errno set. Tests give their own to see the calls.
using WriteCall = std::int64_t (*)(int descriptor, const void* bytes, std::size_t count);

// The programs' byte sink. Every write it makes but the last is whole blocks
// of io::sink_block_bytes, so every one starts at a multiple of the block
// from where the sink started: whole pages, in calls large enough that the
// system's cost per call is small, whatever sizes the program hands it. A
// write of whole blocks while it holds nothing back goes straight from the
// caller's bytes; anything else is gathered in its block first, and what is
// short of a block is carried over to the next write or to flush(). An
// engine flushes an awaited sink mid-run as well, where a live source came
// short: the writes after that are no longer at multiples of the block,
// which only matters to a regular file, and that is never awaited.
class FileSink final : public io::ByteSink {
public:
    // `block` from allocate_sink_block; `write` null for the system's.
    FileSink(const OwnedFile& file, SinkBlock block, WriteCall write = nullptr);
    // False if a write fails or makes no progress; once one has, every
    // later call is false and writes nothing.
    bool write_all(const void* bytes, std::size_t count) override;
    // Writes what is carried over.
    bool flush() override;
    // Anything but a regular file or a block device: a pipe, a socket, a
    // terminal, whose reader may be waiting on each byte.
    [[nodiscard]] bool awaited() const override { return awaited_; }
    // The system's error number of the write that failed.
    [[nodiscard]] int error() const { return error_; }

private:
    bool write_out(const unsigned char* bytes, std::size_t count);

    int descriptor_;
    SinkBlock block_;
    WriteCall write_;
    bool awaited_;
    std::size_t carried_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

} // namespace platform

#endif
