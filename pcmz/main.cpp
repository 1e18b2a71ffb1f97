// SPDX-License-Identifier: MIT
#include "pcmz/run.h"

// Hands the arguments to run_pcmz and exits with its status.
int main(int argc, char** argv)
{
    return platform::exit_code(pcmz::run_pcmz(argc, argv));
}
