// SPDX-License-Identifier: MIT
// The riffpeel command: banner, arguments, files, the copy, messages and
// exit status.
#ifndef RIFFPEEL_RUN_H
#define RIFFPEEL_RUN_H

#include "platform/exit_status.h"

namespace riffpeel {

platform::ExitStatus run_riffpeel(int argc, const char* const* argv);

} // namespace riffpeel

#endif
