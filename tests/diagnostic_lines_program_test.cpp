// SPDX-License-Identifier: MIT
// The reason and warning lines on standard error, end to end: the stdout
// messages and the statuses stay as they were, and a clean run says nothing
// there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/program_runner.h"
#include "support/wav_builder.h"

namespace fs = std::filesystem;

namespace {

class DiagnosticLines : public ::testing::Test {
protected:
    ScratchDirectory dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};

    ProgramRun pcmz(const std::vector<std::string>& arguments) const
    {
        return run_program(PCMZ_PROGRAM, arguments, dir.path);
    }
    ProgramRun riffpeel(const std::vector<std::string>& arguments) const
    {
        return run_program(RIFFPEEL_PROGRAM, arguments, dir.path);
    }
};

TEST_F(DiagnosticLines, PcmzBadTextAndContainer)
{
    write_file(dir / "bad.txt", "0001\n0002 # two\n");
    ProgramRun run = pcmz({"e", "t", "bad.txt", "b", "out.cod"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output, as_printed("File(bad.txt) Format Error in line 2.\n"));
    EXPECT_EQ(run.errors,
              as_printed(
                  "pcmz: bad.txt: line 2, column 6: found '#': a comment is // to the end of the line or /* ... */\n"));

    const std::string wav =
        wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk("data", std::string(8, '\0'))});
    write_file(dir / "in.wav", wav);
    run = pcmz({"e", "b", "in.wav", "b", "out.cod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, as_printed("Conversion Succeed.\n\n"));
    EXPECT_EQ(run.errors,
              as_printed("pcmz: warning: in.wav is a WAV file, not raw samples; its bytes are converted as they are, "
                         "header included. riffpeel takes the samples out: riffpeel in.wav in.raw\n"));
    EXPECT_EQ(read_file(dir / "out.cod").size(), wav.size() / 2);

    write_file(dir / "in.raw", std::string("\x00\x00\x64\x00", 4));
    for (const auto& arguments : {std::vector<std::string>{"e", "b", "in.raw", "t", "out.txt"},
                                  std::vector<std::string>{"d", "t", "out.txt", "b", "back.raw"},
                                  std::vector<std::string>{"d", "b", "in.wav", "b", "back.raw"}}) {
        run = pcmz(arguments);
        EXPECT_EQ(run.status, 0) << arguments[2];
        EXPECT_EQ(run.errors, "") << arguments[2];
    }
}

TEST_F(DiagnosticLines, RiffpeelFormatWarningAndNotWavReason)
{
    const std::string opened = "The source file in.wav was opened\nThe output file out.raw was opened\n";
    write_file(dir / "in.wav",
               wav_file("RIFF", {chunk("fmt ", fmt_body(7, 1, 8000, 8) + le_bytes(0, 2)), chunk("data", "abcd")}));
    ProgramRun run = riffpeel({"in.wav", "out.raw"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, as_printed(riffpeel_banner + opened));
    EXPECT_EQ(run.errors,
              as_printed("riffpeel: warning: in.wav holds mu-law, 1 channel, 8000 Hz, not 16-bit PCM; its bytes are "
                         "copied as they are. 16-bit PCM of it: sox -D in.wav -b 16 -e signed-integer in-16bit.wav\n"));
    EXPECT_EQ(read_file(dir / "out.raw"), "abcd");

    write_file(dir / "in.wav", wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk("data", "abcd")}));
    run = riffpeel({"in.wav", "out.raw"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, as_printed(riffpeel_banner + opened));
    EXPECT_EQ(run.errors, "");

    write_file(dir / "in.flac", "fLaC" + std::string(40, '\0'));
    run = riffpeel({"in.flac", "new.raw"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output,
              as_printed(riffpeel_banner +
                         "The source file in.flac was opened\nThe source file in.flac is not a WAV file\n"));
    EXPECT_EQ(run.errors,
              as_printed("riffpeel: in.flac: it is a FLAC file; sox or ffmpeg can make a WAV file of it\n"));
    EXPECT_FALSE(fs::exists(dir / "new.raw"));
}

// A walk without a data chunk says where it ended; audio past the declared
// size of a file is counted, and the command given for all of it runs as
// printed. Nothing on standard output changes.
TEST_F(DiagnosticLines, RiffpeelNoDataReasonAndLeftOverWarning)
{
    const std::string fmt = chunk("fmt ", fmt_body(1, 1, 8000, 16));
    write_file(dir / "cut.wav", wav_file("RIFF", {fmt, chunk_declaring("LIST", 26, "INFOIS")}));
    ProgramRun run = riffpeel({"cut.wav", "new.raw"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output,
              as_printed(riffpeel_banner +
                         "The source file cut.wav was opened\nThe source file cut.wav has no data chunk\n"));
    EXPECT_EQ(run.errors,
              as_printed("riffpeel: cut.wav: chunk LIST at byte 36 declares 26 bytes; the file ends at byte 50\n"));
    EXPECT_FALSE(fs::exists(dir / "new.raw"));

    std::string audio;
    for (unsigned i = 0; i < 1000; ++i) {
        audio += static_cast<char>((i * 37U + 11U) & 0xFFU);
    }
    write_file(dir / "-long.wav", wav_file("RIFF", {fmt, chunk_declaring("data", 100, audio)}));
    run = riffpeel({"-long.wav", "out.raw"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, as_printed(riffpeel_banner +
                                     "The source file -long.wav was opened\nThe output file out.raw was opened\n"));
    EXPECT_EQ(read_file(dir / "out.raw"), audio.substr(0, 100));
    const std::string warning = "riffpeel: warning: -long.wav: 900 more bytes follow the 100 that its data chunk "
                                "declares, and they are not chunks: they look like audio. Only the declared bytes "
                                "are copied";
#ifndef _WIN32
    const std::string command = "tail -c +45 ./-long.wav > out.raw";
    EXPECT_EQ(run.errors, warning + "; all of them, from the data chunk's start to the file's end: " + command + "\n");
    ASSERT_EQ(std::system(("cd " + quote_argument(utf8_string(dir.path)) + " && " + command).c_str()), 0);
    EXPECT_EQ(read_file(dir / "out.raw"), audio);
#else
    EXPECT_EQ(run.errors, as_printed(warning + "\n"));
#endif

    // Chunks after the data are no audio, and a stream is not read past it.
    write_file(dir / "tail.wav", wav_file("RIFF", {fmt, chunk("data", "abc"), chunk("LIST", "INFOISFT")}));
    run = riffpeel({"tail.wav", "out.raw"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
#ifndef _WIN32
    run = run_command("cat ./-long.wav | " + command_line(RIFFPEEL_PROGRAM, {"-", "out.raw"}), dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(read_file(dir / "out.raw"), audio.substr(0, 100));
#endif
}

// What follows a correct data size and is not audio draws no warning,
// from a file or a pipe: padding, a lone pad byte, a last chunk without its
// pad byte.
TEST_F(DiagnosticLines, RiffpeelTakesPaddingForNoAudio)
{
    const std::string fmt = chunk("fmt ", fmt_body(1, 1, 8000, 16));
    const std::string data = chunk("data", "abcd");
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"a stray zero byte", wav_file("RIFF", {fmt, data}) + std::string(1, '\0')},
        {"sector padding", wav_file("RIFF", {fmt, data}) + std::string(512, '\0')},
        {"an odd chunk without its pad byte", wav_file("RIFF", {fmt, data, chunk_declaring("note", 3, "xyz")})},
    };
    for (const auto& c : cases) {
        write_file(dir / "in.wav", c.file);
        ProgramRun run = riffpeel({"in.wav", "out.raw"});
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.errors, "") << c.name;
        EXPECT_EQ(read_file(dir / "out.raw"), "abcd") << c.name;
#ifndef _WIN32
        run = run_command("cat in.wav | " + command_line(RIFFPEEL_PROGRAM, {"-", "out.raw"}), dir.path);
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.errors, "") << c.name;
        EXPECT_EQ(read_file(dir / "out.raw"), "abcd") << c.name;
#endif
    }
}

#ifndef _WIN32
// A source is a stream by its type, not its name: a file in /dev/shm is a
// file, read past its data, and the command offered for it runs as printed.
TEST_F(DiagnosticLines, RiffpeelReadsAFileInDevShmAsAFile)
{
    std::error_code error;
    if (!fs::is_directory("/dev/shm", error) || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/shm to write in";
    }
    const std::string source = "/dev/shm/riffpeel-" + std::to_string(::getpid()) + ".wav";
    write_file(source,
               wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk_declaring("data", 4, "abcdefgh")}));
    const ProgramRun run = riffpeel({source, "out.raw"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "out.raw"), "abcd");
    const std::string command = "tail -c +45 " + source + " > out.raw";
    EXPECT_EQ(run.errors, "riffpeel: warning: " + source +
                              ": 4 more bytes follow the 4 that its data chunk declares, and they are not chunks: "
                              "they look like audio. Only the declared bytes are copied; all of them, from the data "
                              "chunk's start to the file's end: " +
                              command + "\n");
    EXPECT_EQ(std::system(("cd " + quote_argument(utf8_string(dir.path)) + " && " + command).c_str()), 0);
    EXPECT_EQ(read_file(dir / "out.raw"), "abcdefgh");
    fs::remove(source);
}

// A FIFO and a name of standard input are streams too: the warning does not
// offer to read them again or to write beside them in /dev.
TEST_F(DiagnosticLines, RiffpeelTakesFifosAndDeviceNamesForStreams)
{
    write_file(dir / "in.wav",
               wav_file("RIFF", {chunk("fmt ", fmt_body(7, 1, 8000, 8) + le_bytes(0, 2)), chunk("data", "abcd")}));
    const std::string step = "16-bit PCM of it: ... | sox -D -t wav - -b 16 -e signed-integer -t wav - | riffpeel - "
                             "out.raw\n";
    ProgramRun run = run_command(command_line(RIFFPEEL_PROGRAM, {"/dev/stdin", "out.raw"}) + " < in.wav", dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors.substr(run.errors.find("16-bit PCM of it: ")), step) << run.errors;
    ASSERT_EQ(std::system(("mkfifo " + quote_argument(utf8_string(dir / "in.fifo"))).c_str()), 0);
    run = run_command("cat in.wav > in.fifo & " + command_line(RIFFPEEL_PROGRAM, {"in.fifo", "out.raw"}) + "; wait",
                      dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors.substr(run.errors.find("16-bit PCM of it: ")), step) << run.errors;
    EXPECT_EQ(read_file(dir / "out.raw"), "abcd");
}
#endif

#ifndef _WIN32
// pcmz given a WAV stream puts riffpeel before itself in the pipeline, and
// the pipeline as printed converts the samples alone.
TEST_F(DiagnosticLines, PcmzContainerWarningForAStreamRunsAsPrinted)
{
    std::string samples;
    for (unsigned i = 0; i < 400; ++i) {
        samples += le_bytes((i * 4099U) & 0xFFFFU, 2);
    }
    write_file(dir / "in.wav", wav_file("RIFF", {chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk("data", samples)}));
    write_file(dir / "in.raw", samples);
    ProgramRun run =
        run_command("cat in.wav | " + command_line(PCMZ_PROGRAM, {"e", "b", "-", "t", "my out.txt"}), dir.path);
    EXPECT_EQ(run.status, 0);
    const std::string step = "... | riffpeel - - | pcmz e b - t 'my out.txt'";
    EXPECT_EQ(run.errors, "pcmz: warning: - is a WAV file, not raw samples; its bytes are converted as they are, "
                          "header included. riffpeel takes the samples out, before pcmz in the pipeline: " +
                              step + "\n");
    const std::string pipeline = "cat in.wav | " + command_line(RIFFPEEL_PROGRAM, {"-", "-"}) + " 2> /dev/null | " +
                                 command_line(PCMZ_PROGRAM, {"e", "b", "-", "t", "my out.txt"});
    run = run_command(pipeline, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    ASSERT_EQ(pcmz({"e", "b", "in.raw", "t", "expected.txt"}).status, 0);
    EXPECT_EQ(read_file(dir / "my out.txt"), read_file(dir / "expected.txt"));
}
#endif

#ifndef _WIN32
// A printed command run as printed: its leading "pcmz" is this build's.
ProgramRun run_pcmz_command(const std::string& before, const std::string& command, const fs::path& directory)
{
    EXPECT_EQ(command.rfind("pcmz ", 0), 0U) << command;
    return run_command(before + program_command(PCMZ_PROGRAM) + command.substr(4), directory);
}

// Hex text given as binary: the command the warning gives, for a file the
// run's own with the form letter t and for a stream the step of its
// pipeline, run as printed, converts the text as text.
TEST_F(DiagnosticLines, PcmzTextFormCommandsRunAsPrinted)
{
    const std::string words = " looks like hex text, not binary codes: it begins with hex digits, blanks and line "
                              "ends alone, and its bytes are converted as they are. If it is text, its form letter "
                              "is t";
    write_file(dir / "my voice.txt", "E2EF\n1F8E\n0102\n");
    ASSERT_EQ(pcmz({"d", "t", "my voice.txt", "t", "expected.txt"}).status, 0);

    const struct {
        const char* name;
        std::string before; // in the shell command, before pcmz
        std::vector<std::string> arguments;
        std::string warning; // up to the command
        std::string command;
        const char* destination;
    } runs[] = {
        {"a file",
         "",
         {"d", "b", "my voice.txt", "t", "out.txt"},
         "my voice.txt" + words + ": ",
         "pcmz d t 'my voice.txt' t out.txt",
         "out.txt"},
        {"a stream",
         "cat 'my voice.txt' | ",
         {"d", "b", "-", "t", "my out.txt"},
         "-" + words + ", in the pipeline: ... | ",
         "pcmz d t - t 'my out.txt'",
         "my out.txt"},
    };
    for (const auto& r : runs) {
        ProgramRun run = run_command(r.before + command_line(PCMZ_PROGRAM, r.arguments), dir.path);
        EXPECT_EQ(run.status, 0) << r.name;
        EXPECT_EQ(run.errors, "pcmz: warning: " + r.warning + r.command + "\n") << r.name;
        run = run_pcmz_command(r.before, r.command, dir.path);
        EXPECT_EQ(run.status, 0) << r.name;
        EXPECT_EQ(run.errors, "") << r.name;
        EXPECT_EQ(read_file(dir / r.destination), read_file(dir / "expected.txt")) << r.name;
    }
}
#endif

#ifndef _WIN32
bool tool_installed(const std::string& tool)
{
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// The command after "16-bit PCM of it: " in a warning, without its line end.
std::string suggested_command(const std::string& errors)
{
    const std::string marker = "16-bit PCM of it: ";
    const std::size_t at = errors.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = errors.find('\n', at);
    return errors.substr(at + marker.size(), end - at - marker.size());
}

// A stream of 24-bit mono cut short of sox's placeholder size ends in the
// pad byte that makes its length even: from a file or a pipe, the copy
// leaves it out, and keeps a last byte that cannot be one.
TEST_F(DiagnosticLines, RiffpeelLeavesOutThePadByteOfAnOddStream)
{
    std::string audio;
    for (unsigned i = 0; i < 501; ++i) {
        audio += static_cast<char>((i * 37U + 1U) % 255U + 1U);
    }
    const std::string header = "RIFF" + le_bytes(0x7FFFF024U, 4) + "WAVE" + chunk("fmt ", fmt_body(1, 1, 8000, 24)) +
                               chunk_declaring("data", 0x7FFFF000U - 0x7FFFF000U % 3, "");
    const struct {
        std::string after; // the bytes after the header
        std::string copied;
    } cases[] = {
        {audio + std::string(1, '\0'), audio},
        {audio, audio},
        {audio + "\x01", audio + "\x01"},
        {audio.substr(0, 500) + std::string(1, '\0'), audio.substr(0, 500) + std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        write_file(dir / "odd.wav", header + c.after);
        ProgramRun run = riffpeel({"odd.wav", "out.raw"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors.find("more bytes"), std::string::npos) << run.errors;
        EXPECT_EQ(read_file(dir / "out.raw"), c.copied) << c.after.size();
        run = run_command("cat odd.wav | " + command_line(RIFFPEEL_PROGRAM, {"-", "out.raw"}), dir.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors.find("more bytes"), std::string::npos) << run.errors;
        EXPECT_EQ(read_file(dir / "out.raw"), c.copied) << c.after.size();
    }
    if (!tool_installed("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    // sox's own stream of 501 bytes of samples, and the samples it gives raw.
    const std::string noise = "sox -R -n -r 8000 -b 24 -c 1 -t ";
    const std::string tail = " - synth 1001s whitenoise 2> /dev/null";
    ASSERT_EQ(run_command(noise + "raw" + tail + " > samples.raw", dir.path).status, 0);
    ASSERT_EQ(read_file(dir / "samples.raw").size() % 2, 1U);
    const ProgramRun run =
        run_command(noise + "wav" + tail + " | " + command_line(RIFFPEEL_PROGRAM, {"-", "out.raw"}), dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(read_file(dir / "out.raw") == read_file(dir / "samples.raw"));
}

// What the suggested commands call the 16-bit copy of a file NAME.wav.
std::string converted_name(const std::string& name)
{
    return name.substr(0, name.size() - 4) + "-16bit.wav";
}

// 24-bit samples in 32-bit words, the extensible form that sox refuses.
std::string padded_extensible_wav()
{
    const std::string fmt = fmt_body(0xFFFE, 1, 8000, 32) + le_bytes(22, 2) + le_bytes(24, 2) + le_bytes(4, 4) +
                            std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    std::string audio;
    for (unsigned i = 0; i < 800; ++i) {
        const std::uint32_t sample = (i * 2654435761U) & 0xFFFFFF00U;
        audio += le_bytes(sample, 4);
    }
    return wav_file("RIFF", {chunk("fmt ", fmt), chunk("data", audio)});
}

// 32-bit float after a fmt chunk of 17 bytes, and so a pad byte, which sox
// does not skip.
std::string odd_fmt_float_wav()
{
    std::string audio;
    for (unsigned i = 0; i < 800; ++i) {
        const float level = static_cast<float>(static_cast<int>(i % 200) - 100) / 128.0F;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &level, sizeof bits);
        audio += le_bytes(bits, 4);
    }
    return wav_file("RIFF", {chunk("fmt ", fmt_body(3, 1, 8000, 32) + std::string(1, '\0')), chunk("data", audio)});
}

// The warning's command, run as printed, makes a WAV file whose samples,
// taken out by riffpeel without a warning, are byte for byte what the tool
// decodes without dither (so the same on every run): sox for what sox
// reads, ffmpeg for the rest.
// Printed again for a stream, it runs as a step of the pipeline the source
// came through. A path that begins with '-' is no option to the tools.
TEST_F(DiagnosticLines, TheSuggestedCommandsMake16BitPcmAsTheToolsDecodeIt)
{
    const bool have_sox = tool_installed("sox");
    const bool have_ffmpeg = tool_installed("ffmpeg");
    if (!have_sox && !have_ffmpeg) {
        GTEST_SKIP() << "neither sox nor ffmpeg is installed";
    }
    write_file(dir / "padded.wav", padded_extensible_wav());
    write_file(dir / "odd.wav", odd_fmt_float_wav());
    // "{}" stands for the file's name.
    const auto sox_tone = [](const std::string& options) {
        return "sox -n -r 8000 " + options + " {} synth 0.2 sine 440";
    };
    const std::string ffmpeg_tone = "ffmpeg -v error -nostdin -f lavfi -i sine=f=440:d=0.2:r=8000 ";
    const std::string output = " {}";
    const struct {
        const char* tool; // that makes the source and that the warning names
        std::string make; // into the file named by `name`
        const char* format;
        std::string name;
    } cases[] = {
        {"sox", sox_tone("-b 8"), "8-bit unsigned PCM", "it's 8-bit.wav"},
        {"sox", sox_tone("-b 24 -c 2"), "24-bit PCM", "-24-bit.wav"},
        {"sox", sox_tone("-e floating-point -b 32"), "32-bit float", "float.wav"},
        {"sox", sox_tone("-e mu-law"), "mu-law", "mu-law.wav"},
        {"sox", sox_tone("-e ima-adpcm"), "IMA ADPCM", "ima.wav"},
        {"sox", sox_tone("-b 32 -c 6"), "32-bit PCM", "six.wav"},
        {"ffmpeg", ffmpeg_tone + "-ar 44100 -c:a libmp3lame" + output, "MP3", "it's mp3.wav"},
        {"ffmpeg", ffmpeg_tone + "-ar 44100 -c:a mp2" + output, "MPEG audio layer I or II", "-mp2.wav"},
        {"ffmpeg", ffmpeg_tone + "-ar 48000 -c:a ac3" + output, "AC-3", "ac3.wav"},
        {"ffmpeg", ffmpeg_tone + "-ar 16000 -c:a g722" + output, "G.722 ADPCM", "g722.wav"},
        {"ffmpeg", ffmpeg_tone + "-c:a g726" + output, "G.726 ADPCM", "g726.wav"},
        {"ffmpeg", ffmpeg_tone + "-c:a adpcm_yamaha" + output, "Yamaha ADPCM", "yamaha.wav"},
        {"ffmpeg", ffmpeg_tone + "-c:a g723_1" + output, "G.723.1", "g723.wav"},
        {"ffmpeg", ffmpeg_tone + "-ar 44100 -c:a wmav2" + output, "WMA version 2", "wma.wav"},
        {"ffmpeg", "cat padded.wav > {}", "24-bit PCM in 32-bit words", "-padded.wav"},
        {"ffmpeg", ffmpeg_tone + "-c:a pcm_s64le" + output, "64-bit PCM", "s64.wav"},
        {"ffmpeg", "cat odd.wav > {}", "32-bit float", "odd-fmt.wav"},
    };
    const std::string in_dir = "cd " + quote_argument(utf8_string(dir.path)) + " && ";
    for (const auto& c : cases) {
        if (std::string(c.tool) == "sox" ? !have_sox : !have_ffmpeg) {
            continue;
        }
        const std::string source = "./" + c.name;
        // The source and what the tool decodes of it without dither, in one
        // shell, since the shells are what a run under valgrind pays for.
        std::string make = c.make;
        make.replace(make.find("{}"), 2, quote_argument(source));
        const std::string reference =
            std::string(c.tool) == "sox"
                ? "sox -D " + quote_argument(source) + " -t raw -e signed -b 16 - > reference.raw"
                : "ffmpeg -v error -nostdin -i " + quote_argument(source) +
                      " -f s16le -c:a pcm_s16le - > reference.raw";
        ASSERT_EQ(std::system((in_dir + "{ " + make + " && " + reference + "; } 2> /dev/null").c_str()), 0) << make;
        const std::string decoded = read_file(dir / "reference.raw");
        ASSERT_FALSE(decoded.empty()) << c.name;

        // From the file: a command of its own, and riffpeel on what it made.
        ProgramRun run = riffpeel({c.name, "out.raw"});
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_NE(run.errors.find(std::string(" holds ") + c.format), std::string::npos) << run.errors;
        const std::string command = suggested_command(run.errors);
        ASSERT_EQ(command.rfind(std::string(c.tool) + (std::string(c.tool) == "sox" ? " -D " : " -i "), 0), 0U)
            << run.errors;
        run = run_command(command + " < /dev/null 2> /dev/null && " +
                              command_line(RIFFPEEL_PROGRAM, {converted_name(source), "out.raw"}),
                          dir.path);
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_EQ(run.errors, "") << command;
        EXPECT_TRUE(read_file(dir / "out.raw") == decoded) << command;
    }
    // From a stream: the step goes in the pipeline, here after cat.
    for (const std::string name : {"-24-bit.wav", "it's mp3.wav"}) {
        if (!fs::exists(dir / name)) {
            continue;
        }
        const std::string feed = "cat " + quote_argument("./" + name);
        ProgramRun run = run_command(feed + " | " + command_line(RIFFPEEL_PROGRAM, {"-", "out.raw"}), dir.path);
        EXPECT_EQ(run.status, 0) << name;
        const std::string command = suggested_command(run.errors);
        ASSERT_EQ(command.rfind("... | ", 0), 0U) << run.errors;
        const std::string riffpeel_step = "| riffpeel - out.raw";
        ASSERT_EQ(command.substr(command.size() - riffpeel_step.size()), riffpeel_step) << command;
        const std::string pipeline = feed + command.substr(3, command.size() - 3 - riffpeel_step.size()) +
                                     "2> /dev/null | " + command_line(RIFFPEEL_PROGRAM, {"-", "out.raw"});
        fs::remove(dir / "out.raw");
        run = run_command(pipeline, dir.path);
        EXPECT_EQ(run.status, 0) << pipeline;
        const std::string reference = name == "-24-bit.wav"
                                          ? "sox -D ./-24-bit.wav -t raw -e signed -b 16 - 2> /dev/null"
                                          : "ffmpeg -v error -nostdin -i \"./it's mp3.wav\" -f s16le -c:a pcm_s16le -";
        ASSERT_EQ(std::system((in_dir + reference + " > reference.raw").c_str()), 0) << reference;
        EXPECT_TRUE(read_file(dir / "out.raw") == read_file(dir / "reference.raw")) << pipeline;
    }
}
#endif

} // namespace
