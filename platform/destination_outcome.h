// SPDX-License-Identifier: MIT
// How a run's destination fared, the same way in both programs: what went
// wrong with it, the message each program prints for that, and the status it
// and the source's end make together. Each program keeps its own message texts and its own source side.
#ifndef PLATFORM_DESTINATION_OUTCOME_H
#define PLATFORM_DESTINATION_OUTCOME_H

#include "exit_status.h"
#include "run_files.h"

namespace platform {

enum class DestinationFault {
    none,
    not_opened,
    is_source,
    write_error,
    no_memory, // the run's buffers could not be had; nothing was opened
};

struct DestinationOutcome {
    DestinationFault fault = DestinationFault::none;
    int error = 0;                                    // the system's error number, where it has one
    SourceOverlap overlap = SourceOverlap::same_file; // for is_source
};

// A program's fixed texts for its destination, each with one %s for the path.
struct DestinationMessages {
    const char* not_opened = nullptr;
    const char* is_source = nullptr;
    const char* write_error = nullptr; // for no_memory too
};

// Notes the outcome of open_destination (or of open_source, where it found
// the destination to be the source before opening it).
void note_open_result(DestinationOutcome& outcome, const OpenResult& opened);

// Notes a failed write or flush (`failed`, with the sink's error number), then
// closes the destination and notes a failed close where nothing failed before.
void note_writes_and_close(DestinationOutcome& outcome, bool failed, int write_error, OwnedStream& destination);

// The destination's message and reason line, if it had a fault.
void report_destination_fault(const Messages& messages, const DestinationMessages& texts, const RunPaths& paths,
                              const DestinationOutcome& outcome);

// How a run's source ended, as far as its status goes.
enum class SourceEnd {
    clean,
    not_opened,
    faulted, // opened, then refused or not read to its end
};

// The status of a whole run: a source that was never opened outranks
// everything, then a fault of the destination's, then any other fault of
// the source's.
ExitStatus run_status(SourceEnd source, const DestinationOutcome& destination);

} // namespace platform

#endif
