// SPDX-License-Identifier: MIT
// Buffered, checked output: the first failed write is remembered and every
// later write is dropped, so a pass can stop at once and report it.
#ifndef PCMZ_BYTE_WRITER_H
#define PCMZ_BYTE_WRITER_H

#include <cstddef>

#include "io/byte_streams.h"

namespace pcmz {

struct ByteWriter {
    io::ByteSink* sink = nullptr;
    unsigned char* buffer = nullptr; // the owner's, writer_buffer_bytes of it
    std::size_t used = 0;
    bool failed = false;
};

// The writer hands the sink its bytes a block at a time, the size a sink is
// best handed: the file sink writes each from where it lies, with no copy,
// and the writes' sizes and places are the sink's to choose. Each buffer has a piece's room past the
// block, so that the piece that crosses its end can be formatted in place
// and carried over.
inline constexpr std::size_t writer_block_bytes = io::sink_block_bytes;
inline constexpr std::size_t writer_piece_bytes = std::size_t{16} * 1024;
inline constexpr std::size_t writer_buffer_bytes = writer_block_bytes + writer_piece_bytes;

void start_byte_writer(ByteWriter& writer, io::ByteSink& sink, unsigned char* buffer);

// Room for `count` more bytes (at most writer_piece_bytes), handing a whole
// block to the sink first if the buffer holds one. Returns nullptr once a
// write has failed.
unsigned char* reserve_bytes(ByteWriter& writer, std::size_t count);

void commit_bytes(ByteWriter& writer, std::size_t count);

// Hands the buffered bytes to the sink and flushes the sink itself.
bool flush_byte_writer(ByteWriter& writer);

} // namespace pcmz

#endif
