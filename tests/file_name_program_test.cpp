// SPDX-License-Identifier: MIT
// What both programs must get right about the files the command line names,
// on every platform and above all on Windows: names with blanks and with
// characters outside ASCII and outside the legacy code pages, the same file
// under another name, a read-only destination, and the exit status as a
// script sees it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/programs_under_test.h"

namespace fs = std::filesystem;

namespace {

class FileNames : public ProgramTable {};

// Latin letters that the Windows-1252 code page holds, Greek and Japanese
// that it does not, blanks, and a directory of such a name.
TEST_P(FileNames, BlanksAndCharactersBeyondAsciiReachTheFileAsGiven)
{
    // Must exist before the third case writes its source there.
    fs::create_directory(dir / "Répertoire Ω");
    const struct {
        std::string source;
        std::string destination;
    } cases[] = {
        {"in with blanks.bin", "out with blanks.bin"},
        {"entrée ü ß.bin", "Ωμέγα 日本語.bin"},
        {"Répertoire Ω/источник.bin", "Répertoire Ω/目的地 ñ.bin"},
    };
    for (const auto& c : cases) {
        write_file(dir / c.source, program.source_bytes);
        const ProgramRun result = run(c.source, c.destination);
        EXPECT_EQ(result.status, 0) << c.destination;
        EXPECT_EQ(result.output, as_printed(program.succeeded(c.source, c.destination)));
        EXPECT_EQ(read_file(dir / c.destination), program.output_bytes) << c.destination;
        EXPECT_EQ(read_file(dir / c.source), program.source_bytes) << c.source;
    }
}

// The source's own name, then with "./" and with the system's own separator
// before it (one name but on Windows), a hard link, and a symbolic link
// where the user may make one; in ASCII and beyond it.
TEST_P(FileNames, SourceUnderAnotherNameIsRefusedAsDestination)
{
    const struct {
        std::string source;
        std::string hard_link;
        std::string symbolic_link;
    } cases[] = {
        {"in.bin", "hard.bin", "soft.bin"},
        {"son 音.bin", "lien dur 音.bin", "lien Ω.bin"},
    };
    for (const auto& c : cases) {
        write_file(dir / c.source, program.source_bytes);
        std::vector<std::string> names = {c.source, "./" + c.source};
        const std::string native = utf8_string(fs::path(".") / utf8_path(c.source));
        if (native != names.back()) {
            names.push_back(native);
        }
        std::error_code error;
        fs::create_hard_link(dir / c.source, dir / c.hard_link, error);
        ASSERT_FALSE(error) << "hard links work on NTFS and on Wine too: " << error.message();
        names.push_back(c.hard_link);
        fs::create_symlink(utf8_path(c.source), dir / c.symbolic_link, error);
        if (!error) {
            names.push_back(c.symbolic_link);
        }
        for (const std::string& name : names) {
            const ProgramRun result = run(c.source, name);
            EXPECT_EQ(result.status, 3) << name;
            EXPECT_EQ(result.output, as_printed(program.is_source(c.source, name)));
            EXPECT_EQ(read_file(dir / c.source), program.source_bytes) << name;
        }
    }
}

TEST_P(FileNames, ReadOnlyDestinationIsNotOpened)
{
    write_file(dir / "in.bin", program.source_bytes);
    const std::string destination = "lecture seule é.bin";
    write_file(dir / destination, "keep");
    fs::permissions(dir / destination, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const bool writable = std::ofstream(dir / destination, std::ios::app).is_open();
    if (!writable) {
        const ProgramRun result = run("in.bin", destination);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.output, as_printed(program.destination_not_opened("in.bin", destination)));
        EXPECT_EQ(read_file(dir / destination), "keep");
    }
    // A read-only file could not be removed with the directory on Windows.
    fs::permissions(dir / destination, fs::perms::owner_write, fs::perm_options::add);
    if (writable) {
        ASSERT_EQ(std::getenv("PCMZ_REQUIRE_READ_ONLY"), nullptr) << "a read-only file was opened for writing";
        GTEST_SKIP() << "this user may write read-only files";
    }
}

// The statuses as a batch file on Windows (%ERRORLEVEL%) or a shell script
// elsewhere ($?) sees them, one script running the program four times.
TEST_P(FileNames, ExitStatusIsWhatAScriptSees)
{
    write_file(dir / "in.bin", program.source_bytes);
    const std::vector<std::vector<std::string>> runs = {
        {},
        program.arguments("missing.bin", "out.bin"),
        program.arguments("in.bin", "nowhere/out.bin"),
        program.arguments("in.bin", "out.bin"),
    };
#ifdef _WIN32
    const std::string script_name = "status.cmd";
    std::string script = "@echo off\r\n";
    const std::string after_each_run = " > nul\r\necho errorlevel %ERRORLEVEL%\r\n";
    const std::string shell = utf8_string(dir / script_name);
    const std::vector<std::string> shell_arguments;
#else
    const std::string script_name = "status.sh";
    std::string script;
    const std::string after_each_run = " > /dev/null\necho \"errorlevel $?\"\n";
    const std::string shell = "sh";
    const std::vector<std::string> shell_arguments = {script_name};
#endif
    for (const auto& arguments : runs) {
        script += command_line(program.path, arguments) + after_each_run;
    }
    write_file(dir / script_name, script);
    const ProgramRun result = run_host_program(shell, shell_arguments, dir.path);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, as_printed("errorlevel 1\nerrorlevel 2\nerrorlevel 3\nerrorlevel 0\n"));
    EXPECT_EQ(read_file(dir / "out.bin"), program.output_bytes);
}

INSTANTIATE_TEST_SUITE_P(Programs, FileNames, ::testing::Values(pcmz_under_test, riffpeel_under_test), program_name);

} // namespace
