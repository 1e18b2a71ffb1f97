// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory_streams.h"
#include "support/wav_builder.h"
#include "wav_chunks.h"

using riffpeel::copy_block_bytes;
using riffpeel::copy_data_bytes;
using riffpeel::CopyResult;
using riffpeel::CopyStatus;
using riffpeel::data_to_end;
using riffpeel::find_data_chunk;
using riffpeel::WavLocation;
using riffpeel::WavStatus;

namespace {

const std::string four_bytes("\x00\x7F\x80\xFF", 4);

std::string every_byte_value()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string zeros(std::size_t count)
{
    return std::string(count, '\0');
}

// The 18-byte fmt of a mu-law file: PCM's 16 bytes and an empty extension.
std::string mulaw_fmt()
{
    std::string body = pcm_fmt(8);
    body[0] = 7;
    return body + le_bytes(0, 2);
}

// The 40-byte WAVE_FORMAT_EXTENSIBLE fmt of 24-bit audio.
std::string extensible_fmt()
{
    std::string body = pcm_fmt(24);
    body[0] = '\xFE';
    body[1] = '\xFF';
    return body + le_bytes(22, 2) + le_bytes(24, 2) + le_bytes(4, 4) +
           std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
}

const std::string list_body = std::string("INFOISFT") + le_bytes(14, 4) + std::string("Lavf59.27.100\0", 14);

std::string ds64(std::uint64_t data_size)
{
    return chunk("ds64", le_bytes(0, 8) + le_bytes(data_size, 8) + le_bytes(0, 8) + le_bytes(0, 4));
}

// A file that says RIFF size and data size are unknown, as a streaming
// writer leaves it.
std::string streamed(std::uint32_t placeholder, const std::string& audio)
{
    return "RIFF" + le_bytes(placeholder, 4) + "WAVE" + chunk("fmt ", pcm_fmt(16)) +
           chunk_declaring("data", placeholder, audio);
}

struct WalkCase {
    const char* name;
    std::string file;
    WavStatus status;
    std::uint64_t count; // when found
    std::string copied;  // when found
};

const WalkCase walk_cases[] = {
    {"canonical", wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("data", four_bytes)}), WavStatus::found, 4,
     four_bytes},
    {"every byte value", wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", every_byte_value())}),
     WavStatus::found, 256, every_byte_value()},
    {"LIST before data",
     wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("LIST", list_body), chunk("data", four_bytes)}),
     WavStatus::found, 4, four_bytes},
    {"18-byte fmt and fact",
     wav_file("RIFF", {chunk("fmt ", mulaw_fmt()), chunk("fact", le_bytes(4, 4)), chunk("data", four_bytes)}),
     WavStatus::found, 4, four_bytes},
    {"40-byte fmt and fact",
     wav_file("RIFF", {chunk("fmt ", extensible_fmt()), chunk("fact", le_bytes(1, 4)), chunk("LIST", list_body),
                       chunk("data", "abcdef")}),
     WavStatus::found, 6, "abcdef"},
    {"bext before fmt",
     wav_file("RIFF", {chunk("bext", "a broadcast description" + zeros(579)), chunk("fmt ", pcm_fmt(16)),
                       chunk("data", four_bytes)}),
     WavStatus::found, 4, four_bytes},
    {"JUNK before fmt",
     wav_file("RIFF", {chunk("JUNK", zeros(28)), chunk("fmt ", pcm_fmt(16)), chunk("data", four_bytes)}),
     WavStatus::found, 4, four_bytes},
    {"odd chunk before data skips its pad byte",
     wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("note", "xyz"), chunk("data", four_bytes)}), WavStatus::found,
     4, four_bytes},
    {"odd data: no pad byte, no chunk after",
     wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("data", "abc"), chunk("LIST", list_body)}), WavStatus::found, 3,
     "abc"},
    {"RF64 takes the ds64 size",
     wav_file("RF64", {ds64(6), chunk("fmt ", pcm_fmt(8)), chunk_declaring("data", 0xFFFFFFFFU, "sixbyt"),
                       chunk("LIST", list_body)}),
     WavStatus::found, 6, "sixbyt"},
    {"BW64 over 4 GiB, cut short",
     wav_file("BW64", {ds64(0x100000004ULL), chunk("fmt ", pcm_fmt(16)), chunk_declaring("data", 0xFFFFFFFFU, "wxyz")}),
     WavStatus::found, 0x100000004ULL, "wxyz"},
    {"RF64 data chunk with a real 32-bit size",
     wav_file("RF64", {ds64(2), chunk("fmt ", pcm_fmt(8)), chunk("data", four_bytes)}), WavStatus::found, 4,
     four_bytes},
    {"RF64 without ds64 copies to the end",
     wav_file("RF64", {chunk("fmt ", pcm_fmt(8)), chunk_declaring("data", 0xFFFFFFFFU, four_bytes)}), WavStatus::found,
     data_to_end, four_bytes},
    {"ds64 in a RIFF file is just a chunk",
     wav_file("RIFF", {ds64(2), chunk("fmt ", pcm_fmt(8)), chunk_declaring("data", 0xFFFFFFFFU, four_bytes)}),
     WavStatus::found, data_to_end, four_bytes},
    {"placeholder 0xFFFFFFFF", streamed(0xFFFFFFFFU, four_bytes), WavStatus::found, data_to_end, four_bytes},
    {"placeholder 0x7FFFF000", streamed(0x7FFFF000U, four_bytes), WavStatus::found, 0x7FFFF000U, four_bytes},
    {"truncated data chunk", wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk_declaring("data", 10, "sixbyt")}),
     WavStatus::found, 10, "sixbyt"},
    {"data size 0", wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("data", ""), chunk("LIST", list_body)}),
     WavStatus::found, 0, ""},
    {"empty file", "", WavStatus::not_wav, 0, ""},
    {"ends inside the RIFF header", "RIFF" + le_bytes(4, 4) + "WAV", WavStatus::not_wav, 0, ""},
    {"RIFX", "RIFX" + le_bytes(4, 4) + "WAVE", WavStatus::not_wav, 0, ""},
    {"RIFF but not WAVE", "RIFF" + le_bytes(4, 4) + "AVI ", WavStatus::not_wav, 0, ""},
    {"text", "This is not a WAV file at all.\n", WavStatus::not_wav, 0, ""},
    {"ends inside a chunk header", wav_file("RIFF", {chunk("fmt ", pcm_fmt(8))}) + "dat", WavStatus::not_wav, 0, ""},
    {"no chunks", wav_file("RIFF", {}), WavStatus::no_data_chunk, 0, ""},
    {"no data chunk", wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("LIST", list_body)}), WavStatus::no_data_chunk,
     0, ""},
    {"chunk running past the end",
     wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk_declaring("LIST", 100, "short"), chunk("data", "abcd")}),
     WavStatus::no_data_chunk, 0, ""},
    {"largest chunk size running past the end",
     wav_file("RIFF", {chunk_declaring("JUNK", 0xFFFFFFFFU, "x"), chunk("data", "abcd")}), WavStatus::no_data_chunk, 0,
     ""},
    {"ds64 cut short", wav_file("RF64", {chunk_declaring("ds64", 28, zeros(10))}), WavStatus::no_data_chunk, 0, ""},
};

TEST(FindDataChunk, WalksToTheDataChunkOfEveryLayout)
{
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    for (const WalkCase& c : walk_cases) {
        io::MemorySource source(c.file);
        io::MemorySink destination;
        const WavLocation location = find_data_chunk(source, buffer);
        EXPECT_EQ(location.status, c.status) << c.name;
        if (location.status == WavStatus::found) {
            EXPECT_EQ(location.data_size, c.count) << c.name;
            const CopyResult result = copy_data_bytes(source, destination, location.data_size, buffer);
            EXPECT_EQ(result.status, CopyStatus::complete) << c.name;
            EXPECT_EQ(result.copied, c.copied.size()) << c.name;
            EXPECT_EQ(destination.bytes(), c.copied) << c.name;
        }
    }
    EXPECT_EQ(walk_cases[0].file.size(), 48U);
}

TEST(CopyDataBytes, CopiesExactlyTheCountAcrossBlocks)
{
    std::string source_bytes;
    for (std::size_t i = 0; i < 3 * copy_block_bytes + 17; ++i) {
        source_bytes += static_cast<char>((i * 7 + i / 251) & 0xFFU);
    }
    const std::uint64_t size = source_bytes.size();
    const std::uint64_t counts[] = {0,
                                    1,
                                    copy_block_bytes - 1,
                                    copy_block_bytes,
                                    copy_block_bytes + 1,
                                    2 * copy_block_bytes + 5,
                                    size,
                                    size + 100,
                                    UINT64_MAX};
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    for (const std::uint64_t count : counts) {
        io::MemorySource source(source_bytes);
        io::MemorySink destination;
        const CopyResult result = copy_data_bytes(source, destination, count, buffer);
        const std::uint64_t expected = count < size ? count : size;
        EXPECT_EQ(result.status, CopyStatus::complete) << count;
        EXPECT_EQ(result.copied, expected) << count;
        EXPECT_TRUE(destination.bytes() == source_bytes.substr(0, static_cast<std::size_t>(expected))) << count;
    }
}

// A pipe gives what it holds, a few bytes at a time, and cannot seek: the
// walk and the copy must only read forward and take short reads in their
// stride, whatever the size of their buffer.
TEST(FindDataChunk, WorksOnASourceGivingAFewBytesAtATime)
{
    const std::string file =
        wav_file("RIFF", {chunk("JUNK", zeros(28)), chunk("fmt ", pcm_fmt(16)), chunk("LIST", list_body),
                          chunk("data", every_byte_value()), chunk("LIST", list_body)});
    for (const std::size_t buffer_bytes : {std::size_t{1}, std::size_t{7}, copy_block_bytes}) {
        riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer(buffer_bytes);
        io::MemorySource source(file, 3);
        io::MemorySink destination;
        const WavLocation location = find_data_chunk(source, buffer);
        ASSERT_EQ(location.status, WavStatus::found) << buffer_bytes;
        EXPECT_EQ(copy_data_bytes(source, destination, location.data_size, buffer).status, CopyStatus::complete)
            << buffer_bytes;
        EXPECT_EQ(destination.bytes(), every_byte_value()) << buffer_bytes;
    }
}

TEST(WavChunks, ReadAndWriteErrorsAreReported)
{
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    const std::string file = wav_file("RIFF", {chunk("LIST", list_body), chunk("data", every_byte_value())});
    for (const std::size_t fail_after : {std::size_t{0}, std::size_t{5}, std::size_t{20}}) {
        io::MemorySource unreadable(file, io::no_limit, fail_after);
        EXPECT_EQ(find_data_chunk(unreadable, buffer).status, WavStatus::read_error) << fail_after;
    }
    io::MemorySource unreadable(file, io::no_limit, 0);
    io::MemorySink destination;
    EXPECT_EQ(copy_data_bytes(unreadable, destination, 10, buffer).status, CopyStatus::read_error);

    // Bytes read before the failure are still copied, and the failure said.
    const std::string source_bytes = every_byte_value();
    io::MemorySource failing_late(source_bytes, io::no_limit, 100);
    io::MemorySink some;
    const CopyResult late = copy_data_bytes(failing_late, some, UINT64_MAX, buffer);
    EXPECT_EQ(late.status, CopyStatus::read_error);
    EXPECT_EQ(some.bytes(), source_bytes.substr(0, 100));

    io::MemorySource source(source_bytes);
    io::MemorySink full(0);
    const CopyResult result = copy_data_bytes(source, full, UINT64_MAX, buffer);
    EXPECT_EQ(result.status, CopyStatus::write_error);
    EXPECT_EQ(result.copied, 0U);
}

// A byte taken to a normalised level, x = (b - 128) / 128 + 1 in single
// precision, and back as the integer part of x * 128 + 0.5, is the byte it
// was for every byte: every step is exact. So 8-bit data needs no such
// trip, and the copy moves whole blocks untouched.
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

TEST(ByteLevels, EveryByteSurvivesTheTruncatingLevelRoundTripButNotARoundingOne)
{
    static_assert(keeps_every_byte<byte_through_level>(), "the level round trip must return every byte");
    static_assert(!keeps_every_byte<byte_through_level_rounded>(), "the sweep must catch a rounding round trip");
}

} // namespace
