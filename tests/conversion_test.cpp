// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "io/block_memory.h"
#include "io/memory_streams.h"
#include "pcmz/codec.h"
#include "pcmz/engine/byte_writer.h"
#include "pcmz/engine/conversion.h"

using pcmz::Code;
using pcmz::ConversionMode;
using pcmz::decode_code;
using pcmz::encode_sample;
using pcmz::PassResult;
using pcmz::PassStatus;
using pcmz::Sample;

namespace {

// The names give the direction, then the form of the source, then the form of the destination, so
// encode_b_t reads binary samples and writes text codes. The eight constants are every combination
// of the two directions and two forms.
constexpr ConversionMode encode_b_b{pcmz::Direction::encode, pcmz::Form::binary, pcmz::Form::binary};
constexpr ConversionMode encode_b_t{pcmz::Direction::encode, pcmz::Form::binary, pcmz::Form::text};
constexpr ConversionMode encode_t_b{pcmz::Direction::encode, pcmz::Form::text, pcmz::Form::binary};
constexpr ConversionMode encode_t_t{pcmz::Direction::encode, pcmz::Form::text, pcmz::Form::text};
constexpr ConversionMode decode_b_b{pcmz::Direction::decode, pcmz::Form::binary, pcmz::Form::binary};
constexpr ConversionMode decode_b_t{pcmz::Direction::decode, pcmz::Form::binary, pcmz::Form::text};
constexpr ConversionMode decode_t_b{pcmz::Direction::decode, pcmz::Form::text, pcmz::Form::binary};
constexpr ConversionMode decode_t_t{pcmz::Direction::decode, pcmz::Form::text, pcmz::Form::text};

// What one pass left behind: its status, with the line number for bad text, and whatever bytes
// reached the sink. The bytes count on a failed pass too, since several tests check the partial
// output.
struct PassOutput {
    PassResult result;
    std::string bytes;
};

// `piece` is the most the source gives in one read.
PassOutput convert(const ConversionMode& mode, const std::string& source_bytes, std::size_t piece = io::no_limit,
                   std::size_t fail_after = io::no_limit)
{
    // Buffers, source and sink are new for each call, so nothing carried over in one pass can
    // colour the next, and a test may compare two calls directly.
    const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    io::MemorySource source(source_bytes, piece, fail_after);
    io::MemorySink destination;
    PassOutput out;
    out.result = pcmz::run_pass(mode, source, destination, *buffers);
    // Taken whatever the status is, so a pass that stops early still shows what it had written.
    out.bytes = destination.bytes();
    return out;
}

// Builds a string byte by byte, because a string made from a plain literal would end at the first
// zero byte, and samples such as 0 and 100 contain zeros. The values are ints so that those above
// 0x7F need no cast at each use.
std::string bytes_of(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

// One row of a table of passes: the name goes into failure messages, and the expected bytes are
// the whole output, not a part of it.
struct FormCase {
    const char* name;
    ConversionMode mode;
    std::string source;
    std::string expected;
};

// Samples 0, 100, -1000, 32767 encode to EF E2 8E 1F; codes EF E2 decode to 120 and 16.
TEST(Passes, AllEightFormCombinations)
{
    // Binary samples have their low byte first: 0x64 0x00 is 100, and 0x18 0xFC is 0xFC18, which
    // is -1000 as a signed 16-bit value.
    const std::string samples = bytes_of({0x00, 0x00, 0x64, 0x00, 0x18, 0xFC, 0xFF, 0x7F});
    // Lower and upper case digits and both line endings are mixed on purpose: the text must give
    // the same four samples as the binary form.
    const std::string sample_text = "0000\n0064\nfc18\r\n7FFF\n";
    const std::string codes = bytes_of({0xEF, 0xE2, 0x8E, 0x1F});
    // A text line holds two codes as one 16-bit word, so the second code is printed first: EF then
    // E2 becomes E2EF.
    const std::string code_text = "E2EF\n1F8E\n";
    // Decoding does not restore the samples exactly: 100 comes back as 16, -1000 as 0xFB80 (-1152)
    // and 32767 as 0x7C00 (31744).
    const std::string decoded = bytes_of({0x78, 0x00, 0x10, 0x00, 0x80, 0xFB, 0x00, 0x7C});
    const std::string decoded_text = "0078\n0010\nFB80\n7C00\n";
    const FormCase cases[] = {
        {"encode b->b", encode_b_b, samples, codes},          {"encode b->t", encode_b_t, samples, code_text},
        {"encode t->b", encode_t_b, sample_text, codes},      {"encode t->t", encode_t_t, sample_text, code_text},
        {"decode b->b", decode_b_b, codes, decoded},          {"decode b->t", decode_b_t, codes, decoded_text},
        {"decode t->b", decode_t_b, "e2ef\r\n1F8E", decoded}, {"decode t->t", decode_t_t, code_text, decoded_text},
    };
    for (const auto& c : cases) {
        const PassOutput out = convert(c.mode, c.source);
        EXPECT_EQ(out.result.status, PassStatus::complete) << c.name;
        EXPECT_EQ(out.bytes, c.expected) << c.name;
        const bool binary_input = c.mode.source_form == pcmz::Form::binary;
        // For a text source, a blank and a line end count as no values at all, so the pass must
        // complete with empty output just as it does for zero binary bytes.
        const PassOutput empty = convert(c.mode, binary_input ? "" : " \r\n");
        EXPECT_EQ(empty.result.status, PassStatus::complete) << c.name;
        EXPECT_EQ(empty.bytes, "") << c.name;
    }
}

TEST(Passes, SourcesEndingInsideAPair)
{
    // Samples 0, 100 and -1000: one whole pair and one left alone. Binary output simply ends with
    // the third code, 8E. A text line must hold two codes, so EF, the code of sample 0, fills the
    // empty place and the line is EF8E. The text rows write -1000 as -3E8, a signed hexadecimal
    // value.
    const std::string three_samples = bytes_of({0x00, 0x00, 0x64, 0x00, 0x18, 0xFC});
    const FormCase cases[] = {
        {"odd binary samples to binary", encode_b_b, three_samples, bytes_of({0xEF, 0xE2, 0x8E})},
        {"odd binary samples to text", encode_b_t, three_samples, "E2EF\nEF8E\n"},
        {"odd text samples to text", encode_t_t, "0\n64\n-3E8\n", "E2EF\nEF8E\n"},
        {"odd text samples to binary", encode_t_b, "0\n64\n-3E8\n", bytes_of({0xEF, 0xE2, 0x8E})},
        {"odd binary codes to binary", decode_b_b, bytes_of({0xEF, 0xE2, 0xFF}),
         bytes_of({0x78, 0x00, 0x10, 0x00, 0xF8, 0xFF})},
        {"odd binary codes to text", decode_b_t, bytes_of({0xEF, 0xE2, 0xFF}), "0078\n0010\nFFF8\n"},
    };
    for (const auto& c : cases) {
        // One byte a read splits every sample and every text value between reads, so the carrying
        // of unfinished input is tested with the same expected bytes.
        for (const std::size_t piece : {io::no_limit, std::size_t{1}}) {
            const PassOutput out = convert(c.mode, c.source, piece);
            EXPECT_EQ(out.result.status, PassStatus::complete) << c.name << ", pieces of " << piece;
            EXPECT_EQ(out.bytes, c.expected) << c.name << ", pieces of " << piece;
        }
    }

    // Five bytes are two whole samples and half of a third. The pair is still written; the odd
    // byte changes only the status.
    const PassOutput half = convert(encode_b_t, bytes_of({0x00, 0x00, 0x64, 0x00, 0x18}));
    EXPECT_EQ(half.result.status, PassStatus::half_sample);
    EXPECT_EQ(half.bytes, "E2EF\n");
    // Seven bytes leave a whole third sample as well as half of a fourth. The whole one is
    // converted although it has no partner, and only the half is dropped.
    const PassOutput lone_and_half = convert(encode_b_b, three_samples + "\x01");
    EXPECT_EQ(lone_and_half.result.status, PassStatus::half_sample);
    EXPECT_EQ(lone_and_half.bytes, bytes_of({0xEF, 0xE2, 0x8E}));
}

TEST(Passes, BadTextKeepsWhatWasConvertedAndDropsThePairInProgress)
{
    const PassOutput encoded = convert(encode_t_b, "0000\n0064\n0001\nzz\n0002\n");
    EXPECT_EQ(encoded.result.status, PassStatus::bad_text);
    EXPECT_EQ(encoded.result.line, 4U);
    EXPECT_EQ(encoded.bytes, bytes_of({0xEF, 0xE2}));

    const PassOutput decoded = convert(decode_t_t, "E2EF\n\n-x\n");
    EXPECT_EQ(decoded.result.status, PassStatus::bad_text);
    EXPECT_EQ(decoded.result.line, 3U);
    EXPECT_EQ(decoded.bytes, "0078\n0010\n");
}

// Many blocks: every form path must agree with the scalar codec value by
// value, across block and buffer boundaries, and from a source that gives
// a few bytes at a time as from one that gives all it is asked for.
TEST(Passes, LongStreamsAgreeWithTheScalarCodec)
{
    std::string samples;
    std::string sample_text;
    std::string codes;
    char line[16];
    // Three times the 16-bit range plus one: the odd count leaves a lone last sample, which
    // exercises the filling of the final text line.
    const int count = 3 * 65536 + 1;
    for (int i = 0; i < count; ++i) {
        // The multiplier is odd, so every run of 65536 indexes meets each 16-bit value exactly
        // once, in scattered order: 0, 9E37, 3C6E and so on. The product is unsigned because it
        // passes 32 bits for large i, and unsigned wrapping keeps the low 16 bits right.
        const auto word = static_cast<std::uint16_t>(static_cast<unsigned>(i) * 40503U);
        samples.push_back(static_cast<char>(word & 0xFF));
        samples.push_back(static_cast<char>(word >> 8));
        std::snprintf(line, sizeof line, "%04X\n", word);
        sample_text += line;
        codes.push_back(static_cast<char>(encode_sample(static_cast<Sample>(word))));
    }
    std::string code_text;
    for (std::size_t i = 0; i < codes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(codes[i]);
        // The last sample has index 196608, whose word is 0, so its code is EF and the filled last
        // line is EFEF.
        const unsigned char second = i + 1 < codes.size() ? static_cast<unsigned char>(codes[i + 1]) : 0xEF;
        std::snprintf(line, sizeof line, "%02X%02X\n", second, first);
        code_text += line;
    }
    // A text code line holds a pair, so the lone last code reads back with
    // the silent sample's code after it.
    const std::string codes_in_pairs = codes + (codes.size() % 2 != 0 ? "\xEF" : "");
    // Builds the expected decoding one code at a time with decode_code, in either output form. It
    // borrows the outer line buffer as scratch space.
    const auto decoding = [&line](const std::string& from, bool binary) {
        std::string out;
        for (const char c : from) {
            // The cast to an unsigned 16-bit word keeps a negative sample to four digits: -8
            // prints as FFF8, not with its sign extended to eight.
            const auto word = static_cast<std::uint16_t>(decode_code(static_cast<Code>(c)));
            if (binary) {
                out.push_back(static_cast<char>(word & 0xFF));
                out.push_back(static_cast<char>(word >> 8));
            } else {
                std::snprintf(line, sizeof line, "%04X\n", word);
                out += line;
            }
        }
        return out;
    };
    const FormCase cases[] = {
        {"encode b->b", encode_b_b, samples, codes},
        {"encode b->t", encode_b_t, samples, code_text},
        {"encode t->b", encode_t_b, sample_text, codes},
        {"encode t->t", encode_t_t, sample_text, code_text},
        {"decode b->b", decode_b_b, codes, decoding(codes, true)},
        {"decode b->t", decode_b_t, codes, decoding(codes, false)},
        {"decode t->b", decode_t_b, code_text, decoding(codes_in_pairs, true)},
        {"decode t->t", decode_t_t, code_text, decoding(codes_in_pairs, false)},
    };
    for (const auto& c : cases) {
        // 4093 is odd and no multiple of the five-character text line, so successive reads end at
        // changing places inside samples, pairs and lines.
        for (const std::size_t piece : {io::no_limit, std::size_t{4093}}) {
            const PassOutput out = convert(c.mode, c.source, piece);
            EXPECT_EQ(out.result.status, PassStatus::complete) << c.name << ", pieces of " << piece;
            // Compared inside EXPECT_TRUE so that a failure prints only the case's name, not
            // hundreds of thousands of bytes.
            EXPECT_TRUE(out.bytes == c.expected) << c.name << ", pieces of " << piece;
        }
    }
}

// A source that fails part-way, inside a pair, at a block's end or after
// it: the pass is a read error, and what it wrote is the start of the
// conversion of the whole source, up to the last whole pair before the
// failure where the pass converts binary samples.
TEST(Passes, ReadErrorsKeepWhatCameBefore)
{
    std::string samples;
    std::string sample_text;
    char line[16];
    for (unsigned i = 0; i < 200000; ++i) {
        const auto word = static_cast<std::uint16_t>(i * 40503U);
        samples.push_back(static_cast<char>(word & 0xFF));
        samples.push_back(static_cast<char>(word >> 8));
        std::snprintf(line, sizeof line, "%04X\n", word);
        sample_text += line;
    }
    // Any byte is a valid code, so the sample bytes serve as codes too. In the same way each
    // four-digit line of sample_text can be read as a pair of codes.
    const std::string& codes = samples;
    const struct {
        const char* name;
        ConversionMode mode;
        const std::string& source;
    } cases[] = {
        {"encode b->b", encode_b_b, samples},     {"encode b->t", encode_b_t, samples},
        {"encode t->b", encode_t_b, sample_text}, {"decode b->t", decode_b_t, codes},
        {"decode t->b", decode_t_b, sample_text},
    };
    for (const auto& c : cases) {
        const PassOutput whole = convert(c.mode, c.source);
        // The smallest source is 400000 bytes, so each of these limits falls before the end. 0
        // fails before any input, 7 inside a pair, 262144 exactly between pairs and 300001 one
        // byte into a pair.
        for (const std::size_t fail_after :
             {std::size_t{0}, std::size_t{7}, std::size_t{262144}, std::size_t{300001}}) {
            const PassOutput read = convert(c.mode, c.source, io::no_limit, fail_after);
            EXPECT_EQ(read.result.status, PassStatus::read_error) << c.name << " failing after " << fail_after;
            // A prefix check: compare looks at no more of the whole output than it has, so output
            // that is too long fails as well as output that differs.
            EXPECT_TRUE(whole.bytes.compare(0, read.bytes.size(), read.bytes) == 0)
                << c.name << " failing after " << fail_after;
            if (c.mode.source_form == pcmz::Form::binary && c.mode.direction == pcmz::Direction::encode &&
                c.mode.destination_form == pcmz::Form::binary) {
                // Four source bytes make a pair and each pair gives two codes. The division must
                // come first, to drop the unfinished pair: 7 gives 2, and 300001 gives 150000.
                EXPECT_EQ(read.bytes.size(), fail_after / 4 * 2) << c.name << " failing after " << fail_after;
            }
        }
    }
}

// A live source (a pipe whose writer pauses) into a destination a reader
// waits on: at each read that may wait, the reader has been handed the
// conversion of every whole pair before it, and a pair in progress, half a
// sample or a value cut by the pause waits for the rest, so that the run
// ends as it does in whole blocks. With either side a file, nothing is
// handed on before the end. `whole[i]` is how much of the source is whole
// pairs when the pass makes its read i.
TEST(Passes, LiveSourcesAreHandedOnAtEachShortRead)
{
    // Eleven samples, so a case that uses all 22 bytes has five whole pairs and a lone last
    // sample; the first case cuts the string to 20 bytes to have none.
    const std::string samples = bytes_of({0x00, 0x00, 0x64, 0x00, 0x18, 0xFC, 0xFF, 0x7F, 0x01, 0x80, 0x10,
                                          0x00, 0xF0, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x40, 0x40, 0x7F, 0x00});
    const std::string sample_text = "0000\n0064\nfc18\r\n7FFF\n0001\n";
    const struct {
        const char* name;
        ConversionMode mode;
        std::string source;
        // Source offsets at which a read stops short. With cuts at 13, 15 and 18 in a 20-byte
        // source, the reads start at 0, 13, 15, 18 and 20, which is why `whole` has five entries.
        std::vector<std::size_t> cuts;
        // Rounded down to pairs: at offset 13 three pairs, or 12 bytes, are whole. The row cut at
        // 5 expects 0 there although four bytes would make a pair. A lone last item never counts,
        // as it waits for the end of the source.
        std::vector<std::size_t> whole;
        std::size_t fail_after = io::no_limit;
    } cases[] = {
        {"encode b->b, half pairs carried", encode_b_b, samples.substr(0, 20), {13, 15, 18}, {0, 12, 12, 16, 20}},
        {"encode b->t, a container's bytes first, a lone last sample", encode_b_t, samples, {5, 14}, {0, 0, 12, 20}},
        {"encode b->b, a read error", encode_b_b, samples, {13}, {0, 12, 16}, 18},
        {"decode b->b, a lone last code", decode_b_b, samples.substr(0, 9), {3, 4, 7}, {0, 2, 4, 6, 8}},
        {"decode b->t", decode_b_t, samples.substr(0, 9), {3, 4, 7}, {0, 2, 4, 6, 8}},
        {"encode t->b, a value cut, a lone last value", encode_t_b, sample_text, {10, 12, 24}, {0, 10, 10, 21, 21}},
        {"encode t->t, bad text after a carried value", encode_t_t, "0000\n0064\n0001\nzz\n", {15}, {0, 10}},
        {"decode t->t, a value cut", decode_t_t, "E2EF\n1F8E\n0102\n", {3, 10}, {0, 0, 10, 15}},
        {"decode t->b", decode_t_b, "E2EF\n1F8E\n0102\n", {3, 10}, {0, 0, 10, 15}},
    };
    for (const auto& c : cases) {
        // The same source without pauses sets the standard: pauses may change when bytes are
        // handed on, but not the status, the line or the final bytes.
        const PassOutput expected = convert(c.mode, c.source, io::no_limit, c.fail_after);
        // The last two combinations each lack one of the two conditions, to show that either alone
        // is not enough for an early hand-over.
        for (const auto& [live, awaited] : {std::pair{true, true}, {true, false}, {false, true}}) {
            const std::string name = std::string(c.name) + (live ? ", live" : "") + (awaited ? ", awaited" : "");
            const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
            io::MemorySource source(c.source, io::no_limit, c.fail_after);
            io::MemorySink destination;
            destination.set_awaited(awaited);
            // The source is given the sink so that it can note, at each read, how much has been
            // flushed by then. This has to be set up before run_pass makes its first read.
            source.pause_at(c.cuts, &destination, live);
            const PassResult result = pcmz::run_pass(c.mode, source, destination, *buffers);
            EXPECT_EQ(result.status, expected.result.status) << name;
            EXPECT_EQ(result.line, expected.result.line) << name;
            EXPECT_EQ(destination.bytes(), expected.bytes) << name;
            // Unless the source is live and the sink awaited, every read must see zero bytes
            // flushed. The length is taken from the reads that happened, so here only the zeros
            // are tested.
            std::vector<std::size_t> handed(source.flushed_at_reads().size(), 0);
            if (live && awaited) {
                handed.clear();
                for (const std::size_t whole : c.whole) {
                    // The expected amount is the size of the output from converting just the whole
                    // pairs. For the first case, 0, 12, 12, 16 and 20 source bytes become 0, 6, 6,
                    // 8 and 10 codes.
                    handed.push_back(convert(c.mode, c.source.substr(0, whole)).bytes.size());
                }
            }
            EXPECT_EQ(source.flushed_at_reads(), handed) << name;
        }
    }
}

// Every write but the last is a whole block, so every one starts at a
// multiple of the block: whole pages.
TEST(Passes, WriteWholeBlocksUntilTheLast)
{
    const std::size_t block = pcmz::writer_block_bytes;
    const struct {
        const char* name;
        ConversionMode mode;
        // The two sizes follow from the form: encoding to binary halves the bytes, encoding to
        // text turns 4 bytes into a 5-character line, decoding to binary doubles them, and
        // decoding to text makes 5 characters of each code.
        std::size_t source_bytes;
        std::size_t written;
    } cases[] = {
        {"encode b->b", encode_b_b, 2 * (2 * block + 12345), 2 * block + 12345},
        {"encode b->t", encode_b_t, std::size_t{2} * 2 * 500000, std::size_t{5} * 500000},
        {"decode b->b", decode_b_b, block + 1, 2 * block + 2},
        {"decode b->t", decode_b_t, 600000, std::size_t{5} * 600000},
    };
    for (const auto& c : cases) {
        const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
        // One repeated byte is enough, as this test looks at the sizes of the writes and not at
        // what they hold.
        const std::string source_bytes(c.source_bytes, '\x5A');
        io::MemorySource source(source_bytes);
        io::MemorySink destination;
        EXPECT_EQ(pcmz::run_pass(c.mode, source, destination, *buffers).status, PassStatus::complete) << c.name;
        std::vector<std::size_t> expected(c.written / block, block);
        // A last short write is expected in every row, so a new row needs an output size that is
        // not a multiple of the block; otherwise this would ask for a write of zero bytes.
        expected.push_back(c.written % block);
        EXPECT_EQ(destination.write_sizes(), expected) << c.name;
    }
}

TEST(Passes, AFullDestinationIsAWriteError)
{
    const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    // Ten bytes are five whole samples, so neither a half sample nor a read failure can end the
    // pass before the sink, which has room for nothing, refuses the write.
    const std::string source_bytes(10, '\0');
    io::MemorySource source(source_bytes);
    io::MemorySink full(0);
    EXPECT_EQ(pcmz::run_pass(encode_b_b, source, full, *buffers).status, PassStatus::write_error);
}

// The system copies a read into whole pages of a buffer that starts on
// one, which the passes' speed counts on; a size the allocator cannot give
// is a null result.
TEST(Passes, BuffersStartOnAPage)
{
    const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    // Must come before the alignment check: a null address is 0, which is a multiple of any
    // alignment and would pass it.
    ASSERT_NE(buffers, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffers.get()) % io::block_alignment, 0U);
    // A request for zero bytes must still give a real, aligned block, and sizes that are not whole
    // pages must start on a page like the rest.
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{512} * 1024}) {
        const io::OwnedBlock<unsigned char[]> block(static_cast<unsigned char*>(io::allocate_block(bytes)));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % io::block_alignment, 0U) << bytes;
    }
    // Rounded up to a multiple of the alignment, SIZE_MAX would wrap round to 0 and could seem to
    // succeed. The size on the next line rounds up without wrapping but is still far too large, so
    // the two check overflow and plain refusal apart.
    EXPECT_EQ(io::allocate_block(SIZE_MAX), nullptr);
    EXPECT_EQ(io::allocate_block(SIZE_MAX - io::block_alignment), nullptr);
}

} // namespace
