// SPDX-License-Identifier: MIT
#include "pcmz/engine/conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "io/block_memory.h"
#include "io/file_kind.h"
#include "pcmz/codec.h"
#include "pcmz/engine/byte_writer.h"
#include "pcmz/engine/hex_lines.h"
#include "pcmz/engine/text_reader.h"

namespace pcmz {

// Values per block: a 256 KiB read of binary samples. System calls cost
// little per byte at that size already, and a block and what it converts to
// stay in a core's cache, which larger reads would not (bench/README.md);
// the buffers come to under 3 MiB.
constexpr std::size_t block_values = std::size_t{128} * 1024;

// Each buffer starts on a page: the system copies a read into whole pages
// of it, which is faster than into buffers only 16-byte aligned
// (bench/README.md).
struct PassBuffers {
    alignas(io::block_alignment) std::uint16_t words[block_values];
    alignas(io::block_alignment) Sample samples[block_values];
    alignas(io::block_alignment) Code codes[block_values];
    alignas(io::block_alignment) unsigned char text[text_reader_buffer_bytes];
    alignas(io::block_alignment) unsigned char output[writer_buffer_bytes];
};

namespace {

constexpr std::size_t text_sample_bytes = 5; // "%04X\n"
constexpr std::size_t text_pair_bytes = 5;   // "%02X%02X\n"

// A text code line holds a pair; a lone last code is paired with the code of
// a silent sample so that the line still reads back as that code first.
const Code lone_code_partner = encode_sample(0);

inline unsigned char* put_hex_byte(unsigned char* out, unsigned value)
{
    std::memcpy(out, hex_lines::hex_pairs[value & 0xFFU].data(), 2);
    return out + 2;
}

inline unsigned char* put_code_pair_line(unsigned char* out, Code first, Code second)
{
    out = put_hex_byte(out, second);
    out = put_hex_byte(out, first);
    *out = '\n';
    return out + 1;
}

constexpr std::size_t piece_bytes = writer_piece_bytes;

// Hands `count` values to the writer a piece at a time, `unit_bytes` each:
// `put(out, first, values)` writes values [first, first + values) at `out`.
template <typename Put> bool write_in_pieces(ByteWriter& writer, std::size_t count, std::size_t unit_bytes, Put put)
{
    const std::size_t per_piece = piece_bytes / unit_bytes;
    for (std::size_t first = 0; first < count;) {
        const std::size_t piece = std::min(count - first, per_piece);
        unsigned char* out = reserve_bytes(writer, piece * unit_bytes);
        if (out == nullptr) {
            return false;
        }
        put(out, first, piece);
        commit_bytes(writer, piece * unit_bytes);
        first += piece;
    }
    return !writer.failed;
}

bool write_binary_codes(ByteWriter& writer, const Code* codes, std::size_t count)
{
    return write_in_pieces(writer, count, 1, [codes](unsigned char* out, std::size_t first, std::size_t piece) {
        std::memcpy(out, codes + first, piece);
    });
}

// Binary codes are encoded straight into the writer's block: a block of
// codes that was copied there afterwards cost a pass over it each time.
bool write_encoded_codes(ByteWriter& writer, const Sample* samples, std::size_t count)
{
    return write_in_pieces(writer, count, 1, [samples](unsigned char* out, std::size_t first, std::size_t piece) {
        encode_samples(samples + first, out, piece);
    });
}

// `count` is even except for the last block of a source with an odd number
// of samples.
bool write_text_codes(ByteWriter& writer, const Code* codes, std::size_t count)
{
    constexpr std::size_t pairs_per_piece = piece_bytes / text_pair_bytes;
    while (count > 0) {
        const std::size_t pairs = std::min((count + 1) / 2, pairs_per_piece);
        unsigned char* out = reserve_bytes(writer, pairs * text_pair_bytes);
        if (out == nullptr) {
            return false;
        }
        const std::size_t taken = std::min(count, pairs * 2);
        // A pair, first code first, is a little-endian word.
        out = pcmz::hex_lines::format_lines(codes, taken / 2, out);
        if (taken % 2 != 0) {
            put_code_pair_line(out, codes[taken - 1], lone_code_partner);
        }
        commit_bytes(writer, pairs * text_pair_bytes);
        codes += taken;
        count -= taken;
    }
    return !writer.failed;
}

// Called only on a big-endian host; elsewhere clang would warn that it is never emitted.
[[maybe_unused]] inline unsigned char* put_sample_line(unsigned char* out, Sample sample)
{
    const auto word = static_cast<std::uint16_t>(sample);
    out = put_hex_byte(out, word >> 8U);
    out = put_hex_byte(out, word);
    *out = '\n';
    return out + 1;
}

inline void put_sample_lines(unsigned char* out, const Sample* samples, std::size_t count)
{
    // On a little-endian host the samples are the kernel's words as they lie.
    if constexpr (std::endian::native == std::endian::little) {
        pcmz::hex_lines::format_lines(reinterpret_cast<const unsigned char*>(samples), count, out);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            out = put_sample_line(out, samples[i]);
        }
    }
}

inline void put_little_endian_samples(unsigned char* out, const Sample* samples, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, samples, count * sizeof(Sample));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const auto word = static_cast<std::uint16_t>(samples[i]);
            out[2 * i] = static_cast<unsigned char>(word & 0xFFU);
            out[2 * i + 1] = static_cast<unsigned char>(word >> 8U);
        }
    }
}

} // namespace

bool write_code_form(ByteWriter& writer, Form form, const Code* codes, std::size_t count)
{
    return form == Form::binary ? write_binary_codes(writer, codes, count) : write_text_codes(writer, codes, count);
}

bool write_sample_form(ByteWriter& writer, Form form, const Sample* samples, std::size_t count)
{
    if (form == Form::binary) {
        return write_in_pieces(writer, count, sizeof(Sample),
                               [samples](unsigned char* out, std::size_t first, std::size_t piece) {
                                   put_little_endian_samples(out, samples + first, piece);
                               });
    }
    return write_in_pieces(writer, count, text_sample_bytes,
                           [samples](unsigned char* out, std::size_t first, std::size_t piece) {
                               put_sample_lines(out, samples + first, piece);
                           });
}

void samples_from_little_endian(Sample* samples, std::size_t count)
{
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto word = static_cast<std::uint16_t>(samples[i]);
            samples[i] = static_cast<Sample>(static_cast<std::uint16_t>((word >> 8U) | (word << 8U)));
        }
    }
}

namespace {

// Binary samples are decoded straight into the writer's block where the
// host's samples are their little-endian bytes already: a copy of the
// decoded block into it took a tenth of a text-to-binary decode. The
// writer's block starts on a page and holds only whole samples here, so
// every piece is a sample's alignment.
bool write_decoded_samples(ByteWriter& writer, const Code* codes, std::size_t count, Sample* samples)
{
    if constexpr (std::endian::native != std::endian::little) {
        decode_codes(codes, samples, count);
        return write_sample_form(writer, Form::binary, samples, count);
    }
    return write_in_pieces(writer, count, sizeof(Sample),
                           [codes](unsigned char* out, std::size_t first, std::size_t piece) {
                               decode_codes(codes + first, reinterpret_cast<Sample*>(out), piece);
                           });
}

bool write_decoded(ByteWriter& writer, Form form, const Code* codes, std::size_t count, Sample* samples)
{
    if (form == Form::binary) {
        return write_decoded_samples(writer, codes, count, samples);
    }
    decode_codes(codes, samples, count);
    return write_sample_form(writer, form, samples, count);
}

bool write_encoded(ByteWriter& writer, Form form, const Sample* samples, std::size_t count, Code* codes)
{
    if (form == Form::binary) {
        return write_encoded_codes(writer, samples, count);
    }
    encode_samples(samples, codes, count);
    return write_text_codes(writer, codes, count);
}

PassResult finish_pass(ByteWriter& writer, PassResult result)
{
    if (!flush_byte_writer(writer)) {
        result.write_failed = true;
    }
    if (result.write_failed && result.status == PassStatus::complete) {
        result.status = PassStatus::write_error;
    }
    return result;
}

PassResult write_failed_with(PassResult result)
{
    result.write_failed = true;
    return result;
}

PassResult result_with(PassStatus status, std::uint64_t line = 0)
{
    PassResult result;
    result.status = status;
    result.line = line;
    return result;
}

PassResult result_of_text(const TextValue& last, const TextReader& reader)
{
    switch (last.status) {
    case TextStatus::bad_text: {
        PassResult result = result_with(PassStatus::bad_text, last.line);
        result.character = reader.bad;
        return result;
    }
    case TextStatus::read_error:
        return result_with(PassStatus::read_error);
    default:
        return result_with(PassStatus::complete);
    }
}

// A binary source's first bytes, gathered over as many reads as they take:
// a live source's first read may give a few bytes only, and the passes hand
// on what they have without waiting for more.
struct SourceStart {
    std::array<unsigned char, text_start_bytes> bytes{};
    std::size_t count = 0;
};

// Notes the bytes [from, to) of a block just read.
void note_start(SourceStart& start, const void* block, std::size_t from, std::size_t to)
{
    const std::size_t taken = std::min(to - from, start.bytes.size() - start.count);
    std::memcpy(start.bytes.data() + start.count, static_cast<const unsigned char*>(block) + from, taken);
    start.count += taken;
}

PassResult noting_start(PassResult result, io::FileKind container, const SourceStart& start)
{
    result.container = container;
    result.begins_as_text = text_at_start(start.bytes.data(), start.count);
    return result;
}

// The bytes of a pair of samples and of a pair of codes: the passes work in
// pairs, and a read error drops the pair in progress.
constexpr std::size_t sample_pair_bytes = 2 * sizeof(Sample);
constexpr std::size_t code_pair_bytes = 2;

// One block's read. Into a regular file it is the whole block; where a
// reader waits on the destination, it stops at the first read that comes
// short once `least` bytes are in, so that what the source had is
// converted and handed on before the next read waits. The `carried` bytes
// of a pair in progress already stand at the block's start.
io::ReadOutcome read_block(io::ByteSource& source, void* block, std::size_t size, std::size_t carried,
                           std::size_t least, bool live)
{
    unsigned char* into = static_cast<unsigned char*>(block) + carried;
    io::ReadOutcome read = live ? io::read_at_least(source, into, size - carried, least - carried)
                                : io::read_full(source, into, size - carried);
    read.got += carried;
    return read;
}

// After a block that a live read cut short: the pair in progress moves to
// the block's start, and what was converted is handed on, the writer's and
// the sink's bytes both.
bool hand_on(ByteWriter& writer, void* block, std::size_t got, std::size_t carried)
{
    auto* bytes = static_cast<unsigned char*>(block);
    std::memmove(bytes, bytes + got - carried, carried);
    return flush_byte_writer(writer);
}

PassResult encode_binary_samples(io::ByteSource& source, ByteWriter& writer, Form destination_form,
                                 PassBuffers& buffers)
{
    Sample* samples = buffers.samples;
    Code* codes = buffers.codes;
    const bool live = io::hand_on_as_read(source, *writer.sink);
    io::FileKind container = io::FileKind::unknown;
    SourceStart start;
    std::size_t carried = 0;
    for (bool first_block = true;; first_block = false) {
        // The first block holds enough to tell a container by.
        const std::size_t least = first_block ? io::file_kind_bytes : sample_pair_bytes;
        const io::ReadOutcome read = read_block(source, samples, sizeof buffers.samples, carried, least, live);
        const std::size_t got = read.got;
        if (first_block) {
            container = container_at_start(reinterpret_cast<const unsigned char*>(samples), got);
        }
        note_start(start, samples, carried, got);
        const bool short_read = read.end != io::ReadEnd::complete;
        const bool read_failed = read.end == io::ReadEnd::failed;
        // Only a live read leaves a pair in progress with more to come.
        carried = short_read ? 0 : got % sample_pair_bytes;
        std::size_t count = (got - carried) / sizeof(Sample);
        if (read_failed) {
            count -= count % 2; // the pair in progress is not completed
        }
        samples_from_little_endian(samples, count);
        PassResult result = result_with(PassStatus::complete);
        if (read_failed) {
            result = result_with(PassStatus::read_error);
        } else if (short_read && got % 2 != 0) {
            result = result_with(PassStatus::half_sample);
        }
        if (!write_encoded(writer, destination_form, samples, count, codes)) {
            return noting_start(write_failed_with(result), container, start);
        }
        if (short_read) {
            return noting_start(result, container, start);
        }
        if (got < sizeof buffers.samples && !hand_on(writer, samples, got, carried)) {
            return noting_start(write_failed_with(result), container, start);
        }
    }
}

PassResult encode_text_samples(io::ByteSource& source, ByteWriter& writer, Form destination_form, PassBuffers& buffers)
{
    TextReader reader;
    start_text_reader(reader, source, buffers.text);
    reader.live = io::hand_on_as_read(source, *writer.sink);
    std::uint16_t* words = buffers.words;
    Code* codes = buffers.codes;
    std::size_t carried = 0;
    for (;;) {
        const TextBatch batch = read_text_words(reader, words + carried, block_values - carried);
        const std::size_t read = carried + batch.count;
        const bool more = batch.stop.status == TextStatus::value;
        const bool stopped_early = !more && batch.stop.status != TextStatus::exhausted;
        // Full blocks hold an even number of values; an odd count is a pair
        // in progress: one a live batch cut short carries over to the next,
        // and one that bad text stops is not written.
        carried = more ? read % 2 : 0;
        const std::size_t count = stopped_early ? read - read % 2 : read - carried;
        const PassResult result = result_of_text(batch.stop, reader);
        // The words are the samples' bits; a signed view of them is no copy.
        if (!write_encoded(writer, destination_form, reinterpret_cast<const Sample*>(words), count, codes)) {
            return write_failed_with(result);
        }
        if (!more) {
            return result;
        }
        if (carried != 0) {
            words[0] = words[read - 1];
        }
        if (reader.live && reader.came_short && !flush_byte_writer(writer)) {
            return write_failed_with(result);
        }
    }
}

PassResult decode_binary_codes(io::ByteSource& source, ByteWriter& writer, Form destination_form, PassBuffers& buffers)
{
    Code* codes = buffers.codes;
    Sample* samples = buffers.samples;
    const bool live = io::hand_on_as_read(source, *writer.sink);
    SourceStart start;
    std::size_t carried = 0;
    for (;;) {
        const io::ReadOutcome read = read_block(source, codes, sizeof buffers.codes, carried, code_pair_bytes, live);
        note_start(start, codes, carried, read.got);
        const bool read_failed = read.end == io::ReadEnd::failed;
        carried = read.end == io::ReadEnd::complete ? read.got % code_pair_bytes : 0;
        // The pair in progress is not completed; a lone last code at the
        // end of the source is decoded alone.
        const std::size_t count = read_failed ? read.got - read.got % 2 : read.got - carried;
        const PassResult result = result_with(read_failed ? PassStatus::read_error : PassStatus::complete);
        if (!write_decoded(writer, destination_form, codes, count, samples)) {
            return noting_start(write_failed_with(result), io::FileKind::unknown, start);
        }
        if (read.end != io::ReadEnd::complete) {
            return noting_start(result, io::FileKind::unknown, start);
        }
        if (read.got < sizeof buffers.codes && !hand_on(writer, codes, read.got, carried)) {
            return noting_start(write_failed_with(result), io::FileKind::unknown, start);
        }
    }
}

PassResult decode_text_codes(io::ByteSource& source, ByteWriter& writer, Form destination_form, PassBuffers& buffers)
{
    TextReader reader;
    start_text_reader(reader, source, buffers.text);
    reader.live = io::hand_on_as_read(source, *writer.sink);
    std::uint16_t* words = buffers.words;
    Code* codes = buffers.codes;
    Sample* samples = buffers.samples;
    for (;;) {
        const TextBatch batch = read_text_words(reader, words, block_values / 2);
        // A text code value is a pair: the first code in its low byte, which
        // on a little-endian host is the first of the word's bytes already.
        const Code* pairs = codes;
        if constexpr (std::endian::native == std::endian::little) {
            pairs = reinterpret_cast<const Code*>(words);
        } else {
            for (std::size_t i = 0; i < batch.count; ++i) {
                codes[2 * i] = static_cast<Code>(words[i] & 0xFFU);
                codes[2 * i + 1] = static_cast<Code>(words[i] >> 8U);
            }
        }
        PassResult result = result_of_text(batch.stop, reader);
        if (!write_decoded(writer, destination_form, pairs, 2 * batch.count, samples)) {
            return write_failed_with(result);
        }
        if (batch.stop.status != TextStatus::value) {
            if (result.status == PassStatus::complete && only_two_digit_values(reader)) {
                result.two_digit_values = reader.values;
            }
            return result;
        }
        if (reader.live && reader.came_short && !flush_byte_writer(writer)) {
            return write_failed_with(result);
        }
    }
}

} // namespace

void PassBuffersDeleter::operator()(PassBuffers* buffers) const noexcept
{
    io::free_block(buffers);
}

OwnedPassBuffers allocate_pass_buffers()
{
    void* memory = io::allocate_block(sizeof(PassBuffers));
    return OwnedPassBuffers(memory == nullptr ? nullptr : ::new (memory) PassBuffers);
}

PassResult run_pass(const ConversionMode& mode, io::ByteSource& source, io::ByteSink& destination, PassBuffers& buffers)
{
    ByteWriter writer;
    start_byte_writer(writer, destination, buffers.output);
    const Form destination_form = mode.destination_form;
    PassResult result;
    if (mode.direction == Direction::encode) {
        result = mode.source_form == Form::binary ? encode_binary_samples(source, writer, destination_form, buffers)
                                                  : encode_text_samples(source, writer, destination_form, buffers);
    } else {
        result = mode.source_form == Form::binary ? decode_binary_codes(source, writer, destination_form, buffers)
                                                  : decode_text_codes(source, writer, destination_form, buffers);
    }
    return finish_pass(writer, result);
}

// Raw samples have no header, so a header's magic at the start means a
// container was given as samples. A bare MPEG frame sync does not count:
// samples can begin with one by chance.
io::FileKind container_at_start(const unsigned char* bytes, std::size_t count)
{
    const io::FileKind kind = io::file_kind_of(bytes, count);
    return kind == io::FileKind::mpeg_frame || kind == io::FileKind::empty ? io::FileKind::unknown : kind;
}

namespace {

// The bytes of hex text as pcmz and simulators write it. A sign, a 0x
// prefix or a comment is left out: each byte more that counts makes binary
// data that begins as text by chance likelier.
bool is_hex_text_byte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == ' ' || c == '\t' ||
           c == '\n' || c == '\r';
}

} // namespace

// A line end is asked for even of a whole window: the codes of a loud,
// slow wave (a square wave's half period) can be letters a to f alone for
// as long as the wave stays, but the line ends' codes are of the loudest
// segment, which such a wave leaves.
bool text_at_start(const unsigned char* bytes, std::size_t count)
{
    constexpr std::size_t line_bytes = 5; // "HHHH\n"
    count = std::min(count, text_start_bytes);
    if (count < line_bytes || !std::all_of(bytes, bytes + count, is_hex_text_byte)) {
        return false;
    }
    const auto is_line_end = [](unsigned char c) { return c == '\n' || c == '\r'; };
    const auto is_digit = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
    return std::any_of(bytes, bytes + count, is_digit) && std::any_of(bytes, bytes + count, is_line_end);
}

} // namespace pcmz
