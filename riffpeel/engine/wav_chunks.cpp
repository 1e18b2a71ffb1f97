// SPDX-License-Identifier: MIT
#include "riffpeel/engine/wav_chunks.h"

#include <cstring>
#include <optional>

namespace riffpeel {

namespace {

using io::ReadEnd;
using io::ReadOutcome;

constexpr std::size_t riff_header_bytes = 12; // "RIFF", RIFF size, "WAVE"
constexpr std::size_t chunk_header_bytes = 8; // id, 32-bit size
constexpr std::size_t ds64_sizes_bytes = 16;  // 64-bit RIFF size, 64-bit data size
constexpr std::uint32_t size_placeholder = 0xFFFFFFFFU;

constexpr std::size_t fmt_basic_bytes = 16;    // tag, channels, rate, byte rate, frame, bits
constexpr std::size_t fmt_extended_bytes = 40; // and the 22-byte extensible extension after its size

// Reads and drops `count` bytes: forward only, so a pipe works too. Adds
// the bytes it read to `position`.
ReadEnd skip_bytes(io::ByteSource& source, std::uint64_t count, BlockBuffer& buffer, std::uint64_t& position)
{
    while (count > 0) {
        const std::size_t want = count < buffer.size ? static_cast<std::size_t>(count) : buffer.size;
        const ReadOutcome outcome = io::read_full(source, buffer.bytes.get(), want);
        position += outcome.got;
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
    std::uint64_t riff_size = 0;
    std::uint64_t data_size = 0;
};

std::uint64_t data_chunk_count(std::uint32_t size, const Ds64& ds64)
{
    if (size != size_placeholder) {
        return size;
    }
    // ffmpeg streaming RF64 to a pipe leaves both 64-bit sizes 0: a file
    // with a RIFF size of 0 holds nothing, not even its header, so those are
    // placeholders too.
    if (!ds64.present || (ds64.riff_size == 0 && ds64.data_size == 0)) {
        return data_to_end;
    }
    return ds64.data_size;
}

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
    format.block_align = static_cast<std::uint16_t>(little_endian(body + 12, 2));
    format.bits = static_cast<std::uint16_t>(little_endian(body + 14, 2));
    if (format.tag == extensible_tag && count >= fmt_extended_bytes && little_endian(body + 16, 2) >= 22) {
        format.has_extension = true;
        format.valid_bits = static_cast<std::uint16_t>(little_endian(body + 18, 2));
        format.subformat = static_cast<std::uint16_t>(little_endian(body + 24, 2));
    }
    return format;
}

// A walk that the source ended, or failed, inside the body of the chunk
// whose header `walked.walk_end` holds.
WavLocation chunk_body_ended(WavLocation walked, ReadEnd end, std::uint64_t position)
{
    if (end == ReadEnd::failed) {
        return walk_ended(walked, WavStatus::read_error);
    }
    WalkEnd& at = walked.walk_end;
    at.source_bytes = position;
    // Only a missing pad byte after the last chunk: the chunk is whole.
    at.cut = position < at.offset + chunk_header_bytes + at.size;
    return walk_ended(walked, WavStatus::no_data_chunk);
}

// Four bytes that can be a chunk identifier: printable ASCII, as every
// registered one is.
bool may_be_id(const unsigned char* bytes)
{
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) {
            return false;
        }
    }
    return true;
}

// Follows the bytes after a data chunk as chunks, fed block by block: are
// they whole chunks, each a header with an identifier, a body of its
// declared size and a pad byte after an odd one, up to the end? The pad
// byte of the last chunk may be missing, and so may the data chunk's own,
// which `pad_first` expects.
class ChunkChain {
public:
    explicit ChunkChain(bool pad_first) : body_left_(pad_first ? 1 : 0), pad_pending_(pad_first) {}

    void feed(const unsigned char* bytes, std::size_t count)
    {
        while (count > 0 && !broken_) {
            if (body_left_ > 0) {
                const std::size_t take = body_left_ < count ? static_cast<std::size_t>(body_left_) : count;
                body_left_ -= take;
                bytes += take;
                count -= take;
                continue;
            }
            header_[header_got_++] = *bytes++;
            --count;
            if (header_got_ == chunk_header_bytes) {
                header_got_ = 0;
                broken_ = !may_be_id(header_);
                const std::uint64_t size = little_endian(header_ + 4, 4);
                body_left_ = size + (size & 1U);
                pad_pending_ = (size & 1U) != 0;
            }
        }
    }

    bool broken() const { return broken_; }

    bool whole() const
    {
        return !broken_ && header_got_ == 0 && (body_left_ == 0 || (body_left_ == 1 && pad_pending_));
    }

private:
    unsigned char header_[chunk_header_bytes] = {};
    std::size_t header_got_ = 0;
    std::uint64_t body_left_;
    bool pad_pending_;
    bool broken_ = false;
};

// The bytes after a data chunk of `data_size` bytes, followed whether or
// not the writer put the data chunk's pad byte.
struct ChainAfterData {
    ChunkChain padded;
    ChunkChain unpadded{false};

    explicit ChainAfterData(std::uint64_t data_size) : padded((data_size & 1U) != 0) {}

    void feed(const unsigned char* bytes, std::size_t count)
    {
        padded.feed(bytes, count);
        unpadded.feed(bytes, count);
    }
    bool whole() const { return padded.whole() || unpadded.whole(); }
    // Neither reading can become whole chunks again, whatever follows.
    bool broken() const { return padded.broken() && unpadded.broken(); }
};

bool write_block(io::ByteSink& destination, const unsigned char* bytes, std::size_t count, CopyResult& result)
{
    if (count != 0 && !destination.write_all(bytes, count)) {
        result.status = CopyStatus::write_error;
        result.write_failed = true;
        return false;
    }
    result.copied += count;
    return true;
}

// Hands on what the destination holds back; a failure is a write error,
// said with the source's read error where there is one.
bool flushed(io::ByteSink& destination, CopyResult& result)
{
    if (destination.flush()) {
        return true;
    }
    if (result.status != CopyStatus::read_error) {
        result.status = CopyStatus::write_error;
    }
    result.write_failed = true;
    return false;
}

// Moves on over `count` bytes, by seeking where the source can and by
// reading otherwise; `moved` gets how many it passed, fewer where the
// source ends first.
ReadEnd move_on(io::ByteSource& source, std::uint64_t count, BlockBuffer& buffer, std::uint64_t& moved)
{
    if (const std::optional<std::uint64_t> left = source.bytes_left()) {
        const std::uint64_t step = count < *left ? count : *left;
        if (step <= std::uint64_t{INT64_MAX} && source.move_by(static_cast<std::int64_t>(step))) {
            moved += step;
            return step == count ? ReadEnd::complete : ReadEnd::ended;
        }
    }
    return skip_bytes(source, count, buffer, moved);
}

std::size_t zeros_at_start(const unsigned char* bytes, std::size_t count)
{
    std::size_t zeros = 0;
    while (zeros < count && bytes[zeros] == 0) {
        ++zeros;
    }
    return zeros;
}

bool all_zero(const unsigned char* bytes, std::size_t count)
{
    return zeros_at_start(bytes, count) == count;
}

// What the bytes after the data, or after a place in them, are.
enum class Rest {
    chunks, // whole chunks, the last one's pad byte perhaps missing, perhaps zero bytes after them, to the end
    other,  // anything else: audio
    failed, // a read failed
};

struct RestWalked {
    Rest rest = Rest::chunks;
    std::uint64_t moved = 0; // how far the walk went from where it began
    bool ended = false;      // the source has ended, and must not be read again
};

// Reads on while every byte is zero: sector padding, if it lasts to the end.
RestWalked zeros_to_end(io::ByteSource& source, BlockBuffer& buffer, RestWalked walked)
{
    for (;;) {
        const ReadOutcome outcome = io::read_full(source, buffer.bytes.get(), buffer.size);
        walked.moved += outcome.got;
        if (outcome.end == ReadEnd::failed) {
            walked.rest = Rest::failed;
            return walked;
        }
        walked.ended = outcome.end == ReadEnd::ended;
        const std::size_t zeros = zeros_at_start(buffer.bytes.get(), outcome.got);
        if (zeros < outcome.got) {
            // Back to the first byte that is not zero, where the source can
            // go back: the audio of a wrapped size may be silence, and the
            // chunks after it are looked for from where it ends.
            const std::size_t after = outcome.got - zeros;
            if (source.bytes_left() && source.move_by(-static_cast<std::int64_t>(after))) {
                walked.moved -= after;
                walked.ended = false;
            }
            walked.rest = Rest::other;
            return walked;
        }
        if (walked.ended) {
            walked.rest = Rest::chunks;
            return walked;
        }
    }
}

// Walks the chunk headers from the source's position to its end, moving
// over each body unread. `pad_first`: data of an odd size stands before,
// whose pad byte the writer may have left out; a byte that cannot begin an
// identifier is taken for it.
RestWalked walk_rest(io::ByteSource& source, BlockBuffer& buffer, bool pad_first)
{
    RestWalked walked;
    unsigned char header[chunk_header_bytes];
    std::size_t have = 0;
    if (pad_first) {
        const ReadOutcome outcome = io::read_full(source, header, 1);
        walked.moved += outcome.got;
        if (outcome.end != ReadEnd::complete) {
            walked.rest = outcome.end == ReadEnd::failed ? Rest::failed : Rest::chunks;
            walked.ended = true;
            return walked;
        }
        have = header[0] >= 0x20 && header[0] <= 0x7E ? 1 : 0;
    }
    for (;;) {
        const ReadOutcome outcome = io::read_full(source, header + have, sizeof header - have);
        walked.moved += outcome.got;
        have += outcome.got;
        if (outcome.end == ReadEnd::failed) {
            walked.rest = Rest::failed;
            return walked;
        }
        if (outcome.end == ReadEnd::ended) {
            walked.rest = all_zero(header, have) ? Rest::chunks : Rest::other;
            walked.ended = true;
            return walked;
        }
        if (!may_be_id(header)) {
            if (!all_zero(header, have)) {
                walked.rest = Rest::other;
                return walked;
            }
            return zeros_to_end(source, buffer, walked);
        }
        const std::uint64_t size = little_endian(header + 4, 4);
        std::uint64_t body = 0;
        const ReadEnd moved = move_on(source, size + (size & 1U), buffer, body);
        walked.moved += body;
        if (moved == ReadEnd::failed) {
            walked.rest = Rest::failed;
            return walked;
        }
        if (moved == ReadEnd::ended) {
            // Only the last chunk's pad byte missing: the chunk is whole.
            walked.rest = body >= size ? Rest::chunks : Rest::other;
            walked.ended = true;
            return walked;
        }
        have = 0;
    }
}

bool has_64_bit_sizes(const WavLocation& location)
{
    return is_id(location.head, "RF64") || is_id(location.head, "BW64");
}

// Walks the rest of the source, after the declared data, and counts it
// unless it is chunks. For a 32-bit size, the audio that a wrapped size
// left out ends at a multiple of 4 GiB past the declared end: where chunks
// follow from there to the end, they are not counted.
void look_past_data(io::ByteSource& source, const WavLocation& location, BlockBuffer& buffer, CopyResult& result)
{
    constexpr std::uint64_t four_gib = std::uint64_t{1} << 32U;
    const bool odd = (location.data_size & 1U) != 0;
    RestWalked walked = walk_rest(source, buffer, odd);
    std::uint64_t at = walked.moved;
    if (walked.rest == Rest::chunks) {
        return;
    }
    for (std::uint64_t wrap = four_gib; walked.rest == Rest::other && !walked.ended && !has_64_bit_sizes(location);
         wrap += four_gib) {
        if (wrap < at) {
            continue;
        }
        const ReadEnd moved = move_on(source, wrap - at, buffer, at);
        if (moved != ReadEnd::complete) {
            walked.rest = moved == ReadEnd::failed ? Rest::failed : Rest::chunks;
            break;
        }
        walked = walk_rest(source, buffer, odd);
        if (walked.rest == Rest::chunks && walked.moved != 0) {
            result.left_over = wrap;
            // More than the data's own pad byte.
            result.chunks_after = walked.moved > (odd ? 1U : 0U);
            return;
        }
        at += walked.moved;
    }
    if (walked.rest == Rest::other && !walked.ended) {
        walked.rest = move_on(source, UINT64_MAX, buffer, at) == ReadEnd::failed ? Rest::failed : Rest::chunks;
    }
    if (walked.rest == Rest::failed) {
        result.status = CopyStatus::read_error;
        return;
    }
    result.left_over = at;
}

// Copies at most `count` bytes, where the data may end with the source in
// the pad byte of an odd-sized stream: the last byte read is held back
// until the next read shows more, and left out at the source's end where it
// is a zero that makes the bytes since `frames_from` one more than whole
// frames of `block_align`.
CopyResult copy_holding_pad(io::ByteSource& source, io::ByteSink& destination, std::uint64_t count, BlockBuffer& buffer,
                            std::uint16_t block_align, std::uint64_t frames_from)
{
    CopyResult result;
    const bool live = io::hand_on_as_read(source, destination);
    bool holding = false;
    unsigned char* const bytes = buffer.bytes.get();
    std::uint64_t taken = 0; // bytes read, the held one too
    while (taken < count) {
        const std::size_t room = holding ? buffer.size - 1 : buffer.size;
        const std::uint64_t left = count - taken;
        const std::size_t want = left < room ? static_cast<std::size_t>(left) : room;
        unsigned char* const into = holding ? bytes + 1 : bytes;
        const ReadOutcome outcome = live ? io::read_at_least(source, into, want, 1) : io::read_full(source, into, want);
        taken += outcome.got;
        const std::size_t ready = (holding ? 1 : 0) + outcome.got;
        const bool more = outcome.end == ReadEnd::complete && taken < count;
        // The last byte stays held while more may follow it.
        const std::size_t write = more && ready > 0 ? ready - 1 : ready;
        const bool pad = outcome.end == ReadEnd::ended && ready > 0 && bytes[ready - 1] == 0 &&
                         (frames_from + taken) % block_align == 1;
        if (!write_block(destination, bytes, pad ? write - 1 : write, result)) {
            result.status = outcome.end == ReadEnd::failed ? CopyStatus::read_error : CopyStatus::write_error;
            return result;
        }
        if (outcome.end == ReadEnd::failed) {
            result.status = CopyStatus::read_error;
            return result;
        }
        if (!more) {
            return result;
        }
        holding = write < ready;
        if (holding) {
            bytes[0] = bytes[ready - 1];
        }
        if (outcome.got < want && !flushed(destination, result)) {
            return result;
        }
    }
    return result;
}

// Copies the rest of the source, as audio past a placeholder size.
void copy_rest(io::ByteSource& source, io::ByteSink& destination, const WavLocation& location, BlockBuffer& buffer,
               std::uint64_t frames_from, CopyResult& result)
{
    const CopyResult rest = may_end_in_pad_byte(location) ? copy_holding_pad(source, destination, data_to_end, buffer,
                                                                             location.format.block_align, frames_from)
                                                          : copy_data_bytes(source, destination, data_to_end, buffer);
    result.status = rest.status;
    result.copied += rest.copied;
    result.write_failed = rest.write_failed;
}

// Past sox's placeholder size in a source that can be repositioned: the
// walk to its end tells whether chunks follow or more of the audio, which
// is then copied from where the walk began.
void copy_past_placeholder_in_file(io::ByteSource& source, io::ByteSink& destination, const WavLocation& location,
                                   BlockBuffer& buffer, std::uint64_t left, CopyResult& result)
{
    const RestWalked walked = walk_rest(source, buffer, (location.data_size & 1U) != 0);
    if (walked.rest == Rest::chunks) {
        return;
    }
    if (walked.rest == Rest::failed || walked.moved > std::uint64_t{INT64_MAX}) {
        result.status = CopyStatus::read_error;
        return;
    }
    const std::optional<std::uint64_t> now = source.bytes_left();
    if (!now || left < *now || !source.move_by(-static_cast<std::int64_t>(left - *now))) {
        result.status = CopyStatus::read_error;
        return;
    }
    const std::uint64_t before = result.copied;
    if (flushed(destination, result)) {
        copy_rest(source, destination, location, buffer, location.data_size, result);
    }
    result.past_placeholder = result.copied - before;
}

// Reads one buffer of what follows sox's placeholder size, feeding it to
// `chain`. Where a reader waits on the destination it stops as soon as the
// bytes cannot be chunks, so that the audio a live stream holds there is
// not held back for a whole buffer: the buffer would be copied anyway.
ReadOutcome read_past_placeholder(io::ByteSource& source, bool live, BlockBuffer& buffer, ChainAfterData& chain)
{
    ReadOutcome ahead;
    if (!live) {
        ahead = io::read_full(source, buffer.bytes.get(), buffer.size);
        chain.feed(buffer.bytes.get(), ahead.got);
        return ahead;
    }
    while (ahead.got < buffer.size && !chain.broken()) {
        const ReadOutcome part = io::read_at_least(source, buffer.bytes.get() + ahead.got, buffer.size - ahead.got, 1);
        chain.feed(buffer.bytes.get() + ahead.got, part.got);
        ahead.got += part.got;
        if (part.end != ReadEnd::complete) {
            ahead.end = part.end;
            break;
        }
    }
    return ahead;
}

// Past sox's placeholder size: one buffer of what follows shows whether it
// is the file's last chunks or more of the stream's audio.
void copy_past_placeholder(io::ByteSource& source, io::ByteSink& destination, const WavLocation& location,
                           BlockBuffer& buffer, CopyResult& result)
{
    ChainAfterData chain(location.data_size);
    const bool live = io::hand_on_as_read(source, destination);
    ReadOutcome ahead = read_past_placeholder(source, live, buffer, chain);
    // Chunks that fill the buffer exactly: whether the stream ends there
    // tells, one byte on.
    unsigned char next = 0;
    ReadOutcome one;
    one.end = ahead.end;
    if (ahead.end == ReadEnd::complete && chain.whole()) {
        one = io::read_full(source, &next, 1);
        ahead.end = one.end == ReadEnd::failed ? ReadEnd::failed : ReadEnd::complete;
    }
    if (one.end == ReadEnd::ended && chain.whole()) {
        return;
    }
    const std::uint64_t before = result.copied;
    // A stream that ends within this buffer may end in a pad byte.
    const bool pad = ahead.end == ReadEnd::ended && ahead.got > 0 && may_end_in_pad_byte(location) &&
                     buffer.bytes[ahead.got - 1] == 0 &&
                     (location.data_size + ahead.got) % location.format.block_align == 1;
    if (!write_block(destination, buffer.bytes.get(), pad ? ahead.got - 1 : ahead.got, result) ||
        !write_block(destination, &next, one.got, result)) {
        result.status = ahead.end == ReadEnd::failed ? CopyStatus::read_error : CopyStatus::write_error;
        return;
    }
    if (ahead.end == ReadEnd::failed) {
        result.status = CopyStatus::read_error;
    } else if (ahead.end == ReadEnd::complete && (!live || flushed(destination, result))) {
        copy_rest(source, destination, location, buffer, location.data_size + ahead.got + one.got, result);
    }
    result.past_placeholder = result.copied - before;
    result.guessed = true;
}

} // namespace

BlockBuffer allocate_block_buffer(std::size_t size)
{
    BlockBuffer buffer;
    buffer.bytes.reset(static_cast<unsigned char*>(io::allocate_block(size)));
    buffer.size = buffer.bytes ? size : 0;
    return buffer;
}

WavLocation find_data_chunk(io::ByteSource& source, BlockBuffer& buffer)
{
    static_assert(wav_head_bytes == riff_header_bytes);
    WavLocation walked;
    unsigned char* header = walked.head;
    ReadOutcome outcome = io::read_full(source, header, riff_header_bytes);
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
    std::uint64_t position = riff_header_bytes;
    WalkEnd& at = walked.walk_end;
    for (;;) {
        unsigned char chunk[chunk_header_bytes];
        outcome = io::read_full(source, chunk, sizeof chunk);
        if (outcome.end == ReadEnd::failed) {
            return walk_ended(walked, WavStatus::read_error);
        }
        if (outcome.end == ReadEnd::ended) {
            // Ending between two chunks is a complete list without data;
            // ending inside a chunk header is a cut-off file.
            at.source_bytes = position + outcome.got;
            return walk_ended(walked, outcome.got == 0 ? WavStatus::no_data_chunk : WavStatus::not_wav);
        }
        const auto size = static_cast<std::uint32_t>(little_endian(chunk + 4, 4));
        at.has_chunk = true;
        std::memcpy(at.id, chunk, sizeof at.id);
        at.offset = position;
        at.size = size;
        position += chunk_header_bytes;
        if (is_id(chunk, "data")) {
            walked.status = WavStatus::found;
            walked.data_size = data_chunk_count(size, ds64);
            walked.data_offset = position;
            walked.stream_placeholder = walked.data_size == stream_placeholder_size(walked.format.block_align);
            return walked;
        }
        // At most 2^32: no overflow in 64 bits.
        std::uint64_t body = std::uint64_t{size} + (size & 1U);
        if (has_ds64_sizes && is_id(chunk, "ds64") && size >= ds64_sizes_bytes) {
            unsigned char sizes[ds64_sizes_bytes];
            outcome = io::read_full(source, sizes, sizeof sizes);
            position += outcome.got;
            if (outcome.end != ReadEnd::complete) {
                return chunk_body_ended(walked, outcome.end, position);
            }
            ds64.present = true;
            ds64.riff_size = little_endian(sizes, 8);
            ds64.data_size = little_endian(sizes + 8, 8);
            body -= sizeof sizes;
        }
        if (is_id(chunk, "fmt ") && !walked.format.present) {
            // Read rather than skipped, as far as the extension goes: a
            // short chunk leaves the format unknown, and the rest of a long
            // one, with its pad byte, is skipped as any chunk is.
            unsigned char fields[fmt_extended_bytes];
            const std::size_t want = size < sizeof fields ? size : sizeof fields;
            outcome = io::read_full(source, fields, want);
            position += outcome.got;
            if (outcome.end != ReadEnd::complete) {
                return chunk_body_ended(walked, outcome.end, position);
            }
            walked.format = format_of(fields, want);
            walked.format.chunk_size = size;
            body -= want;
        }
        const ReadEnd skipped = skip_bytes(source, body, buffer, position);
        if (skipped != ReadEnd::complete) {
            return chunk_body_ended(walked, skipped, position);
        }
    }
}

CopyResult copy_data_bytes(io::ByteSource& source, io::ByteSink& destination, std::uint64_t count, BlockBuffer& buffer)
{
    CopyResult result;
    const bool live = io::hand_on_as_read(source, destination);
    while (result.copied < count) {
        const std::uint64_t left = count - result.copied;
        const std::size_t want = left < buffer.size ? static_cast<std::size_t>(left) : buffer.size;
        const ReadOutcome outcome = live ? io::read_at_least(source, buffer.bytes.get(), want, 1)
                                         : io::read_full(source, buffer.bytes.get(), want);
        if (outcome.got != 0 && !destination.write_all(buffer.bytes.get(), outcome.got)) {
            // A read that failed too is reported as well.
            result.status = outcome.end == ReadEnd::failed ? CopyStatus::read_error : CopyStatus::write_error;
            result.write_failed = true;
            return result;
        }
        result.copied += outcome.got;
        if (outcome.end == ReadEnd::failed) {
            result.status = CopyStatus::read_error;
            return result;
        }
        if (outcome.end == ReadEnd::ended) {
            return result;
        }
        // A live read cut short: what the source had is handed on before
        // the next read waits.
        if (outcome.got < want && !flushed(destination, result)) {
            return result;
        }
    }
    return result;
}

bool may_end_in_pad_byte(const WavLocation& location)
{
    const std::uint16_t frame = location.format.block_align;
    return (location.stream_placeholder || location.data_size == data_to_end) && frame > 1 && (frame & 1U) != 0;
}

CopyResult copy_data_chunk(io::ByteSource& source, io::ByteSink& destination, const WavLocation& location,
                           BlockBuffer& buffer, PastTheData past, std::uint64_t moved_before)
{
    const std::uint64_t rest = location.data_size == data_to_end ? data_to_end : location.data_size - moved_before;
    // Where the source may end inside the data, it may end in a pad byte.
    CopyResult result = may_end_in_pad_byte(location) ? copy_holding_pad(source, destination, rest, buffer,
                                                                         location.format.block_align, moved_before)
                                                      : copy_data_bytes(source, destination, rest, buffer);
    result.copied += moved_before;
    // A source that ended inside the data has nothing after it, and must
    // not be read again.
    if (result.status == CopyStatus::complete && location.data_size != data_to_end &&
        result.copied >= location.data_size) {
        if (location.stream_placeholder) {
            if (const std::optional<std::uint64_t> left = source.bytes_left()) {
                copy_past_placeholder_in_file(source, destination, location, buffer, *left, result);
            } else {
                copy_past_placeholder(source, destination, location, buffer, result);
            }
        } else if (past == PastTheData::counted && flushed(destination, result)) {
            // The data is written out before the rest is read: a
            // destination that fails stops the run there, as a write does.
            look_past_data(source, location, buffer, result);
        }
    }
    if (!result.write_failed) {
        static_cast<void>(flushed(destination, result));
    }
    return result;
}

} // namespace riffpeel
