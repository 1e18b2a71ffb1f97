#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times riffpeel taking the audio out of a WAV file against the I/O floor
# (bench/io_floor reading the same file and writing as many bytes in 1 MiB
# calls) and cat copying the file, interleaved, and reports peak memory for
# a small and a large file. Exits 1 when riffpeel takes more than 1.1 times
# the floor or when its memory grows with the file. bench/run.sh times
# riffpeel beside pcmz the same way; this script is riffpeel alone.
#
#   bench/riffpeel_bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release (make it with
# `cmake --workflow --preset test`), RUNS to 5; each time is the median.
# BENCH_MIB sets the size of the WAV file (default 256) and BENCH_DIR where
# it goes (default BUILD_DIR/bench-data; it needs about 3 times BENCH_MIB of
# free space). Peak memory comes from GNU time (/usr/bin/time) when it is
# there, else from the VmHWM line of /proc/PID/status.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
. "$root/bench/common.sh"
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-5}
mib=${BENCH_MIB:-256}
data=${BENCH_DIR:-$build/bench-data}
riffpeel=$build/riffpeel/riffpeel
make_signal=$build/bench/make_signal
io_floor=$build/bench/io_floor
for tool in "$riffpeel" "$make_signal" "$io_floor"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done
mkdir -p "$data"
cd "$data"
trap 'rm -f riffpeel.wav riffpeel-small.wav riffpeel.out cat.out' EXIT

echo "Preparing a $mib MiB WAV file and a 1 MiB one in $data"
"$make_signal" --wav $((mib * 1024 * 1024 / 2)) riffpeel.wav
"$make_signal" --wav $((1024 * 1024 / 2)) riffpeel-small.wav
cat riffpeel.wav > /dev/null # both contenders start from a warm cache

# The destinations are removed before each run, so no contender pays for
# truncating.
timed() {
    rm -f riffpeel.out cat.out
    seconds_of "$@"
}

copy_with_cat() { cat "$1" > cat.out; }
# The floor: the same reads and as many bytes written, in 1 MiB calls.
"$riffpeel" riffpeel.wav riffpeel.out > /dev/null
data_bytes=$(size_of riffpeel.out)
copy_at_floor() { "$io_floor" riffpeel.wav cat.out "$data_bytes"; }

riffpeel_times=()
cat_times=()
floor_times=()
for ((run = 0; run < runs; run++)); do
    riffpeel_times+=("$(timed "$riffpeel" riffpeel.wav riffpeel.out)")
    cat_times+=("$(timed copy_with_cat riffpeel.wav)")
    floor_times+=("$(timed copy_at_floor)")
done
riffpeel_median=$(printf '%s\n' "${riffpeel_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
floor_median=$(printf '%s\n' "${floor_times[@]}" | median)
ratio=$(ratio_of "$riffpeel_median" "$floor_median")
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.1) ? "ok" : "SLOW" }')

small_kib=$(peak_kib "$riffpeel" riffpeel-small.wav riffpeel.out)
large_kib=$(peak_kib "$riffpeel" riffpeel.wav riffpeel.out)
cat_kib=$(peak_kib cat riffpeel.wav)

printf '\n%-22s %10s %9s %9s %7s %7s\n' "riffpeel, $mib MiB WAV" "riffpeel s" "floor s" "cat s" "x floor" target
printf '%-22s %10s %9s %9s %7s %5s %-2s\n' "median of $runs runs" "$riffpeel_median" "$floor_median" "$cat_median" \
    "$ratio" 1.1 "$verdict"
echo "peak memory: riffpeel 1 MiB file $small_kib KiB, $mib MiB file $large_kib KiB; cat $cat_kib KiB"

failures=0
[ "$verdict" = ok ] || failures=$((failures + 1))
if [ $((large_kib - small_kib)) -gt 1024 ]; then
    echo "riffpeel's memory grows with the file"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
