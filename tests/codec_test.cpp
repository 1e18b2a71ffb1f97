#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <vector>

#include "block_codec.h"
#include "pcmz/codec.h"

namespace {

int floor_div(int a, int b)
{
    return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

int ceil_div(int a, int b)
{
    return -floor_div(-a, b);
}

int segment_of(int biased)
{
    return static_cast<int>(std::bit_width(static_cast<unsigned>(biased))) - 1 - 7;
}

// The code of a sample as the per-segment sample ranges describe it, built
// without the shift-and-complement algorithm of the encoder.
unsigned code_by_ranges(int s)
{
    if (s >= 32636) {
        return 0x1F;
    }
    if (s <= -32633) {
        return 0x00;
    }
    if (s >= 0 && s <= 123) {
        const int step = floor_div(s + 4, 8);
        return 0xE0U | static_cast<unsigned>(15 - step);
    }
    if (s < 0 && s >= -120) {
        const int step = ceil_div(-s, 8);
        return 0xF0U | static_cast<unsigned>(15 - step);
    }
    const bool positive = s > 0;
    const int biased = positive ? 4 * floor_div(s, 4) + 132 : 4 * ceil_div(-s, 4) + 132;
    const int segment = segment_of(biased);
    const int step = (biased >> (segment + 3)) & 15;
    const auto high = static_cast<unsigned>(7 - segment) << 5U;
    return positive ? (high | 0x10U | static_cast<unsigned>(step)) : (high | static_cast<unsigned>(15 - step));
}

// A code's sample as the ends of its interval of biased magnitudes.
int sample_by_interval(unsigned code)
{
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
    if (s >= 124) {
        const int biased = 4 * floor_div(s, 4) + 132;
        const int size = 1 << (segment_of(biased) + 3);
        return biased / size * size;
    }
    if (s >= 0) {
        return 120 - 8 * floor_div(s + 4, 8);
    }
    if (s >= -120) {
        return -8 * (ceil_div(-s, 8) + 1);
    }
    const int biased = 4 * ceil_div(-s, 4) + 132;
    const int size = 1 << (segment_of(biased) + 3);
    return -(biased / size + 1) * size;
}

TEST(Encoder, EverySampleMatchesTheSegmentRanges)
{
    for (int s = -32768; s <= 32767; ++s) {
        ASSERT_EQ(encode_sample(static_cast<Sample>(s)), code_by_ranges(s)) << "sample " << s;
    }
}

TEST(Encoder, WorkedSamples)
{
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

TEST(Encoder, NormalizeShiftsLeaveBit14SetAndBit15Clear)
{
    for (unsigned v = 132; v <= 32764; ++v) {
        auto word = static_cast<std::uint16_t>(v);
        const int shifts = count_normalize_shifts(word);
        ASSERT_EQ(shifts, 14 - (static_cast<int>(std::bit_width(v)) - 1)) << v;
        ASSERT_EQ(word, static_cast<std::uint16_t>(v << static_cast<unsigned>(shifts))) << v;
        ASSERT_EQ(word & 0xC000U, 0x4000U) << v;
    }
}

TEST(Decoder, EveryCodeMatchesItsInterval)
{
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

TEST(BlockCodec, EqualsTheScalarCodecOnEveryInput)
{
    std::vector<Sample> samples;
    for (int s = -32768; s <= 32767; ++s) {
        samples.push_back(static_cast<Sample>(s));
    }
    std::vector<Code> codes(samples.size());
    encode_block(samples.data(), codes.data(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(codes[i], encode_sample(samples[i])) << "sample " << samples[i];
    }

    std::vector<Code> all_codes;
    for (unsigned code = 0; code < 256; ++code) {
        all_codes.push_back(static_cast<Code>(code));
    }
    std::vector<Sample> decoded(all_codes.size());
    decode_block(all_codes.data(), decoded.data(), all_codes.size());
    for (std::size_t i = 0; i < all_codes.size(); ++i) {
        ASSERT_EQ(decoded[i], decode_code(all_codes[i])) << "code " << i;
    }
}

} // namespace
