// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "io/memory_streams.h"
#include "pcmz/engine/conversion.h"
#include "pcmz/pass_reasons.h"
#include "reasons/command_words.h"
#include "support/repeated.h"
#include "support/wav_builder.h"

using pcmz::bad_text_reason;
using pcmz::BadCharacter;
using pcmz::container_warning;
using pcmz::ConversionMode;
using pcmz::Direction;
using pcmz::Form;
using pcmz::PassResult;
using pcmz::PassStatus;
using pcmz::text_as_binary_warning;
using pcmz::two_digit_codes_warning;
using reasons::shell_word;

namespace {

// Runs one conversion entirely in memory through run_pass, the function under test, and hands back
// its PassResult. The tests then pass that result to bad_text_reason, container_warning and the
// like, which put what the pass noted into words. The status is not checked here, so a caller that
// depends on it must do so itself. Pass `written` to get the destination's bytes as well, or leave
// it null when only the notes matter.
PassResult pass_over(const ConversionMode& mode, const std::string& source_bytes, std::string* written = nullptr)
{
    // Each call allocates its own buffers, so nothing left over from one case can reach the next.
    const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    io::MemorySource source(source_bytes);
    io::MemorySink destination;
    const PassResult result = pcmz::run_pass(mode, source, destination, *buffers);
    // The bytes are handed over whatever the status, so after a pass that stopped early they are
    // what the sink had received by then.
    if (written != nullptr) {
        *written = destination.bytes();
    }
    return result;
}

// Encodes to the binary form, where each 16-bit sample becomes one byte. The checks built on it
// concern what the pass notes of its source, so the destination form is fixed; tests that decode
// or write text call pass_over with a mode of their own.
PassResult encode(Form source_form, const std::string& source_bytes, std::string* written = nullptr)
{
    return pass_over({Direction::encode, source_form, Form::binary}, source_bytes, written);
}

TEST(BadTextReason, NamesWhatWasFoundWhere)
{
    // Some literals are split because a hex escape takes in every hex digit after it: "\xBF"
    // followed directly by "0001" would be one escape. "\0" before "1" is split likewise, as an
    // octal escape would take the 1. That text also needs its length, 4, since a string built from
    // a plain literal ends at the first NUL.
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
    // A wrong status ends the test at once, because bad_text_reason is only meaningful for a
    // result whose status is bad_text. A wrong reason lets the remaining cases run.
    for (const auto& c : cases) {
        const PassResult result = encode(Form::text, c.text);
        ASSERT_EQ(result.status, PassStatus::bad_text) << c.reason;
        EXPECT_EQ(bad_text_reason(result), c.reason);
    }
}

// Sources in the binary form that begin with a container's header are converted like any others,
// and the warning names the container. For WAV and RF64 it gives a riffpeel command to run; for
// the rest, the advice in `elsewhere`.
TEST(ContainerWarning, NamesTheContainerAndTheWayOut)
{
    const std::string wav = wav_file("RIFF", {chunk("fmt ", pcm_fmt(16)), chunk("data", "abcd")});
    const std::string rf64 = wav_file("RF64", {chunk("fmt ", pcm_fmt(16)), chunk("data", "abcd")});
    const std::string elsewhere = ", not raw samples; its bytes are converted as they are, header included. Make a WAV "
                                  "file of 16-bit samples of it (sox and ffmpeg do); riffpeel takes them out of that.";
    // The length is spelled out because the last two bytes are NUL, and a string built from the
    // plain literal would end before them.
    const std::string wave64("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
    // The paths test how the suggested destination is named. in.wav becomes in.raw, the extension
    // replaced. dir.x/take gains .raw, since the dot in the directory's name starts no extension.
    // in.raw becomes in-samples.raw, because replacing its extension would name the source itself
    // as the destination.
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
        // Two source bytes make one code, so the 44 bytes of the FLAC case must give 22. A pass
        // that skipped the header or refused the file would write fewer.
        EXPECT_EQ(written.size(), c.bytes.size() / 2) << c.path; // converted all the same
        EXPECT_EQ(container_warning(c.path, result), std::string(c.path) + " is " + c.warning);
    }
    // A stream cannot be read twice: riffpeel goes before pcmz in its pipeline.
    const PassResult streamed = encode(Form::binary, wav);
    // The third argument is the pcmz command as it was given. For a source of "-" it is repeated
    // as the last step of the suggested pipeline, with riffpeel put in before it.
    EXPECT_EQ(container_warning("-", streamed, "pcmz e b - t out.txt"),
              "- is a WAV file, not raw samples; its bytes are converted as they are, header included. "
              "riffpeel takes the samples out, before pcmz in the pipeline: ... | riffpeel - - | pcmz e b - t "
              "out.txt");
    // riffpeel cannot help with FLAC, so a stream gets the same advice as a named file, and the
    // pcmz command passed in does not appear in the warning.
    EXPECT_EQ(container_warning("-", encode(Form::binary, "fLaC" + std::string(40, '\0')), "pcmz e b - b out.cod"),
              "- is a FLAC file" + elsewhere);
}

// The warning must stay away when a header is incomplete, when it does not stand at the very first
// byte, or when the source is read as text. "RIFF" alone is four bytes, too few to tell WAVE from
// other RIFF files.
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
    // The same WAV bytes that draw a warning when encoded draw none when decoded, where the source
    // is taken as codes and not as samples.
    EXPECT_EQ(container_warning("in.cod", pass_over({Direction::decode, Form::binary, Form::binary}, wav)), "");
}

// A pass over the bytes as a live source into an awaited sink that gives
// `piece` bytes a read: what the pass notes of the source must not depend
// on where its reads fall.
PassResult live_pass_over(const ConversionMode& mode, const std::string& source_bytes, std::size_t piece)
{
    // The source and the sink must be set up before run_pass, which does all the reading and
    // writing. What the sink received is dropped, as callers compare only the notes in the result.
    const pcmz::OwnedPassBuffers buffers = pcmz::allocate_pass_buffers();
    io::MemorySource source(source_bytes, piece);
    source.pause_at({}, nullptr, true);
    io::MemorySink destination;
    destination.set_awaited(true);
    return pcmz::run_pass(mode, source, destination, *buffers);
}

// Bytes of a generator of its own (a 32-bit LCG's high bytes): random
// codes or samples, the same on every run.
std::string random_bytes(std::size_t count, std::uint32_t seed)
{
    // The unsigned arithmetic wraps modulo 2^32, which the generator relies on. The top byte is
    // taken because the low bits of such a generator repeat quickly: with an odd multiplier and an
    // odd increment, the lowest bit merely alternates. From seed 1 the next state is 1015568748,
    // whose top byte is 0x3C.
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525U + 1013904223U;
        bytes += static_cast<char>(seed >> 24U);
    }
    return bytes;
}

// The names give the direction, then the source form, then the destination form. All three read a
// binary source, the only kind that can be text by mistake. Decoding makes the warning speak of
// codes, and encoding of samples.
const ConversionMode decode_b_b{Direction::decode, Form::binary, Form::binary};
const ConversionMode decode_b_t{Direction::decode, Form::binary, Form::text};
const ConversionMode encode_b_t{Direction::encode, Form::binary, Form::text};

// The cases mark out the rule. Only the first 256 bytes count: 52 lines of 5 bytes fill 260, so
// the NULs after them do not matter, while a NUL at byte 101 does, and a line end at byte 257
// comes too late. Those bytes must be hex digits, blanks and line ends alone, with both a digit
// and a line end among them. "E2\n" is too short, while the 5 bytes of "\t AB\n" are enough.
TEST(TextAsBinaryWarning, GivesTheCommandWithTheFormLetterT)
{
    const std::string looks = " looks like hex text, not binary ";
    // This stops without a full stop because what follows differs: a colon and the corrected
    // command for a file, or the step within its pipeline for a stream.
    const std::string begins =
        ": it begins with hex digits, blanks and line ends alone, and its bytes are converted as they are. If it is "
        "text, its form letter is t";
    const struct {
        const char* name;
        ConversionMode mode;
        std::string bytes;
        const char* source;
        const char* destination;
        // Whether the source is a stream, which a second command could not read again from its
        // start. The suggestion then becomes a pipeline step that reads "-", even if the source
        // was a FIFO with a name of its own.
        bool stream;
        std::string warning; // empty: none
    } cases[] = {
        {"text codes as codes", decode_b_b, "E2EF\n1F8E\n", "voice.txt", "out.raw", false,
         "voice.txt" + looks + "codes" + begins + ": pcmz d t voice.txt b out.raw"},
        {"text samples as samples", encode_b_t, "0000\r\n0064\r\n", "my in.txt", "out's.txt", false,
         "my in.txt" + looks + "samples" + begins + ": pcmz e t " + shell_word("my in.txt") + " t " +
             shell_word("out's.txt")},
        {"a stream, as a step of its pipeline", decode_b_t, "e2ef\n", "-", "my out.txt", true,
         "-" + looks + "codes" + begins + ", in the pipeline: ... | pcmz d t - t " + shell_word("my out.txt")},
        {"a FIFO by name", decode_b_b, "1 2 3\n", "in.fifo", "-", true,
         "in.fifo" + looks + "codes" + begins + ", in the pipeline: ... | pcmz d t - b -"},
        {"one short line, the whole source", decode_b_b, "\t AB\n", "in", "out", false,
         "in" + looks + "codes" + begins + ": pcmz d t in b out"},
        {"text for the first 256 bytes, then not", decode_b_b, repeated("0A0B\n", 52) + std::string(1000, '\0'), "in",
         "out", false, "in" + looks + "codes" + begins + ": pcmz d t in b out"},
        {"lines of 80 bytes", encode_b_t, repeated(repeated("0000 ", 15) + "0000\n", 4), "in", "out", false,
         "in" + looks + "samples" + begins + ": pcmz e t in t out"},
        // What does not look like text: binary data, and text of more than
        // hex digits, blanks and line ends.
        {"samples", encode_b_t, std::string("\x00\x00\x64\x00\x18\xFC", 6), "in", "out", false, ""},
        {"random codes", decode_b_b, random_bytes(4096, 1), "in", "out", false, ""},
        {"random samples", encode_b_t, random_bytes(4096, 2), "in", "out", false, ""},
        // The codes of a loud square wave's half period: letters a to f.
        {"codes that are hex digits without a line end", decode_b_b, repeated("cdef", 100), "in", "out", false, ""},
        {"a line end after the first 256 bytes", decode_b_b, std::string(256, 'f') + "\n", "in", "out", false, ""},
        {"a line shorter than HHHH and its end", decode_b_b, "E2\n", "in", "out", false, ""},
        {"line ends alone", decode_b_b, "\n\n\r\n  \n", "in", "out", false, ""},
        {"a comment first", decode_b_b, "// codes\nE2EF\n", "in", "out", false, ""},
        {"a UTF-8 byte-order mark", decode_b_b,
         "\xEF\xBB\xBF"
         "E2EF\n",
         "in", "out", false, ""},
        {"a NUL byte in the first 256", decode_b_b, repeated("E2EF\n", 20) + std::string(1, '\0'), "in", "out", false,
         ""},
        {"no bytes", decode_b_b, "", "in", "out", false, ""},
    };
    for (const auto& c : cases) {
        const PassResult result = pass_over(c.mode, c.bytes);
        EXPECT_EQ(text_as_binary_warning(c.source, result, c.mode, c.destination, c.stream), c.warning) << c.name;
        // However the reads fall.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{13}}) {
            // With reads this small, the opening bytes arrive over many of them, so the pass has
            // to carry its judgement from one read to the next. The expected flag comes from the
            // case itself: an empty warning means that the source must not be taken for text.
            EXPECT_EQ(live_pass_over(c.mode, c.bytes, piece).begins_as_text, !c.warning.empty())
                << c.name << ", " << piece << " bytes a read";
        }
    }
    // The module names the form by its own word.
    EXPECT_EQ(text_as_binary_warning("in.txt", pass_over(decode_b_b, "E2EF\n"), decode_b_b),
              "in.txt looks like hex text, not binary codes: it begins with hex digits, blanks and line ends alone, "
              "and its bytes are converted as they are. If it is text, its form is \"text\"");
    // Text read as text is what it should be.
    EXPECT_FALSE(pass_over({Direction::decode, Form::text, Form::binary}, "E2EF\n").begins_as_text);
    EXPECT_FALSE(encode(Form::text, "0000\n0064\n").begins_as_text);
}

// The count is all or nothing: a single value of more than two digits, a sign or bad text makes it
// 0, however many codes surround it. Digits are counted as written, so 012 is three digits
// although its value would fit in two. A 0x prefix, comments and addresses do not add to them.
TEST(TwoDigitCodesWarning, CountsTheValuesOfAnEightBitMemory)
{
    // A value is a pair whose low two digits are the first code. E2EF therefore gives EF then E2,
    // while ef alone is read as 00EF and gives EF then 00, twice as many codes as the memory held.
    const std::string warning_end =
        ": one 8-bit code a line, as $writememh writes an 8-bit memory. The text form of codes is one pair a line, "
        "four digits, the second code first (E2EF is the codes EF then E2): each value was read as its code and the "
        "code 00 after it";
    const struct {
        const char* name;
        std::string text;
        std::uint64_t values; // 0: no warning
    } cases[] = {
        {"a code a line", "ef\ne2\n8e\n", 3},
        {"CR LF, a digit alone, a prefix", "EF\r\n7\r\n0x1F\r\n", 3},
        {"a simulator's memory file", "// memory\n@0\nef\n/* two */ e2\n@2 8e\n", 3},
        {"several to a line", "ef e2\n8e 00\n", 4},
        {"one value", "ef", 1},
        {"past the buffer and the kernels", repeated("ef\n", 300000), 300000},
        // Pairs, or not only codes.
        {"pairs", "E2EF\n1F8E\n", 0},
        {"pairs where the kernels run", repeated("E2EF\n", 300000), 0},
        {"codes and one pair", "ef\ne2\n1234\n", 0},
        {"codes and one pair past the kernels", repeated("ef\n", 100000) + "1234\n" + repeated("ef\n", 100000), 0},
        {"three digits", "ef\n012\n", 0},
        {"a sign", "ef\n-1\n", 0},
        {"a sign and a digit", "+7\n", 0},
        {"no values", "  \n// none\n", 0},
        {"bad text after codes", "ef\ne2\nzz\n", 0},
    };
    for (const auto& c : cases) {
        const PassResult result = pass_over({Direction::decode, Form::text, Form::binary}, c.text);
        EXPECT_EQ(result.two_digit_values, c.values) << c.name;
        // Reads of 2 bytes cut values apart: "ef\ne2\n" arrives as "ef", "\ne" and "2\n", so the
        // digits of e2 must be counted across two reads. The destination here is text, and the
        // count must not depend on that either.
        EXPECT_EQ(live_pass_over({Direction::decode, Form::text, Form::text}, c.text, 2).two_digit_values, c.values)
            << c.name << ", 2 bytes a read";
        // A count of 0 must give an empty string, so a caller can tell from the text alone whether
        // there is anything to print.
        EXPECT_EQ(two_digit_codes_warning("in.mem", result),
                  c.values == 0 ? std::string()
                                : "in.mem holds only values of at most two hex digits, " + std::to_string(c.values) +
                                      " of them" + warning_end)
            << c.name;
    }
    // Samples of two digits are samples.
    EXPECT_EQ(encode(Form::text, "ef\ne2\n").two_digit_values, 0U);
}

} // namespace
