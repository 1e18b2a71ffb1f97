// SPDX-License-Identifier: MIT
// Arbitrary bytes as a WAV source, through riffpeel's chunk walk and copy.
// A second walk over the bytes in memory, written for clarity rather than
// streaming, says where the data chunk's body starts and how many bytes it
// may give; the stream walk must agree with it, and the copy must be exactly
// the slice of the input that starts there: contiguous, never longer than
// the declared size (so never the pad byte or a chunk after the data), and
// cut short only by the end of the input. What follows the declared data is
// counted exactly when it is not a chain of whole chunks. The walk must also keep the
// input's first bytes and the fields of its first fmt chunk that holds them,
// and the reason and warning lines must word whatever those are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "io/memory_streams.h"
#include "riffpeel/engine/wav_chunks.h"
#include "riffpeel/wav_reasons.h"

using riffpeel::allocate_block_buffer;
using riffpeel::BlockBuffer;
using riffpeel::copy_data_chunk;
using riffpeel::CopyResult;
using riffpeel::CopyStatus;
using riffpeel::data_to_end;
using riffpeel::find_data_chunk;
using riffpeel::format_warning;
using riffpeel::no_data_reason;
using riffpeel::not_wav_reason;
using riffpeel::PastTheData;
using riffpeel::wav_head_bytes;
using riffpeel::WavFormat;
using riffpeel::WavLocation;
using riffpeel::WavStatus;

namespace {

struct OracleWalk {
    WavStatus status = WavStatus::not_wav;
    std::size_t data_offset = 0;
    std::uint64_t data_size = 0;
    bool have_fmt = false;
    std::size_t fmt_offset = 0; // of the body of the first fmt chunk of 16 bytes or more
    std::uint64_t fmt_size = 0;
};

std::uint64_t little_endian_at(const std::string& bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= std::uint64_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
    }
    return value;
}

bool id_at(const std::string& bytes, std::size_t offset, const char* id)
{
    return bytes.compare(offset, 4, id) == 0;
}

OracleWalk walk_in_memory(const std::string& bytes)
{
    OracleWalk walk;
    if (bytes.size() < 12 || !id_at(bytes, 8, "WAVE")) {
        return walk;
    }
    const bool has_ds64_sizes = id_at(bytes, 0, "RF64") || id_at(bytes, 0, "BW64");
    if (!has_ds64_sizes && !id_at(bytes, 0, "RIFF")) {
        return walk;
    }
    bool have_ds64 = false;
    std::uint64_t ds64_riff_size = 0;
    std::uint64_t ds64_data_size = 0;
    std::uint64_t offset = 12;
    for (;;) {
        const std::uint64_t left = bytes.size() - offset;
        if (left == 0) {
            walk.status = WavStatus::no_data_chunk;
            return walk;
        }
        if (left < 8) {
            return walk; // cut off inside a chunk header
        }
        const auto at = static_cast<std::size_t>(offset);
        const std::uint64_t size = little_endian_at(bytes, at + 4, 4);
        if (id_at(bytes, at, "data")) {
            walk.status = WavStatus::found;
            walk.data_offset = at + 8;
            const bool ds64_placeholders = ds64_riff_size == 0 && ds64_data_size == 0;
            walk.data_size = size != 0xFFFFFFFFU               ? size
                             : have_ds64 && !ds64_placeholders ? ds64_data_size
                                                               : data_to_end;
            return walk;
        }
        const std::uint64_t next = offset + 8 + size + (size % 2);
        if (next > bytes.size()) {
            walk.status = WavStatus::no_data_chunk;
            return walk;
        }
        if (!walk.have_fmt && id_at(bytes, at, "fmt ") && size >= 16) {
            walk.have_fmt = true;
            walk.fmt_offset = at + 8;
            walk.fmt_size = size;
        }
        if (has_ds64_sizes && id_at(bytes, at, "ds64") && size >= 16) {
            have_ds64 = true;
            ds64_riff_size = little_endian_at(bytes, at + 8, 8);
            ds64_data_size = little_endian_at(bytes, at + 16, 8);
        }
        offset = next;
    }
}

// Whether the bytes from `offset` on are whole chunks to the end, each
// identifier printable ASCII; the last chunk's pad byte may be missing.
bool printable(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
}

// Whole chunks from `offset` to the end, the last one's pad byte perhaps
// missing, and perhaps zero bytes after them: padding, not audio.
bool chunks_or_padding(const std::string& bytes, std::uint64_t offset)
{
    for (;;) {
        if (bytes.find_first_not_of('\0', static_cast<std::size_t>(offset)) == std::string::npos) {
            return true;
        }
        const std::uint64_t left = bytes.size() - offset;
        if (left < 8) {
            return false;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (!printable(bytes[static_cast<std::size_t>(offset) + i])) {
                return false;
            }
        }
        const std::uint64_t size = little_endian_at(bytes, static_cast<std::size_t>(offset) + 4, 4);
        if (8 + size > left) {
            return false;
        }
        if (8 + size + size % 2 >= left) {
            return true;
        }
        offset += 8 + size + size % 2;
    }
}

// What follows data of an odd size: its pad byte, unless the writer left
// it out and the next chunk's identifier begins there.
bool rest_is_no_audio(const std::string& bytes, std::uint64_t after, bool odd)
{
    if (!odd || after == bytes.size() || printable(bytes[static_cast<std::size_t>(after)])) {
        return chunks_or_padding(bytes, after);
    }
    return chunks_or_padding(bytes, after + 1);
}

void check_format(const std::string& bytes, const OracleWalk& oracle, const WavFormat& format)
{
    check(format.present == oracle.have_fmt, "the walk kept a fmt chunk where there is none, or none where there is");
    if (!oracle.have_fmt) {
        return;
    }
    const std::size_t at = oracle.fmt_offset;
    check(format.tag == little_endian_at(bytes, at, 2) && format.channels == little_endian_at(bytes, at + 2, 2) &&
              format.rate == little_endian_at(bytes, at + 4, 4) && format.bits == little_endian_at(bytes, at + 14, 2),
          "the walk kept other fmt fields than the chunk's");
    const bool extension = format.tag == 0xFFFE && oracle.fmt_size >= 40 && little_endian_at(bytes, at + 16, 2) >= 22;
    check(format.has_extension == extension, "the walk read the extensible extension wrongly");
    if (extension) {
        check(format.valid_bits == little_endian_at(bytes, at + 18, 2) &&
                  format.subformat == little_endian_at(bytes, at + 24, 2),
              "the walk kept other extension fields than the chunk's");
    }
}

void check_lines(const WavLocation& location)
{
    const riffpeel::RunNames names{"in.wav", "out.raw", false};
    for (const std::string& line :
         {not_wav_reason(location), no_data_reason(location), format_warning(names, location)}) {
        check(line.find('\n') == std::string::npos, "a reason or warning is not one line");
    }
    check(location.status != WavStatus::not_wav || !not_wav_reason(location).empty(),
          "a file that is not WAV has no reason");
    check(location.status != WavStatus::no_data_chunk || !no_data_reason(location).empty(),
          "a file without a data chunk has no reason");
}

} // namespace

// libFuzzer calls this by name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const OracleWalk oracle = walk_in_memory(bytes);

    // Short reads and a small buffer, as the input's size picks them, put
    // the walk's reads and skips across every kind of boundary.
    static BlockBuffer full_buffer = allocate_block_buffer();
    static BlockBuffer small_buffer = allocate_block_buffer(61);
    check(full_buffer.bytes != nullptr && small_buffer.bytes != nullptr, "no memory for the walk's buffer");
    const bool short_reads = size % 2 != 0;
    BlockBuffer& buffer = short_reads ? small_buffer : full_buffer;
    io::MemorySource source(bytes, short_reads ? 1 + size % 13 : io::no_limit);
    // Half the inputs are sought in past the data, as a regular file is.
    source.set_repositionable(size % 4 < 2);
    const WavLocation location = find_data_chunk(source, buffer);
    check(location.status == oracle.status, "the chunk walk ended differently from the in-memory walk");
    const std::size_t head = bytes.size() < wav_head_bytes ? bytes.size() : wav_head_bytes;
    check(location.head_count == head &&
              bytes.compare(0, head, reinterpret_cast<const char*>(location.head), head) == 0,
          "the walk kept other first bytes than the input's");
    check_lines(location);
    if (location.status != WavStatus::found) {
        return 0;
    }
    check(location.data_size == oracle.data_size, "the chunk walk found another data size");
    check(source.position() == oracle.data_offset, "the walk stopped off the data chunk's body");
    check_format(bytes, oracle, location.format);

    io::MemorySink sink;
    const CopyResult copy = copy_data_chunk(source, sink, location, buffer, PastTheData::counted);
    const std::string& copied = sink.bytes();

    const std::size_t remaining = bytes.size() - oracle.data_offset;
    std::uint64_t expected_count = oracle.data_size < remaining ? oracle.data_size : remaining;
    // Data whose end is the source's, of odd frames, that ends in a zero one
    // past whole frames: that zero is the writer's pad byte.
    const std::uint64_t frame = oracle.have_fmt ? little_endian_at(bytes, oracle.fmt_offset + 12, 2) : 0;
    const bool sized_by_the_end =
        oracle.data_size == data_to_end ||
        oracle.data_size == riffpeel::stream_placeholder_size(static_cast<std::uint16_t>(frame));
    if (sized_by_the_end && frame > 1 && frame % 2 != 0 && expected_count == remaining && remaining > 0 &&
        bytes.back() == '\0' && remaining % frame == 1) {
        --expected_count;
    }
    check(copy.status == CopyStatus::complete, "the copy from memory did not complete");
    check(copy.copied == copied.size(), "the copy's count differs from the bytes it wrote");
    check(copied.size() == expected_count, "the copy is not as long as the declared size allows");
    check(copied.compare(0, copied.size(), bytes, oracle.data_offset, copied.size()) == 0,
          "the copy is not the slice of the input after the data chunk's header");
    std::uint64_t left_over = 0;
    if (oracle.data_size != data_to_end && oracle.data_size <= remaining) {
        const std::uint64_t after = oracle.data_offset + oracle.data_size;
        left_over = rest_is_no_audio(bytes, after, oracle.data_size % 2 != 0) ? 0 : bytes.size() - after;
    }
    check(copy.left_over == left_over, "the bytes after the data were counted otherwise than the chunks they hold");
    return 0;
}
