// SPDX-License-Identifier: MIT
#include "riffpeel/run.h"

// Runs the command and turns its status into the exit code.
int main(int argc, char** argv)
{
    return platform::exit_code(riffpeel::run_riffpeel(argc, argv));
}
