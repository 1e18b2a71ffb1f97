// SPDX-License-Identifier: MIT
// pcmz end to end where it is alone: its mode letters and their hints, its
// forms, bad text, half a sample, and sources in another form than given. What both programs do alike, each its
// own messages, is tested once for both (both_programs_test.cpp,
// file_name_program_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/repeated.h"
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
    // Runs the program with the scratch directory as its working directory, which is why the tests
    // can pass bare file names and then look for them under dir.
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

// Samples 0 and 100 encode to EF and E2. A line of text holds two codes as one hex word with the
// first code in the low half, hence E2EF.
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
    // The low half is decoded first, so EF gives 0x0078 and E2 gives 0x0010. The code is lossy, so
    // these are not the 0 and 100 that went in.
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
    // Values read before the bad character are still written, even the 12 on the same line: 0,
    // 0x64, 1 and 0x12 give EF, E2, EF and ED.
    EXPECT_EQ(read_file(dir / "out.cod"), "\xEF\xE2\xEF\xED");
}

// Seven bytes are three samples, 0, 100 and -1000, and a lone 07. The samples are converted and
// the lone byte is reported with status 4, the same as for bad text.
TEST_F(PcmzProgram, SampleSourceEndingInHalfASample)
{
    write_file(dir / "odd.raw", std::string("\x00\x00\x64\x00\x18\xFC\x07", 7));
    const ProgramRun run = pcmz({"e", "b", "odd.raw", "t", "out.txt"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.output, as_printed("File(odd.raw) Ends In Half A Sample: Last Byte Not Converted.\n"));
    // The third code, 8E, has no partner. It takes the low half of the last word, and the high
    // half is filled with EF, the code of a zero sample.
    EXPECT_EQ(read_file(dir / "out.txt"), "E2EF\nEF8E\n");
}

// Text values may be short and signed: -3E8 is -1000. A binary destination gets exactly one byte
// for each value, with no filler for an odd count.
TEST_F(PcmzProgram, TrailingLoneValuesAreConverted)
{
    write_file(dir / "three.txt", "0\n64\n-3E8\n");
    ProgramRun run = pcmz({"e", "t", "three.txt", "b", "three.cod"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir / "three.cod"), "\xEF\xE2\x8E");
    run = pcmz({"d", "b", "three.cod", "t", "three.out"});
    EXPECT_EQ(run.status, 0);
    // Samples are written one to a line as four hex digits in two's complement, so a negative one
    // shows no sign: FB80 is -1152.
    EXPECT_EQ(read_file(dir / "three.out"), "0078\n0010\nFB80\n");
}

// Binary bytes in the text form of their values, for a reference run: a
// line of each two bytes, the second first, is both a little-endian sample
// and a pair of codes.
std::string as_text_lines(const std::string& bytes)
{
    std::string text;
    char line[8];
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::snprintf(line, sizeof line, "%02X%02X\n", static_cast<unsigned char>(bytes[i + 1]),
                      static_cast<unsigned char>(bytes[i]));
        text += line;
    }
    return text;
}

// Text given as binary, and a text of codes with one code a line, are
// converted as they always were (the same bytes as the reference run of
// the same values in a form that says nothing), with a warning on standard
// error; binary data, and text as pcmz writes it, get none.
TEST_F(PcmzProgram, SourcesInTheWrongFormAreWarnedOf)
{
    const std::string looks = " looks like hex text, not binary ";
    const std::string begins =
        ": it begins with hex digits, blanks and line ends alone, and its bytes are converted as they are. If it is "
        "text, its form letter is t: ";
    const std::string memory = " holds only values of at most two hex digits, ";
    const std::string memory_end =
        " of them: one 8-bit code a line, as $writememh writes an 8-bit memory. The text form of codes is one pair a "
        "line, four digits, the second code first (E2EF is the codes EF then E2): each value was read as its code "
        "and the code 00 after it";
    std::string sine; // 400 samples of a loud sine, little-endian
    std::string random_codes;
    std::uint32_t seed = 1;
    for (unsigned i = 0; i < 400; ++i) {
        const int sample = static_cast<int>(20000.0 * std::sin(i * 0.3));
        sine += static_cast<char>(sample & 0xFF);
        sine += static_cast<char>((sample >> 8) & 0xFF);
        seed = seed * 1664525U + 1013904223U;
        random_codes += static_cast<char>(seed >> 24U);
    }
    const struct {
        const char* name;
        const char* direction;
        const char* source_form;
        std::string source;
        const char* destination_form;
        std::string warning;   // after "pcmz: warning: "; empty: none
        std::string reference; // a text of the same values, read as text: the same destination
    } cases[] = {
        {"text codes as binary", "d", "b", "E2EF\n1F8E\n", "b",
         "in.txt" + looks + "codes" + begins + "pcmz d t in.txt b out", as_text_lines("E2EF\n1F8E\n")},
        {"text samples as binary", "e", "b", "0000\r\n0064\r\n", "t",
         "in.txt" + looks + "samples" + begins + "pcmz e t in.txt t out", as_text_lines("0000\r\n0064\r\n")},
        {"an 8-bit memory's codes", "d", "t", "// codes\n@0\nef\ne2\n8e\n", "b", "in.txt" + memory + "3" + memory_end,
         "00EF\n00E2\n008E\n"},
        {"an 8-bit memory's codes, to text", "d", "t", "EF\r\n1\r\n", "t", "in.txt" + memory + "2" + memory_end,
         "00EF\n0001\n"},
        {"binary samples", "e", "b", sine, "t", "", ""},
        {"random codes", "d", "b", random_codes, "b", "", ""},
        // A loud square wave's codes are letters a to f, with no line end.
        {"codes that are hex letters", "d", "b", repeated("cdef", 100), "b", "", ""},
        {"text codes", "d", "t", "E2EF\n1F8E\nef\n", "b", "", ""},
        {"text samples of two digits", "e", "t", "ef\ne2\n", "b", "", ""},
    };
    for (const auto& c : cases) {
        write_file(dir / "in.txt", c.source);
        const ProgramRun run = pcmz({c.direction, c.source_form, "in.txt", c.destination_form, "out"});
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.output, as_printed(success)) << c.name;
        EXPECT_EQ(run.errors, c.warning.empty() ? "" : as_printed("pcmz: warning: " + c.warning + "\n")) << c.name;
        if (!c.reference.empty()) {
            write_file(dir / "reference.txt", c.reference);
            ASSERT_EQ(pcmz({c.direction, "t", "reference.txt", c.destination_form, "reference"}).errors, "");
            EXPECT_EQ(read_file(dir / "out"), read_file(dir / "reference")) << c.name;
        }
    }
}

} // namespace
