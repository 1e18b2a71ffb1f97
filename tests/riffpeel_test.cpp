#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/wav_builder.h"
#include "temp_stream.h"
#include "wav_chunks.h"

#ifndef _WIN32
#include <unistd.h>
#endif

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
    for (const WalkCase& c : walk_cases) {
        std::FILE* source = stream_holding(c.file);
        std::FILE* destination = temp_stream();
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        const WavLocation location = find_data_chunk(source);
        EXPECT_EQ(location.status, c.status) << c.name;
        if (location.status == WavStatus::found) {
            EXPECT_EQ(location.data_size, c.count) << c.name;
            const CopyResult result = copy_data_bytes(source, destination, location.data_size);
            EXPECT_EQ(result.status, CopyStatus::complete) << c.name;
            EXPECT_EQ(result.copied, c.copied.size()) << c.name;
            EXPECT_EQ(stream_contents(destination), c.copied) << c.name;
        }
        std::fclose(source);
        std::fclose(destination);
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
    for (const std::uint64_t count : counts) {
        std::FILE* source = stream_holding(source_bytes);
        std::FILE* destination = temp_stream();
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        const CopyResult result = copy_data_bytes(source, destination, count);
        const std::uint64_t expected = count < size ? count : size;
        EXPECT_EQ(result.status, CopyStatus::complete) << count;
        EXPECT_EQ(result.copied, expected) << count;
        EXPECT_EQ(stream_contents(destination), source_bytes.substr(0, static_cast<std::size_t>(expected))) << count;
        std::fclose(source);
        std::fclose(destination);
    }
}

#ifndef _WIN32
// A pipe cannot seek: the walk and the copy must only read forward.
TEST(FindDataChunk, WorksOnAPipe)
{
    const std::string file =
        wav_file("RIFF", {chunk("JUNK", zeros(28)), chunk("fmt ", pcm_fmt(16)), chunk("LIST", list_body),
                          chunk("data", every_byte_value()), chunk("LIST", list_body)});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
    close(ends[1]);
    std::FILE* source = fdopen(ends[0], "rb");
    std::FILE* destination = temp_stream();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    const WavLocation location = find_data_chunk(source);
    ASSERT_EQ(location.status, WavStatus::found);
    EXPECT_EQ(copy_data_bytes(source, destination, location.data_size).status, CopyStatus::complete);
    EXPECT_EQ(stream_contents(destination), every_byte_value());
    std::fclose(source);
    std::fclose(destination);
}
#endif

TEST(WavChunks, ReadAndWriteErrorsAreReported)
{
    // A directory opens as a stream on Linux, and every read of it fails.
    const std::filesystem::path directory = std::filesystem::temp_directory_path();
    std::FILE* unreadable = std::fopen(directory.string().c_str(), "rb");
    if (unreadable != nullptr) {
        EXPECT_EQ(find_data_chunk(unreadable).status, WavStatus::read_error);
        std::FILE* destination = temp_stream();
        ASSERT_NE(destination, nullptr);
        EXPECT_EQ(copy_data_bytes(unreadable, destination, 10).status, CopyStatus::read_error);
        std::fclose(destination);
        std::fclose(unreadable);
    }

    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full here";
    }
    std::setvbuf(full, nullptr, _IONBF, 0);
    std::FILE* source = stream_holding(every_byte_value());
    ASSERT_NE(source, nullptr);
    const CopyResult result = copy_data_bytes(source, full, UINT64_MAX);
    EXPECT_EQ(result.status, CopyStatus::write_error);
    EXPECT_EQ(result.copied, 0U);
    std::fclose(source);
    std::fclose(full);
}

} // namespace
