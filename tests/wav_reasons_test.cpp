// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory_streams.h"
#include "support/wav_builder.h"
#include "wav_chunks.h"
#include "wav_reasons.h"

using riffpeel::find_data_chunk;
using riffpeel::format_warning;
using riffpeel::not_wav_reason;
using riffpeel::WavFormat;
using riffpeel::WavLocation;
using riffpeel::WavStatus;

namespace {

WavLocation walk(const std::string& file)
{
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    io::MemorySource source(file);
    return find_data_chunk(source, buffer);
}

// A 16-byte fmt body with any tag, channel count, rate and width.
std::string fmt_body(std::uint16_t tag, unsigned channels, unsigned rate, unsigned bits)
{
    const unsigned frame = channels * ((bits + 7) / 8);
    return le_bytes(tag, 2) + le_bytes(channels, 2) + le_bytes(rate, 4) + le_bytes(std::uint64_t{rate} * frame, 4) +
           le_bytes(frame, 2) + le_bytes(bits, 2);
}

// The 40-byte WAVE_FORMAT_EXTENSIBLE body with a sub-format tag.
std::string extensible_body(std::uint16_t subformat, unsigned channels, unsigned rate, unsigned bits,
                            unsigned valid_bits)
{
    return fmt_body(0xFFFE, channels, rate, bits) + le_bytes(22, 2) + le_bytes(valid_bits, 2) + le_bytes(3, 4) +
           le_bytes(subformat, 2) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

std::string wav_with_fmt(const std::string& fmt)
{
    return wav_file("RIFF", {chunk("fmt ", fmt), chunk("data", "abcd")});
}

struct FormatCase {
    const char* name;
    std::string file;
    WavFormat format;
};

WavFormat format_of(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint16_t valid_bits = 0, std::uint16_t subformat = 0)
{
    WavFormat format;
    format.present = true;
    format.tag = tag;
    format.channels = channels;
    format.rate = rate;
    format.bits = bits;
    format.has_extension = tag == 0xFFFE && subformat != 0;
    format.valid_bits = valid_bits;
    format.subformat = subformat;
    return format;
}

TEST(FindDataChunk, RecordsTheFirstFmtChunk)
{
    const std::string pcm8 = fmt_body(1, 1, 8000, 8);
    const FormatCase cases[] = {
        {"16-byte PCM", wav_with_fmt(pcm8), format_of(1, 1, 8000, 8)},
        {"18-byte mu-law", wav_with_fmt(fmt_body(7, 1, 8000, 8) + le_bytes(0, 2)), format_of(7, 1, 8000, 8)},
        {"40-byte extensible", wav_with_fmt(extensible_body(1, 2, 48000, 24, 24)),
         format_of(0xFFFE, 2, 48000, 24, 24, 1)},
        {"extensible with an empty extension", wav_with_fmt(fmt_body(0xFFFE, 2, 48000, 24) + le_bytes(0, 2)),
         format_of(0xFFFE, 2, 48000, 24)},
        {"extensible whose extension says less than 22 bytes",
         wav_with_fmt(fmt_body(0xFFFE, 1, 8000, 16) + le_bytes(20, 2) + std::string(22, '\x01')),
         format_of(0xFFFE, 1, 8000, 16)},
        {"a fmt longer than read", wav_with_fmt(extensible_body(3, 1, 96000, 32, 32) + std::string(11, 'x')),
         format_of(0xFFFE, 1, 96000, 32, 32, 3)},
        {"odd-sized fmt with its pad byte", wav_with_fmt(fmt_body(3, 1, 44100, 32) + "z"), format_of(3, 1, 44100, 32)},
        {"after other chunks",
         wav_file("RIFF", {chunk("JUNK", std::string(28, '\0')), chunk("fmt ", pcm8), chunk("data", "abcd")}),
         format_of(1, 1, 8000, 8)},
        {"RF64",
         wav_file("RF64", {chunk("ds64", std::string(28, '\0')), chunk("fmt ", fmt_body(6, 1, 8000, 8)),
                           chunk("data", "abcd")}),
         format_of(6, 1, 8000, 8)},
        {"the first of two",
         wav_file("RIFF", {chunk("fmt ", pcm8), chunk("fmt ", fmt_body(3, 2, 1, 32)), chunk("data", "abcd")}),
         format_of(1, 1, 8000, 8)},
        {"the first whole one after a short one",
         wav_file("RIFF", {chunk("fmt ", "short"), chunk("fmt ", pcm8), chunk("data", "abcd")}),
         format_of(1, 1, 8000, 8)},
        {"too short to hold the fields", wav_with_fmt(pcm8.substr(0, 14)), WavFormat{}},
        {"empty", wav_with_fmt(""), WavFormat{}},
        {"none", wav_file("RIFF", {chunk("data", "abcd")}), WavFormat{}},
        {"after the data", wav_file("RIFF", {chunk("data", "abcd"), chunk("fmt ", pcm8)}), WavFormat{}},
    };
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    for (const FormatCase& c : cases) {
        io::MemorySource source(c.file);
        const WavLocation location = find_data_chunk(source, buffer);
        ASSERT_EQ(location.status, WavStatus::found) << c.name;
        EXPECT_EQ(location.data_size, 4U) << c.name;
        char data[4] = {};
        EXPECT_EQ(io::read_full(source, data, 4).got, 4U) << c.name; // the walk still stops at the data
        EXPECT_EQ(std::string(data, 4), "abcd") << c.name;
        const WavFormat& got = location.format;
        EXPECT_EQ(got.present, c.format.present) << c.name;
        EXPECT_EQ(got.tag, c.format.tag) << c.name;
        EXPECT_EQ(got.channels, c.format.channels) << c.name;
        EXPECT_EQ(got.rate, c.format.rate) << c.name;
        EXPECT_EQ(got.bits, c.format.bits) << c.name;
        EXPECT_EQ(got.has_extension, c.format.has_extension) << c.name;
        EXPECT_EQ(got.valid_bits, c.format.valid_bits) << c.name;
        EXPECT_EQ(got.subformat, c.format.subformat) << c.name;
    }
    // A fmt chunk that the source ends inside is a chunk running past the end.
    EXPECT_EQ(walk(wav_file("RIFF", {chunk_declaring("fmt ", 16, "12345678")})).status, WavStatus::no_data_chunk);
    EXPECT_EQ(walk(wav_file("RIFF", {chunk_declaring("fmt ", 40, fmt_body(1, 1, 8000, 16))})).status,
              WavStatus::no_data_chunk);
}

TEST(FormatWarning, NamesTheFormatAndTheSoxCommand)
{
    const std::string tail = ", not 16-bit PCM; its bytes are copied as they are. 16-bit PCM of it: sox in.wav -b 16 "
                             "-e signed-integer in-16bit.wav\n";
    const struct {
        std::string fmt;
        std::string what; // between "holds " and the tail
    } cases[] = {
        {fmt_body(1, 1, 8000, 8), "8-bit unsigned PCM, 1 channel, 8000 Hz"},
        {fmt_body(1, 2, 48000, 24), "24-bit PCM, 2 channels, 48000 Hz"},
        {fmt_body(1, 1, 44100, 32), "32-bit PCM, 1 channel, 44100 Hz"},
        {fmt_body(3, 2, 44100, 32), "32-bit float, 2 channels, 44100 Hz"},
        {fmt_body(3, 1, 96000, 64), "64-bit float, 1 channel, 96000 Hz"},
        {fmt_body(6, 1, 8000, 8) + le_bytes(0, 2), "A-law, 1 channel, 8000 Hz"},
        {fmt_body(7, 1, 8000, 8) + le_bytes(0, 2), "mu-law, 1 channel, 8000 Hz"},
        {fmt_body(2, 1, 8000, 4) + le_bytes(0, 2), "Microsoft ADPCM, 1 channel, 8000 Hz"},
        {fmt_body(0x11, 1, 22050, 4) + le_bytes(0, 2), "IMA ADPCM, 1 channel, 22050 Hz"},
        {fmt_body(0x31, 1, 8000, 0) + le_bytes(0, 2), "GSM 6.10, 1 channel, 8000 Hz"},
        {fmt_body(0x55, 2, 44100, 0) + le_bytes(0, 2), "MP3, 2 channels, 44100 Hz"},
        {fmt_body(0x1234, 1, 8000, 16), "format 0x1234, 1 channel, 8000 Hz"},
        {extensible_body(1, 6, 48000, 24, 24), "24-bit PCM (WAVE_FORMAT_EXTENSIBLE), 6 channels, 48000 Hz"},
        {extensible_body(1, 2, 48000, 32, 24),
         "24-bit PCM in 32-bit words (WAVE_FORMAT_EXTENSIBLE), 2 channels, 48000 Hz"},
        {extensible_body(1, 2, 48000, 16, 12),
         "12-bit PCM in 16-bit words (WAVE_FORMAT_EXTENSIBLE), 2 channels, 48000 Hz"},
        {extensible_body(3, 2, 48000, 32, 32), "32-bit float (WAVE_FORMAT_EXTENSIBLE), 2 channels, 48000 Hz"},
        {extensible_body(7, 1, 8000, 8, 8), "mu-law (WAVE_FORMAT_EXTENSIBLE), 1 channel, 8000 Hz"},
        {fmt_body(0xFFFE, 1, 8000, 16) + le_bytes(0, 2),
         "16-bit WAVE_FORMAT_EXTENSIBLE of no stated sub-format, 1 channel, 8000 Hz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_warning("in.wav", walk(wav_with_fmt(c.fmt))),
                  "riffpeel: warning: in.wav holds " + c.what + tail);
    }
    const std::string silent[] = {
        fmt_body(1, 1, 8000, 16),
        fmt_body(1, 2, 44100, 16) + le_bytes(0, 2),
        extensible_body(1, 8, 48000, 16, 16),
        extensible_body(1, 2, 48000, 16, 0),
        "short",
    };
    for (const std::string& fmt : silent) {
        EXPECT_EQ(format_warning("in.wav", walk(wav_with_fmt(fmt))), "");
    }
    EXPECT_EQ(format_warning("in.wav", walk(wav_file("RIFF", {chunk("data", "abcd")}))), "");
    EXPECT_EQ(format_warning("in.wav", walk(wav_file("RIFF", {chunk("fmt ", fmt_body(3, 1, 8000, 32))}))), "");
}

TEST(FormatWarning, TheSoxCommandTakesThePathAsOneWord)
{
    const std::string mulaw = wav_with_fmt(fmt_body(7, 1, 8000, 8) + le_bytes(0, 2));
    const std::string lead =
        ", 1 channel, 8000 Hz, not 16-bit PCM; its bytes are copied as they are. 16-bit PCM of it: ";
    EXPECT_EQ(format_warning("rec/take.1", walk(mulaw)),
              "riffpeel: warning: rec/take.1 holds mu-law" + lead +
                  "sox rec/take.1 -b 16 -e signed-integer rec/take-16bit.wav\n");
#ifndef _WIN32
    EXPECT_EQ(format_warning("it's mine.wav", walk(mulaw)),
              "riffpeel: warning: it's mine.wav holds mu-law" + lead +
                  "sox 'it'\\''s mine.wav' -b 16 -e signed-integer 'it'\\''s mine-16bit.wav'\n");
#else
    EXPECT_EQ(format_warning("my take.wav", walk(mulaw)),
              "riffpeel: warning: my take.wav holds mu-law" + lead +
                  "sox \"my take.wav\" -b 16 -e signed-integer \"my take-16bit.wav\"\n");
#endif
}

TEST(NotWavReason, SaysWhatTheFileIs)
{
    const std::string sox_hint = "; sox or ffmpeg can make a WAV file of it";
    const std::string wave64("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
    const struct {
        std::string file;
        std::string reason; // after "riffpeel: in.wav: "
    } cases[] = {
        {"", "the file is empty"},
        {"RIFF" + le_bytes(4, 4) + "WAV", "it holds only 11 bytes, fewer than a WAV header's 12"},
        {"fLaC", "it is a FLAC file" + sox_hint},
        {"fLaC" + std::string(40, '\0'), "it is a FLAC file" + sox_hint},
        {"OggS" + std::string(40, '\0'), "it is an Ogg file" + sox_hint},
        {"ID3\x03" + std::string(40, '\0'), "it is an MP3 file (ID3 tag)" + sox_hint},
        {std::string("\xFF\xFB\x90\x64", 4) + std::string(40, '\0'),
         "it looks like MPEG audio (an MP3 file without a tag)" + sox_hint},
        {"FORM" + le_bytes(30, 4) + "AIFF" + std::string(30, '\0'), "it is an AIFF file" + sox_hint},
        {"FORM" + le_bytes(30, 4) + "AIFC" + std::string(30, '\0'), "it is an AIFF-C file" + sox_hint},
        {wave64 + std::string(40, '\0'), "it is a Wave64 file" + sox_hint},
        {".snd" + std::string(40, '\0'), "it is a Sun/NeXT audio file (.au)" + sox_hint},
        {"caff" + std::string(40, '\0'), "it is a Core Audio file (CAF)" + sox_hint},
        {le_bytes(0x20000000, 4) + "ftypM4A " + std::string(40, '\0'), "it is an MP4/M4A file" + sox_hint},
        {"RIFX" + le_bytes(4, 4) + "WAVE", "it is a big-endian WAV file (RIFX), which riffpeel does not read; sox can "
                                           "make a little-endian WAV file of it"},
        {"RIFX" + le_bytes(4, 4) + "RMID", "it is a big-endian RIFF file (RIFX) of form 'RMID'"},
        {"RIFF" + le_bytes(4, 4) + "AVI ", "it is a RIFF file of form 'AVI ', not 'WAVE'"},
        {"RF64" + le_bytes(4, 4) + "WAV\x01", "it is a RF64 file of form 'WAV?', not 'WAVE'"},
        {"This is not a WAV file at all.\n",
         "it begins with 54 68 69 73 (\"This\"), not with RIFF, RF64 or BW64 and WAVE"},
        {std::string("\x00\x01\x02\x03", 4) + std::string(40, '\0'),
         "it begins with 00 01 02 03, not with RIFF, RF64 or BW64 and WAVE"},
        {wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 16))}) + "dat", "the file ends inside a chunk header"},
    };
    for (const auto& c : cases) {
        const WavLocation location = walk(c.file);
        ASSERT_EQ(location.status, WavStatus::not_wav) << c.reason;
        EXPECT_EQ(not_wav_reason("in.wav", location), "riffpeel: in.wav: " + c.reason + "\n");
    }
    EXPECT_EQ(not_wav_reason("in.wav", walk(wav_with_fmt(fmt_body(1, 1, 8000, 16)))), "");
    EXPECT_EQ(not_wav_reason("in.wav", walk(wav_file("RIFF", {}))), "");
}

} // namespace
