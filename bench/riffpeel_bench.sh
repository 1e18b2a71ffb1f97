#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times riffpeel alone, the way bench/run.sh times every job: against its
# I/O floor (1 MiB reads after the WAV header, written from the buffer
# they were read into, in whole 1 MiB blocks) and cat, 15 rounds in turns,
# the median of the rounds' ratios, then again with the destination on
# tmpfs, and checks peak memory. Exits 1 when riffpeel takes more than
# 1.05 times the floor or longer than cat, or its memory is over 8 MiB or
# grows with the file.
#
#   bench/riffpeel_bench.sh [--before DIR] [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release, RUNS to 15; --before times an older
# build in the same rounds. BENCH_MIB sets the size of the files (default
# 256) and BENCH_DIR where they go.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=()
if [ "${1:-}" = --before ]; then
    before=(--before "$2")
    shift 2
fi
exec "$root/bench/run.sh" --only '^riffpeel$' --no-peers --memory-mib "${BENCH_MIB:-256}" "${before[@]}" \
    "${1:-$root/build/release}" "${2:-15}"
