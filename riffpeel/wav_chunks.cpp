#include "wav_chunks.h"

#include <cstring>

#include "run_files.h"

namespace {

constexpr std::size_t riff_header_bytes = 12; // "RIFF", RIFF size, "WAVE"
constexpr std::size_t chunk_header_bytes = 8; // id, 32-bit size
constexpr std::size_t ds64_sizes_bytes = 16;  // 64-bit RIFF size, 64-bit data size
constexpr std::uint32_t size_placeholder = 0xFFFFFFFFU;

constexpr std::size_t fmt_basic_bytes = 16;    // tag, channels, rate, byte rate, frame, bits
constexpr std::size_t fmt_extended_bytes = 40; // and the 22-byte extensible extension after its size
constexpr std::uint16_t extensible_tag = 0xFFFE;

// A byte used to go through a normalised level, x = (b - 128) / 128 + 1 in
// single precision, and back as the integer part of x * 128 + 0.5. Every
// step is exact for every byte, so the round trip is the identity and the
// copy moves whole blocks untouched; the compiler checks that here.
constexpr unsigned byte_through_level(unsigned byte)
{
    const auto level = static_cast<float>((static_cast<double>(byte) - 128.0) * 0.0078125 + 1.0);
    // Truncating, not rounding, is the rule under test here.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    return static_cast<unsigned>(static_cast<int>(static_cast<double>(level) * 128.0 + 0.5)) & 0xFFU;
}

// Rounding x * 128 + 0.5 to nearest, ties to even, instead of truncating
// would move every odd byte up by one.
constexpr unsigned byte_through_level_rounded(unsigned byte)
{
    const auto level = static_cast<float>((static_cast<double>(byte) - 128.0) * 0.0078125 + 1.0);
    const double scaled = static_cast<double>(level) * 128.0 + 0.5;
    const auto whole = static_cast<unsigned>(scaled);
    const double fraction = scaled - whole;
    const bool up = fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0);
    return (up ? whole + 1 : whole) & 0xFFU;
}

template <unsigned (*Trip)(unsigned)> constexpr bool keeps_every_byte()
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (Trip(byte) != byte) {
            return false;
        }
    }
    return true;
}

static_assert(keeps_every_byte<byte_through_level>(), "the level round trip must return every byte");
static_assert(!keeps_every_byte<byte_through_level_rounded>(), "the sweep must catch a rounding round trip");

// Static rather than on the stack: half a megabyte is too much for the
// stacks of some systems.
unsigned char block_buffer[copy_block_bytes];

enum class ReadEnd {
    complete,
    ended, // the source ended first
    failed,
};

struct ReadOutcome {
    std::size_t got = 0;
    ReadEnd end = ReadEnd::complete;
};

ReadOutcome read_bytes(std::FILE* source, unsigned char* bytes, std::size_t count)
{
    ReadOutcome outcome;
    const platform::ReadOutcome read = platform::read_full(source, bytes, count);
    outcome.got = read.got;
    if (read.end != platform::ReadEnd::complete) {
        outcome.end = read.end == platform::ReadEnd::failed ? ReadEnd::failed : ReadEnd::ended;
    }
    return outcome;
}

// Reads and drops `count` bytes: forward only, so a pipe works too.
ReadEnd skip_bytes(std::FILE* source, std::uint64_t count)
{
    while (count > 0) {
        const std::size_t want = count < sizeof block_buffer ? static_cast<std::size_t>(count) : sizeof block_buffer;
        const ReadOutcome outcome = read_bytes(source, block_buffer, want);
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
    std::uint64_t data_size = 0;
};

std::uint64_t data_chunk_count(std::uint32_t size, const Ds64& ds64)
{
    if (size != size_placeholder) {
        return size;
    }
    return ds64.present ? ds64.data_size : data_to_end;
}

WavLocation stop(WavLocation walked, WavStatus status)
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
    if (format.tag == extensible_tag && count >= fmt_extended_bytes && little_endian(body + 16, 2) >= 22) {
        format.has_extension = true;
        format.valid_bits = static_cast<std::uint16_t>(little_endian(body + 18, 2));
        format.subformat = static_cast<std::uint16_t>(little_endian(body + 24, 2));
    }
    return format;
}

WavStatus chunk_body_status(ReadEnd end)
{
    return end == ReadEnd::failed ? WavStatus::read_error : WavStatus::no_data_chunk;
}

} // namespace

WavLocation find_data_chunk(std::FILE* source)
{
    static_assert(wav_head_bytes == riff_header_bytes);
    WavLocation walked;
    unsigned char* header = walked.head;
    ReadOutcome outcome = read_bytes(source, header, riff_header_bytes);
    walked.head_count = outcome.got;
    if (outcome.end == ReadEnd::failed) {
        return stop(walked, WavStatus::read_error);
    }
    if (outcome.end == ReadEnd::ended) {
        return stop(walked, WavStatus::not_wav);
    }
    const bool sixty_four = is_id(header, "RF64") || is_id(header, "BW64");
    if ((!sixty_four && !is_id(header, "RIFF")) || !is_id(header + 8, "WAVE")) {
        return stop(walked, WavStatus::not_wav);
    }

    Ds64 ds64;
    for (;;) {
        unsigned char chunk[chunk_header_bytes];
        outcome = read_bytes(source, chunk, sizeof chunk);
        if (outcome.end == ReadEnd::failed) {
            return stop(walked, WavStatus::read_error);
        }
        if (outcome.end == ReadEnd::ended) {
            // Ending between two chunks is a complete list without data;
            // ending inside a chunk header is a cut-off file.
            return stop(walked, outcome.got == 0 ? WavStatus::no_data_chunk : WavStatus::not_wav);
        }
        const auto size = static_cast<std::uint32_t>(little_endian(chunk + 4, 4));
        if (is_id(chunk, "data")) {
            walked.status = WavStatus::found;
            walked.data_size = data_chunk_count(size, ds64);
            return walked;
        }
        // At most 2^32: no overflow in 64 bits.
        std::uint64_t body = std::uint64_t{size} + (size & 1U);
        if (sixty_four && is_id(chunk, "ds64") && size >= ds64_sizes_bytes) {
            unsigned char sizes[ds64_sizes_bytes];
            outcome = read_bytes(source, sizes, sizeof sizes);
            if (outcome.end != ReadEnd::complete) {
                return stop(walked, chunk_body_status(outcome.end));
            }
            ds64.present = true;
            ds64.data_size = little_endian(sizes + 8, 8);
            body -= sizeof sizes;
        }
        if (is_id(chunk, "fmt ") && !walked.format.present) {
            // Read rather than skipped, as far as the extension goes: a
            // short chunk leaves the format unknown, and the rest of a long
            // one, with its pad byte, is skipped as any chunk is.
            unsigned char fields[fmt_extended_bytes];
            const std::size_t want = size < sizeof fields ? size : sizeof fields;
            outcome = read_bytes(source, fields, want);
            if (outcome.end != ReadEnd::complete) {
                return stop(walked, chunk_body_status(outcome.end));
            }
            walked.format = format_of(fields, want);
            body -= want;
        }
        const ReadEnd skipped = skip_bytes(source, body);
        if (skipped != ReadEnd::complete) {
            return stop(walked, chunk_body_status(skipped));
        }
    }
}

CopyResult copy_data_bytes(std::FILE* source, std::FILE* destination, std::uint64_t count)
{
    CopyResult result;
    while (result.copied < count) {
        const std::uint64_t left = count - result.copied;
        const std::size_t want = left < copy_block_bytes ? static_cast<std::size_t>(left) : copy_block_bytes;
        const ReadOutcome outcome = read_bytes(source, block_buffer, want);
        if (outcome.got != 0 && !platform::write_all(destination, block_buffer, outcome.got)) {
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
    }
    return result;
}
