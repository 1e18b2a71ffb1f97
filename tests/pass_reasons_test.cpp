// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "io/memory_streams.h"
#include "pcmz/engine/conversion.h"
#include "pcmz/pass_reasons.h"
#include "support/wav_builder.h"

using pcmz::bad_text_reason;
using pcmz::BadCharacter;
using pcmz::container_warning;
using pcmz::ConversionMode;
using pcmz::Direction;
using pcmz::Form;
using pcmz::PassResult;
using pcmz::PassStatus;

namespace {

PassResult pass_over(const ConversionMode& mode, const std::string& source_bytes, std::string* written = nullptr)
{
    const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    io::MemorySource source(source_bytes);
    io::MemorySink destination;
    const PassResult result = pcmz::run_pass(mode, source, destination, *buffers);
    if (written != nullptr) {
        *written = destination.bytes();
    }
    return result;
}

PassResult encode(Form source_form, const std::string& source_bytes, std::string* written = nullptr)
{
    return pass_over({Direction::encode, source_form, Form::binary}, source_bytes, written);
}

TEST(BadTextReason, NamesWhatWasFoundWhere)
{
    const struct {
        std::string text;
        std::string reason; // after "pcmz: in.txt: "
    } cases[] = {
        {"0001\n12 G\n", "line 2, column 4: found 'G', which cannot begin a hex value"},
        {"-G", "line 1, column 2: found 'G' after '-', which is not a hex digit"},
        {"\xEF\xBB\xBF"
         "0001\n",
         "line 1, column 1: found a UTF-8 byte-order mark (EF BB BF): save the text without one"},
        {"\xFF\xFE"
         "0",
         "line 1, column 1: found a UTF-16 byte-order mark (FF FE): the text must be ASCII"},
        {std::string("0\0"
                     "1\0",
                     4),
         "line 1, column 2: found a NUL byte: is the source binary (form b) or UTF-16 text?"},
        {"0001\n0002 # two\n", "line 2, column 6: found '#': a comment is // to the end of the line or /* ... */"},
        {"1 /2", "line 1, column 3: found '/': a comment is // to the end of the line or /* ... */"},
        {"-/", "line 1, column 2: found '/' after '-', which is not a hex digit"},
        {"0001\n@5\n",
         "line 2, column 1: found the address @5 where the next value's index is @1: an address may only give the "
         "index of the value after it"},
        {"@1FFFFFFFFFFFFFFFF",
         "line 1, column 1: found an address wider than 64 bits where the next value's index is @0: an address may "
         "only give the index of the value after it"},
        {"1 2 @", "line 1, column 5: found '@' without a hex address after it"},
        {"1\n  /* never", "line 2, column 3: found a comment '/*' that no '*/' closes"},
        {"0001,0002\n", "line 1, column 5: found a comma: values are separated by white space"},
        {"1;2", "line 1, column 2: found a semicolon: values are separated by white space"},
        {"1\n\n  +\t5", "line 3, column 4: found a tab after '+': a hex digit must follow the sign"},
        {"- 5", "line 1, column 2: found a space after '-': a hex digit must follow the sign"},
        {"1\n-\r\n", "line 2, column 2: found the end of the line after '-': a hex digit must follow the sign"},
        {"1\n-", "line 2, column 2: found the end of the text after '-': a hex digit must follow the sign"},
        {"-\v", "line 1, column 2: found a vertical tab after '-': a hex digit must follow the sign"},
        {"\x1B[0m", "line 1, column 1: found the control byte 0x1B: is the source binary? Then its form is b"},
        {"12\xE2\x88\x92"
         "5",
         "line 1, column 3: found the character U+2212 (UTF-8 E2 88 92): the text must be ASCII"},
        {"\xC2\xA0", "line 1, column 1: found the character U+00A0 (UTF-8 C2 A0): the text must be ASCII"},
        {"\xF0\x9F\x8E\xB5",
         "line 1, column 1: found the character U+1F3B5 (UTF-8 F0 9F 8E B5): the text must be ASCII"},
        {"\x9A\x01",
         "line 1, column 1: found the byte 0x9A, which is not ASCII: is the source binary? Then its form is b"},
        {"\xC3", "line 1, column 1: found the byte 0xC3, which is not ASCII: is the source binary? Then its form is b"},
        {"\xE0\x80\x80", // an overlong form is no character
         "line 1, column 1: found the byte 0xE0, which is not ASCII: is the source binary? Then its form is b"},
    };
    for (const auto& c : cases) {
        const PassResult result = encode(Form::text, c.text);
        ASSERT_EQ(result.status, PassStatus::bad_text) << c.reason;
        EXPECT_EQ(bad_text_reason(result), c.reason);
    }
}

TEST(ContainerWarning, NamesTheContainerAndTheWayOut)
{
    const std::string wav = wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", "abcd")});
    const std::string rf64 = wav_file("RF64", {chunk("fmt ", pcm_fmt(16)), chunk("data", "abcd")});
    const std::string elsewhere = ", not raw samples; its bytes are converted as they are, header included. Make a WAV "
                                  "file of 16-bit samples of it (sox and ffmpeg do); riffpeel takes them out of that.";
    const std::string wave64("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
    const struct {
        const char* path;
        std::string bytes;
        std::string warning; // after "pcmz: warning: PATH is ", which the printer adds
    } cases[] = {
        {"in.wav", wav,
         "a WAV file, not raw samples; its bytes are converted as they are, header included. riffpeel takes the "
         "samples out: riffpeel in.wav in.raw"},
        {"dir.x/take", rf64,
         "a WAV file, not raw samples; its bytes are converted as they are, header included. riffpeel takes the "
         "samples out: riffpeel dir.x/take dir.x/take.raw"},
        {"in.raw", wav,
         "a WAV file, not raw samples; its bytes are converted as they are, header included. riffpeel takes the "
         "samples out: riffpeel in.raw in-samples.raw"},
        {"in.flac", "fLaC" + std::string(40, '\0'), "a FLAC file" + elsewhere},
        {"in.ogg", "OggS" + std::string(40, '\0'), "an Ogg file" + elsewhere},
        {"in.mp3", "ID3\x04" + std::string(40, '\0'), "an MP3 file (ID3 tag)" + elsewhere},
        {"in.aif", "FORM" + le_bytes(30, 4) + "AIFF" + std::string(30, '\0'), "an AIFF file" + elsewhere},
        {"in.aifc", "FORM" + le_bytes(30, 4) + "AIFC" + std::string(30, '\0'), "an AIFF-C file" + elsewhere},
        {"in.wav", "RIFX" + le_bytes(30, 4) + "WAVE" + std::string(30, '\0'),
         "a big-endian RIFF file (RIFX)" + elsewhere},
        {"in.avi", "RIFF" + le_bytes(30, 4) + "AVI " + std::string(30, '\0'),
         "a RIFF file that is not WAVE" + elsewhere},
        {"in.w64", wave64 + std::string(30, '\0'), "a Wave64 file" + elsewhere},
        {"in.au", ".snd" + std::string(30, '\0'), "a Sun/NeXT audio file (.au)" + elsewhere},
        {"in.mov", le_bytes(0x14000000, 4) + "ftypqt  " + std::string(30, '\0'),
         "a QuickTime movie (.mov)" + elsewhere},
    };
    for (const auto& c : cases) {
        std::string written;
        const PassResult result = encode(Form::binary, c.bytes, &written);
        EXPECT_EQ(result.status, PassStatus::complete) << c.path;
        EXPECT_EQ(written.size(), c.bytes.size() / 2) << c.path; // converted all the same
        EXPECT_EQ(container_warning(c.path, result), std::string(c.path) + " is " + c.warning);
    }
    // A stream cannot be read twice: riffpeel goes before pcmz in its pipeline.
    const PassResult streamed = encode(Form::binary, wav);
    EXPECT_EQ(container_warning("-", streamed, "pcmz e b - t out.txt"),
              "- is a WAV file, not raw samples; its bytes are converted as they are, header included. "
              "riffpeel takes the samples out, before pcmz in the pipeline: ... | riffpeel - - | pcmz e b - t "
              "out.txt");
    EXPECT_EQ(container_warning("-", encode(Form::binary, "fLaC" + std::string(40, '\0')), "pcmz e b - b out.cod"),
              "- is a FLAC file" + elsewhere);
}

TEST(ContainerWarning, NoneForSamplesOrText)
{
    const std::string wav = wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", "abcd")});
    const struct {
        const char* name;
        Form source_form;
        std::string bytes;
    } cases[] = {
        {"samples", Form::binary, std::string("\x00\x00\x64\x00\x18\xFC", 6)},
        {"no samples", Form::binary, ""},
        {"fewer bytes than a header", Form::binary, "RIFF"},
        // Samples FBFF 1090 are an MPEG frame header by chance.
        {"an MPEG frame sync", Form::binary, std::string("\xFF\xFB\x90\x10\x00\x00", 6)},
        {"a header further in", Form::binary, std::string(2, '\0') + wav},
        {"text", Form::text, "0000\n0064\n"},
    };
    for (const auto& c : cases) {
        const PassResult result = encode(c.source_form, c.bytes);
        EXPECT_EQ(container_warning("in.raw", result), "") << c.name;
    }
    EXPECT_EQ(container_warning("in.cod", pass_over({Direction::decode, Form::binary, Form::binary}, wav)), "");
}

} // namespace
