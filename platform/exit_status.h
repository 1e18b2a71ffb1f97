// SPDX-License-Identifier: MIT
// The exit statuses of both programs. The values are documented and scripts
// test them, so they never change; the two programs share each one that
// means the same to both.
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

constexpr int exit_code(ExitStatus status)
{
    return static_cast<int>(status);
}

} // namespace platform

#endif
