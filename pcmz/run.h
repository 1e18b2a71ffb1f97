// SPDX-License-Identifier: MIT
// The pcmz command: arguments, files, the pass, messages and exit status.
#ifndef PCMZ_RUN_H
#define PCMZ_RUN_H

#include "platform/exit_status.h"

namespace pcmz {

platform::ExitStatus run_pcmz(int argc, const char* const* argv);

} // namespace pcmz

#endif
