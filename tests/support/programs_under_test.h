// SPDX-License-Identifier: MIT
// The two programs as the tests that hold for both of them see them, one
// row each: how the command line names a source and a destination, a source
// the program converts and what it makes of it, and what it prints for each
// way a run over those two files ends; and the fixture of a table of tests
// over both. For the test programs that start both (PCMZ_PROGRAM and
// RIFFPEEL_PROGRAM defined).
#ifndef PCMZ_TESTS_SUPPORT_PROGRAMS_UNDER_TEST_H
#define PCMZ_TESTS_SUPPORT_PROGRAMS_UNDER_TEST_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/program_messages.h"
#include "support/program_runner.h"
#include "support/scratch_test.h"
#include "support/wav_builder.h"

#if !defined(PCMZ_PROGRAM) || !defined(RIFFPEEL_PROGRAM)
#error "PCMZ_PROGRAM and RIFFPEEL_PROGRAM: the paths of both programs of this build"
#endif

// A message of a run whose command line named `source` and `destination`.
using RunMessage = std::string (*)(const std::string& source, const std::string& destination);

struct ProgramUnderTest {
    const char* name;
    std::string path;
    std::vector<std::string> (*arguments)(const std::string& source, const std::string& destination);
    std::string source_bytes; // a source the program converts
    std::string output_bytes; // what it makes of it
    std::string usage;        // all it prints for a wrong count of arguments
    RunMessage succeeded;
    RunMessage source_not_opened;
    RunMessage destination_not_opened;
    RunMessage is_source; // the destination is the source under some name
    RunMessage write_error;
};

inline std::string riffpeel_opened(const std::string& source)
{
    return riffpeel_banner + "The source file " + source + " was opened\n";
}

inline const ProgramUnderTest pcmz_under_test{
    .name = "pcmz",
    .path = PCMZ_PROGRAM,
    .arguments =
        [](const std::string& source, const std::string& destination) {
            return std::vector<std::string>{"e", "b", source, "b", destination};
        },
    .source_bytes = std::string("\x00\x00\x64\x00", 4),
    .output_bytes = "\xEF\xE2",
    .usage = pcmz_usage,
    .succeeded = [](const std::string&, const std::string&) { return std::string("Conversion Succeed.\n\n"); },
    .source_not_opened = [](const std::string& source,
                            const std::string&) { return "File(" + source + ") Open Error.\n"; },
    .destination_not_opened = [](const std::string&,
                                 const std::string& destination) { return "File(" + destination + ") Open Error.\n"; },
    .is_source = [](const std::string&,
                    const std::string& destination) { return "File(" + destination + ") Is The Source File.\n"; },
    .write_error = [](const std::string&,
                      const std::string& destination) { return "File(" + destination + ") Write Error.\n"; },
};

inline const ProgramUnderTest riffpeel_under_test{
    .name = "riffpeel",
    .path = RIFFPEEL_PROGRAM,
    .arguments =
        [](const std::string& source, const std::string& destination) {
            return std::vector<std::string>{source, destination};
        },
    .source_bytes = wav_file("RIFF", {chunk("fmt ", pcm_fmt(8)), chunk("data", std::string("\x00\x7F\x80\xFF", 4))}),
    .output_bytes = std::string("\x00\x7F\x80\xFF", 4),
    .usage = riffpeel_usage,
    .succeeded =
        [](const std::string& source, const std::string& destination) {
            return riffpeel_opened(source) + "The output file " + destination + " was opened\n";
        },
    .source_not_opened =
        [](const std::string& source, const std::string&) {
            return riffpeel_banner + "The source file " + source + " was not opened\n";
        },
    .destination_not_opened =
        [](const std::string& source, const std::string& destination) {
            return riffpeel_opened(source) + "The output file " + destination + " was not opened\n";
        },
    .is_source =
        [](const std::string& source, const std::string& destination) {
            return riffpeel_opened(source) + "The output file " + destination + " is the source file\n";
        },
    .write_error =
        [](const std::string& source, const std::string& destination) {
            return riffpeel_opened(source) + "The output file " + destination + " was opened\nThe output file " +
                   destination + " could not be written\n";
        },
};

// GoogleTest finds this printer by its name.
// NOLINTNEXTLINE(readability-identifier-naming)
inline void PrintTo(const ProgramUnderTest& program, std::ostream* out)
{
    *out << program.name;
}

// The names of a table's rows: the programs'.
inline std::string program_name(const ::testing::TestParamInfo<ProgramUnderTest>& row)
{
    return row.param.name;
}

// A table of tests over both programs, instantiated with
// ::testing::Values(pcmz_under_test, riffpeel_under_test) and program_name:
// each test runs once for each program, in a scratch directory of its own.
class ProgramTable : public ScratchTest<::testing::TestWithParam<ProgramUnderTest>> {
protected:
    const ProgramUnderTest& program = GetParam();

    ProgramRun run(const std::vector<std::string>& arguments) const
    {
        return run_program(program.path, arguments, dir.path);
    }

    ProgramRun run(const std::string& source, const std::string& destination) const
    {
        return run(program.arguments(source, destination));
    }
};

#endif
