// SPDX-License-Identifier: MIT
// What both programs do alike, run by run, each test once for each of them:
// a wrong count of arguments, a source or a destination that cannot be
// opened, a destination that cannot be written, and a success over an older
// destination. Each program prints its own messages (the rows of
// support/programs_under_test.h) with the same statuses, and leaves the same
// files behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/programs_under_test.h"

namespace fs = std::filesystem;

namespace {

class BothPrograms : public ProgramTable {};

// None, one too few and one too many; nothing is created.
TEST_P(BothPrograms, WrongArgumentCountPrintsTheUsage)
{
    const std::vector<std::string> expected = program.arguments("in", "out");
    std::vector<std::string> too_few = expected;
    too_few.pop_back();
    std::vector<std::string> too_many = expected;
    too_many.emplace_back("extra");
    for (const auto& arguments : {std::vector<std::string>{}, too_few, too_many}) {
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments.size();
        EXPECT_EQ(result.output, as_printed(program.usage));
        EXPECT_EQ(result.errors, as_printed(std::string(program.name) + ": " + std::to_string(expected.size()) +
                                            " arguments expected, " + std::to_string(arguments.size()) + " given\n"));
    }
    EXPECT_EQ(dir.listing(), "");
}

TEST_P(BothPrograms, SourceThatCannotBeOpenedLeavesTheDestinationAlone)
{
    write_file(dir / "kept.bin", "keep");
    ProgramRun result = run("missing.bin", "kept.bin");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, as_printed(program.source_not_opened("missing.bin", "kept.bin")));
    EXPECT_EQ(read_file(dir / "kept.bin"), "keep");

    fs::create_directory(dir / "folder");
    result = run("folder", "new.bin");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, as_printed(program.source_not_opened("folder", "new.bin")));
    EXPECT_FALSE(fs::exists(dir / "new.bin"));
}

TEST_P(BothPrograms, DestinationThatCannotBeOpened)
{
    write_file(dir / "in.bin", program.source_bytes);
    const std::string destination = (fs::path("nowhere") / "out.bin").string();
    const ProgramRun result = run("in.bin", destination);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output, as_printed(program.destination_not_opened("in.bin", destination)));
}

TEST_P(BothPrograms, FullDiskIsAWriteError)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    write_file(dir / "in.bin", program.source_bytes);
    const ProgramRun result = run("in.bin", "/dev/full");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.output, as_printed(program.write_error("in.bin", "/dev/full")));
}

// The older file is replaced whole, not written over from its start.
TEST_P(BothPrograms, SuccessReplacesALongerDestinationAndPrintsOnlyItsMessages)
{
    write_file(dir / "in.bin", program.source_bytes);
    write_file(dir / "out.bin", "an older and longer file");
    const ProgramRun result = run("in.bin", "out.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, as_printed(program.succeeded("in.bin", "out.bin")));
    EXPECT_EQ(read_file(dir / "out.bin"), program.output_bytes);
}

INSTANTIATE_TEST_SUITE_P(Programs, BothPrograms, ::testing::Values(pcmz_under_test, riffpeel_under_test), program_name);

} // namespace
