#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times riffpeel alone, the way bench/run.sh times every job: against its
# I/O floor (the WAV header read, then 1 MiB reads, written from the buffer
# they were read into in whole 1 MiB blocks) and cat, 15 rounds in turns,
# the median of the rounds' ratios, then again with the destination on
# tmpfs, and checks peak memory. Exits 1 when riffpeel takes more than
# 1.05 times the floor or longer than cat, or its memory is over 8 MiB or
# grows with the file.
#
#   bench/riffpeel_bench.sh [RUN_SH_OPTIONS] [BUILD_DIR [RUNS]]
#
# Takes run.sh's options (--before DIR, --riffpeel PROGRAM, --mib N, ...);
# BUILD_DIR defaults to build/release, RUNS to 15, the memory check's large
# file to BENCH_MIB (default 256) MiB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/bench/run.sh" --only '^riffpeel$' --no-peers --memory-mib "${BENCH_MIB:-256}" "$@"
