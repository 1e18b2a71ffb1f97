// SPDX-License-Identifier: MIT
#include "platform/run_skeleton.h"

namespace platform {

namespace {

// Keeps the record of how a run's source and destination fared, and turns it into messages and an
// exit status. The two note functions fill a FilesOutcome as the run goes, storing each fault
// beside the error number or overlap that explains it. report_files reads the record once the run
// is over: it prints the source's fault, then hands the destination's to report_destination, and
// derives the status from both.
void report_destination(const Messages& messages, const FileMessages& texts, const RunPaths& paths,
                        const FilesOutcome& files)
{
    const char* path = paths.destination;
    switch (files.destination) {
    case DestinationFault::none:
        return;
    case DestinationFault::not_opened:
        print_message(messages, texts.destination_not_opened, path);
        print_system_reason(messages, path, files.destination_error);
        return;
    case DestinationFault::is_source:
        print_message(messages, texts.destination_is_source, path);
        print_overlap_reason(messages, paths, files.overlap);
        return;
    case DestinationFault::write_error:
    case DestinationFault::no_memory:
        print_message(messages, texts.destination_write_error, path);
        print_system_reason(messages, path, files.destination_error);
        return;
    }
}

} // namespace

// An open that succeeded changes nothing here, so destination stays none, which run_files takes as
// leave to start the pass.
void note_destination_opened(FilesOutcome& files, const OpenResult& opened)
{
    if (opened.status == OpenStatus::is_source) {
        files.destination = DestinationFault::is_source;
        files.overlap = opened.overlap;
    } else if (opened.status == OpenStatus::failed) {
        files.destination = DestinationFault::not_opened;
        files.destination_error = opened.error;
    }
}

void note_pass_and_close(FilesOutcome& files, const PassEnd& end, const FileSource& source_bytes, OwnedFile& source,
                         FileSink& destination_bytes, OwnedFile& destination)
{
    files.source = end.source;
    if (end.source == SourceEnd::read_error) {
        files.source_error = source_bytes.error();
    }
    // Flushed whatever the pass said, so that the bytes it carries reach the
    // file before the close.
    const bool flushed = destination_bytes.flush();
    // The error number is taken from the sink now, before the closes below can add a failure of
    // their own.
    if (end.write_failed || !flushed) {
        files.destination = DestinationFault::write_error;
        files.destination_error = destination_bytes.error();
    }
    static_cast<void>(close_file(source));
    const int close_error = close_file(destination);
    // The first fault wins: if a write failed with ENOSPC and the close then gives EIO, ENOSPC is
    // what gets reported.
    if (close_error != 0 && files.destination == DestinationFault::none) {
        files.destination = DestinationFault::write_error;
        files.destination_error = close_error;
    }
}

ExitStatus report_files(const Messages& messages, const FileMessages& texts, const RunPaths& paths,
                        const FilesOutcome& files)
{
    if (files.source == SourceEnd::not_opened) {
        print_message(messages, texts.source_not_opened, paths.source);
        print_system_reason(messages, paths.source, files.source_error);
    } else if (files.source == SourceEnd::read_error) {
        print_message(messages, texts.source_read_error, paths.source);
        print_system_reason(messages, paths.source, files.source_error);
    }
    report_destination(messages, texts, paths, files);
    // Source ends that print nothing above still count towards the status.
    return run_status(files.source, files.destination);
}

} // namespace platform
