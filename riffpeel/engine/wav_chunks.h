// SPDX-License-Identifier: MIT
// Finding the data chunk of a WAV file and copying its bytes. Both functions
// only ever read forward, so the source may be a pipe or a FIFO, and neither
// allocates: they move everything through one buffer their caller owns, so
// memory use is the same for a file of a kilobyte and one of many gigabytes.
#ifndef RIFFPEEL_WAV_CHUNKS_H
#define RIFFPEEL_WAV_CHUNKS_H

#include <cstddef>
#include <cstdint>

#include "io/block_memory.h"
#include "io/byte_streams.h"

namespace riffpeel {

enum class WavStatus {
    found,         // the source stands at the first byte of the data chunk's body
    not_wav,       // no RIFF/RF64/BW64 ... WAVE header, or the source ends inside a header
    no_data_chunk, // the chunks end, or one runs past the end of the source, before a data chunk
    read_error,    // the stream reported an error that is not the end of the source
};

// What the first fmt chunk of at least 16 bytes before the data says.
struct WavFormat {
    bool present = false;
    std::uint16_t tag = 0; // 1 PCM, 3 float, 6 A-law, 7 mu-law, 0xFFFE extensible...
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t block_align = 0; // bytes per frame, for the packed formats
    std::uint16_t bits = 0;
    // For the extensible tag, when its 22-byte extension is there.
    bool has_extension = false;
    std::uint16_t valid_bits = 0;
    std::uint16_t subformat = 0;  // the sub-format GUID's first two bytes: a tag as above
    std::uint32_t chunk_size = 0; // the fmt chunk's declared size: sox refuses an odd one
};

// WAVE_FORMAT_EXTENSIBLE: the format is the sub-format GUID's.
inline constexpr std::uint16_t extensible_tag = 0xFFFE;

inline constexpr std::size_t wav_head_bytes = 12;

// Where a walk that found no data chunk stopped, for the reason that says so.
struct WalkEnd {
    std::uint64_t source_bytes = 0; // how many bytes the source held
    bool has_chunk = false;         // whether any chunk header was read
    // The last chunk whose header was read: its identifier, the offset of its
    // header and the size it declares.
    unsigned char id[4] = {};
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    bool cut = false; // the source ended inside that chunk's body
};

struct WavLocation {
    WavStatus status = WavStatus::not_wav;
    // Bytes to copy when found: the data chunk's size, the 64-bit size from
    // ds64 for an RF64/BW64 data chunk marked 0xFFFFFFFF, or data_to_end.
    std::uint64_t data_size = 0;
    // When found: the offset of the data chunk's body in the source.
    std::uint64_t data_offset = 0;
    // The data size is the placeholder that sox writes when it streams a
    // WAV file of a length it does not know (see stream_placeholder_size).
    bool stream_placeholder = false;
    WalkEnd walk_end; // for no_data_chunk
    WavFormat format;
    // The source's first bytes, as many as it has up to the header's 12:
    // they tell what a file that is not a WAV file is.
    unsigned char head[wav_head_bytes] = {};
    std::size_t head_count = 0;
};

// Stands for "every byte up to the end of the source": the count given for
// a data chunk whose size is the placeholder 0xFFFFFFFF and that has no
// 64-bit size to go by. Such a chunk was written by a streaming writer that
// never came back to fill in the size; no finished RIFF file can hold a
// data chunk of exactly 0xFFFFFFFF bytes, since its RIFF size would not fit.
inline constexpr std::uint64_t data_to_end = UINT64_MAX;

// The data size that sox writes when it streams to a pipe: 0x7FFFF000
// rounded down to a whole frame. Unlike 0xFFFFFFFF it is a size a finished
// file could have, so it is taken for a placeholder only where more bytes
// follow it that are not chunks; sox keeps writing audio past it once the
// stream outgrows 2 GiB.
inline constexpr std::uint64_t stream_placeholder_size(std::uint16_t block_align)
{
    constexpr std::uint64_t placeholder = 0x7FFFF000U;
    return block_align == 0 ? placeholder : placeholder - placeholder % block_align;
}

// The size of the buffer that the walk skips through and the copy moves data
// through, and so of every read and write the copy asks for: a sink's block,
// which the file sink passes straight to the system. Half of it took the
// file sink a copy to gather each block, and the copy from file to file a
// sixth longer.
inline constexpr std::size_t copy_block_bytes = io::sink_block_bytes;

// The walk's and the copy's one buffer, allocated once per run: a megabyte
// is too much for the stacks of some systems.
struct BlockBuffer {
    io::OwnedBlock<unsigned char[]> bytes;
    std::size_t size = 0;
};

// `bytes` is empty when memory is short. Any size of at least one byte
// works; tests give small ones to put block boundaries where they want them.
[[nodiscard]] BlockBuffer allocate_block_buffer(std::size_t size = copy_block_bytes);

// Reads the 12-byte RIFF/RF64/BW64 header at the stream's current position
// and walks the chunks after it up to the header of the first "data" chunk,
// skipping every other chunk with its pad byte. Other chunks and fields are
// not examined (the RIFF size included, which streaming writers leave as a
// placeholder), except the ds64 chunk of an RF64/BW64 file and the format
// fields of the first fmt chunk.
[[nodiscard]] WavLocation find_data_chunk(io::ByteSource& source, BlockBuffer& buffer);

enum class CopyStatus {
    complete,    // count bytes were copied, or every byte up to the end of the source
    read_error,  // the source reported an error that is not its end
    write_error, // a write to the destination failed
};

struct CopyResult {
    CopyStatus status = CopyStatus::complete;
    std::uint64_t copied = 0;  // bytes written to the destination
    bool write_failed = false; // for write_error, and with read_error when both failed
    // copy_data_chunk only: bytes copied past a placeholder size, and bytes
    // after the declared data that are not chunks or padding (counted only
    // when asked to look past the data) and were not copied. With
    // chunks_after, whole chunks follow those bytes to the end: a 32-bit
    // size that wrapped around, with the file's last chunks after the audio.
    std::uint64_t past_placeholder = 0;
    std::uint64_t left_over = 0;
    bool chunks_after = false;
    // Past a placeholder size, the bytes were taken for audio by what one
    // buffer of a stream showed, not by walking a file to its end.
    bool guessed = false;
};

// Copies at most `count` bytes from the source's current position to the
// destination through one fixed buffer. Reaching the end of the source
// first is not an error. The destination is not flushed: closing it is the
// caller's, and so is checking that close.
CopyResult copy_data_bytes(io::ByteSource& source, io::ByteSink& destination, std::uint64_t count, BlockBuffer& buffer);

// What to do with the bytes after the declared data, besides those after a
// placeholder size.
enum class PastTheData {
    unread,  // leave them unread: a stream may hold more for another reader
    counted, // walk them to the end, and count them unless they are chunks
};

// Whether the data's end is where the source ends rather than at a size:
// the size is a placeholder, and a whole frame is an odd number of bytes,
// so that the stream may end in a pad byte that is not data. Such data is
// copied by copy_data_chunk alone, which can leave that byte out.
[[nodiscard]] bool may_end_in_pad_byte(const WavLocation& location);

// Copies the data chunk that find_data_chunk found, from where it left the
// source. What follows the declared data is told by what it is: the chunk
// headers are walked to the end of the source, each body skipped (by
// seeking, where the source can), and zero bytes at the end are padding.
// Where the size is sox's stream placeholder and the bytes after it are not
// chunks, they are audio and are copied too, to the end; a source that
// cannot be repositioned is judged by one buffer of it instead. Otherwise
// the declared size is copied, and with PastTheData::counted the rest of the
// source is walked and, when it is not chunks, counted in left_over: the
// sign of a 32-bit size that wrapped around 4 GiB, whose true end is looked
// for at each multiple of 4 GiB past the declared one. Where the data ends
// with the source's end, a last zero byte that makes the count one more than
// whole frames is the writer's pad byte, and is left out. `moved_before`
// bytes of the data were already moved to the destination another way (the
// kernel's copy), and the source stands past them; they count as copied.
// The destination is flushed once the data is copied, before the rest of
// the source is read, and its flush checked as a write. A read that fails
// past the data is a read error, with the data copied whole.
[[nodiscard]] CopyResult copy_data_chunk(io::ByteSource& source, io::ByteSink& destination, const WavLocation& location,
                                         BlockBuffer& buffer, PastTheData past, std::uint64_t moved_before = 0);

} // namespace riffpeel

#endif
