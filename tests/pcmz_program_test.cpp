#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string usage_line = "Usage : pcmz.exe [e/d] [b/t] SrcFileName [b/t] DestFileName\n";
const std::string usage_text = "u-law encoder/decoder\n\n" + usage_line +
                               "        e/d : encoding/decoding\n"
                               "        b/t : binary/text\n\n"
                               "                        pcmz - free to use, copy and modify\n\n";
const std::string success = "Conversion Succeed.\n\n";

class PcmzProgram : public ::testing::Test {
protected:
    ScratchDirectory dir{::testing::UnitTest::GetInstance()->current_test_info()->name()};

    ProgramRun pcmz(std::initializer_list<std::string> arguments) const
    {
        return run_program(PCMZ_PROGRAM, arguments, dir.path);
    }

    // Names of the files in the scratch directory, to show that a run created none.
    std::string listing() const
    {
        std::string names;
        for (const auto& entry : fs::directory_iterator(dir.path)) {
            names += entry.path().filename().string() + " ";
        }
        return names;
    }
};

TEST_F(PcmzProgram, WrongArgumentCountPrintsTheUsageText)
{
    const std::initializer_list<std::string> counts[] = {
        {}, {"e", "b", "in", "b"}, {"e", "b", "in", "b", "out", "extra"}};
    for (const auto& arguments : counts) {
        const ProgramRun run = pcmz(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, as_printed(usage_text));
    }
    EXPECT_EQ(listing(), "");
    // The usage line and the closing notice end in the same column.
    const std::size_t notice_start = usage_text.rfind('\n', usage_text.size() - 3) + 1;
    EXPECT_EQ(usage_line.size() - 1, 59U);
    EXPECT_EQ(usage_text.size() - 2 - notice_start, 59U);
}

TEST_F(PcmzProgram, RejectedModeLettersPrintTheirHint)
{
    const std::string h1 = "                   * e or d\n\n";
    const std::string h2 = "                         * b or t\n\n";
    const std::string h3 = "                                           * b or t\n\n";
    EXPECT_EQ(usage_line.find("[e/d]") + 2, h1.find('*'));
    EXPECT_EQ(usage_line.find("[b/t]") + 2, h2.find('*'));
    EXPECT_EQ(usage_line.rfind("[b/t]") + 2, h3.find('*'));
    const struct {
        std::initializer_list<std::string> arguments;
        std::string hint;
    } cases[] = {
        {{"E", "b", "in.raw", "b", "out.cod"}, h1},   {{"ee", "x", "in.raw", "x", "out.cod"}, h1},
        {{"", "b", "in.raw", "b", "out.cod"}, h1},    {{"e", "x", "in.raw", "t", "out.txt"}, h2},
        {{"d", "bin", "in.raw", "t", "out.txt"}, h2}, {{"e", "b", "in.raw", "x", "out.txt"}, h3},
        {{"d", "t", "in.raw", "T", "out.txt"}, h3},
    };
    for (const auto& c : cases) {
        const ProgramRun run = pcmz(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, as_printed(usage_line + c.hint));
    }
    EXPECT_EQ(listing(), "");
}

TEST_F(PcmzProgram, SourceThatCannotBeOpenedLeavesTheDestinationAlone)
{
    write_file(dir / "out.raw", "keep");
    ProgramRun run = pcmz({"d", "t", "missing.txt", "b", "out.raw"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, as_printed("File(missing.txt) Open Error.\n"));
    EXPECT_EQ(read_file(dir / "out.raw"), "keep");

    fs::create_directory(dir / "folder");
    run = pcmz({"e", "b", "folder", "b", "new.cod"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, as_printed("File(folder) Open Error.\n"));
    EXPECT_FALSE(fs::exists(dir / "new.cod"));
}

TEST_F(PcmzProgram, DestinationThatCannotBeOpened)
{
    write_file(dir / "in.raw", std::string("\0\0", 2));
    const std::string destination = (fs::path("nowhere") / "out.cod").string();
    const ProgramRun run = pcmz({"e", "b", "in.raw", "b", destination});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, as_printed("File(" + destination + ") Open Error.\n"));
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

TEST_F(PcmzProgram, DestinationThatIsTheSourceIsRefused)
{
    const std::string original = "0000\n0064\n";
    write_file(dir / "in.txt", original);
    std::vector<std::string> names = {"in.txt", (fs::path(".") / "in.txt").string()};
    std::error_code error;
    fs::create_hard_link(dir / "in.txt", dir / "hard.txt", error);
    if (!error) {
        names.push_back("hard.txt");
    }
    fs::create_symlink("in.txt", dir / "soft.txt", error);
    if (!error) {
        names.push_back("soft.txt");
    }
    for (const std::string& name : names) {
        const ProgramRun run = pcmz({"e", "t", "in.txt", "t", name});
        EXPECT_EQ(run.status, 3) << name;
        EXPECT_EQ(run.output, as_printed("File(" + name + ") Is The Source File.\n"));
        EXPECT_EQ(read_file(dir / "in.txt"), original) << name;
    }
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

TEST_F(PcmzProgram, FullDiskIsAWriteError)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    write_file(dir / "in.raw", std::string(4096, '\x11'));
    const ProgramRun run = pcmz({"e", "b", "in.raw", "t", "/dev/full"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.output, "File(/dev/full) Write Error.\n");
}

} // namespace
