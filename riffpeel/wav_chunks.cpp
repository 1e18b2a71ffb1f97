// SPDX-License-Identifier: MIT
#include "wav_chunks.h"

#include <cstring>

namespace riffpeel {

namespace {

using io::ReadEnd;
using io::ReadOutcome;

// Walks a WAV stream forward from its RIFF header to the data chunk and copies bytes from there,
// using the caller's buffer for all bulk reads. The walk and the copy share the source's position:
// the walk returns as soon as it has read the data chunk's header, so a copy that follows starts
// at the first byte of the body. The end of the stream and a failed read are kept apart up to the
// returned status, since the first says something about the file and the second does not.
constexpr std::size_t riff_header_bytes = 12; // "RIFF", RIFF size, "WAVE"
constexpr std::size_t chunk_header_bytes = 8; // id, 32-bit size
constexpr std::size_t ds64_sizes_bytes = 16;  // 64-bit RIFF size, 64-bit data size
constexpr std::uint32_t size_placeholder = 0xFFFFFFFFU;

constexpr std::size_t fmt_basic_bytes = 16;    // tag, channels, rate, byte rate, frame, bits
constexpr std::size_t fmt_extended_bytes = 40; // and the 22-byte extensible extension after its size
constexpr std::uint16_t extensible_tag = 0xFFFE;

ReadOutcome read_bytes(io::ByteSource& source, unsigned char* bytes, std::size_t count)
{
    return io::read_full(source, bytes, count);
}

// Reads and drops `count` bytes: forward only, so a pipe works too.
ReadEnd skip_bytes(io::ByteSource& source, std::uint64_t count, BlockBuffer& buffer)
{
    // A count of 10 with a 4-byte buffer is read as 4, 4 and 2. The buffer must hold at least one
    // byte, or want would be 0 and count could never fall.
    while (count > 0) {
        const std::size_t want = count < buffer.size ? static_cast<std::size_t>(count) : buffer.size;
        const ReadOutcome outcome = read_bytes(source, buffer.bytes.get(), want);
        if (outcome.end != ReadEnd::complete) {
            return outcome.end;
        }
        count -= want;
    }
    return ReadEnd::complete;
}

bool is_id(const unsigned char* bytes, const char* id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

// Starts at the last byte, the most significant, and shifts each earlier one in below it, so the
// hex bytes 10 00 00 00 give 16. This works at any alignment and on any host byte order, for a
// count of up to 8.
std::uint64_t little_endian(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8U | bytes[i];
    }
    return value;
}

struct Ds64 {
    bool present = false;
    std::uint64_t data_size = 0;
};

// An ordinary 32-bit size wins even when a ds64 chunk was read. The 64-bit size counts only for
// the placeholder, and only if ds64 came before the data chunk, where the walk stops.
std::uint64_t data_chunk_count(std::uint32_t size, const Ds64& ds64)
{
    if (size != size_placeholder) {
        return size;
    }
    return ds64.present ? ds64.data_size : data_to_end;
}

// Takes the location by value and keeps the head bytes and format gathered so far, which the
// messages need.
WavLocation walk_ended(WavLocation walked, WavStatus status)
{
    walked.status = status;
    walked.data_size = 0;
    return walked;
}

WavFormat format_of(const unsigned char* body, std::size_t count)
{
    WavFormat format;
    if (count < fmt_basic_bytes) {
        return format;
    }
    format.present = true;
    format.tag = static_cast<std::uint16_t>(little_endian(body, 2));
    format.channels = static_cast<std::uint16_t>(little_endian(body + 2, 2));
    format.rate = static_cast<std::uint32_t>(little_endian(body + 4, 4));
    format.bits = static_cast<std::uint16_t>(little_endian(body + 14, 2));
    // The count is tested before offsets 16 to 25 are touched, as fields past it were never
    // filled. The extension must also declare 22 bytes itself: a 40-byte chunk that states a
    // smaller one is not believed.
    if (format.tag == extensible_tag && count >= fmt_extended_bytes && little_endian(body + 16, 2) >= 22) {
        format.has_extension = true;
        format.valid_bits = static_cast<std::uint16_t>(little_endian(body + 18, 2));
        format.subformat = static_cast<std::uint16_t>(little_endian(body + 24, 2));
    }
    return format;
}

// For a read that stopped inside a chunk's body, never for a complete one: anything but a failure
// is taken as the source's end.
WavStatus chunk_body_status(ReadEnd end)
{
    return end == ReadEnd::failed ? WavStatus::read_error : WavStatus::no_data_chunk;
}

} // namespace

BlockBuffer allocate_block_buffer(std::size_t size)
{
    BlockBuffer buffer;
    buffer.bytes.reset(static_cast<unsigned char*>(io::allocate_block(size)));
    // A failed allocation leaves the size at 0, so it never claims bytes that are not there.
    buffer.size = buffer.bytes ? size : 0;
    return buffer;
}

WavLocation find_data_chunk(io::ByteSource& source, BlockBuffer& buffer)
{
    static_assert(wav_head_bytes == riff_header_bytes);
    WavLocation walked;
    // The header is read straight into the result, so its bytes are still there to describe a file
    // that is refused.
    unsigned char* header = walked.head;
    ReadOutcome outcome = read_bytes(source, header, riff_header_bytes);
    // Stored before the outcome is judged, so that a source of 5 bytes reports 5 valid head bytes.
    walked.head_count = outcome.got;
    if (outcome.end == ReadEnd::failed) {
        return walk_ended(walked, WavStatus::read_error);
    }
    if (outcome.end == ReadEnd::ended) {
        return walk_ended(walked, WavStatus::not_wav);
    }
    const bool has_ds64_sizes = is_id(header, "RF64") || is_id(header, "BW64");
    if ((!has_ds64_sizes && !is_id(header, "RIFF")) || !is_id(header + 8, "WAVE")) {
        return walk_ended(walked, WavStatus::not_wav);
    }

    Ds64 ds64;
    for (;;) {
        unsigned char chunk[chunk_header_bytes];
        outcome = read_bytes(source, chunk, sizeof chunk);
        if (outcome.end == ReadEnd::failed) {
            return walk_ended(walked, WavStatus::read_error);
        }
        if (outcome.end == ReadEnd::ended) {
            // Ending between two chunks is a complete list without data;
            // ending inside a chunk header is a cut-off file.
            return walk_ended(walked, outcome.got == 0 ? WavStatus::no_data_chunk : WavStatus::not_wav);
        }
        const auto size = static_cast<std::uint32_t>(little_endian(chunk + 4, 4));
        if (is_id(chunk, "data")) {
            walked.status = WavStatus::found;
            walked.data_size = data_chunk_count(size, ds64);
            return walked;
        }
        // At most 2^32: no overflow in 64 bits.
        std::uint64_t body = std::uint64_t{size} + (size & 1U);
        // Only the first 16 bytes are read, and the data size is the second 8 of them. The rest
        // stays in body for the skip below: a ds64 chunk of 28 bytes leaves 12.
        if (has_ds64_sizes && is_id(chunk, "ds64") && size >= ds64_sizes_bytes) {
            unsigned char sizes[ds64_sizes_bytes];
            outcome = read_bytes(source, sizes, sizeof sizes);
            if (outcome.end != ReadEnd::complete) {
                return walk_ended(walked, chunk_body_status(outcome.end));
            }
            ds64.present = true;
            ds64.data_size = little_endian(sizes + 8, 8);
            body -= sizeof sizes;
        }
        // A chunk under 16 bytes leaves present false, so a later fmt chunk still gets its turn;
        // after a usable one, later ones are skipped whole.
        if (is_id(chunk, "fmt ") && !walked.format.present) {
            // Read rather than skipped, as far as the extension goes: a
            // short chunk leaves the format unknown, and the rest of a long
            // one, with its pad byte, is skipped as any chunk is.
            unsigned char fields[fmt_extended_bytes];
            const std::size_t want = size < sizeof fields ? size : sizeof fields;
            outcome = read_bytes(source, fields, want);
            if (outcome.end != ReadEnd::complete) {
                return walk_ended(walked, chunk_body_status(outcome.end));
            }
            walked.format = format_of(fields, want);
            // Cannot wrap, as want is at most size and body at least size. A chunk of 41 bytes has
            // a body of 42 with its pad byte; 40 are read and 2 are left to skip.
            body -= want;
        }
        const ReadEnd skipped = skip_bytes(source, body, buffer);
        if (skipped != ReadEnd::complete) {
            return walk_ended(walked, chunk_body_status(skipped));
        }
    }
}

CopyResult copy_data_bytes(io::ByteSource& source, io::ByteSink& destination, std::uint64_t count, BlockBuffer& buffer)
{
    CopyResult result;
    // With data_to_end the count is never reached, and the loop stops at the source's end or at an
    // error.
    while (result.copied < count) {
        const std::uint64_t left = count - result.copied;
        const std::size_t want = left < buffer.size ? static_cast<std::size_t>(left) : buffer.size;
        const ReadOutcome outcome = read_bytes(source, buffer.bytes.get(), want);
        // Bytes that arrived before an end or an error are written first, so a failing read does
        // not lose what it had already delivered.
        if (outcome.got != 0 && !destination.write_all(buffer.bytes.get(), outcome.got)) {
            // A read that failed too is reported as well.
            result.status = outcome.end == ReadEnd::failed ? CopyStatus::read_error : CopyStatus::write_error;
            result.write_failed = true;
            return result;
        }
        // Counted only after the whole block was written; a block whose write failed adds nothing,
        // even if part of it got out.
        result.copied += outcome.got;
        if (outcome.end == ReadEnd::failed) {
            result.status = CopyStatus::read_error;
            return result;
        }
        // The status stays complete here, so a caller that needs the full count must compare it
        // with copied.
        if (outcome.end == ReadEnd::ended) {
            return result;
        }
    }
    return result;
}

} // namespace riffpeel
