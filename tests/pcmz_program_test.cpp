// SPDX-License-Identifier: MIT
// pcmz end to end where it is alone: its mode letters and their hints, its
// forms, bad text and half a sample. What both programs do alike, each its
// own messages, is tested once for both (both_programs_test.cpp,
// file_name_program_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/scratch_test.h"

namespace {

const std::string success = "Conversion Succeed.\n\n";

// The lines of what a program printed, without their line ends.
std::vector<std::string> printed_lines(const std::string& printed)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : printed) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

class PcmzProgram : public ScratchTest<> {
protected:
    ProgramRun pcmz(std::initializer_list<std::string> arguments) const
    {
        return run_program(PCMZ_PROGRAM, arguments, dir.path);
    }
};

// What a wrong count prints, byte for byte, both_programs_test.cpp checks
// for both programs; this is the layout of pcmz's text.
TEST_F(PcmzProgram, UsageLineAndClosingNoticeEndInTheSameColumn)
{
    const ProgramRun run = pcmz({});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> lines = printed_lines(run.output);
    ASSERT_EQ(lines.size(), 8U);
    EXPECT_EQ(lines[2].size(), 59U);
    EXPECT_EQ(lines[6].size(), 59U);
}

TEST_F(PcmzProgram, RejectedModeLettersPrintTheirHint)
{
    const std::string direction_hint = "                   * e or d\n\n";
    const std::string source_form_hint = "                         * b or t\n\n";
    const std::string destination_form_hint = "                                           * b or t\n\n";
    const std::string direction = "is not a direction (e or d)\n";
    const std::string source_form = "is not a source form (b or t)\n";
    const std::string destination_form = "is not a destination form (b or t)\n";
    const struct {
        std::initializer_list<std::string> arguments;
        std::string hint;
        std::string bracket; // the rejected word's, in the usage line
        bool last_bracket;   // the usage line's second [b/t]
        std::string reason;
    } cases[] = {
        {{"E", "b", "in.raw", "b", "out.cod"}, direction_hint, "[e/d]", false, "\"E\" " + direction},
        {{"ee", "x", "in.raw", "x", "out.cod"}, direction_hint, "[e/d]", false, "\"ee\" " + direction},
        {{"", "b", "in.raw", "b", "out.cod"}, direction_hint, "[e/d]", false, "\"\" " + direction},
        {{"e", "x", "in.raw", "t", "out.txt"}, source_form_hint, "[b/t]", false, "\"x\" " + source_form},
        {{"d", "bin", "in.raw", "t", "out.txt"}, source_form_hint, "[b/t]", false, "\"bin\" " + source_form},
        {{"e", "b", "in.raw", "x", "out.txt"}, destination_form_hint, "[b/t]", true, "\"x\" " + destination_form},
        {{"d", "t", "in.raw", "T", "out.txt"}, destination_form_hint, "[b/t]", true, "\"T\" " + destination_form},
    };
    for (const auto& c : cases) {
        const ProgramRun run = pcmz(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, as_printed(pcmz_usage_line + c.hint));
        EXPECT_EQ(run.errors, as_printed("pcmz: " + c.reason));
        // The star stands under the middle of the rejected word's brackets.
        const std::vector<std::string> lines = printed_lines(run.output);
        ASSERT_EQ(lines.size(), 3U);
        const std::size_t bracket = c.last_bracket ? lines[0].rfind(c.bracket) : lines[0].find(c.bracket);
        ASSERT_NE(bracket, std::string::npos);
        EXPECT_EQ(lines[1].find('*'), bracket + 2);
    }
    EXPECT_EQ(dir.listing(), "");
}

TEST_F(PcmzProgram, SuccessPrintsOnlyTheSuccessMessage)
{
    write_file(dir / "in.raw", std::string("\x00\x00\x64\x00", 4));
    ProgramRun run = pcmz({"e", "b", "in.raw", "t", "out.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, as_printed(success));
    EXPECT_EQ(read_file(dir / "out.txt"), "E2EF\n");

    run = pcmz({"d", "t", "out.txt", "b", "back.raw"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, as_printed(success));
    EXPECT_EQ(read_file(dir / "back.raw"), std::string("\x78\x00\x10\x00", 4));

    write_file(dir / "crlf.txt", "0000\r\n0064\r\n");
    run = pcmz({"e", "t", "crlf.txt", "t", "crlf.cod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "crlf.cod"), "E2EF\n");
}

TEST_F(PcmzProgram, BadTextNamesItsLine)
{
    write_file(dir / "in.txt", "0000\r\n0064\r\n\r\n0001\r\n12 G\r\n");
    const ProgramRun run = pcmz({"e", "t", "in.txt", "b", "out.cod"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output, as_printed("File(in.txt) Format Error in line 5.\n"));
    EXPECT_EQ(read_file(dir / "out.cod"), "\xEF\xE2\xEF\xED");
}

TEST_F(PcmzProgram, SampleSourceEndingInHalfASample)
{
    write_file(dir / "odd.raw", std::string("\x00\x00\x64\x00\x18\xFC\x07", 7));
    const ProgramRun run = pcmz({"e", "b", "odd.raw", "t", "out.txt"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output, as_printed("File(odd.raw) Ends In Half A Sample: Last Byte Not Converted.\n"));
    EXPECT_EQ(read_file(dir / "out.txt"), "E2EF\nEF8E\n");
}

TEST_F(PcmzProgram, TrailingLoneValuesAreConverted)
{
    write_file(dir / "three.txt", "0\n64\n-3E8\n");
    ProgramRun run = pcmz({"e", "t", "three.txt", "b", "three.cod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "three.cod"), "\xEF\xE2\x8E");
    run = pcmz({"d", "b", "three.cod", "t", "three.out"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "three.out"), "0078\n0010\nFB80\n");
}

} // namespace
