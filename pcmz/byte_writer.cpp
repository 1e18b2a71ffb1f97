/*
 * Callers fill the buffer in place, writing where reserve_bytes points and then counting the bytes
 * in with commit_bytes, and must end with flush_byte_writer, or what is still buffered does not
 * reach the file.
 */
#include "byte_writer.h"

#include "run_files.h"

namespace {

bool write_out_buffer(ByteWriter& writer)
{
    if (writer.failed) {
        return false;
    }
    if (writer.used != 0 && !platform::write_all(writer.file, writer.buffer, writer.used)) {
        writer.failed = true;
    }
    writer.used = 0;
    return !writer.failed;
}

} // namespace

void start_byte_writer(ByteWriter& writer, std::FILE* file)
{
    writer.file = file;
    writer.used = 0;
    writer.failed = false;
}

unsigned char* reserve_bytes(ByteWriter& writer, std::size_t count)
{
    if (sizeof writer.buffer - writer.used < count && !write_out_buffer(writer)) {
        return nullptr;
    }
    if (writer.failed) {
        return nullptr;
    }
    return writer.buffer + writer.used;
}

// `count` may be at most what the last reserve_bytes was asked for.
void commit_bytes(ByteWriter& writer, std::size_t count)
{
    writer.used += count;
}

bool flush_byte_writer(ByteWriter& writer)
{
    if (!write_out_buffer(writer)) {
        return false;
    }
    if (std::fflush(writer.file) != 0) {
        writer.failed = true;
    }
    return !writer.failed;
}
