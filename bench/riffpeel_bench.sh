#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times riffpeel alone, the way bench/run.sh times every job: against the
# fair I/O floor and cat, 15 rounds in turns, min/min and the median of the
# rounds' ratios, then again with the destination on tmpfs, and checks peak
# memory. Exits 1 when riffpeel takes more than 0.8 times the floor or its
# memory grows with the file.
#
#   bench/riffpeel_bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release, RUNS to 15; BENCH_MIB sets the size
# of the files (default 256) and BENCH_DIR where they go.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/bench/run.sh" --only '^riffpeel$' --no-peers --memory-mib "${BENCH_MIB:-256}" \
    "${1:-$root/build/release}" "${2:-15}"
