#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times runs on a 1 KiB source, where a run is mostly the program starting:
# pcmz encoding binary to binary and to text, and riffpeel on a WAV file of
# 1 KiB of data, each against cat copying the same source, the two taking
# turns at going first, RUNS runs each (default 2000). Test vectors come as
# thousands of small files. Exits 1 when a program's total time is over 1.2
# times cat's.
#
#   bench/small_files.sh [BUILD_DIR [RUNS]]
#
# BUILD_DIR defaults to build/release. BENCH_DIR sets where the files go
# (default BUILD_DIR/bench-data). Pin it to the cores it may use:
# `taskset -c 2,3 bench/small_files.sh`.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-2000}
data=${BENCH_DIR:-$build/bench-data}
pcmz=$build/pcmz/pcmz
riffpeel=$build/riffpeel/riffpeel
make_signal=$build/bench/make_signal
for tool in "$pcmz" "$riffpeel" "$make_signal"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done
mkdir -p "$data"
cd "$data"
trap 'rm -f small.raw small.wav small.out small-cat.out' EXIT
"$make_signal" 512 small.raw > /dev/null
"$make_signal" --wav 512 small.wav > /dev/null

# Microseconds of one run, its output discarded.
micros() {
    local start end
    start=${EPOCHREALTIME/[.,]/}
    "$@" > /dev/null
    end=${EPOCHREALTIME/[.,]/}
    echo $((end - start))
}
copy_with_cat() { cat "$1" > small-cat.out; }

failures=0
printf '%-18s %10s %10s %7s\n' "$runs runs, 1 KiB" "program ms" "cat ms" "x cat"
for job in "pcmz_e_b->b small.raw $pcmz e b small.raw b small.out" \
    "pcmz_e_b->t small.raw $pcmz e b small.raw t small.out" \
    "riffpeel small.wav $riffpeel small.wav small.out"; do
    read -r name source command <<< "$job"
    program_total=0
    cat_total=0
    for ((run = 0; run < runs; run++)); do
        if ((run % 2 == 0)); then
            # shellcheck disable=SC2086
            program_total=$((program_total + $(micros $command)))
            cat_total=$((cat_total + $(micros copy_with_cat "$source")))
        else
            cat_total=$((cat_total + $(micros copy_with_cat "$source")))
            # shellcheck disable=SC2086
            program_total=$((program_total + $(micros $command)))
        fi
    done
    ratio=$(awk -v p="$program_total" -v c="$cat_total" 'BEGIN { printf "%.2f", p / c }')
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.2) ? "ok" : "SLOW" }')
    [ "$verdict" = ok ] || failures=$((failures + 1))
    awk -v n="${name//_/ }" -v p="$program_total" -v c="$cat_total" -v r="$ratio" -v v="$verdict" -v k="$runs" \
        'BEGIN { printf "%-18s %10.3f %10.3f %7s 1.2 %s\n", n, p / k / 1000, c / k / 1000, r, v }'
done
echo "$(date -u +%Y-%m-%d), $(nproc) CPUs to run on"
[ "$failures" -eq 0 ]
