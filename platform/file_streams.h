// SPDX-License-Identifier: MIT
// The file side of the byte seam: an open file read or written with every
// call checked and retried when interrupted.
#ifndef PLATFORM_FILE_STREAMS_H
#define PLATFORM_FILE_STREAMS_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "io/block_memory.h"
#include "io/byte_streams.h"
#include "platform/open_files.h"
#include "platform/system_threads.h"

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

// The memory a FileSink gathers into: two blocks of io::sink_block_bytes,
// page-aligned, one filled while the other is written, allocated before the
// destination is opened, so that memory too short for them never truncates
// a destination. Empty when memory is short.
using SinkBlock = io::OwnedBlock<unsigned char[]>;
inline constexpr std::size_t sink_memory_bytes = 2 * io::sink_block_bytes;
[[nodiscard]] SinkBlock allocate_sink_block();

// The call a sink writes with, as system_files::write: the bytes it moved, 0,
// or -1 with errno set. Tests give their own to see the calls.
using WriteCall = std::int64_t (*)(int descriptor, const void* bytes, std::size_t count);

// Where a sink's writes are made. `behind`: on a thread of the sink's own,
// started when the first block is full, so that the system's copy of one
// block into the file runs beside the program filling the next (on two
// cores a binary encode took a fifth less time). A write that fails there
// fails the sink's next call. Where no thread can be started, the writes
// are made in line.
enum class Writing { in_line, behind };

// What the sink's thread is to do next.
enum class BehindState { nothing_to_write, block_to_write, thread_to_end };

// The block being written behind and how its write ended; the sink's thread
// and the caller meet on `state`.
struct WriteBehind {
    std::mutex lock;
    std::condition_variable changed;
    BehindState state = BehindState::nothing_to_write;
    const unsigned char* bytes = nullptr;
    std::size_t count = 0;
    bool failed = false; // the sink hands the thread nothing after this
    int error = 0;
    system_threads::Start start;
    system_threads::Handle thread;
};

// The programs' byte sink. Every write it makes but the last is whole blocks
// of io::sink_block_bytes, so every one starts at a multiple of the block
// from where the sink started: whole pages, in calls large enough that the
// system's cost per call is small, whatever sizes the program hands it. In
// line, a write of whole blocks while it holds nothing back goes straight
// from the caller's bytes; anything else is gathered in its block first,
// and what is short of a block is carried over to the next write or to
// flush(). Written behind, every byte of write_all is gathered, and the
// caller's bytes are its own again when it returns; whole blocks lent
// (write_lent) while nothing is carried go from the caller's bytes.
class FileSink final : public io::ByteSink {
public:
    // `block` from allocate_sink_block; `write` null for the system's.
    FileSink(const OwnedFile& file, SinkBlock block, WriteCall write = nullptr, Writing writing = Writing::in_line);
    // Waits for the write behind, if one is under way.
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    // False if a write fails or makes no progress; once one has, every
    // later call is false and writes nothing.
    bool write_all(const void* bytes, std::size_t count) override;
    // Written behind, whole blocks lent while nothing is carried are
    // written from the caller's bytes, the next call waiting for that.
    bool write_lent(const void* bytes, std::size_t count) override;
    // Writes what is carried over, once the write behind has ended.
    bool flush() override;
    // The system's error number of the write that failed.
    [[nodiscard]] int error() const { return error_; }

private:
    bool write_out(const unsigned char* bytes, std::size_t count);
    bool write_in_line(const void* bytes, std::size_t count);
    bool write_gathering(const unsigned char* bytes, std::size_t count);
    bool hand_over_full_block();
    bool hand_over(const unsigned char* bytes, std::size_t count);
    bool wait_for_write_behind();
    void tell_write_behind(BehindState state);
    // The thread's body, `sink` a FileSink.
    static void write_blocks_behind(void* sink);

    int descriptor_;
    SinkBlock block_;
    WriteCall write_;
    Writing writing_;
    unsigned char* filling_; // the block being gathered
    std::size_t carried_ = 0;
    bool failed_ = false;
    int error_ = 0;
    WriteBehind behind_;
};

} // namespace platform

#endif
