// SPDX-License-Identifier: MIT
#include "riffpeel/run.h"

#include <string>

#include "platform/kernel_copy.h"
#include "platform/messages.h"
#include "platform/run_skeleton.h"
#include "reasons/command_words.h"
#include "riffpeel/engine/wav_chunks.h"
#include "riffpeel/wav_reasons.h"

namespace riffpeel {

namespace {

using platform::ExitStatus;

// Every fixed message text below and in the reports is kept verbatim, spaces
// and all: scripts parse them.
constexpr const char* banner_title = "WAV to Raw ASCII file Conversion Utility\n";
constexpr const char* banner_notice = " Written by the riffpeel authors; free to use, copy and modify.\n\n";
constexpr const char* usage_line = "Usage: riffpeel sourceWavFile destRawFile\n";
constexpr const char* usage_status = "Success returns errorlevel 0. Error return greater than zero.\n";
constexpr platform::FileMessages file_messages{
    "The source file %s was not opened\n", "The source file %s could not be read\n",
    "The output file %s was not opened\n", "The output file %s is the source file\n",
    "The output file %s could not be written\n"};

// How the walk's status ends the source, as the run's status sees it.
platform::SourceEnd source_end_of(WavStatus status)
{
    switch (status) {
    case WavStatus::not_wav:
    case WavStatus::no_data_chunk:
        return platform::SourceEnd::faulted;
    case WavStatus::read_error:
        return platform::SourceEnd::read_error;
    case WavStatus::found:
        break;
    }
    return platform::SourceEnd::clean;
}

// A reason of the reason lines, after the source's path; `shortened` where
// memory is too short to build it.
template <typename Build>
void print_source_reason(const platform::Messages& messages, const char* path, Build reason, const char* shortened)
{
    platform::print_built(reason, shortened,
                          [&](const char* text) { platform::print_reason_format(messages, "%s: %s", path, text); });
}

template <typename Build>
void print_built_warning(const platform::Messages& messages, Build warning, const char* shortened)
{
    platform::print_built(warning, shortened, [&](const char* text) { platform::print_warning(messages, text); });
}

// riffpeel's steps of the run skeleton: the walk to the data chunk before
// the destination is opened, so that a source that is refused never creates
// or truncates it, then the copy; the opened messages as it goes.
struct Peel {
    platform::Messages messages;
    platform::RunPaths paths;
    BlockBuffer buffer;
    WavLocation location; // what the walk found

    bool allocate()
    {
        buffer = allocate_block_buffer();
        return static_cast<bool>(buffer.bytes);
    }

    platform::SourceEnd before_destination(const platform::OwnedFile& /*source*/, platform::FileSource& source_bytes)
    {
        platform::print_message(messages, "The source file %s was opened\n", paths.source);
        location = find_data_chunk(source_bytes, buffer);
        return source_end_of(location.status);
    }

    platform::PassEnd pass(const platform::OwnedFile& source, const platform::OwnedFile& destination,
                           platform::FileSource& source_bytes, platform::FileSink& destination_bytes)
    {
        platform::print_message(messages, "The output file %s was opened\n", paths.destination);
        const RunNames names{
            paths.source, paths.destination,
            reasons::reads_as_stream(paths.source, source.identity.type == platform::FileType::regular)};
        // A file named on the command line is read to its end, to tell a size
        // that wrapped around 4 GiB from chunks after the data; standard input
        // is left where the data ends, for whatever reads it next.
        const PastTheData past = names.source_is_stream ? PastTheData::unread : PastTheData::counted;
        // The walk read exactly up to the data, so the descriptors stand where
        // the kernel's copy starts; whatever it leaves, the loop copies, and the
        // loop alone reads past the data.
        // Data that may end in a pad byte is copied by the loop alone, which
        // can leave that byte out.
        const std::uint64_t in_kernel = may_end_in_pad_byte(location) ? 0 : location.data_size;
        const platform::KernelCopy moved = platform::copy_in_kernel(source, destination, in_kernel);
        const CopyResult copied =
            copy_data_chunk(source_bytes, destination_bytes, location, buffer, past, moved.copied);
        print_built_warning(
            messages, [&] { return format_warning(names, location); },
            "its data is not 16-bit PCM; its bytes are copied as they are");
        print_built_warning(
            messages, [&] { return left_over_warning(names, location, copied); },
            "more bytes follow the data than its size says; they were not copied");
        print_built_warning(
            messages, [&] { return placeholder_warning(names, location, copied); },
            "more bytes followed the size sox gives a stream it cannot size, and were copied as audio");
        const platform::SourceEnd end =
            copied.status == CopyStatus::read_error ? platform::SourceEnd::read_error : platform::SourceEnd::clean;
        return {end, copied.write_failed};
    }
};

// riffpeel's table of outcomes to messages: its own source faults here, the
// files' through the skeleton's texts.
ExitStatus report(const Peel& peel, const platform::FilesOutcome& files)
{
    const platform::Messages& messages = peel.messages;
    const platform::RunPaths& paths = peel.paths;
    if (files.source == platform::SourceEnd::faulted && peel.location.status == WavStatus::not_wav) {
        platform::print_message(messages, "The source file %s is not a WAV file\n", paths.source);
        print_source_reason(
            messages, paths.source, [&peel] { return not_wav_reason(peel.location); }, "it is not a WAV file");
    } else if (files.source == platform::SourceEnd::faulted && peel.location.status == WavStatus::no_data_chunk) {
        platform::print_message(messages, "The source file %s has no data chunk\n", paths.source);
        print_source_reason(
            messages, paths.source, [&peel] { return no_data_reason(peel.location); }, "it has no data chunk");
    }
    return platform::report_files(messages, file_messages, paths, files);
}

} // namespace

ExitStatus run_riffpeel(int argc, const char* const* argv)
{
    platform::ensure_standard_descriptors();
    platform::block_write_signals();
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
    Peel peel{messages, paths, {}, {}};
    const platform::FilesOutcome files = platform::run_files(paths, peel);
    return report(peel, files);
}

} // namespace riffpeel
