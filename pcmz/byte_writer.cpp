#include "byte_writer.h"

namespace pcmz {

namespace {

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

unsigned char* reserve_bytes(ByteWriter& writer, std::size_t count)
{
    if (writer_buffer_bytes - writer.used < count && !write_out_buffer(writer)) {
        return nullptr;
    }
    if (writer.failed) {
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
