// SPDX-License-Identifier: MIT
// riffpeel end to end where it is alone: sources it refuses, and the files
// that sox and ffmpeg write. What both programs do alike, each its own
// messages, is tested once for both (both_programs_test.cpp,
// file_name_program_test.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/program_runner.h"
#include "support/scratch_test.h"
#include "support/wav_builder.h"

namespace fs = std::filesystem;

namespace {

// The program prints this line as soon as the source opens, so it is also expected ahead of
// refusals that come later, such as a source that is no WAV file or a destination that cannot be
// opened.
std::string opened(const std::string& source)
{
    return "The source file " + source + " was opened\n";
}

class RiffpeelProgram : public ScratchTest<> {
protected:
    ProgramRun riffpeel(std::initializer_list<std::string> arguments) const
    {
        return run_program(RIFFPEEL_PROGRAM, arguments, dir.path);
    }
};

TEST_F(RiffpeelProgram, RefusedSourceNeverCreatesOrTouchesTheDestination)
{
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"plain text, not audio\n", " is not a WAV file\n"},
        {wav_file("RIFF", {chunk("fmt ", pcm_fmt(8))}), " has no data chunk\n"},
        {wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk_declaring("LIST", 64, "cut")}), " has no data chunk\n"},
    };
    write_file(dir / "kept.raw", "keep");
    for (const auto& c : cases) {
        write_file(dir / "in.wav", c.bytes);
        for (const std::string destination : {"kept.raw", "new.raw"}) {
            const ProgramRun run = riffpeel({"in.wav", destination});
            EXPECT_EQ(run.status, 4);
            EXPECT_EQ(run.output,
                      as_printed(riffpeel_banner + opened("in.wav") + "The source file in.wav" + c.message));
        }
        EXPECT_EQ(read_file(dir / "kept.raw"), "keep");
        EXPECT_FALSE(fs::exists(dir / "new.raw"));
    }
}

#ifndef _WIN32
bool tool_installed(const std::string& tool)
{
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Files written by real tools, from known raw audio: what riffpeel copies
// out must be that audio, whatever chunks the writer put around it.
TEST_F(RiffpeelProgram, CopiesTheAudioOfFilesThatSoxAndFfmpegWrite)
{
    const std::string ffmpeg = "ffmpeg -v error -y ";
    // With -c:a copy ffmpeg passes the bytes on without decoding them, so arbitrary bytes are fine
    // even where they are declared as floats.
    const std::string s16 = "-f s16le -ar 8000 -ac 1 -i in.raw -c:a copy ";
    const std::string sox_s16 = "-t raw -r 8000 -e signed -b 16 -c 1 ";
    // Writing to pipe:1 keeps ffmpeg from going back to fill in the sizes, and the cat after sox
    // does the same by making its output a real pipe. Such a pipeline returns the status of cat,
    // so a failure of sox shows up in the comparison of the audio instead.
    const struct {
        std::string tool;
        std::string command;
    } writers[] = {
        {"ffmpeg", ffmpeg + s16 + "out.wav"},                                        // LIST before data
        {"ffmpeg", ffmpeg + s16 + "-write_bext 1 out.wav"},                          // bext
        {"ffmpeg", ffmpeg + s16 + "-rf64 always out.wav"},                           // RF64 with ds64
        {"ffmpeg", ffmpeg + s16 + "-rf64 auto out.wav"},                             // JUNK before fmt
        {"ffmpeg", ffmpeg + s16 + "-f wav pipe:1 > out.wav"},                        // placeholder sizes
        {"ffmpeg", ffmpeg + s16 + "-rf64 always -f wav pipe:1 > out.wav"},           // ds64 sizes 0
        {"ffmpeg", ffmpeg + "-f s24le -ar 48000 -ac 2 -i in.raw -c:a copy out.wav"}, // 40-byte fmt
        {"ffmpeg", ffmpeg + "-f mulaw -ar 8000 -ac 1 -i in.raw -c:a copy out.wav"},  // 18-byte fmt and fact
        {"ffmpeg", ffmpeg + "-f f32le -ar 8000 -ac 1 -i in.raw -c:a copy out.wav"},  // float and fact
        {"sox", "sox " + sox_s16 + "in.raw out.wav"},
        {"sox", "sox -t raw -r 8000 -e signed -b 24 -c 3 in.raw out.wav"},
        {"sox", "sox " + sox_s16 + "- -t wav - < in.raw 2> /dev/null | cat > out.wav"}, // placeholder sizes
        {"sox", "cat in.raw | sox " + sox_s16 + "- -t wav - 2> /dev/null | cat > out.wav"},
    };
    std::string audio; // a whole number of frames for every layout above
    // The layouts have frames of 1, 2, 4, 6 and 9 bytes, and 4032 is a multiple of each: 448
    // frames of three 24-bit channels, for example. A partial frame could be dropped or padded by
    // the writer.
    for (unsigned i = 0; i < 4032; ++i) {
        // The factor 193 is odd, so i * 193 runs through all 256 byte values before repeating. The
        // shifted term moves each stretch of 256 bytes by 8 from the one before: byte 0 is 0 and
        // byte 256 is 8. A lost or doubled block therefore changes the data.
        audio += static_cast<char>((i * 193U + (i >> 5U)) & 0xFFU);
    }
    write_file(dir / "in.raw", audio);
    int checked = 0;
    for (const auto& writer : writers) {
        if (!tool_installed(writer.tool)) {
            continue;
        }
        // Removes the file of the previous writer, so that a command that writes nothing cannot
        // pass with old output.
        fs::remove(dir / "out.wav");
        // The shell starts in the directory of the test process, so it must change to the scratch
        // directory first. The path is quoted because it may hold blanks, and && keeps the writer
        // from running elsewhere if the change fails.
        const std::string command = "cd " + quote_argument(dir.path.string()) + " && " + writer.command;
        ASSERT_EQ(std::system(command.c_str()), 0) << writer.command;
        const ProgramRun run = riffpeel({"out.wav", "out.raw"});
        EXPECT_EQ(run.status, 0) << writer.command;
        EXPECT_EQ(read_file(dir / "out.raw"), audio) << writer.command;
        ++checked;
    }
    // With one of the tools installed its rows are tested and the rest are passed over. With
    // neither, the test is reported as skipped, so that it does not look like a success.
    if (checked == 0) {
        GTEST_SKIP() << "neither sox nor ffmpeg is installed";
    }
}
#endif

} // namespace
