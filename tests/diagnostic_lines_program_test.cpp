// SPDX-License-Identifier: MIT
// The reason and warning lines on standard error, end to end: the stdout
// messages and the statuses stay as they were, and a clean run says nothing
// there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    EXPECT_EQ(run.errors, as_printed("pcmz: bad.txt: line 2, column 6: found '#': the text holds no comments\n"));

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
                         "copied as they are. 16-bit PCM of it: sox in.wav -b 16 -e signed-integer in-16bit.wav\n"));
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

// The warning's sox command, run as printed, makes a file that riffpeel
// copies without a warning.
TEST_F(DiagnosticLines, TheSuggestedSoxCommandMakes16BitPcm)
{
#ifdef _WIN32
    GTEST_SKIP() << "the sox commands here are run by a POSIX shell";
#endif
    if (std::system("sox --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "sox is not installed";
    }
    const struct {
        const char* options;
        const char* format;
    } cases[] = {
        {"-b 8", "8-bit unsigned PCM"}, {"-b 24 -c 2", "24-bit PCM"}, {"-e floating-point -b 32", "32-bit float"},
        {"-e mu-law", "mu-law"},        {"-e a-law", "A-law"},        {"-e ima-adpcm", "IMA ADPCM"},
        {"-b 32 -c 6", "32-bit PCM"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string("it's ") + c.format + ".wav";
        const std::string make = "cd " + quote_argument(utf8_string(dir.path)) + " && sox -n -r 8000 " + c.options +
                                 " " + quote_argument(name) + " synth 0.05 sine 440 2> /dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        ProgramRun run = riffpeel({name, "out.raw"});
        EXPECT_EQ(run.status, 0) << c.format;
        EXPECT_NE(run.errors.find(std::string(" holds ") + c.format), std::string::npos) << run.errors;
        const std::string marker = "16-bit PCM of it: ";
        const std::size_t at = run.errors.find(marker);
        ASSERT_NE(at, std::string::npos) << run.errors;
        const std::string sox = run.errors.substr(at + marker.size(), run.errors.size() - at - marker.size() - 1);
        const std::string convert = "cd " + quote_argument(utf8_string(dir.path)) + " && " + sox + " 2> /dev/null";
        ASSERT_EQ(std::system(convert.c_str()), 0) << sox;
        run = riffpeel({std::string("it's ") + c.format + "-16bit.wav", "out.raw"});
        EXPECT_EQ(run.status, 0) << c.format;
        EXPECT_EQ(run.errors, "") << c.format;
    }
}

} // namespace
