// SPDX-License-Identifier: MIT
#include "riffpeel_run.h"

#include <cerrno>
#include <cstdio>

#include "command_words.h"
#include "destination_outcome.h"
#include "kernel_copy.h"
#include "run_files.h"
#include "wav_chunks.h"
#include "wav_reasons.h"

namespace riffpeel {

namespace {

using platform::DestinationFault;
using platform::ExitStatus;

// Every fixed message text below and in the reports is kept verbatim, spaces
// and all: scripts parse them.
constexpr const char* banner_title = "WAV to Raw ASCII file Conversion Utility\n";
constexpr const char* banner_notice = " Written by the riffpeel authors; free to use, copy and modify.\n\n";
constexpr const char* usage_line = "Usage: riffpeel sourceWavFile destRawFile\n";
constexpr const char* usage_status = "Success returns errorlevel 0. Error return greater than zero.\n";
constexpr platform::DestinationMessages destination_messages{"The output file %s was not opened\n",
                                                             "The output file %s is the source file\n",
                                                             "The output file %s could not be written\n"};

// What went wrong in a run, on either side; both sides may have failed.
enum class SourceFault { none, not_opened, not_wav, no_data_chunk, read_error };

struct RunOutcome {
    SourceFault source = SourceFault::none;
    int source_error = 0; // the system's error number, where it has one
    platform::DestinationOutcome destination;
    WavLocation location; // what the walk found
};

void report_source_fault(const platform::Messages& messages, const platform::RunPaths& paths, const RunOutcome& outcome)
{
    switch (outcome.source) {
    case SourceFault::none:
        return;
    case SourceFault::not_opened:
        platform::print_message(messages, "The source file %s was not opened\n", paths.source);
        platform::print_system_reason(messages, paths.source, outcome.source_error);
        return;
    case SourceFault::not_wav:
        platform::print_message(messages, "The source file %s is not a WAV file\n", paths.source);
        platform::print_error_lines(messages, not_wav_reason(paths.source, outcome.location).c_str());
        return;
    case SourceFault::no_data_chunk:
        platform::print_message(messages, "The source file %s has no data chunk\n", paths.source);
        platform::print_error_lines(messages, no_data_reason(paths.source, outcome.location).c_str());
        return;
    case SourceFault::read_error:
        platform::print_message(messages, "The source file %s could not be read\n", paths.source);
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
    report_source_fault(messages, paths, outcome);
    platform::report_destination_fault(messages, destination_messages, paths, outcome.destination);
    return platform::run_status(source_end_of(outcome.source), outcome.destination);
}

SourceFault source_fault_of(WavStatus status)
{
    switch (status) {
    case WavStatus::not_wav:
        return SourceFault::not_wav;
    case WavStatus::no_data_chunk:
        return SourceFault::no_data_chunk;
    case WavStatus::read_error:
        return SourceFault::read_error;
    case WavStatus::found:
        break;
    }
    return SourceFault::none;
}

// Opens the source, walks its header, opens the destination, copies and
// closes both, printing the opened messages as it goes and noting every
// fault.
RunOutcome peel(const platform::Messages& messages, const platform::RunPaths& paths)
{
    RunOutcome outcome;
    // Before either file is opened, so that memory too short for the buffer
    // leaves the destination as it was, neither created nor truncated.
    BlockBuffer buffer = allocate_block_buffer();
    if (!buffer.bytes) {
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
        // A FIFO named twice, refused before it is opened or read.
        platform::note_open_result(outcome.destination, source_opened);
        return outcome;
    }
    platform::print_message(messages, "The source file %s was opened\n", paths.source);

    // The header is walked before the destination is opened, so a source
    // that is refused never creates or truncates the destination.
    platform::FileSource source_bytes(source);
    outcome.location = find_data_chunk(source_bytes, buffer);
    outcome.source = source_fault_of(outcome.location.status);
    if (outcome.source == SourceFault::read_error) {
        outcome.source_error = source_bytes.error();
    }
    if (outcome.source != SourceFault::none) {
        return outcome;
    }
    platform::OwnedStream destination;
    platform::note_open_result(outcome.destination, platform::open_destination(paths.destination, source, destination));
    if (outcome.destination.fault != DestinationFault::none) {
        return outcome;
    }
    platform::print_message(messages, "The output file %s was opened\n", paths.destination);

    platform::FileSink destination_bytes(destination);
    const RunNames names{paths.source, paths.destination,
                         reads_as_stream(paths.source, source.identity.kind == platform::FileKind::regular)};
    // A file named on the command line is read to its end, to tell a size
    // that wrapped around 4 GiB from chunks after the data; standard input
    // is left where the data ends, for whatever reads it next.
    const PastTheData past = names.source_is_stream ? PastTheData::unread : PastTheData::counted;
    // The walk read exactly up to the data, so the descriptors stand where
    // the kernel's copy starts; whatever it leaves, the loop copies, and the
    // loop alone reads past the data.
    const platform::KernelCopy moved = platform::copy_in_kernel(source, destination, outcome.location.data_size);
    const CopyResult copied =
        copy_data_chunk(source_bytes, destination_bytes, outcome.location, buffer, past, moved.copied);
    platform::print_error_lines(messages, format_warning(names, outcome.location).c_str());
    platform::print_error_lines(messages, left_over_warning(names, outcome.location, copied).c_str());
    if (copied.status == CopyStatus::read_error) {
        outcome.source = SourceFault::read_error;
        outcome.source_error = source_bytes.error();
    }
    // A source is only read: how its close ends changes nothing.
    platform::close_stream(source);
    platform::note_writes_and_close(outcome.destination, copied.write_failed, destination_bytes.error(), destination);
    return outcome;
}

} // namespace

ExitStatus run_riffpeel(int argc, const char* const* argv)
{
    platform::ensure_standard_descriptors();
    platform::block_broken_pipe_signal();
    const platform::Messages messages = platform::messages_for("riffpeel", argc == 3 ? argv[2] : nullptr);
    platform::print_text(messages, banner_title);
    platform::print_text(messages, banner_notice);
    if (argc != 3) {
        platform::print_text(messages, usage_line);
        platform::print_text(messages, usage_status);
        platform::print_reason_format(messages, "2 arguments expected, %d given", argc > 0 ? argc - 1 : 0);
        return ExitStatus::usage_error;
    }
    const platform::RunPaths paths{argv[1], argv[2]};
    return report_outcome(messages, paths, peel(messages, paths));
}

} // namespace riffpeel
