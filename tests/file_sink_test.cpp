// SPDX-License-Identifier: MIT
// The file sink's writes as the system sees them, through a write call of
// the test's own that notes each call and fails on demand.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_streams.h"
#include "platform/file_streams.h"
#include "platform/open_files.h"

namespace {

constexpr std::size_t block = io::sink_block_bytes;

struct Call {
    std::uint64_t offset = 0; // where the file stood when it was made
    std::size_t size = 0;
    const void* bytes = nullptr;
};

// What the fake system was asked and has written; one test at a time.
struct FakeFile {
    std::vector<Call> calls;
    std::string written;
    // The call (counted from 0) that fails, how, and the one that takes only
    // part of what it is given.
    std::size_t failing_call = SIZE_MAX;
    int error = 0; // 0: the call returns 0, as a write that makes no progress
    std::size_t interrupted_call = SIZE_MAX;
    std::size_t partial_call = SIZE_MAX;
};

FakeFile fake;

std::int64_t fake_write(int /*descriptor*/, const void* bytes, std::size_t count)
{
    const std::size_t index = fake.calls.size();
    fake.calls.push_back({fake.written.size(), count, bytes});
    if (index == fake.failing_call) {
        errno = fake.error;
        return fake.error == 0 ? 0 : -1;
    }
    if (index == fake.interrupted_call) {
        errno = EINTR;
        return -1;
    }
    const std::size_t taken = index == fake.partial_call ? count / 3 : count;
    fake.written.append(static_cast<const char*>(bytes), taken);
    return static_cast<std::int64_t>(taken);
}

struct SinkUnderTest {
    platform::OwnedFile file; // open on nothing: the fake takes the writes
    platform::FileSink sink;

    SinkUnderTest() : sink(file, platform::allocate_sink_block(), fake_write) { fake = FakeFile{}; }
};

std::string pattern(std::size_t count, std::size_t start)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((start + i) * 2654435761U >> 24U);
    }
    return bytes;
}

// Whatever sizes it is handed, the sink writes the same bytes, every call
// but the last whole blocks at a multiple of the block; a whole block
// handed while nothing is carried goes from the caller's own bytes.
TEST(FileSink, WritesWholeBlocksAtMultiplesOfABlockUntilTheLast)
{
    const struct {
        const char* name;
        std::vector<std::size_t> writes;
        std::size_t straight; // calls made from the caller's bytes
    } cases[] = {
        {"whole blocks", {block, block, 3 * block}, 3},
        {"whole blocks and a tail", {block, 2 * block, 12345}, 2},
        {"pcmz's text pieces", std::vector<std::size_t>(300, 16380), 0},
        {"riffpeel's half blocks", {block / 2, block / 2, block / 2, 7}, 0},
        {"odd sizes across blocks", {1, block - 1, 2 * block + 3, 5, block - 8, 0, 1}, 1},
        {"a tail, then whole blocks", {100, 3 * block, block}, 1},
        {"less than a block", {10, 0, 20}, 0},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        SinkUnderTest under;
        std::string handed;
        std::vector<std::string> pieces;
        for (const std::size_t size : c.writes) {
            pieces.push_back(pattern(size, handed.size()));
            handed += pieces.back();
            ASSERT_TRUE(under.sink.write_all(pieces.back().data(), size)) << c.name;
        }
        ASSERT_TRUE(under.sink.flush()) << c.name;
        EXPECT_TRUE(fake.written == handed) << c.name;
        std::size_t straight = 0;
        for (std::size_t i = 0; i < fake.calls.size(); ++i) {
            const Call& call = fake.calls[i];
            EXPECT_EQ(call.offset % block, 0U) << c.name << ", call " << i;
            if (i + 1 < fake.calls.size()) {
                EXPECT_EQ(call.size % block, 0U) << c.name << ", call " << i;
            }
            const auto* from = static_cast<const char*>(call.bytes);
            for (const std::string& piece : pieces) {
                if (!piece.empty() && from >= piece.data() && from < piece.data() + piece.size()) {
                    ++straight;
                }
            }
        }
        EXPECT_EQ(straight, c.straight) << c.name;
        // As few calls as whole blocks allow: one per block gathered, one
        // per run of blocks handed whole, one for the tail.
        EXPECT_LE(fake.calls.size(), handed.size() / block + 1) << c.name;
    }
}

// Bytes short of a block wait for the next write or the flush; a flush
// with nothing carried writes nothing.
TEST(FileSink, CarriesWhatIsShortOfABlockToTheFlush)
{
    SinkUnderTest under;
    const std::string bytes = pattern(block + 10, 0);
    ASSERT_TRUE(under.sink.write_all(bytes.data(), 10));
    EXPECT_TRUE(fake.calls.empty());
    ASSERT_TRUE(under.sink.write_all(bytes.data() + 10, block));
    ASSERT_EQ(fake.calls.size(), 1U);
    EXPECT_EQ(fake.calls[0].size, block);
    ASSERT_TRUE(under.sink.flush());
    ASSERT_EQ(fake.calls.size(), 2U);
    EXPECT_EQ(fake.calls[1].size, 10U);
    ASSERT_TRUE(under.sink.flush());
    EXPECT_EQ(fake.calls.size(), 2U);
    EXPECT_TRUE(fake.written == bytes);
}

// An interrupted call is made again and a call that takes part of its
// bytes is followed by one for the rest, with nothing lost; a call that
// fails or makes no progress fails the write or the flush it belongs to,
// its error kept, and every call after it fails without
// writing.
TEST(FileSink, FailuresAreKeptAndEndTheWriting)
{
    const std::string bytes = pattern(3 * block + 100, 0);
    {
        SinkUnderTest under;
        fake.interrupted_call = 0;
        fake.partial_call = 2;
        ASSERT_TRUE(under.sink.write_all(bytes.data(), 50));
        ASSERT_TRUE(under.sink.write_all(bytes.data() + 50, bytes.size() - 50));
        ASSERT_TRUE(under.sink.flush());
        EXPECT_TRUE(fake.written == bytes);
        EXPECT_EQ(under.sink.error(), 0);
    }
    const struct {
        const char* name;
        std::size_t failing_call;
        int error;
        int kept;
        bool write_fails; // else the flush fails
    } cases[] = {
        {"a gathered block", 0, ENOSPC, ENOSPC, true},
        {"blocks handed whole", 1, EIO, EIO, true},
        {"no progress", 1, 0, EIO, true},
        {"the flush", 2, EPIPE, EPIPE, false},
    };
    for (const auto& c : cases) {
        SinkUnderTest under;
        fake.failing_call = c.failing_call;
        fake.error = c.error;
        const bool written =
            under.sink.write_all(bytes.data(), 50) && under.sink.write_all(bytes.data() + 50, bytes.size() - 50);
        EXPECT_EQ(written, !c.write_fails) << c.name;
        EXPECT_FALSE(under.sink.flush()) << c.name;
        EXPECT_EQ(under.sink.error(), c.kept) << c.name;
        const std::size_t calls = fake.calls.size();
        EXPECT_EQ(calls, c.failing_call + 1) << c.name;
        EXPECT_FALSE(under.sink.write_all(bytes.data(), block)) << c.name;
        EXPECT_FALSE(under.sink.flush()) << c.name;
        EXPECT_EQ(fake.calls.size(), calls) << c.name;
        EXPECT_EQ(under.sink.error(), c.kept) << c.name;
    }
}

} // namespace
