// SPDX-License-Identifier: MIT
// The exit statuses of both programs, and the rule that picks a run's from
// how its source and its destination ended. The values are documented and
// scripts test them, so they never change; the two programs share each one
// that means the same to both.
#ifndef PLATFORM_EXIT_STATUS_H
#define PLATFORM_EXIT_STATUS_H

namespace platform {

enum class ExitStatus : int {
    success = 0,
    usage_error = 1,
    source_not_opened = 2,
    destination_not_opened = 3, // or it is the source file
    // The source was opened but could not be taken whole: for pcmz bad text,
    // half a sample or a read error; for riffpeel not a WAV file, no data
    // chunk or a read error.
    source_fault = 4,
    write_error = 5,
};

[[nodiscard]] constexpr int exit_code(ExitStatus status)
{
    return static_cast<int>(status);
}

// How a run's source ended.
enum class SourceEnd {
    clean,
    not_opened,
    faulted,    // opened, then refused by the program or cut short
    read_error, // a read failed: the source's file holds the error number
};

// What went wrong with a run's destination.
enum class DestinationFault {
    none,
    not_opened,
    is_source,
    write_error,
    no_memory, // the run's buffers could not be had; nothing was opened
};

// A source that was never opened outranks everything, then a fault of the
// destination's, then any other fault of the source's.
[[nodiscard]] constexpr ExitStatus run_status(SourceEnd source, DestinationFault destination)
{
    if (source == SourceEnd::not_opened) {
        return ExitStatus::source_not_opened;
    }
    switch (destination) {
    case DestinationFault::none:
        break;
    case DestinationFault::not_opened:
    case DestinationFault::is_source:
        return ExitStatus::destination_not_opened;
    case DestinationFault::write_error:
    case DestinationFault::no_memory:
        return ExitStatus::write_error;
    }
    return source == SourceEnd::clean ? ExitStatus::success : ExitStatus::source_fault;
}

} // namespace platform

#endif
