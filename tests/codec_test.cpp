// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "codec/block_variants.h"
#include "pcmz/codec.h"

using pcmz::Code;
using pcmz::decode_code;
using pcmz::encode_sample;
using pcmz::Sample;

namespace {

// Rounds toward minus infinity, where the built-in division rounds toward zero: floor_div(-9, 8)
// is -2, not -1. The divisor must be positive.
int floor_div(int a, int b)
{
    return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

// Rounds up by negating around floor_div, so ceil_div(9, 8) is 2 and ceil_div(8, 8) stays 1.
int ceil_div(int a, int b)
{
    return -floor_div(-a, b);
}

// The position of the highest set bit, less 7. It needs a biased magnitude from 128 to 32767 to
// give a segment from 0 to 7: 132 gives 0, 1132 gives 3 and 32764 gives 7.
int segment_of(int biased)
{
    return static_cast<int>(std::bit_width(static_cast<unsigned>(biased))) - 1 - 7;
}

// The code of a sample as the per-segment sample ranges describe it, built
// without the shift-and-complement algorithm of the encoder.
unsigned code_by_ranges(int s)
{
    // The clips come first because the next multiple of 4 would leave the segments: 32636 + 132 is
    // 32768, which segment_of would call segment 8.
    if (s >= 32636) {
        return 0x1F;
    }
    if (s <= -32633) {
        return 0x00;
    }
    // Half a step is added before dividing, so the first step is short: 0 to 3 give 0xEF, 4 to 11
    // give 0xEE, and 116 to 123 give 0xE0.
    if (s >= 0 && s <= 123) {
        const int step = floor_div(s + 4, 8);
        return 0xE0U | static_cast<unsigned>(15 - step);
    }
    // Rounding the magnitude up makes the step at least 1 here, so -1 to -8 give 0xFE and no
    // sample gives 0xFF.
    if (s < 0 && s >= -120) {
        const int step = ceil_div(-s, 8);
        return 0xF0U | static_cast<unsigned>(15 - step);
    }
    const bool positive = s > 0;
    // Magnitudes round down to a multiple of 4 for positive samples and up for negative ones, so
    // the two signs change segment at different places: 124 and -121 are the first beyond the
    // quiet ranges, and both have a biased magnitude of 256.
    const int biased = positive ? 4 * floor_div(s, 4) + 132 : 4 * ceil_div(-s, 4) + 132;
    const int segment = segment_of(biased);
    // The four bits below the leading one are the step. For 1000 the biased magnitude is 1132, the
    // segment 3 and the step (1132 >> 6) & 15 = 1, which gives 0x80 | 0x10 | 1 = 0x91. For -1000
    // the step is complemented instead, giving 0x8E.
    const int step = (biased >> (segment + 3)) & 15;
    const auto high = static_cast<unsigned>(7 - segment) << 5U;
    return positive ? (high | 0x10U | static_cast<unsigned>(step)) : (high | static_cast<unsigned>(15 - step));
}

// A code's sample as the ends of its interval of biased magnitudes.
int sample_by_interval(unsigned code)
{
    // The two quiet rows have to be taken out first, since they step by 8 in a straight line and
    // do not follow the segment formula below.
    const unsigned digit = code & 15U;
    if ((code >> 4U) == 0xE) {
        return static_cast<int>(8 * digit);
    }
    if ((code >> 4U) == 0xF) {
        return -128 + static_cast<int>(8 * digit);
    }
    const int segment = 7 - static_cast<int>(code >> 5U);
    const int step_size = 1 << (segment + 3);
    const int low = 1 << (segment + 7);
    // A positive code gives the low end of its interval and a negative one the far end, with no
    // bias taken off. 0x91 is 1024 + 1 * 64 = 1088, and 0x8E is -(1024 + 2 * 64) = -1152.
    if ((code & 0x10U) != 0) {
        return low + static_cast<int>(digit) * step_size;
    }
    const int step = 15 - static_cast<int>(digit);
    return -(low + (step + 1) * step_size);
}

// decode_code(encode_sample(s)) as the round-trip table states it.
int round_trip_by_table(int s)
{
    if (s >= 32636) {
        return 31744;
    }
    if (s <= -32633) {
        return -32768;
    }
    // Integer division cuts the biased magnitude to the foot of its step: 1000 becomes 1132, and
    // 1132 / 64 * 64 is 1088.
    if (s >= 124) {
        const int biased = 4 * floor_div(s, 4) + 132;
        const int size = 1 << (segment_of(biased) + 3);
        return biased / size * size;
    }
    // The quiet positive range comes back reversed, 0 as 120 and 123 as 0, so the order of samples
    // is not kept here.
    if (s >= 0) {
        return 120 - 8 * floor_div(s + 4, 8);
    }
    if (s >= -120) {
        return -8 * (ceil_div(-s, 8) + 1);
    }
    const int biased = 4 * ceil_div(-s, 4) + 132;
    const int size = 1 << (segment_of(biased) + 3);
    // The negative side takes the next step's foot, which is the far end: -1000 becomes -(17 + 1)
    // * 64 = -1152.
    return -(biased / size + 1) * size;
}

TEST(Encoder, EverySampleMatchesTheSegmentRanges)
{
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
    for (int s = -32768; s <= 32767; ++s) {
        ASSERT_EQ(encode_sample(static_cast<Sample>(s)), code_by_ranges(s)) << "sample " << s;
    }
}

TEST(Encoder, WorkedSamples)
{
    // Most rows sit on either side of a boundary: 3 and 4, -8 and -9, 123 and 124, -120 and -121.
    // At the loud end, 31612 and -31609 are the first samples of the last steps, and 32636 and
    // -32633 the first that clip.
    const struct {
        int sample;
        unsigned code;
    } cases[] = {
        {0, 0xEF},     {-1, 0xFE},     {3, 0xEF},     {-8, 0xFE},     {4, 0xEE},     {-9, 0xFD},
        {100, 0xE2},   {-100, 0xF2},   {123, 0xE0},   {-120, 0xF0},   {124, 0xD0},   {-121, 0xCF},
        {1000, 0x91},  {-1000, 0x8E},  {12345, 0x38}, {-12345, 0x27}, {32635, 0x1F}, {-32632, 0x00},
        {32636, 0x1F}, {-32633, 0x00}, {32767, 0x1F}, {-32768, 0x00}, {31612, 0x1F}, {-31609, 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_sample(static_cast<Sample>(c.sample)), c.code) << "sample " << c.sample;
    }
}

TEST(Decoder, EveryCodeMatchesItsInterval)
{
    // A set of 256 results proves that no two codes share a sample; its ends then give the
    // decoder's whole range, which is not symmetric.
    std::set<int> results;
    for (unsigned code = 0; code < 256; ++code) {
        const int sample = decode_code(static_cast<Code>(code));
        ASSERT_EQ(sample, sample_by_interval(code)) << "code " << code;
        EXPECT_EQ(sample % 8, 0);
        results.insert(sample);
    }
    EXPECT_EQ(results.size(), 256U);
    EXPECT_EQ(*results.begin(), -32768);
    EXPECT_EQ(*results.rbegin(), 31744);
}

TEST(Decoder, WorkedCodes)
{
    const struct {
        unsigned code;
        int sample;
    } cases[] = {
        {0x00, -32768}, {0x0F, -17408}, {0x10, 16384}, {0x1F, 31744}, {0x38, 12288}, {0x27, -12800},
        {0xE2, 16},     {0xF2, -112},   {0x91, 1088},  {0x8E, -1152}, {0xD0, 256},   {0xCF, -272},
        {0xE0, 0},      {0xEF, 120},    {0xF0, -128},  {0xFF, -8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_code(static_cast<Code>(c.code)), c.sample) << "code " << c.code;
    }
}

TEST(Codec, RoundTripOfEverySampleMatchesTheTable)
{
    for (int s = -32768; s <= 32767; ++s) {
        ASSERT_EQ(decode_code(encode_sample(static_cast<Sample>(s))), round_trip_by_table(s)) << "sample " << s;
    }
}

// Part of the codec's contract, stated in the header: a decoded code encodes
// back to itself only at the foot of the three loudest positive segments
// (its decoded value plus the encoder's bias stays inside the step) and for
// 0x00; every other code moves by a step or more.
TEST(Codec, DecodeThenEncodeKeepsOnlyTheDocumentedCodes)
{
    for (unsigned code = 0; code < 256; ++code) {
        const unsigned row = code >> 4U;
        // Rows 1, 3 and 5 have steps of 1024, 512 and 256, all wider than the bias of 132. Row 7
        // has steps of 128, so 0x70 decodes to 2048, is biased to 2180 and comes back as 0x71.
        const bool kept = code == 0x00 || row == 0x1 || row == 0x3 || row == 0x5;
        EXPECT_EQ(encode_sample(decode_code(static_cast<Code>(code))) == code, kept) << "code " << code;
    }
}

std::vector<Sample> every_sample()
{
    // The ascending order matters: expect_codes_of_every_sample finds the code of sample s at
    // index s + 32768.
    std::vector<Sample> samples;
    for (int s = -32768; s <= 32767; ++s) {
        samples.push_back(static_cast<Sample>(s));
    }
    return samples;
}

void expect_codes_of_every_sample(const std::vector<Code>& codes)
{
    // A failed ASSERT leaves only this helper, so the calling test goes on to the next build. The
    // size is checked first because the loop indexes without a bound.
    ASSERT_EQ(codes.size(), 65536U);
    for (int s = -32768; s <= 32767; ++s) {
        ASSERT_EQ(codes[static_cast<std::size_t>(s + 32768)], code_by_ranges(s)) << "sample " << s;
    }
}

// Each processor build of the block encoder, called directly, and the
// dispatcher that picks one.
TEST(BlockCodec, EveryEncoderBuildMatchesTheSegmentRangesOnEverySample)
{
    const std::vector<Sample> samples = every_sample();
    std::vector<Code> codes(samples.size());
    pcmz::variants::encode_samples_baseline(samples.data(), codes.data(), samples.size());
    expect_codes_of_every_sample(codes);

    // Refilling with 0xFF, a code no sample encodes to, keeps the previous build's results from
    // passing for this one's.
    codes.assign(samples.size(), 0xFF);
    pcmz::encode_samples(samples.data(), codes.data(), samples.size());
    expect_codes_of_every_sample(codes);

    codes.assign(samples.size(), 0xFF);
    pcmz_encode_samples(samples.data(), codes.data(), samples.size());
    expect_codes_of_every_sample(codes);

#if PCMZ_HAS_X86_VARIANTS
    // A skip returns from the test, so the checks above have already run and those below do not.
    // The AVX-512 check comes after this one because that build hands its tail to the AVX2 build.
    if (!pcmz::variants::avx2_runs_here()) {
        GTEST_SKIP() << "no AVX2 on this processor: its build was not run";
    }
    codes.assign(samples.size(), 0xFF);
    pcmz::variants::encode_samples_avx2(samples.data(), codes.data(), samples.size());
    expect_codes_of_every_sample(codes);
    if (!pcmz::variants::avx512_runs_here()) {
        GTEST_SKIP() << "no AVX-512 VBMI on this processor: its build was not run";
    }
    // Every sample, and a block that ends at every place of a register, so
    // that the tail goes to the AVX2 build at each length.
    codes.assign(samples.size(), 0xFF);
    pcmz::variants::encode_samples_avx512(samples.data(), codes.data(), samples.size());
    expect_codes_of_every_sample(codes);
    for (std::size_t count = 0; count <= 130; ++count) {
        // One element more than asked holds a marker, which shows a write past the end. Counts up
        // to 130 go past two 64-byte registers.
        std::vector<Code> part(count + 1, 0xA5);
        pcmz::variants::encode_samples_avx512(samples.data() + 1000, part.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(part[i], codes[1000 + i]) << "count " << count << ", sample " << i;
        }
        ASSERT_EQ(part[count], 0xA5) << "written past the end, count " << count;
    }
#endif
}

using BlockDecoder = void (*)(const Code*, Sample*, std::size_t);

// Every code at every position of a vector and of the tail after it: the
// 256 codes four times over, each run started one code later.
void expect_every_code_by_its_interval(BlockDecoder decode)
{
    std::vector<Code> codes;
    for (unsigned code = 0; code < 4 * 256; ++code) {
        codes.push_back(static_cast<Code>(code));
    }
    for (std::size_t start = 0; start < 40; ++start) {
        const std::size_t count = codes.size() - start;
        // The marker 0x5A5A is not a multiple of 8, so no decoded code can be mistaken for it.
        std::vector<Sample> decoded(count + 1, 0x5A5A);
        decode(codes.data() + start, decoded.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned code = codes[start + i];
            ASSERT_EQ(decoded[i], sample_by_interval(code)) << "code " << code << ", start " << start;
        }
        ASSERT_EQ(decoded[count], 0x5A5A) << "written past the end, start " << start;
    }
}

// Each processor build of the block decoder, called directly, and the
// dispatcher that picks one.
TEST(BlockCodec, EveryDecoderBuildDecodesEveryCodeByItsInterval)
{
    for (unsigned code = 0; code < 256; ++code) {
        ASSERT_EQ(pcmz_decode_code(static_cast<Code>(code)), sample_by_interval(code)) << "code " << code;
    }
    expect_every_code_by_its_interval(pcmz::variants::decode_codes_baseline);
    expect_every_code_by_its_interval(pcmz_decode_codes);
#if PCMZ_HAS_X86_VARIANTS
    // The builds are tried from the narrowest instruction set to the widest, since the first one
    // the processor lacks ends the test.
    if (!pcmz::variants::ssse3_runs_here()) {
        GTEST_SKIP() << "no SSSE3 on this processor: its builds were not run";
    }
    expect_every_code_by_its_interval(pcmz::variants::decode_codes_ssse3);
    if (!pcmz::variants::avx2_runs_here()) {
        GTEST_SKIP() << "no AVX2 on this processor: its build was not run";
    }
    expect_every_code_by_its_interval(pcmz::variants::decode_codes_avx2);
    if (!pcmz::variants::avx512_runs_here()) {
        GTEST_SKIP() << "no AVX-512 VBMI on this processor: its build was not run";
    }
    expect_every_code_by_its_interval(pcmz::variants::decode_codes_avx512);
#endif
}

// Odd lengths leave the vector loops a tail; a span pair converts only as
// many values as the shorter one holds.
TEST(BlockCodec, ConvertsExactlyTheValuesAsked)
{
    const std::vector<Sample> samples = {1000, -1000, 0, 12345, -12345, 124, -121};
    for (std::size_t count = 0; count <= samples.size(); ++count) {
        std::vector<Code> codes(samples.size(), 0xFF);
        pcmz::encode_samples(samples.data(), codes.data(), count);
        // The whole buffer is checked, not just the first count values: the places after them must
        // still hold 0xFF.
        for (std::size_t i = 0; i < codes.size(); ++i) {
            EXPECT_EQ(codes[i], i < count ? encode_sample(samples[i]) : 0xFF) << count << " values, index " << i;
        }
    }

    std::vector<Code> codes(3, 0xFF);
    EXPECT_EQ(pcmz::encode_samples(std::span<const Sample>(samples), std::span<Code>(codes)), 3U);
    EXPECT_EQ(codes, (std::vector<Code>{0x91, 0x8E, 0xEF}));
    // Three codes go into five places, so the last two keep their 7.
    std::vector<Sample> decoded(5, 7);
    EXPECT_EQ(pcmz::decode_codes(std::span<const Code>(codes), std::span<Sample>(decoded)), 3U);
    EXPECT_EQ(decoded, (std::vector<Sample>{1088, -1152, 120, 7, 7}));
}

} // namespace
