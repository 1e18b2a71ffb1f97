// Buffered, checked output: the first failed write is remembered and every
// later write is dropped, so a pass can stop at once and report it.
#ifndef PCMZ_BYTE_WRITER_H
#define PCMZ_BYTE_WRITER_H

#include <cstddef>

#include "byte_streams.h"

namespace pcmz {

struct ByteWriter {
    io::ByteSink* sink = nullptr;
    unsigned char* buffer = nullptr; // the owner's, writer_buffer_bytes of it
    std::size_t used = 0;
    bool failed = false;
};

inline constexpr std::size_t writer_buffer_bytes = std::size_t{128} * 1024;
inline constexpr std::size_t writer_piece_bytes = std::size_t{16} * 1024;

void start_byte_writer(ByteWriter& writer, io::ByteSink& sink, unsigned char* buffer);

// Room for `count` more bytes (at most writer_piece_bytes), handing the
// buffer to the sink first if it lacks the room: so every write but the
// last is nearly the whole buffer. Returns nullptr once a write has failed.
unsigned char* reserve_bytes(ByteWriter& writer, std::size_t count);

void commit_bytes(ByteWriter& writer, std::size_t count);

// Hands the buffered bytes to the sink and flushes the sink itself.
bool flush_byte_writer(ByteWriter& writer);

} // namespace pcmz

#endif
