// SPDX-License-Identifier: MIT
// Byte sources and sinks in memory, for tests and fuzzers: a source over
// bytes that can hand them out in small pieces and fail part-way, and a sink
// that collects what it is given and can refuse it past a capacity.
#ifndef IO_MEMORY_STREAMS_H
#define IO_MEMORY_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_streams.h"

namespace io {

inline constexpr std::size_t no_limit = SIZE_MAX;

class MemorySink;

class MemorySource final : public ByteSource {
public:
    // `piece` is the most one read gives, so that a reader's refill can be
    // made to fall anywhere; after `fail_after` bytes the source fails
    // instead of ending. The bytes are not copied and must outlive it.
    explicit MemorySource(std::string_view bytes, std::size_t piece = no_limit, std::size_t fail_after = no_limit);
    // A temporary string would be gone before the first read.
    MemorySource(std::string&& bytes, std::size_t piece = no_limit, std::size_t fail_after = no_limit) = delete;

    ReadOutcome read_some(void* bytes, std::size_t count) override;
    bool live() const override { return live_; }

    // Stands for a pipe whose writer pauses at each of `cuts` (ascending
    // offsets): no read goes past the next one. Each read notes what
    // `watched` had flushed by then, what its reader had been handed while
    // this one waited. `live` false: the same reads from a source that is
    // taken for a file.
    void pause_at(std::vector<std::size_t> cuts, const MemorySink* watched = nullptr, bool live = true);
    const std::vector<std::size_t>& flushed_at_reads() const { return flushed_at_reads_; }

    // How many bytes have been read.
    std::size_t position() const { return position_; }

    // Stands for a regular file, which can be sought in: bytes_left and
    // move_by work, within the bytes (not past a failure).
    void set_repositionable(bool repositionable) { repositionable_ = repositionable; }
    std::optional<std::uint64_t> bytes_left() override;
    bool move_by(std::int64_t offset) override;

private:
    std::string_view bytes_;
    std::size_t piece_;
    std::size_t fail_after_;
    std::size_t position_ = 0;
    bool live_ = false;
    bool repositionable_ = false;
    std::vector<std::size_t> cuts_;
    const MemorySink* watched_ = nullptr;
    std::vector<std::size_t> flushed_at_reads_;
};

class MemorySink final : public ByteSink {
public:
    // A write that would take the sink past `capacity` bytes fails and
    // keeps none of its bytes, as a full disk would.
    explicit MemorySink(std::size_t capacity = no_limit);

    bool write_all(const void* bytes, std::size_t count) override;
    bool flush() override;
    bool awaited() const override { return awaited_; }
    // Stands for a pipe with a reader on it.
    void set_awaited(bool awaited) { awaited_ = awaited; }

    const std::string& bytes() const { return bytes_; }
    // How many bytes it held at the last flush: what a reader of the pipe
    // it stands for would have been handed.
    std::size_t flushed() const { return flushed_; }
    // The size of each write, in order.
    const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }

private:
    std::string bytes_;
    std::size_t capacity_;
    bool awaited_ = false;
    std::size_t flushed_ = 0;
    std::vector<std::size_t> write_sizes_;
};

} // namespace io

#endif
