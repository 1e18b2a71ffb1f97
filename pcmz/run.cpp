// SPDX-License-Identifier: MIT
#include "pcmz/run.h"

#include <optional>
#include <string>

#include "io/file_kind.h"
#include "pcmz/engine/conversion.h"
#include "pcmz/pass_reasons.h"
#include "platform/messages.h"
#include "platform/run_skeleton.h"
#include "reasons/command_words.h"

namespace pcmz {

namespace {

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
constexpr platform::FileMessages file_messages{"File(%s) Open Error.\n", "File(%s) Read Error.\n",
                                               "File(%s) Open Error.\n", "File(%s) Is The Source File.\n",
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

// This run's command as a step of a pipeline, reading standard input.
std::string pipeline_step(const ConversionMode& mode, const char* destination_path)
{
    const auto letter = [](Form form) { return form == Form::binary ? " b" : " t"; };
    return std::string("pcmz ") + (mode.direction == Direction::encode ? "e" : "d") + letter(mode.source_form) + " -" +
           letter(mode.destination_form) + " " + reasons::shell_word(destination_path);
}

// How a pass's status ends the source, as the run's status sees it.
platform::SourceEnd source_end_of(PassStatus status)
{
    switch (status) {
    case PassStatus::bad_text:
    case PassStatus::half_sample:
        return platform::SourceEnd::faulted;
    case PassStatus::read_error:
        return platform::SourceEnd::read_error;
    case PassStatus::complete:
    case PassStatus::write_error:
        break;
    }
    return platform::SourceEnd::clean;
}

// pcmz's steps of the run skeleton: the pass, and what it saw of the source.
struct Conversion {
    ConversionMode mode;
    platform::RunPaths paths;
    OwnedPassBuffers buffers;
    PassResult result;
    // A source that a command of its own could not read again: the warnings'
    // commands show this run as a step of a pipeline instead.
    bool source_is_stream = false;

    bool allocate()
    {
        buffers = allocate_pass_buffers();
        return static_cast<bool>(buffers);
    }

    static platform::SourceEnd before_destination(const platform::OwnedFile& /*source*/,
                                                  platform::FileSource& /*source_bytes*/)
    {
        return platform::SourceEnd::clean;
    }

    platform::PassEnd pass(const platform::OwnedFile& source, const platform::OwnedFile& /*destination*/,
                           platform::FileSource& source_bytes, platform::FileSink& destination_bytes)
    {
        source_is_stream = reasons::reads_as_stream(paths.source, source.identity.type == platform::FileType::regular);
        result = run_pass(mode, source_bytes, destination_bytes, *buffers);
        return {source_end_of(result.status), result.write_failed};
    }
};

// pcmz's table of outcomes to messages: its own source faults here, the
// files' through the skeleton's texts.
ExitStatus report(const platform::Messages& messages, const Conversion& conversion, const platform::FilesOutcome& files)
{
    const platform::RunPaths& paths = conversion.paths;
    const PassResult& result = conversion.result;
    const auto warn = [&messages](const char* text) { platform::print_warning(messages, text); };
    const auto say_of_source = [&messages, &paths](const char* text) {
        platform::print_reason_format(messages, "%s: %s", paths.source, text);
    };
    if (io::file_kind_name(result.container) != nullptr) {
        platform::print_built(
            [&conversion, &paths, &result] {
                const std::string step =
                    conversion.source_is_stream ? pipeline_step(conversion.mode, paths.destination) : std::string();
                return container_warning(paths.source, result, step);
            },
            "the source is a container file, not raw samples; its bytes are converted as they are, header included",
            warn);
    }
    if (result.begins_as_text) {
        platform::print_built(
            [&conversion, &paths, &result] {
                return text_as_binary_warning(paths.source, result, conversion.mode, paths.destination,
                                              conversion.source_is_stream);
            },
            "the source looks like hex text, not binary; its bytes are converted as they are", warn);
    }
    if (result.two_digit_values != 0) {
        platform::print_built([&paths, &result] { return two_digit_codes_warning(paths.source, result); },
                              "the source holds only values of at most two hex digits, each read as a pair of codes",
                              warn);
    }
    if (files.source == platform::SourceEnd::faulted && result.status == PassStatus::bad_text) {
        platform::print_message(messages, "File(%s) Format Error in line %llu.\n", paths.source, result.line);
        platform::print_built([&result] { return bad_text_reason(result); }, "bad text", say_of_source);
    } else if (files.source == platform::SourceEnd::faulted && result.status == PassStatus::half_sample) {
        platform::print_message(messages, "File(%s) Ends In Half A Sample: Last Byte Not Converted.\n", paths.source);
        platform::print_reason_format(messages, "%s: an odd number of bytes: the last one is half of a 16-bit sample",
                                      paths.source);
    }
    const ExitStatus status = platform::report_files(messages, file_messages, paths, files);
    if (status == ExitStatus::success) {
        platform::print_text(messages, "Conversion Succeed.\n\n");
    }
    return status;
}

} // namespace

ExitStatus run_pcmz(int argc, const char* const* argv)
{
    platform::ensure_standard_descriptors();
    platform::block_write_signals();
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
    Conversion conversion{mode, paths, {}, {}, false};
    const platform::FilesOutcome files = platform::run_files(paths, conversion);
    return report(messages, conversion, files);
}

} // namespace pcmz
