// SPDX-License-Identifier: MIT
#include "run.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "command_words.h"
#include "conversion.h"
#include "destination_outcome.h"
#include "pass_reasons.h"
#include "run_files.h"

namespace pcmz {

namespace {

using platform::DestinationFault;
using platform::ExitStatus;

// Every fixed message text below and in the reports is kept verbatim, spaces
// and all: scripts parse them.
constexpr const char* usage_title = "u-law encoder/decoder\n\n";
constexpr const char* usage_line = "Usage : pcmz.exe [e/d] [b/t] SrcFileName [b/t] DestFileName\n";
constexpr const char* usage_direction = "        e/d : encoding/decoding\n";
constexpr const char* usage_forms = "        b/t : binary/text\n\n";
// Right-aligned to end in the same column as the usage line.
constexpr const char* usage_notice = "                        pcmz - free to use, copy and modify\n\n";
constexpr const char* direction_hint = "                   * e or d\n\n";
constexpr const char* source_form_hint = "                         * b or t\n\n";
constexpr const char* destination_form_hint = "                                           * b or t\n\n";
constexpr platform::DestinationMessages destination_messages{"File(%s) Open Error.\n", "File(%s) Is The Source File.\n",
                                                             "File(%s) Write Error.\n"};

void print_usage(const platform::Messages& messages, int argc)
{
    platform::print_text(messages, usage_title);
    platform::print_text(messages, usage_line);
    platform::print_text(messages, usage_direction);
    platform::print_text(messages, usage_forms);
    platform::print_text(messages, usage_notice);
    platform::print_reason_format(messages, "5 arguments expected, %d given", argc > 0 ? argc - 1 : 0);
}

// `what` names the argument: "a direction (e or d)".
void print_hint(const platform::Messages& messages, const char* hint, const char* argument, const char* what)
{
    platform::print_text(messages, usage_line);
    platform::print_text(messages, hint);
    platform::print_reason_format(messages, "\"%s\" is not %s", argument, what);
}

// Matches the whole argument against one of two single letters.
template <typename Choice>
std::optional<Choice> parse_letter(const char* argument, char first_letter, Choice first, char second_letter,
                                   Choice second)
{
    if (argument[0] == '\0' || argument[1] != '\0') {
        return std::nullopt;
    }
    if (argument[0] == first_letter) {
        return first;
    }
    if (argument[0] == second_letter) {
        return second;
    }
    return std::nullopt;
}

std::optional<Form> parse_form(const char* argument)
{
    return parse_letter(argument, 'b', Form::binary, 't', Form::text);
}

// What went wrong in a run, on either side; both sides may have failed.
enum class SourceFault { none, not_opened, bad_text, half_sample, read_error };

struct RunOutcome {
    SourceFault source = SourceFault::none;
    int source_error = 0; // the system's error number, where it has one
    platform::DestinationOutcome destination;
    PassResult pass; // what the pass said of the source
    // For a source that is a stream: this run as a step of a pipeline, for
    // the container warning.
    std::string pipeline_step;
};

void report_source_fault(const platform::Messages& messages, const platform::RunPaths& paths, const RunOutcome& outcome)
{
    switch (outcome.source) {
    case SourceFault::none:
        return;
    case SourceFault::not_opened:
        platform::print_message(messages, "File(%s) Open Error.\n", paths.source);
        platform::print_system_reason(messages, paths.source, outcome.source_error);
        return;
    case SourceFault::bad_text:
        std::fprintf(messages.stream, "File(%s) Format Error in line %llu.\n", paths.source,
                     static_cast<unsigned long long>(outcome.pass.line));
        platform::print_error_lines(messages, bad_text_reason(paths.source, outcome.pass).c_str());
        return;
    case SourceFault::half_sample:
        platform::print_message(messages, "File(%s) Ends In Half A Sample: Last Byte Not Converted.\n", paths.source);
        platform::print_reason_format(messages, "%s: an odd number of bytes: the last one is half of a 16-bit sample",
                                      paths.source);
        return;
    case SourceFault::read_error:
        platform::print_message(messages, "File(%s) Read Error.\n", paths.source);
        platform::print_system_reason(messages, paths.source, outcome.source_error);
        return;
    }
}

// How the source ended, as the status sees it.
platform::SourceEnd source_end_of(SourceFault fault)
{
    if (fault == SourceFault::none) {
        return platform::SourceEnd::clean;
    }
    return fault == SourceFault::not_opened ? platform::SourceEnd::not_opened : platform::SourceEnd::faulted;
}

// The one place that prints how a run ended and picks its status.
ExitStatus report_outcome(const platform::Messages& messages, const platform::RunPaths& paths,
                          const RunOutcome& outcome)
{
    platform::print_error_lines(messages, container_warning(paths.source, outcome.pass, outcome.pipeline_step).c_str());
    report_source_fault(messages, paths, outcome);
    platform::report_destination_fault(messages, destination_messages, paths, outcome.destination);
    const ExitStatus status = platform::run_status(source_end_of(outcome.source), outcome.destination);
    if (status == ExitStatus::success) {
        platform::print_text(messages, "Conversion Succeed.\n\n");
    }
    return status;
}

SourceFault source_fault_of(PassStatus status)
{
    switch (status) {
    case PassStatus::bad_text:
        return SourceFault::bad_text;
    case PassStatus::half_sample:
        return SourceFault::half_sample;
    case PassStatus::read_error:
        return SourceFault::read_error;
    case PassStatus::complete:
    case PassStatus::write_error:
        break;
    }
    return SourceFault::none;
}

// This run's command as a step of a pipeline, reading standard input.
std::string pipeline_step(const ConversionMode& mode, const char* destination_path)
{
    const auto letter = [](Form form) { return form == Form::binary ? " b" : " t"; };
    return std::string("pcmz ") + (mode.direction == Direction::encode ? "e" : "d") + letter(mode.source_form) + " -" +
           letter(mode.destination_form) + " " + shell_word(destination_path);
}

// Opens both files, runs the pass and closes both, noting every fault.
RunOutcome convert(const ConversionMode& mode, const platform::RunPaths& paths)
{
    RunOutcome outcome;
    // Before either file is opened, so that memory too short for the
    // buffers leaves the destination as it was, neither created nor
    // truncated.
    const OwnedPassBuffers buffers = allocate_pass_buffers();
    if (!buffers) {
        outcome.destination = {DestinationFault::no_memory, ENOMEM};
        return outcome;
    }
    platform::OwnedStream source;
    const platform::OpenResult source_opened = platform::open_source(paths.source, paths.destination, source);
    if (source_opened.status == platform::OpenStatus::failed) {
        outcome.source = SourceFault::not_opened;
        outcome.source_error = source_opened.error;
        return outcome;
    }
    if (source_opened.status == platform::OpenStatus::is_source) {
        platform::note_open_result(outcome.destination, source_opened);
        return outcome;
    }
    platform::OwnedStream destination;
    platform::note_open_result(outcome.destination, platform::open_destination(paths.destination, source, destination));
    if (outcome.destination.fault != DestinationFault::none) {
        return outcome;
    }

    if (reads_as_stream(paths.source, source.identity.kind == platform::FileKind::regular)) {
        outcome.pipeline_step = pipeline_step(mode, paths.destination);
    }
    platform::FileSource source_bytes(source);
    platform::FileSink destination_bytes(destination);
    outcome.pass = run_pass(mode, source_bytes, destination_bytes, *buffers);
    outcome.source = source_fault_of(outcome.pass.status);
    if (outcome.source == SourceFault::read_error) {
        outcome.source_error = source_bytes.error();
    }
    // A source is only read: how its close ends changes nothing.
    platform::close_stream(source);
    platform::note_writes_and_close(outcome.destination, outcome.pass.write_failed, destination_bytes.error(),
                                    destination);
    return outcome;
}

} // namespace

ExitStatus run_pcmz(int argc, const char* const* argv)
{
    platform::ensure_standard_descriptors();
    platform::block_broken_pipe_signal();
    if (argc != 6) {
        // No argument can be told for the destination.
        print_usage(platform::messages_for("pcmz", nullptr), argc);
        return ExitStatus::usage_error;
    }
    const platform::RunPaths paths{argv[3], argv[5]};
    // The hints too go where the run's other messages would, so that none
    // lands in the data of a destination that is standard output.
    const platform::Messages messages = platform::messages_for("pcmz", paths.destination);
    const std::optional<Direction> direction = parse_letter(argv[1], 'e', Direction::encode, 'd', Direction::decode);
    if (!direction) {
        print_hint(messages, direction_hint, argv[1], "a direction (e or d)");
        return ExitStatus::usage_error;
    }
    const std::optional<Form> source_form = parse_form(argv[2]);
    if (!source_form) {
        print_hint(messages, source_form_hint, argv[2], "a source form (b or t)");
        return ExitStatus::usage_error;
    }
    const std::optional<Form> destination_form = parse_form(argv[4]);
    if (!destination_form) {
        print_hint(messages, destination_form_hint, argv[4], "a destination form (b or t)");
        return ExitStatus::usage_error;
    }
    const ConversionMode mode{*direction, *source_form, *destination_form};
    return report_outcome(messages, paths, convert(mode, paths));
}

} // namespace pcmz
