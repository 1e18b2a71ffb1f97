// SPDX-License-Identifier: MIT
#include "pcmz/engine/byte_writer.h"

#include <cassert>
#include <cstring>

namespace pcmz {

namespace {

// Writes the first block and moves what follows it, less than a piece, to
// the start.
bool write_out_block(ByteWriter& writer)
{
    if (!writer.sink->write_all(writer.buffer, writer_block_bytes)) {
        writer.failed = true;
        writer.used = 0;
        return false;
    }
    writer.used -= writer_block_bytes;
    std::memmove(writer.buffer, writer.buffer + writer_block_bytes, writer.used);
    return true;
}

bool write_out_buffer(ByteWriter& writer)
{
    if (writer.failed) {
        return false;
    }
    if (writer.used != 0 && !writer.sink->write_all(writer.buffer, writer.used)) {
        writer.failed = true;
    }
    writer.used = 0;
    return !writer.failed;
}

} // namespace

void start_byte_writer(ByteWriter& writer, io::ByteSink& sink, unsigned char* buffer)
{
    writer.sink = &sink;
    writer.buffer = buffer;
    writer.used = 0;
    writer.failed = false;
}

unsigned char* reserve_bytes(ByteWriter& writer, [[maybe_unused]] std::size_t count)
{
    // Below a block, the buffer has a piece's room left.
    assert(count <= writer_piece_bytes);
    if (writer.failed || (writer.used >= writer_block_bytes && !write_out_block(writer))) {
        return nullptr;
    }
    return writer.buffer + writer.used;
}

void commit_bytes(ByteWriter& writer, std::size_t count)
{
    writer.used += count;
}

bool flush_byte_writer(ByteWriter& writer)
{
    if (!write_out_buffer(writer)) {
        return false;
    }
    if (!writer.sink->flush()) {
        writer.failed = true;
    }
    return !writer.failed;
}

} // namespace pcmz
