// SPDX-License-Identifier: MIT
// Runs a built program through the shell and captures what it printed.
#ifndef PCMZ_TESTS_SUPPORT_PROGRAM_RUNNER_H
#define PCMZ_TESTS_SUPPORT_PROGRAM_RUNNER_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/program_messages.h"
#include "support/scratch_directory.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

struct ProgramRun {
    int status = -1;
    std::string output; // standard output
    std::string errors; // standard error
};

inline std::string quote_argument(const std::string& argument)
{
#ifdef _WIN32
    return "\"" + argument + "\"";
#else
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
#endif
}

#ifndef PCMZ_TEST_EMULATOR
#error "PCMZ_TEST_EMULATOR: the words that start a program of this build, none for a native one"
#endif

// A shell command that starts `program`, a program of this build: through
// the emulator where the build is for another machine, since this one has no
// binfmt registration to start it by itself.
inline std::string program_command(const std::string& program)
{
    std::string command;
    for (const std::string& word : std::vector<std::string>{PCMZ_TEST_EMULATOR}) {
        command += quote_argument(word) + ' ';
    }
    return command + quote_argument(program);
}

// `command` followed by `arguments`, each quoted.
inline std::string with_arguments(std::string command, const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        command += ' ';
        command += quote_argument(argument);
    }
    return command;
}

// The command line that runs `program`, a program of this build, with
// `arguments`.
inline std::string command_line(const std::string& program, const std::vector<std::string>& arguments)
{
    return with_arguments(program_command(program), arguments);
}

// Runs a shell command line in `directory` (cmd.exe's on Windows); its
// standard output and standard error are kept apart, byte for byte (on
// Windows the program's own CR LF line ends included). Redirections inside
// the command come before the captures, which apply to it as a whole.
inline ProgramRun run_command(const std::string& shell_command, const std::filesystem::path& directory)
{
    const std::filesystem::path captured = directory / "..stdout";
    const std::filesystem::path captured_errors = directory / "..stderr";
    std::string command;
#ifdef _WIN32
    command = "cd /d " + quote_argument(utf8_string(directory)) + " && " + shell_command;
#else
    command = "cd " + quote_argument(utf8_string(directory)) + " && { " + shell_command + "\n}";
#endif
    command += " > " + quote_argument(utf8_string(captured));
    command += " 2> " + quote_argument(utf8_string(captured_errors));
    std::fflush(nullptr);
#ifdef _WIN32
    // cmd.exe strips the outer quotes of a command line that starts with one.
    command.insert(command.begin(), '"');
    command += '"';
    // The wide call hands cmd.exe every character of a UTF-8 command, where
    // std::system would squeeze it through this process's code page.
    const int raw = _wsystem(utf8_path(command).c_str());
#else
    const int raw = std::system(command.c_str());
#endif
    ProgramRun run;
#ifdef _WIN32
    run.status = raw;
#else
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    run.output = read_file(captured);
    run.errors = read_file(captured_errors);
    std::filesystem::remove(captured);
    std::filesystem::remove(captured_errors);
    return run;
}

// Runs `program`, a program of this build, with `arguments` in `directory`,
// as run_command does.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& directory)
{
    return run_command(command_line(program, arguments), directory);
}

// Runs `program`, one of this machine's own (a shell), as run_command does.
inline ProgramRun run_host_program(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& directory)
{
    return run_command(with_arguments(quote_argument(program), arguments), directory);
}

#endif
