// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/memory_streams.h"
#include "riffpeel/engine/wav_chunks.h"
#include "support/wav_builder.h"

using riffpeel::copy_block_bytes;
using riffpeel::copy_data_bytes;
using riffpeel::copy_data_chunk;
using riffpeel::CopyResult;
using riffpeel::CopyStatus;
using riffpeel::data_to_end;
using riffpeel::find_data_chunk;
using riffpeel::PastTheData;
using riffpeel::WavLocation;
using riffpeel::WavStatus;

namespace {

// The explicit length matters: the literal begins with a zero byte, so built without it the string
// would be empty and the cases using it would test nothing.
const std::string four_bytes("\x00\x7F\x80\xFF", 4);

// Byte i holds the value i, so a lost, repeated or altered byte shows up in a comparison. The 256
// bytes are an even count, which leaves a chunk made of them without a pad byte.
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
    // The format tag is a little-endian 16-bit field at the start of the body. Setting its low
    // byte turns PCM's 1 into mu-law's 7, and the high byte stays 0.
    body[0] = 7;
    return body + le_bytes(0, 2);
}

// The 40-byte WAVE_FORMAT_EXTENSIBLE fmt of 24-bit audio.
std::string extensible_fmt()
{
    std::string body = pcm_fmt(24);
    // The tag 0xFFFE is stored low byte first, so FE goes before FF.
    body[0] = '\xFE';
    body[1] = '\xFF';
    // The 22 is the size of the extension after it: 2 bytes of valid bits, 4 of channel mask and
    // 16 of subformat. With the first 16 bytes and the 2-byte size field itself that makes 40. The
    // subformat needs its explicit length because it contains zero bytes.
    return body + le_bytes(22, 2) + le_bytes(24, 2) + le_bytes(4, 4) +
           std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
}

// The explicit 14 keeps the closing zero byte, which the size field before it counts. The body is
// 4 + 4 + 4 + 14 = 26 bytes, so as a chunk it takes 34 with its header and needs no pad byte.
const std::string list_body = std::string("INFOISFT") + le_bytes(14, 4) + std::string("Lavf59.27.100\0", 14);

// The body is 8 + 8 + 8 + 4 = 28 bytes. The default RIFF size is there to be nonzero: a data size
// of 0 beside it means empty data, while ds64(0, 0) stands for sizes that were not filled in and
// makes the copy run to the end.
std::string ds64(std::uint64_t data_size, std::uint64_t riff_size = 1000)
{
    return chunk("ds64", le_bytes(riff_size, 8) + le_bytes(data_size, 8) + le_bytes(0, 8) + le_bytes(0, 4));
}

// A file that says RIFF size and data size are unknown, as a streaming
// writer leaves it.
std::string streamed(std::uint32_t placeholder, const std::string& audio)
{
    // The same placeholder goes into both size fields, whatever the audio's real length.
    // chunk_declaring writes the size it is given and adds no pad byte, unlike chunk.
    return "RIFF" + le_bytes(placeholder, 4) + "WAVE" + chunk("fmt ", pcm_fmt(16)) +
           chunk_declaring("data", placeholder, audio);
}

// One file and what the walk and the copy should make of it. The count is the size the walk
// reports and the copied bytes are what the file really holds, so they differ where data is cut
// short: the truncated case declares 10 bytes and yields 6.
struct WalkCase {
    const char* name;
    std::string file;
    WavStatus status;
    std::uint64_t count; // when found
    std::string copied;  // when found
};

// The table is built during static initialization from four_bytes and list_body, so those must
// stay defined above it in this file. In its failing cases, a file that ends within its RIFF
// header or a chunk header is not_wav, while one whose chunks run out, or whose chunk claims more
// bytes than remain, is no_data_chunk.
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
    {"RF64 streamed by ffmpeg: both ds64 sizes 0 copies to the end",
     wav_file("RF64", {ds64(0, 0), chunk("fmt ", pcm_fmt(16)), chunk("LIST", list_body),
                       chunk_declaring("data", 0xFFFFFFFFU, every_byte_value())}),
     WavStatus::found, data_to_end, every_byte_value()},
    {"RF64 with a RIFF size and a ds64 data size of 0 is empty",
     wav_file("RF64", {ds64(0), chunk("fmt ", pcm_fmt(8)), chunk_declaring("data", 0xFFFFFFFFU, four_bytes)}),
     WavStatus::found, 0, ""},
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
    // One buffer serves the whole table, so a case also runs with whatever the case before it left
    // there.
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    for (const WalkCase& c : walk_cases) {
        io::MemorySource source(c.file);
        io::MemorySink destination;
        // The walk has to come before the copy: it leaves the source at the first data byte, where
        // copy_data_bytes starts reading. In the canonical case that offset is 12 + 24 + 8 = 44.
        const WavLocation location = find_data_chunk(source, buffer);
        EXPECT_EQ(location.status, c.status) << c.name;
        // The other statuses have no data to copy, and the count and bytes in their table rows are
        // fillers that are not compared.
        if (location.status == WavStatus::found) {
            EXPECT_EQ(location.data_size, c.count) << c.name;
            const CopyResult result = copy_data_bytes(source, destination, location.data_size, buffer);
            // Data shorter than declared still counts as a complete copy. The shortfall shows in
            // the copied count alone, as with the 4 bytes present of the 0x100000004 declared in
            // the BW64 case.
            EXPECT_EQ(result.status, CopyStatus::complete) << c.name;
            EXPECT_EQ(result.copied, c.copied.size()) << c.name;
            EXPECT_EQ(destination.bytes(), c.copied) << c.name;
            // The offset that riffpeel's tail command is built from.
            EXPECT_EQ(c.file.compare(static_cast<std::size_t>(location.data_offset), c.copied.size(), c.copied), 0)
                << c.name;
        }
    }
}

TEST(CopyDataBytes, CopiesExactlyTheCountAcrossBlocks)
{
    std::string source_bytes;
    // Three whole blocks and 17 bytes more, so that a full copy crosses several block edges and
    // finishes on a partial block.
    for (std::size_t i = 0; i < 3 * copy_block_bytes + 17; ++i) {
        // The term i * 7 alone repeats after 256 bytes, which could make blocks identical and hide
        // a swapped or repeated one. Adding i / 251 breaks that: byte 0 is 0, but byte 256 is
        // (1792 + 1) & 0xFF = 1.
        source_bytes += static_cast<char>((i * 7 + i / 251) & 0xFFU);
    }
    const std::uint64_t size = source_bytes.size();
    // The counts sit on both sides of a block edge, at the exact size and beyond it. The last two
    // ask for more than the source has, and UINT64_MAX would also expose a sum that overflows.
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
        // Asking for too much is no error: the copy ends with the source, so the smaller of the
        // two numbers is expected.
        const std::uint64_t expected = count < size ? count : size;
        EXPECT_EQ(result.status, CopyStatus::complete) << count;
        EXPECT_EQ(result.copied, expected) << count;
        // Comparing inside EXPECT_TRUE keeps a failure from printing blocks of binary data, as
        // EXPECT_EQ would.
        EXPECT_TRUE(destination.bytes() == source_bytes.substr(0, static_cast<std::size_t>(expected))) << count;
    }
}

// A pipe gives what it holds, a few bytes at a time, and cannot seek: the
// walk and the copy must only read forward and take short reads in their
// stride, whatever the size of their buffer.
TEST(FindDataChunk, WorksOnASourceGivingAFewBytesAtATime)
{
    // Chunks stand on both sides of the data, so the walk must skip by reading and the copy must
    // stop before the second LIST.
    const std::string file =
        wav_file("RIFF", {chunk("JUNK", zeros(28)), chunk("fmt ", pcm_fmt(16)), chunk("LIST", list_body),
                          chunk("data", every_byte_value()), chunk("LIST", list_body)});
    // Buffers of 1 and 7 bytes are shorter than an 8-byte chunk header, so a header cannot be
    // expected to fit in the buffer in one piece.
    for (const std::size_t buffer_bytes : {std::size_t{1}, std::size_t{7}, copy_block_bytes}) {
        riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer(buffer_bytes);
        // The second argument caps a read at 3 bytes, less than a four-letter chunk name.
        io::MemorySource source(file, 3);
        io::MemorySink destination;
        const WavLocation location = find_data_chunk(source, buffer);
        // An assertion rather than an expectation, since the copy below depends on a data size
        // that means something only when the chunk was found.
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
    // The failures fall before the first byte, inside the 12-byte RIFF header, and at 12 + 8 = 20,
    // right after the LIST header, when its body is to be skipped. A plain end of file at byte 5
    // would be not_wav, so the test also checks that an error is not taken for an end.
    for (const std::size_t fail_after : {std::size_t{0}, std::size_t{5}, std::size_t{20}}) {
        io::MemorySource unreadable(file, io::no_limit, fail_after);
        EXPECT_EQ(find_data_chunk(unreadable, buffer).status, WavStatus::read_error) << fail_after;
    }
    io::MemorySource unreadable(file, io::no_limit, 0);
    io::MemorySink destination;
    // No walk comes first: copy_data_bytes copies from wherever the source stands and needs no WAV
    // structure.
    EXPECT_EQ(copy_data_bytes(unreadable, destination, 10, buffer).status, CopyStatus::read_error);

    // Bytes read before the failure are still copied, and the failure said.
    const std::string source_bytes = every_byte_value();
    // The source fails after 100 of its 256 bytes. The unlimited count below makes the copy run
    // into that failure instead of stopping short of it.
    io::MemorySource failing_late(source_bytes, io::no_limit, 100);
    io::MemorySink some;
    const CopyResult late = copy_data_bytes(failing_late, some, UINT64_MAX, buffer);
    EXPECT_EQ(late.status, CopyStatus::read_error);
    EXPECT_EQ(some.bytes(), source_bytes.substr(0, 100));

    io::MemorySource source(source_bytes);
    // A sink with room for 0 bytes refuses the first write.
    io::MemorySink full(0);
    const CopyResult result = copy_data_bytes(source, full, UINT64_MAX, buffer);
    EXPECT_EQ(result.status, CopyStatus::write_error);
    // The count is of bytes written, not bytes read, so it stays 0 although the source had data to
    // give.
    EXPECT_EQ(result.copied, 0U);
}

// After the declared data of a file: chunks in any of the ways writers put
// them are not counted; anything else is counted, and none of it is copied.
TEST(CopyDataChunk, CountsWhatFollowsTheDataUnlessItIsChunks)
{
    const std::string fmt = chunk("fmt ", pcm_fmt(16));
    const std::string list = chunk("LIST", list_body);
    const std::string odd = chunk("note", "xyz"); // with its pad byte
    const struct {
        const char* name;
        std::string file;
        std::string copied;
        std::uint64_t left_over;
    } cases[] = {
        {"nothing after", wav_file("RIFF", {fmt, chunk("data", "abcd")}), "abcd", 0},
        {"chunks after", wav_file("RIFF", {fmt, chunk("data", "abcd"), list, odd}), "abcd", 0},
        {"pad byte, then a chunk", wav_file("RIFF", {fmt, chunk("data", "abc"), list}), "abc", 0},
        {"no pad byte, then a chunk", wav_file("RIFF", {fmt, chunk_declaring("data", 3, "abc"), list}), "abc", 0},
        {"only the pad byte", wav_file("RIFF", {fmt, chunk("data", "abc")}), "abc", 0},
        {"the last chunk's pad byte missing",
         wav_file("RIFF", {fmt, chunk("data", "abcd"), list}) + "note" + le_bytes(3, 4) + "xyz", "abcd", 0},
        {"audio after", wav_file("RIFF", {fmt, chunk_declaring("data", 4, "abcd" + every_byte_value())}), "abcd", 256},
        {"a chunk and then audio", wav_file("RIFF", {fmt, chunk("data", "abcd"), list}) + std::string(3, '\x01'),
         "abcd", list.size() + 3},
        {"a chunk cut short", wav_file("RIFF", {fmt, chunk("data", "abcd"), chunk_declaring("LIST", 50, "INFO")}),
         "abcd", 12},
        {"data cut short", wav_file("RIFF", {fmt, chunk_declaring("data", 10, "abcd")}), "abcd", 0},
        {"a placeholder size copies the rest", streamed(0xFFFFFFFFU, "abcd" + list), "abcd" + list, 0},
        // Padding is not audio: a stray zero byte, a sector's zeros, after
        // the data or after its chunks.
        {"a stray zero byte", wav_file("RIFF", {fmt, chunk("data", "abcd")}) + std::string(1, '\0'), "abcd", 0},
        {"sector padding", wav_file("RIFF", {fmt, chunk("data", "abcd"), list}) + std::string(512, '\0'), "abcd", 0},
        {"padding after an odd size", wav_file("RIFF", {fmt, chunk("data", "abc")}) + std::string(300, '\0'), "abc", 0},
        {"padding, then audio", wav_file("RIFF", {fmt, chunk("data", "abcd")}) + std::string(20, '\0') + "\x01", "abcd",
         21},
    };
    for (const std::size_t buffer_bytes : {std::size_t{5}, copy_block_bytes}) {
        riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer(buffer_bytes);
        for (const auto& c : cases) {
            // Read through, and sought in as a regular file is.
            for (const bool repositionable : {false, true}) {
                io::MemorySource source(c.file, 7);
                source.set_repositionable(repositionable);
                io::MemorySink destination;
                const WavLocation location = find_data_chunk(source, buffer);
                ASSERT_EQ(location.status, WavStatus::found) << c.name;
                const CopyResult result = copy_data_chunk(source, destination, location, buffer, PastTheData::counted);
                EXPECT_EQ(result.status, CopyStatus::complete) << c.name << repositionable;
                EXPECT_EQ(destination.bytes(), c.copied) << c.name << repositionable;
                EXPECT_EQ(result.left_over, c.left_over) << c.name << repositionable;
                EXPECT_EQ(source.position(), c.file.size()) << c.name << repositionable;
            }

            // A stream is left where the data ends, for whoever reads it next.
            io::MemorySource stream(c.file);
            io::MemorySink stream_destination;
            const WavLocation streamed_location = find_data_chunk(stream, buffer);
            const CopyResult unread =
                copy_data_chunk(stream, stream_destination, streamed_location, buffer, PastTheData::unread);
            EXPECT_EQ(unread.left_over, 0U) << c.name;
            EXPECT_EQ(stream_destination.bytes(), c.copied) << c.name;
            if (streamed_location.data_size != data_to_end) {
                EXPECT_EQ(stream.position(), streamed_location.data_offset + c.copied.size()) << c.name;
            }
        }
    }
}

// A source of any size that writes only a few pieces of what it gives into
// the reader's buffer, leaving the rest as the buffer held it: gigabytes
// pass in a few thousand calls, under valgrind and emulators too. It
// fails the test if it is read again after it has ended.
struct Piece {
    // Counted from the start of the source, header included, not from the start of the audio.
    std::uint64_t offset;
    std::string bytes;
};

// Holds the pieces and a position, and no other content. Bytes outside the pieces are whatever the
// caller's buffer contained, so a test may rely only on offsets that a piece covers.
class SparseSource final : public io::ByteSource {
public:
    SparseSource(std::uint64_t size, std::vector<Piece> pieces) : size_(size), pieces_(std::move(pieces)) {}

    io::ReadOutcome read_some(void* bytes, std::size_t count) override
    {
        EXPECT_FALSE(ended_) << "read again after its end";
        const std::uint64_t left = size_ - position_;
        const std::size_t got = left < count ? static_cast<std::size_t>(left) : count;
        // Pieces are applied in list order, so where two overlap the later one wins. The test
        // below relies on this.
        for (const Piece& piece : pieces_) {
            // The range from `from` up to but not including `to` is the overlap of the piece and
            // this read. For a piece of 8 bytes at 10 and a read of 4 at 12 it is 12 to 16: bytes
            // 2 to 5 of the piece go to the front of the buffer. An empty piece gives no overlap.
            const std::uint64_t from = std::max(piece.offset, position_);
            const std::uint64_t to = std::min(piece.offset + piece.bytes.size(), position_ + got);
            if (from < to) {
                std::memcpy(static_cast<char*>(bytes) + (from - position_), piece.bytes.data() + (from - piece.offset),
                            static_cast<std::size_t>(to - from));
            }
        }
        position_ += got;
        // The end is a read that gives nothing. The last bytes are still returned as complete, and
        // one more read finds the end; a further one fails the test.
        ended_ = got == 0;
        return {got, got == 0 ? io::ReadEnd::ended : io::ReadEnd::complete};
    }

private:
    std::uint64_t size_;
    std::vector<Piece> pieces_;
    std::uint64_t position_ = 0;
    bool ended_ = false;
};

// Counts what it is given and keeps the bytes at a few offsets.
class WatchingSink final : public io::ByteSink {
public:
    explicit WatchingSink(std::vector<std::uint64_t> watched) : watched_(std::move(watched)) {}

    // Watched bytes are added in the order of the writes, and within one write in the order of the
    // watched list. An offset listed twice is recorded twice, and one past the last write not at
    // all.
    bool write_all(const void* bytes, std::size_t count) override
    {
        for (const std::uint64_t offset : watched_) {
            if (offset >= count_ && offset < count_ + count) {
                seen_ += static_cast<const char*>(bytes)[static_cast<std::size_t>(offset - count_)];
            }
        }
        // Moved on after the loop, which needs the offset at which this write began.
        count_ += count;
        return true;
    }
    bool flush() override { return true; }

    std::uint64_t count() const { return count_; }
    const std::string& seen() const { return seen_; }

private:
    std::vector<std::uint64_t> watched_;
    std::uint64_t count_ = 0;
    std::string seen_;
};

// 8 bytes, distinct from the zeros the buffer starts with.
std::string marker(char letter)
{
    return std::string(8, letter);
}

// Past sox's placeholder, audio goes on to the end of a stream over 2 GiB;
// a finished file whose data is exactly that size ends in chunks. A size
// over 4 GiB stored modulo 2^32 copies what it says, and the rest is
// counted.
TEST(CopyDataChunk, CopiesPastSoxsPlaceholderAndCountsWhatAWrappedSizeLeaves)
{
    // The placeholder depends on the frame size, being cut to whole frames: 0x7FFFF000 divides by
    // 4 but not by 3, and one less, 0x7FFFEFFF, divides by 3.
    const std::uint64_t stereo = 0x7FFFF000U;
    const std::uint64_t frames_of_3 = 0x7FFFEFFFU;
    // Modulo 2^32 this is 4300800000 - 4294967296 = 5832704, which is what the header declares and
    // the copy takes. The remaining 4294967296 bytes are left over.
    const std::uint64_t sox_wrapped = 4300800000ULL;
    // What the sink saw at the placeholder's last byte, at the byte after
    // it and at the last byte copied: marks a, b and z where the stream has
    // them, z overwriting a where the audio ends at the placeholder.
    const struct {
        const char* name;
        std::uint16_t block_align;
        std::uint32_t declared;
        std::uint64_t audio; // bytes after the data chunk's header
        std::string after;   // and after those
        std::uint64_t copied;
        std::uint64_t left_over;
        std::string seen;
    } cases[] = {
        {"sox stream over 2 GiB", 4, 0x7FFFF000U, 2148532224ULL, "", 2148532224ULL, 0, "abz"},
        {"sox stream of 3-byte frames", 3, 0x7FFFEFFFU, frames_of_3 + 3000, "", frames_of_3 + 3000, 0, "abz"},
        {"sox stream of exactly the placeholder", 4, 0x7FFFF000U, stereo, "", stereo, 0, "zz"},
        {"a file of that size ending in a chunk", 4, 0x7FFFF000U, stereo, chunk("LIST", list_body), stereo, 0, "zz"},
        {"3-byte frames ending in a pad byte and a chunk", 3, 0x7FFFEFFFU, frames_of_3,
         std::string(1, '\0') + chunk("LIST", list_body), frames_of_3, 0, "zz"},
        {"not the placeholder of its frame size", 3, 0x7FFFF000U, stereo + 300, "", stereo, 300, "aa"},
        {"sox file over 4 GiB", 4, static_cast<std::uint32_t>(sox_wrapped), sox_wrapped, "", sox_wrapped & 0xFFFFFFFFU,
         sox_wrapped - (sox_wrapped & 0xFFFFFFFFU), "aa"},
    };
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    // SparseSource leaves most of the buffer untouched, so it must hold defined bytes before the
    // first read.
    std::memset(buffer.bytes.get(), 0, buffer.size);
    for (const auto& c : cases) {
        std::string fmt = pcm_fmt(16);
        // Offset 12 of the fmt body is the low byte of the block alignment, which decides which
        // placeholder applies. The values 3 and 4 fit in that byte.
        fmt[12] = static_cast<char>(c.block_align);
        // Written out by hand because the audio is gigabytes long and exists only as a length. The
        // header is 12 + 24 + 8 = 44 bytes.
        const std::string header =
            "RIFF" + le_bytes(0x7FFFF024U, 4) + "WAVE" + chunk("fmt ", fmt) + "data" + le_bytes(c.declared, 4);
        const std::uint64_t start = header.size();
        // Marks at the placeholder's end, on both sides, and at the stream's.
        const std::uint64_t boundary = c.declared;
        // The order of the pieces matters. When the audio ends at the placeholder, z covers a
        // exactly, and what follows the audio replaces b, or b lies past the end of the source.
        SparseSource source(start + c.audio + c.after.size(), {{0, header},
                                                               {start + boundary - 8, marker('a')},
                                                               {start + boundary, marker('b')},
                                                               {start + c.audio - 8, marker('z')},
                                                               {start + c.audio, c.after}});
        // The sink receives the audio without the header, so these offsets lack the start that the
        // pieces add. When the copy ends at the declared size, the first and last are the same
        // offset, hence two equal letters in that case, and the middle one is not reached.
        WatchingSink sink({boundary - 1, boundary, c.copied - 1});
        const WavLocation location = find_data_chunk(source, buffer);
        ASSERT_EQ(location.status, WavStatus::found) << c.name;
        const CopyResult result = copy_data_chunk(source, sink, location, buffer, PastTheData::counted);
        EXPECT_EQ(result.status, CopyStatus::complete) << c.name;
        EXPECT_EQ(result.copied, c.copied) << c.name;
        // The sink's own count checks the number that the copy reports.
        EXPECT_EQ(sink.count(), c.copied) << c.name;
        EXPECT_EQ(result.left_over, c.left_over) << c.name;
        EXPECT_EQ(sink.seen(), c.seen) << c.name;
    }
}

// A live source (a pipe whose writer pauses) into a destination a reader
// waits on: at each read of the data that may wait, the reader has been
// handed every byte before it. With either side a file, nothing is handed
// on before the data ends; then the data is flushed before what follows it
// is read, as always.
TEST(CopyDataChunk, LiveSourcesAreHandedOnAtEachShortRead)
{
    std::string data;
    for (int i = 0; i < 30; ++i) {
        data += static_cast<char>(i * 37);
    }
    const std::string file =
        wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", data), chunk("LIST", list_body)});
    const std::size_t start = file.find("data") + 8;
    // The walk's four reads, the data's, and the three past it: the chunk's
    // header, its body, and the end.
    const std::vector<std::size_t> handed_live = {0, 0, 0, 0, 0, 7, 8, 20, 30, 30, 30};
    const std::vector<std::size_t> handed_at_the_end = {0, 0, 0, 0, 0, 0, 0, 0, 30, 30, 30};
    for (const auto& [live, awaited] : {std::pair{true, true}, {true, false}, {false, true}}) {
        riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
        io::MemorySource source(file);
        io::MemorySink destination;
        destination.set_awaited(awaited);
        source.pause_at({start + 7, start + 8, start + 20}, &destination, live);
        const WavLocation location = find_data_chunk(source, buffer);
        ASSERT_EQ(location.status, WavStatus::found);
        const CopyResult result = copy_data_chunk(source, destination, location, buffer, PastTheData::counted);
        EXPECT_EQ(result.status, CopyStatus::complete) << live << awaited;
        EXPECT_EQ(destination.bytes(), data) << live << awaited;
        EXPECT_EQ(source.flushed_at_reads(), live && awaited ? handed_live : handed_at_the_end) << live << awaited;
    }
}

// 8-bit data is unsigned, its silence 128: every byte value, copied
// untouched whatever the blocks, and nothing made of it.
TEST(CopyDataChunk, CopiesEveryByteOfEightBitDataUntouched)
{
    std::string every_byte;
    for (unsigned byte = 0; byte < 256; ++byte) {
        every_byte += static_cast<char>(byte);
    }
    // Twice through the values makes 512 bytes: blocks of 256 end exactly with the data, while
    // blocks of 7 leave 1 byte over after 73 of them.
    const std::string file = wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("data", every_byte + every_byte)});
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{256}, riffpeel::copy_block_bytes}) {
        riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer(block);
        io::MemorySource source(file);
        io::MemorySink destination;
        const WavLocation location = find_data_chunk(source, buffer);
        ASSERT_EQ(location.status, WavStatus::found) << block;
        const CopyResult result = copy_data_chunk(source, destination, location, buffer, PastTheData::counted);
        EXPECT_EQ(result.status, CopyStatus::complete) << block;
        EXPECT_TRUE(destination.bytes() == every_byte + every_byte) << block;
    }
}

} // namespace
