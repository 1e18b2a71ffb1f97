// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "io/memory_streams.h"
#include "riffpeel/engine/wav_chunks.h"
#include "riffpeel/wav_reasons.h"
#include "support/wav_builder.h"

using riffpeel::find_data_chunk;
using riffpeel::format_warning;
using riffpeel::not_wav_reason;
using riffpeel::WavFormat;
using riffpeel::WavLocation;
using riffpeel::WavStatus;

namespace {

// Each call allocates its own buffer and source, so nothing carries over from one walk to the
// next. The source is gone on return, so a test that must read on from where the walk stopped has
// to build its own, as RecordsTheFirstFmtChunk does.
WavLocation walk(const std::string& file)
{
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    io::MemorySource source(file);
    return find_data_chunk(source, buffer);
}

// A 16-byte fmt body with any tag, channel count, rate and width.
std::string fmt_body(std::uint16_t tag, unsigned channels, unsigned rate, unsigned bits)
{
    // The width is rounded up to whole bytes per sample: 12 bits give (12 + 7) / 8 = 2 bytes and 4
    // bits give 1. A width of 0, used below for GSM and MP3, gives a frame of 0.
    const unsigned frame = channels * ((bits + 7) / 8);
    // The fields add up to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. The rate is widened to 64 bits before
    // the multiplication so that a large rate cannot wrap in unsigned arithmetic. For 2 channels
    // at 48000 Hz and 24 bits the byte rate is 48000 * 6 = 288000.
    return le_bytes(tag, 2) + le_bytes(channels, 2) + le_bytes(rate, 4) + le_bytes(std::uint64_t{rate} * frame, 4) +
           le_bytes(frame, 2) + le_bytes(bits, 2);
}

// The 40-byte WAVE_FORMAT_EXTENSIBLE body with a sub-format tag.
std::string extensible_body(std::uint16_t subformat, unsigned channels, unsigned rate, unsigned bits,
                            unsigned valid_bits)
{
    // The outer tag is 0xFFFE and the real one sits in the sub-format. The extension size of 22
    // counts what follows it: 2 + 4 + 2 + 14, which makes 16 + 2 + 22 = 40 bytes in all. The 14
    // must be passed as a length, because the tail begins with a zero byte and a plain C string
    // would end there.
    return fmt_body(0xFFFE, channels, rate, bits) + le_bytes(22, 2) + le_bytes(valid_bits, 2) + le_bytes(3, 4) +
           le_bytes(subformat, 2) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// The fmt chunk goes straight after the 12-byte header, so a 16-byte body puts the data bytes at
// offset 12 + 8 + 16 + 8 = 44. LeftOverWarning relies on that offset, and other tests rely on the
// data being exactly four bytes long.
std::string wav_with_fmt(const std::string& fmt)
{
    return wav_file("RIFF", {chunk("fmt ", fmt), chunk("data", "abcd")});
}

// A file and the format the walk should report for it. The name is printed with a failed check,
// since the cases share one loop and the line number alone would not tell them apart.
struct FormatCase {
    const char* name;
    std::string file;
    // A default WavFormat{} here means that no usable fmt chunk came before the data.
    WavFormat format;
};

// The last two arguments stay 0 for a format without a usable extension, and the walk is then
// expected to report 0 for both fields.
WavFormat format_of(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                    std::uint16_t valid_bits = 0, std::uint16_t subformat = 0)
{
    WavFormat format;
    format.present = true;
    format.tag = tag;
    format.channels = channels;
    format.rate = rate;
    format.bits = bits;
    // An extension is expected only when the tag is 0xFFFE and a sub-format is given. Calling this
    // with 0xFFFE alone therefore describes an extensible file whose extension is empty or too
    // small to use. A sub-format of 0 cannot be expressed as present through this helper.
    format.has_extension = tag == 0xFFFE && subformat != 0;
    format.valid_bits = valid_bits;
    format.subformat = subformat;
    return format;
}

// The rule under test is that the first fmt chunk with at least 16 bytes, found before the data
// chunk, decides the format. A missing or short one leaves the format absent but does not make the
// walk fail: the status is still found.
TEST(FindDataChunk, RecordsTheFirstFmtChunk)
{
    const std::string pcm8 = fmt_body(1, 1, 8000, 8);
    // Sizes matter in several cases. The extension that states 20 bytes is followed by 22, so the
    // stated size must be what counts, not the bytes present. The 17-byte fmt needs its pad byte
    // skipped: the next header is at 12 + 8 + 17 + 1 = 38, and one byte off it would not read as
    // data.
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
    // One buffer serves every case, so it may still hold bytes of an earlier file when a short or
    // empty fmt chunk is parsed. Those bytes must not show up in the reported format.
    riffpeel::BlockBuffer buffer = riffpeel::allocate_block_buffer();
    for (const FormatCase& c : cases) {
        // The source is built here instead of through walk() because the checks below read the
        // data bytes from it after the walk.
        io::MemorySource source(c.file);
        const WavLocation location = find_data_chunk(source, buffer);
        // An ASSERT leaves the whole test at the first failure, since the size, the position and
        // the format mean nothing if no data chunk was found.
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
    // The 16 bytes present would be enough for the basic fields, yet the chunk declares 40 and the
    // file ends at byte 12 + 8 + 16 = 36. An incomplete chunk ends the walk even when its useful
    // part is there.
    EXPECT_EQ(walk(wav_file("RIFF", {chunk_declaring("fmt ", 40, fmt_body(1, 1, 8000, 16))})).status,
              WavStatus::no_data_chunk);
}

// The source path, the output path and whether the source is a stream. The suggested file name is
// derived from the source, so in.wav leads to in-16bit.wav. With the flag set, the command becomes
// a pipeline instead, as the next test shows.
const riffpeel::RunNames in_wav{"in.wav", "out.raw", false};

// Each expected message is "in.wav holds ", the description of the format, and one of three shared
// endings. The ending records which tool is suggested: sox where it is expected to read the file,
// otherwise ffmpeg, otherwise neither.
TEST(FormatWarning, NamesTheFormatAndTheCommandThatReadsIt)
{
    const std::string lead = ", not 16-bit PCM; its bytes are copied as they are. ";
    const std::string sox = lead + "16-bit PCM of it: sox -D in.wav -b 16 -e signed-integer in-16bit.wav";
    const std::string ffmpeg = lead + "16-bit PCM of it: ffmpeg -i in.wav -c:a pcm_s16le in-16bit.wav";
    const std::string none = lead + "Neither sox nor ffmpeg is known to read it.";
    // An extension size of zero, which makes an 18-byte body. Its length stays even, so these
    // cases do not run into the odd-size rule that turns sox into ffmpeg.
    const std::string ext = le_bytes(0, 2);
    // For extensible files the choice depends on the valid bits. 24 valid bits in 24 give sox,
    // while 24 in 32, or 0 valid bits, give ffmpeg. A count of 0 is worded as the full width,
    // "24-bit PCM", with no mention of wider words. Without a stated sub-format there is no codec
    // to name, so no command is offered.
    const struct {
        std::string fmt;
        std::string what; // between "holds " and the tail
        // A reference to one of the strings above, so those must be declared before the table and
        // outlive it.
        const std::string& tail;
    } cases[] = {
        {fmt_body(1, 1, 8000, 8), "8-bit unsigned PCM, 1 channel, 8000 Hz", sox},
        {fmt_body(1, 2, 48000, 24), "24-bit PCM, 2 channels, 48000 Hz", sox},
        {fmt_body(1, 1, 44100, 32), "32-bit PCM, 1 channel, 44100 Hz", sox},
        {fmt_body(1, 1, 8000, 12), "12-bit PCM, 1 channel, 8000 Hz", ffmpeg},
        {fmt_body(1, 1, 8000, 64), "64-bit PCM, 1 channel, 8000 Hz", ffmpeg},
        // sox finds no data after a fmt chunk of odd size; ffmpeg does.
        {fmt_body(3, 1, 8000, 32) + std::string(1, '\0'), "32-bit float, 1 channel, 8000 Hz", ffmpeg},
        {fmt_body(1, 1, 8000, 24) + std::string(3, '\0'), "24-bit PCM, 1 channel, 8000 Hz", ffmpeg},
        {fmt_body(3, 2, 44100, 32), "32-bit float, 2 channels, 44100 Hz", sox},
        {fmt_body(3, 1, 96000, 64), "64-bit float, 1 channel, 96000 Hz", sox},
        {fmt_body(6, 1, 8000, 8) + ext, "A-law, 1 channel, 8000 Hz", sox},
        {fmt_body(7, 1, 8000, 8) + ext, "mu-law, 1 channel, 8000 Hz", sox},
        {fmt_body(2, 1, 8000, 4) + ext, "Microsoft ADPCM, 1 channel, 8000 Hz", sox},
        {fmt_body(0x11, 1, 22050, 4) + ext, "IMA ADPCM, 1 channel, 22050 Hz", sox},
        {fmt_body(0x31, 1, 8000, 0) + ext, "GSM 6.10, 1 channel, 8000 Hz", sox},
        {fmt_body(0x20, 1, 8000, 4) + ext, "Yamaha ADPCM, 1 channel, 8000 Hz", ffmpeg},
        {fmt_body(0x42, 1, 8000, 0) + ext, "G.723.1, 1 channel, 8000 Hz", ffmpeg},
        {fmt_body(0x45, 1, 8000, 4) + ext, "G.726 ADPCM, 1 channel, 8000 Hz", ffmpeg},
        {fmt_body(0x50, 2, 44100, 0) + ext, "MPEG audio layer I or II, 2 channels, 44100 Hz", ffmpeg},
        {fmt_body(0x55, 2, 44100, 0) + ext, "MP3, 2 channels, 44100 Hz", ffmpeg},
        {fmt_body(0xFF, 2, 44100, 16) + ext, "AAC, 2 channels, 44100 Hz", ffmpeg},
        {fmt_body(0x160, 2, 44100, 16) + ext, "WMA version 1, 2 channels, 44100 Hz", ffmpeg},
        {fmt_body(0x161, 2, 44100, 16) + ext, "WMA version 2, 2 channels, 44100 Hz", ffmpeg},
        {fmt_body(0x28F, 1, 16000, 4) + ext, "G.722 ADPCM, 1 channel, 16000 Hz", ffmpeg},
        {fmt_body(0x2000, 6, 48000, 0) + ext, "AC-3, 6 channels, 48000 Hz", ffmpeg},
        {fmt_body(0x2001, 6, 48000, 0) + ext, "DTS, 6 channels, 48000 Hz", ffmpeg},
        {fmt_body(0x1234, 1, 8000, 16), "format 0x1234, 1 channel, 8000 Hz", none},
        {fmt_body(0, 1, 8000, 16), "format 0x0000, 1 channel, 8000 Hz", none},
        {extensible_body(1, 6, 48000, 24, 24), "24-bit PCM (WAVE_FORMAT_EXTENSIBLE), 6 channels, 48000 Hz", sox},
        {extensible_body(1, 2, 48000, 32, 24),
         "24-bit PCM in 32-bit words (WAVE_FORMAT_EXTENSIBLE), 2 channels, 48000 Hz", ffmpeg},
        {extensible_body(1, 2, 48000, 16, 12),
         "12-bit PCM in 16-bit words (WAVE_FORMAT_EXTENSIBLE), 2 channels, 48000 Hz", ffmpeg},
        {extensible_body(1, 2, 48000, 24, 0), "24-bit PCM (WAVE_FORMAT_EXTENSIBLE), 2 channels, 48000 Hz", ffmpeg},
        {extensible_body(3, 2, 48000, 32, 32), "32-bit float (WAVE_FORMAT_EXTENSIBLE), 2 channels, 48000 Hz", sox},
        {extensible_body(7, 1, 8000, 8, 8), "mu-law (WAVE_FORMAT_EXTENSIBLE), 1 channel, 8000 Hz", sox},
        {extensible_body(0x55, 2, 44100, 0, 0), "MP3 (WAVE_FORMAT_EXTENSIBLE), 2 channels, 44100 Hz", ffmpeg},
        {fmt_body(0xFFFE, 1, 8000, 16) + ext,
         "16-bit WAVE_FORMAT_EXTENSIBLE of no stated sub-format, 1 channel, 8000 Hz", none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_warning(in_wav, walk(wav_with_fmt(c.fmt))), "in.wav holds " + c.what + c.tail);
    }
    // sox reads RF64 but not BW64.
    const std::string pcm24 = chunk("fmt ", fmt_body(1, 1, 8000, 24));
    // The contents are zeros because only the chunk's presence is needed here. The two files that
    // follow differ in nothing but their first four bytes, so the container tag alone must switch
    // the suggested tool.
    const std::string ds64 = chunk("ds64", std::string(28, '\0'));
    EXPECT_EQ(format_warning(in_wav, walk(wav_file("RF64", {ds64, pcm24, chunk("data", "abc")}))),
              "in.wav holds 24-bit PCM, 1 channel, 8000 Hz" + sox);
    EXPECT_EQ(format_warning(in_wav, walk(wav_file("BW64", {ds64, pcm24, chunk("data", "abc")}))),
              "in.wav holds 24-bit PCM, 1 channel, 8000 Hz" + ffmpeg);

    // Files that must draw no warning. The first four are 16-bit PCM in its different forms,
    // including an extensible one with 0 valid bits, which counts as the full 16. The five-byte
    // fmt is too short to give a format, so there is nothing to warn about.
    const std::string silent[] = {
        fmt_body(1, 1, 8000, 16),
        fmt_body(1, 2, 44100, 16) + le_bytes(0, 2),
        extensible_body(1, 8, 48000, 16, 16),
        extensible_body(1, 2, 48000, 16, 0),
        "short",
    };
    for (const std::string& fmt : silent) {
        EXPECT_EQ(format_warning(in_wav, walk(wav_with_fmt(fmt))), "");
    }
    EXPECT_EQ(format_warning(in_wav, walk(wav_file("RIFF", {chunk("data", "abcd")}))), "");
    // The format is 32-bit float, which would draw a warning, but the file has no data chunk. That
    // case belongs to no_data_reason, and a warning about copied bytes would be untrue.
    EXPECT_EQ(format_warning(in_wav, walk(wav_file("RIFF", {chunk("fmt ", fmt_body(3, 1, 8000, 32))}))), "");
}

// The command as a shell takes it: each path one word, a path that begins
// with '-' not an option, and a stream converted in the pipeline it comes
// through, since it cannot be read again.
TEST(FormatWarning, TheCommandCanBePastedAsItStands)
{
    // One file for each tool, so that both command shapes are checked: mu-law leads to sox and MP3
    // to ffmpeg.
    const std::string mulaw = wav_with_fmt(fmt_body(7, 1, 8000, 8) + le_bytes(0, 2));
    const std::string mp3 = wav_with_fmt(fmt_body(0x55, 1, 8000, 0) + le_bytes(0, 2));
    const std::string lead =
        ", 1 channel, 8000 Hz, not 16-bit PCM; its bytes are copied as they are. 16-bit PCM of it: ";
    // The new name replaces what follows the last dot and keeps the directory: rec/take.1 becomes
    // rec/take-16bit.wav. For a stream the source path is dropped from the command, even for
    // /dev/stdin or in.fifo. The converter reads standard input and feeds a second riffpeel run
    // that keeps the original output name. Quoting differs by platform, hence the two sets of
    // cases.
    const struct {
        riffpeel::RunNames names;
        // This has to stay a reference: the loop compares its address with that of mulaw to pick
        // the expected format name, and a copy would never match.
        const std::string& file;
        std::string command;
    } cases[] = {
        {{"rec/take.1", "out.raw", false}, mulaw, "sox -D rec/take.1 -b 16 -e signed-integer rec/take-16bit.wav"},
        {{"-take.wav", "out.raw", false}, mulaw, "sox -D ./-take.wav -b 16 -e signed-integer ./-take-16bit.wav"},
        {{"-take.wav", "out.raw", false}, mp3, "ffmpeg -i ./-take.wav -c:a pcm_s16le ./-take-16bit.wav"},
        {{"-", "out.raw", true}, mulaw, "... | sox -D -t wav - -b 16 -e signed-integer -t wav - | riffpeel - out.raw"},
        {{"/dev/stdin", "-", true}, mp3, "... | ffmpeg -i - -c:a pcm_s16le -f wav - | riffpeel - -"},
#ifndef _WIN32
        {{"it's mine.wav", "out.raw", false},
         mulaw,
         "sox -D 'it'\\''s mine.wav' -b 16 -e signed-integer 'it'\\''s mine-16bit.wav'"},
        {{"in.fifo", "my out.raw", true},
         mulaw,
         "... | sox -D -t wav - -b 16 -e signed-integer -t wav - | riffpeel - 'my out.raw'"},
#else
        {{"my take.wav", "out.raw", false},
         mulaw,
         "sox -D \"my take.wav\" -b 16 -e signed-integer \"my take-16bit.wav\""},
#endif
    };
    for (const auto& c : cases) {
        const std::string format = &c.file == &mulaw ? "mu-law" : "MP3";
        // The sentence shows the source name as given, and only the command has it quoted or
        // prefixed. So -take.wav appears plain at the start and as ./-take.wav further on.
        EXPECT_EQ(format_warning(c.names, walk(c.file)),
                  std::string(c.names.source) + " holds " + format + lead + c.command);
    }
}

TEST(NoDataReason, SaysWhereTheChunksEnded)
{
    // This chunk takes 8 + 16 = 24 bytes after the 12-byte header, so whatever follows it starts
    // at byte 36, the offset seen in several reasons below.
    const std::string fmt = chunk("fmt ", fmt_body(1, 1, 8000, 16));
    // The end named is the real end of the file, not the declared one: LIST starts at 36, has an
    // 8-byte header and 6 bytes of content, so the file ends at 50. A declared size of 4294967295
    // must be printed whole, without wrapping. The note chunk has 3 bytes and no pad byte at the
    // end of the file, and it still counts as complete. Names with a space are put in quotes.
    const struct {
        std::string file;
        std::string reason; // after "riffpeel: in.wav: ", which the printer adds
    } cases[] = {
        {wav_file("RIFF", {fmt, chunk_declaring("LIST", 26, "INFOIS")}),
         "chunk LIST at byte 36 declares 26 bytes; the file ends at byte 50"},
        {wav_file("RIFF", {fmt, chunk_declaring("fmt ", 40, "short")}),
         "chunk 'fmt ' at byte 36 declares 40 bytes; the file ends at byte 49"},
        {wav_file("RIFF", {chunk_declaring("fmt ", 16, "12345678")}),
         "chunk 'fmt ' at byte 12 declares 16 bytes; the file ends at byte 28"},
        {wav_file("RF64", {chunk_declaring("ds64", 28, std::string(10, '\0'))}),
         "chunk ds64 at byte 12 declares 28 bytes; the file ends at byte 30"},
        {wav_file("RIFF", {chunk_declaring("JUNK", 0xFFFFFFFFU, "x")}),
         "chunk JUNK at byte 12 declares 4294967295 bytes; the file ends at byte 21"},
        {wav_file("RIFF", {fmt}), "the file ends at byte 36 with no data chunk; its last chunk is 'fmt ' at byte 12"},
        {wav_file("RIFF", {fmt, chunk_declaring("note", 3, "xyz")}),
         "the file ends at byte 47 with no data chunk; its last chunk is note at byte 36"},
        {wav_file("RIFF", {}), "the file ends at byte 12, after the WAVE header, with no chunks"},
    };
    for (const auto& c : cases) {
        const WavLocation location = walk(c.file);
        ASSERT_EQ(location.status, WavStatus::no_data_chunk) << c.reason;
        EXPECT_EQ(riffpeel::no_data_reason(location), c.reason);
        // The two reason functions must not both speak: each gives an empty string for a status
        // that belongs to the other, or for a file whose data was found.
        EXPECT_EQ(not_wav_reason(location), "");
    }
    EXPECT_EQ(riffpeel::no_data_reason(walk(wav_with_fmt(fmt_body(1, 1, 8000, 16)))), "");
    // Four bytes of text fail as not_wav, so the reason about missing chunks stays empty.
    EXPECT_EQ(riffpeel::no_data_reason(walk("text")), "");
}

TEST(LeftOverWarning, CountsTheBytesAndSaysHowToTakeThem)
{
    // Not const, because the later cases overwrite the data size instead of building files of
    // several gigabytes. The data begins at offset 44, and tail counts bytes from 1, which gives
    // the +45 in the commands.
    WavLocation location = walk(wav_with_fmt(fmt_body(1, 1, 8000, 16)));
    riffpeel::CopyResult copied;
    EXPECT_EQ(riffpeel::left_over_warning(in_wav, location, copied), "");
    copied.left_over = 96;
    const std::string start = "in.wav: 96 more bytes follow the 4 that its data chunk declares, "
                              "and they are not chunks: they look like audio. Only the declared bytes are copied";
#ifndef _WIN32
    const std::string take = "; all of them, from the data chunk's start to the file's end: tail -c +45 in.wav";
#else
    // On Windows the message carries no command, so the expected text ends after the sentence
    // about the declared bytes. The checks below test take.empty() to build both variants.
    const std::string take;
#endif
    EXPECT_EQ(riffpeel::left_over_warning(in_wav, location, copied), start + take + (take.empty() ? "" : " > out.raw"));
    // An output of "-" means standard output, so the command gets no redirection.
    EXPECT_EQ(riffpeel::left_over_warning({"in.wav", "-", false}, location, copied), start + take);

    // sox's sizes of a file over 4 GiB, stored modulo 2^32.
    location.data_size = 5832704;
    // The real size would be 5832704 + 4294967296 = 4300800000 bytes, and modulo 2^32 that is
    // again 5832704. This match between the declared and the real size is what lets the message
    // speak of wrapped sizes; the 96 bytes above do not fit it.
    copied.left_over = 4294967296ULL;
    EXPECT_EQ(
        riffpeel::left_over_warning({"-big.wav", "big.raw", false}, location, copied),
        "-big.wav: 4294967296 more bytes follow the 5832704 that its data chunk declares, "
        "and they are not chunks: they look like audio, of a file over 4 GiB whose sizes wrapped around at 32 "
        "bits. Only the declared bytes are copied" +
            (take.empty()
                 ? std::string()
                 : "; all of them, from the data chunk's start to the file's end: tail -c +45 ./-big.wav > big.raw"));

    // Chunks after the wrapped audio: the command stops before them.
    copied.chunks_after = true;
    // With chunks after the audio, tail alone would also copy those chunks. The head count is the
    // declared size plus the left-over bytes, 4300800000, so the output stops where the audio
    // does.
    EXPECT_EQ(riffpeel::left_over_warning({"big.wav", "-", false}, location, copied),
              "big.wav: 4294967296 more bytes follow the 5832704 that its data chunk declares, "
              "and they are not chunks: they look like audio, of a file over 4 GiB whose sizes wrapped around at 32 "
              "bits. Only the declared bytes are copied" +
                  (take.empty() ? std::string()
                                : "; all of them, from the data chunk's start to the chunks after them: tail -c +45 "
                                  "big.wav | head -c 4300800000"));

    // The sizes of RF64 have 64 bits: they never wrap.
    WavLocation rf64 = walk(wav_file("RF64", {chunk("ds64", std::string(28, '\0')),
                                              chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk("data", "abcd")}));
    rf64.data_size = 5832704;
    // The result object is carried over from the case above, so the flag is reset. The sizes are
    // the same as in the wrapped RIFF case, which leaves the container as the reason for a
    // different message.
    copied.chunks_after = false;
    // Only the absence of the word is checked, so the rest of the RF64 message can change without
    // breaking this line.
    EXPECT_EQ(riffpeel::left_over_warning({"big.wav", "-", false}, rf64, copied).find("wrapped"), std::string::npos);
}

TEST(PlaceholderWarning, CountsWhatAStreamsGuessCopiedOn)
{
    WavLocation location = walk(wav_with_fmt(fmt_body(1, 2, 48000, 16)));
    // The same value as the 2147479552 in the message. Setting it on the location of a four-byte
    // file avoids the need for 2 GiB of input.
    location.data_size = 0x7FFFF000U;
    riffpeel::CopyResult copied;
    copied.past_placeholder = 1052672;
    // A file's bytes past the placeholder were walked, not guessed.
    EXPECT_EQ(riffpeel::placeholder_warning({"-", "out.raw", true}, location, copied), "");
    // The byte count alone is not enough: the same 1052672 bytes gave no message while this flag
    // was false.
    copied.guessed = true;
    EXPECT_EQ(riffpeel::placeholder_warning({"-", "out.raw", true}, location, copied),
              "-: 1052672 more bytes followed the 2147479552 that its data chunk declares, the size sox gives a stream "
              "it cannot size, and were copied as audio, since they are not the stream's last chunks as far as its "
              "next 1048576 bytes show");
    // The reverse also holds: with the flag still set but no bytes past the placeholder, there is
    // nothing to report.
    copied.past_placeholder = 0;
    EXPECT_EQ(riffpeel::placeholder_warning({"-", "out.raw", true}, location, copied), "");
}

TEST(NotWavReason, SaysWhatTheFileIs)
{
    const std::string sox_hint = "; sox or ffmpeg can make a WAV file of it";
    // The explicit length keeps the two zero bytes at the end, which a plain C string would lose.
    // The lower-case riff also keeps it apart from the RIFF tag.
    const std::string wave64("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
    // Known signatures are checked before the length, so a four-byte fLaC is named and not called
    // too short. For the MPEG cases the layer is in bits 1 and 2 of the second byte: FB holds 01
    // for layer III, FD holds 10 for layer II and E7 holds 11 for layer I. An unprintable byte in
    // a form name is shown as '?', and the quoted text is left out when the first bytes are not
    // printable.
    const struct {
        std::string file;
        std::string reason; // after "riffpeel: in.wav: ", which the printer adds
    } cases[] = {
        {"", "the file is empty"},
        {"RIFF" + le_bytes(4, 4) + "WAV", "it holds only 11 bytes, fewer than a WAV header's 12"},
        {"fLaC", "it is a FLAC file" + sox_hint},
        {"fLaC" + std::string(40, '\0'), "it is a FLAC file" + sox_hint},
        {"OggS" + std::string(40, '\0'), "it is an Ogg file" + sox_hint},
        {"ID3\x03" + std::string(40, '\0'), "it is an MP3 file (ID3 tag)" + sox_hint},
        {std::string("\xFF\xFB\x90\x64", 4) + std::string(40, '\0'),
         "it begins with FF FB 90 64, an MPEG audio frame sync of layer III, as an MP3 file without a tag does, "
         "though raw samples may begin so too; if it is an MP3 file, sox or ffmpeg can make a WAV file of it"},
        {std::string("\xFF\xFD\xE0\xC4", 4) + std::string(40, '\0'),
         "it begins with FF FD E0 C4, an MPEG audio frame sync of layer II, as an MP2 file without a tag does, "
         "though raw samples may begin so too; if it is an MP2 file, sox or ffmpeg can make a WAV file of it"},
        {std::string("\xFF\xE7\x10\x00", 4) + std::string(40, '\0'),
         "it begins with FF E7 10 00, an MPEG audio frame sync of layer I, as an MP1 file without a tag does, "
         "though raw samples may begin so too; if it is an MP1 file, sox or ffmpeg can make a WAV file of it"},
        {"FORM" + le_bytes(30, 4) + "AIFF" + std::string(30, '\0'), "it is an AIFF file" + sox_hint},
        {"FORM" + le_bytes(30, 4) + "AIFC" + std::string(30, '\0'), "it is an AIFF-C file" + sox_hint},
        {wave64 + std::string(40, '\0'), "it is a Wave64 file" + sox_hint},
        {".snd" + std::string(40, '\0'), "it is a Sun/NeXT audio file (.au)" + sox_hint},
        {"caff" + std::string(40, '\0'), "it is a Core Audio file (CAF)" + sox_hint},
        {le_bytes(0x20000000, 4) + "ftypM4A " + std::string(40, '\0'), "it is an MP4/M4A file" + sox_hint},
        {le_bytes(0x14000000, 4) + "ftypqt  " + std::string(40, '\0'), "it is a QuickTime movie (.mov)" + sox_hint},
        {le_bytes(0x1C000000, 4) + "ftyp3gp4" + std::string(40, '\0'), "it is a 3GP file" + sox_hint},
        {"RIFX" + le_bytes(4, 4) + "WAVE", "it is a big-endian WAV file (RIFX), which riffpeel does not read; sox can "
                                           "make a little-endian WAV file of it"},
        {"RIFX" + le_bytes(4, 4) + "RMID", "it is a big-endian RIFF file (RIFX) of form 'RMID'"},
        {"RIFF" + le_bytes(4, 4) + "AVI ", "it is a RIFF file of form 'AVI ', not 'WAVE'"},
        {"RF64" + le_bytes(4, 4) + "WAV\x01", "it is an RF64 file of form 'WAV?', not 'WAVE'"},
        {"BW64" + le_bytes(4, 4) + "WAVX", "it is a BW64 file of form 'WAVX', not 'WAVE'"},
        {"This is not a WAV file at all.\n",
         "it begins with 54 68 69 73 (\"This\"), not with RIFF, RF64 or BW64 and WAVE"},
        {std::string("\x00\x01\x02\x03", 4) + std::string(40, '\0'),
         "it begins with 00 01 02 03, not with RIFF, RF64 or BW64 and WAVE"},
        {wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 16))}) + "dat", "the file ends inside a chunk header"},
    };
    for (const auto& c : cases) {
        const WavLocation location = walk(c.file);
        // The last case counts here too: a file with a good header that ends three bytes into the
        // next chunk header is not_wav, whereas one that ends exactly between chunks is
        // no_data_chunk.
        ASSERT_EQ(location.status, WavStatus::not_wav) << c.reason;
        EXPECT_EQ(not_wav_reason(location), c.reason);
    }
    EXPECT_EQ(not_wav_reason(walk(wav_with_fmt(fmt_body(1, 1, 8000, 16)))), "");
    // A bare 12-byte header is a WAV file without chunks, so no_data_reason explains it and this
    // function stays silent.
    EXPECT_EQ(not_wav_reason(walk(wav_file("RIFF", {}))), "");
}

} // namespace
