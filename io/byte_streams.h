// SPDX-License-Identifier: MIT
// The seam between the engines (the pcmz passes, the riffpeel walk and copy)
// and whatever their bytes come from and go to. An engine asks for a block
// and hands over a block, one call each, so that the loops between the calls
// are the same for a file, a pipe or memory, on every system.
#ifndef IO_BYTE_STREAMS_H
#define IO_BYTE_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <optional>

namespace io {

enum class ReadEnd {
    complete,
    ended, // the source ended first
    failed,
};

struct ReadOutcome {
    std::size_t got = 0;
    ReadEnd end = ReadEnd::complete;
};

class ByteSource {
public:
    // What one read gives, at most `count` bytes: a line from a terminal,
    // what a pipe holds. got == 0 is the end or a failure. A caller must
    // not read again once the source has ended: a terminal ends more than
    // once.
    virtual ReadOutcome read_some(void* bytes, std::size_t count) = 0;
    // Whether a read may wait on a writer (a pipe, a socket, a terminal), so
    // that one that comes short means nothing more to give at once, not the
    // end: a regular file has all its bytes at once.
    [[nodiscard]] virtual bool live() const { return false; }
    // For a source that can be repositioned (a regular file): the bytes from
    // its position to its end, and moving its position by `offset` (back
    // where negative, never past either end) without reading. A source that
    // cannot gives nothing and false, and its reader reads instead.
    [[nodiscard]] virtual std::optional<std::uint64_t> bytes_left() { return std::nullopt; }
    [[nodiscard]] virtual bool move_by(std::int64_t /*offset*/) { return false; }

    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

protected:
    ~ByteSource() = default;
};

// The size of the writes a sink is best handed. The programs' file sink
// (platform/file_streams.h) writes whole blocks of it, each but the last at
// a multiple of it, and passes a write of whole blocks straight to the
// system when it holds nothing back: a writer that hands it whole blocks
// costs no copy on the way, one that hands it anything else is gathered.
inline constexpr std::size_t sink_block_bytes = std::size_t{1024} * 1024;

class ByteSink {
public:
    // Writes all `count` bytes; false if the destination takes fewer.
    virtual bool write_all(const void* bytes, std::size_t count) = 0;
    // Hands on whatever the sink itself holds back; false if that fails.
    virtual bool flush() = 0;
    // Whether someone waits on the bytes as they come: a pipe, a socket or
    // a terminal, where what a slow live source gives (a recording at 8 kHz
    // fills a block in a minute) must not be held back until a block has
    // gathered. An engine that copies or converts from a live source to
    // such a sink hands on and flushes what it has whenever the source has
    // nothing more to give at once, as cat does; a regular file is best
    // written in whole blocks, and nobody reads it meanwhile.
    [[nodiscard]] virtual bool awaited() const { return false; }

    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

protected:
    ~ByteSink() = default;
};

// Reads `count` bytes, fewer only where the source ends or fails.
[[nodiscard]] ReadOutcome read_full(ByteSource& source, void* bytes, std::size_t count);

// Whether bytes read from `source` are to be handed on to `sink` as they
// come rather than in whole blocks (see ByteSource::live, ByteSink::awaited).
[[nodiscard]] inline bool hand_on_as_read(const ByteSource& source, const ByteSink& sink)
{
    return source.live() && sink.awaited();
}

// Reads at most `count` bytes, stopping at the first read that comes short
// once `least` bytes are in (a live source with nothing more to give at
// once), or where the source ends or fails: the reads of an engine from a
// live source to an awaited sink. `least` is what the caller needs to do anything at all, a
// whole value; it is at most `count`.
[[nodiscard]] ReadOutcome read_at_least(ByteSource& source, void* bytes, std::size_t count, std::size_t least);

} // namespace io

#endif
