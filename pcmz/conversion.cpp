/*
 * Converts between samples and codes, each side as binary or hex text. The input form picks one of
 * four loops, which gathers a block of values, runs it through encode_block or decode_block and
 * hands the result to write_codes or write_samples to be laid out in the writer's buffer. Input
 * that fails part-way still has the values before the failure converted and written, save that
 * encoding drops half a pair. finish_pass comes last in both directions, because bytes may wait in
 * the writer until then.
 */
#include "conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "block_codec.h"
#include "byte_writer.h"
#include "pcmz/codec.h"
#include "text_reader.h"

namespace {

// Values per block: a 64 KiB read of binary samples.
constexpr std::size_t block_values = 32768;
constexpr std::size_t text_sample_bytes = 5; // "%04X\n"
constexpr std::size_t text_pair_bytes = 5;   // "%02X%02X\n"

// A text code line holds a pair; a lone last code is paired with the code of
// a silent sample so that the line still reads back as that code first.
const Code lone_code_partner = encode_sample(0);

struct HexPair {
    char digits[2];
};

// Entry 0xAF holds "AF". The table is built at compile time, so that writing a byte as text is one
// lookup and two stores.
constexpr std::array<HexPair, 256> make_hex_pairs()
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<HexPair, 256> pairs{};
    for (std::size_t value = 0; value < pairs.size(); ++value) {
        pairs[value].digits[0] = digits[value >> 4U];
        pairs[value].digits[1] = digits[value & 0x0FU];
    }
    return pairs;
}

constexpr std::array<HexPair, 256> hex_pairs = make_hex_pairs();

// Uses the low eight bits alone, so a caller can pass a whole 16-bit word for its lower half.
// Returns the place after the two digits.
inline unsigned char* put_hex_byte(unsigned char* out, unsigned value)
{
    const HexPair& pair = hex_pairs[value & 0xFFU];
    out[0] = static_cast<unsigned char>(pair.digits[0]);
    out[1] = static_cast<unsigned char>(pair.digits[1]);
    return out + 2;
}

// The second code is printed first, as the high byte of a word whose low byte is the first: EF
// then E2 becomes "E2EF". decode_text_codes takes the low byte first and so restores the order.
inline unsigned char* put_code_pair_line(unsigned char* out, Code first, Code second)
{
    out = put_hex_byte(out, second);
    out = put_hex_byte(out, first);
    *out = '\n';
    return out + 1;
}

// Output is produced in pieces that fit the writer's buffer.
constexpr std::size_t piece_bytes = sizeof(ByteWriter::buffer);

bool write_binary_codes(ByteWriter& writer, const Code* codes, std::size_t count)
{
    while (count > 0) {
        const std::size_t piece = count < piece_bytes ? count : piece_bytes;
        unsigned char* out = reserve_bytes(writer, piece);
        if (out == nullptr) {
            return false;
        }
        std::memcpy(out, codes, piece);
        commit_bytes(writer, piece);
        codes += piece;
        count -= piece;
    }
    return !writer.failed;
}

// `count` is even except for the last block of a source with an odd number
// of samples.
bool write_text_codes(ByteWriter& writer, const Code* codes, std::size_t count)
{
    // Rounds down, so a line is never split between two reservations.
    constexpr std::size_t pairs_per_piece = piece_bytes / text_pair_bytes;
    while (count > 0) {
        // Rounds up to give a lone last code its own line: five codes need three lines, 15 bytes,
        // of which the loop below fills two and the branch after it the third. A full piece takes
        // an even number of codes, so that branch runs for the last piece at most.
        const std::size_t pairs = std::min((count + 1) / 2, pairs_per_piece);
        unsigned char* out = reserve_bytes(writer, pairs * text_pair_bytes);
        if (out == nullptr) {
            return false;
        }
        const std::size_t taken = std::min(count, pairs * 2);
        for (std::size_t i = 0; i + 1 < taken; i += 2) {
            out = put_code_pair_line(out, codes[i], codes[i + 1]);
        }
        if (taken % 2 != 0) {
            put_code_pair_line(out, codes[taken - 1], lone_code_partner);
        }
        commit_bytes(writer, pairs * text_pair_bytes);
        codes += taken;
        count -= taken;
    }
    return !writer.failed;
}

bool write_codes(ByteWriter& writer, bool binary, const Code* codes, std::size_t count)
{
    return binary ? write_binary_codes(writer, codes, count) : write_text_codes(writer, codes, count);
}

bool write_samples(ByteWriter& writer, bool binary, const Sample* samples, std::size_t count)
{
    const std::size_t unit = binary ? sizeof(Sample) : text_sample_bytes;
    const std::size_t per_piece = piece_bytes / unit;
    while (count > 0) {
        const std::size_t piece = std::min(count, per_piece);
        unsigned char* out = reserve_bytes(writer, piece * unit);
        if (out == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < piece; ++i) {
            // Made unsigned so that the shifts below bring in zeros rather than copies of the
            // sign. The sample -1000 is FC18: the bytes 18 FC in binary, "FC18" in text.
            const auto word = static_cast<std::uint16_t>(samples[i]);
            if (binary) {
                *out++ = static_cast<unsigned char>(word & 0xFFU);
                *out++ = static_cast<unsigned char>(word >> 8U);
            } else {
                out = put_hex_byte(out, word >> 8U);
                out = put_hex_byte(out, word);
                *out++ = '\n';
            }
        }
        commit_bytes(writer, piece * unit);
        samples += piece;
        count -= piece;
    }
    return !writer.failed;
}

PassResult finish_pass(ByteWriter& writer, PassResult result)
{
    // The flush stands first in the condition so that it runs whatever the result, which gets the
    // values before a bad line or a read error written out. An earlier error keeps its status even
    // if the flush fails as well.
    if (!flush_byte_writer(writer) && result.status == PassStatus::complete) {
        result.status = PassStatus::write_error;
    }
    return result;
}

PassResult result_of(PassStatus status, std::uint64_t line = 0)
{
    PassResult result;
    result.status = status;
    result.line = line;
    return result;
}

// Takes the value that ended a reading loop, so its status is anything but `value`; the default is
// the ordinary end of the text.
PassResult result_of_text(const TextValue& last)
{
    switch (last.status) {
    case TextStatus::bad_text:
        return result_of(PassStatus::bad_text, last.line);
    case TextStatus::read_error:
        return result_of(PassStatus::read_error);
    default:
        return result_of(PassStatus::complete);
    }
}

// Binary samples are little-endian; on a little-endian host they are read
// straight into place.
void samples_from_little_endian(Sample* samples, std::size_t count)
{
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < count; ++i) {
            // On a big-endian host the file bytes 18 FC arrive as 0x18FC and are swapped to
            // 0xFC18, the sample -1000.
            const auto word = static_cast<std::uint16_t>(samples[i]);
            samples[i] = static_cast<Sample>(static_cast<std::uint16_t>((word >> 8U) | (word << 8U)));
        }
    }
}

PassResult encode_binary_samples(std::FILE* source, ByteWriter& writer, bool binary_output)
{
    Sample samples[block_values];
    Code codes[block_values];
    for (;;) {
        // Counts in bytes rather than samples, since otherwise half a sample at the end would go
        // unnoticed.
        const std::size_t got = std::fread(samples, 1, sizeof samples, source);
        const bool short_read = got < sizeof samples;
        const bool read_failed = short_read && std::ferror(source) != 0;
        std::size_t count = got / sizeof(Sample);
        // At a true end an odd count stays, and text output gives the last code a partner. After a
        // failure the missing sample may well exist, so seven bytes read yield two samples, not
        // three.
        if (read_failed) {
            count -= count % 2; // the pair in progress is not completed
        }
        samples_from_little_endian(samples, count);
        encode_block(samples, codes, count);
        if (!write_codes(writer, binary_output, codes, count)) {
            return result_of(PassStatus::write_error);
        }
        // Tested after the write, so the whole pairs read before the failure are not lost.
        if (read_failed) {
            return result_of(PassStatus::read_error);
        }
        if (short_read) {
            // Five bytes give two samples, already written by now, and the status half_sample for
            // the byte left over.
            return result_of(got % 2 != 0 ? PassStatus::half_sample : PassStatus::complete);
        }
    }
}

PassResult encode_text_samples(std::FILE* source, ByteWriter& writer, bool binary_output)
{
    TextReader reader;
    start_text_reader(reader, source);
    Sample samples[block_values];
    Code codes[block_values];
    std::size_t count = 0;
    TextValue next = read_text_value(reader);
    for (; next.status == TextStatus::value; next = read_text_value(reader)) {
        // Going through 16 unsigned bits lets both spellings of a negative sample meet: 64536 and
        // -1000 both become -1000.
        samples[count++] = static_cast<Sample>(static_cast<std::uint16_t>(next.value));
        // block_values is even, so a block written in mid-stream ends on a whole pair and no
        // partner code slips in between.
        if (count == block_values) {
            encode_block(samples, codes, count);
            if (!write_codes(writer, binary_output, codes, count)) {
                return result_of(PassStatus::write_error);
            }
            count = 0;
        }
    }
    if (next.status != TextStatus::exhausted) {
        count -= count % 2; // the pair in progress is not written
    }
    // The rest may be empty; with a count of 0 nothing is reserved and the write just reports
    // whether an earlier one failed.
    encode_block(samples, codes, count);
    if (!write_codes(writer, binary_output, codes, count)) {
        return result_of(PassStatus::write_error);
    }
    return result_of_text(next);
}

PassResult decode_binary_codes(std::FILE* source, ByteWriter& writer, bool binary_output)
{
    Code codes[block_values];
    Sample samples[block_values];
    for (;;) {
        const std::size_t count = std::fread(codes, 1, sizeof codes, source);
        decode_block(codes, samples, count);
        if (!write_samples(writer, binary_output, samples, count)) {
            return result_of(PassStatus::write_error);
        }
        // A code is one byte, so no length leaves a part over. A source that ends exactly on a
        // block goes round once more, reads 0 and stops here.
        if (count < sizeof codes) {
            return result_of(std::ferror(source) != 0 ? PassStatus::read_error : PassStatus::complete);
        }
    }
}

PassResult decode_text_codes(std::FILE* source, ByteWriter& writer, bool binary_output)
{
    TextReader reader;
    start_text_reader(reader, source);
    Code codes[block_values];
    Sample samples[block_values];
    std::size_t count = 0;
    TextValue next = read_text_value(reader);
    for (; next.status == TextStatus::value; next = read_text_value(reader)) {
        // Each value is a full pair, low byte first: E2EF gives EF, then E2, and a short value
        // such as 7 gives 07, then 00.
        const auto word = static_cast<std::uint32_t>(next.value);
        codes[count++] = static_cast<Code>(word & 0xFFU);
        codes[count++] = static_cast<Code>((word >> 8U) & 0xFFU);
        // The test for equality relies on block_values being even, because count grows by two; an
        // odd size would be stepped over and the array overrun.
        if (count == block_values) {
            decode_block(codes, samples, count);
            if (!write_samples(writer, binary_output, samples, count)) {
                return result_of(PassStatus::write_error);
            }
            count = 0;
        }
    }
    // Nothing is trimmed after an error, unlike in encode_text_samples, since every value read
    // brought both its codes.
    decode_block(codes, samples, count);
    if (!write_samples(writer, binary_output, samples, count)) {
        return result_of(PassStatus::write_error);
    }
    return result_of_text(next);
}

} // namespace

// Both streams remain the caller's and stay open; the destination has been flushed on return
// unless a write failed.
PassResult encode_pass(std::FILE* source, std::FILE* destination, const ConversionMode& mode)
{
    ByteWriter writer;
    start_byte_writer(writer, destination);
    const PassResult result = mode.binary_input ? encode_binary_samples(source, writer, mode.binary_output)
                                                : encode_text_samples(source, writer, mode.binary_output);
    return finish_pass(writer, result);
}

PassResult decode_pass(std::FILE* source, std::FILE* destination, const ConversionMode& mode)
{
    ByteWriter writer;
    start_byte_writer(writer, destination);
    // The input form chooses the loop, while the output form is handed down and looked at only
    // when samples are laid out.
    const PassResult result = mode.binary_input ? decode_binary_codes(source, writer, mode.binary_output)
                                                : decode_text_codes(source, writer, mode.binary_output);
    return finish_pass(writer, result);
}
