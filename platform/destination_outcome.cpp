// SPDX-License-Identifier: MIT
#include "destination_outcome.h"

namespace platform {

// A status other than these two leaves the outcome as it was, so a fault noted earlier stands.
// Only the detail that belongs to the fault is copied: `overlap` for is_source, the error number
// for not_opened.
void note_open_result(DestinationOutcome& outcome, const OpenResult& opened)
{
    if (opened.status == OpenStatus::is_source) {
        outcome.fault = DestinationFault::is_source;
        outcome.overlap = opened.overlap;
    } else if (opened.status == OpenStatus::failed) {
        outcome.fault = DestinationFault::not_opened;
        outcome.error = opened.error;
    }
}

void note_writes_and_close(DestinationOutcome& outcome, bool failed, int write_error, OwnedStream& destination)
{
    if (failed) {
        outcome.fault = DestinationFault::write_error;
        outcome.error = write_error;
    }
    // The close comes after a failed write too, and its error yields to any fault already held: a
    // write failing with ENOSPC, then a close failing with EIO, is reported as ENOSPC. After good
    // writes the same EIO becomes a write_error, since data can still be lost at close.
    const int close_error = close_stream(destination);
    if (close_error != 0 && outcome.fault == DestinationFault::none) {
        outcome.fault = DestinationFault::write_error;
        outcome.error = close_error;
    }
}

void report_destination_fault(const Messages& messages, const DestinationMessages& texts, const RunPaths& paths,
                              const DestinationOutcome& outcome)
{
    const char* path = paths.destination;
    switch (outcome.fault) {
    case DestinationFault::none:
        return;
    case DestinationFault::not_opened:
        print_message(messages, texts.not_opened, path);
        print_system_reason(messages, path, outcome.error);
        return;
    case DestinationFault::is_source:
        print_message(messages, texts.is_source, path);
        print_overlap_reason(messages, paths, outcome.overlap);
        return;
    // Both faults share one text, and the reason line comes from `error`, so whoever notes
    // no_memory has to set that number too.
    case DestinationFault::write_error:
    case DestinationFault::no_memory:
        print_message(messages, texts.write_error, path);
        print_system_reason(messages, path, outcome.error);
        return;
    }
}

// The order of the tests is the ranking. A faulted source with a failed write gives 5, not 4; a
// source that was not opened gives 2 whatever the destination holds.
ExitStatus run_status(SourceEnd source, const DestinationOutcome& destination)
{
    if (source == SourceEnd::not_opened) {
        return ExitStatus::source_not_opened;
    }
    switch (destination.fault) {
    case DestinationFault::none:
        break;
    case DestinationFault::not_opened:
    case DestinationFault::is_source:
        return ExitStatus::destination_not_opened;
    case DestinationFault::write_error:
    case DestinationFault::no_memory:
        return ExitStatus::write_error;
    }
    // Only a destination without a fault gets here, and not_opened has already returned, so the
    // source is either clean (0) or faulted (4).
    return source == SourceEnd::faulted ? ExitStatus::source_fault : ExitStatus::success;
}

} // namespace platform
