#!/usr/bin/env bash
# Times riffpeel taking the audio out of a WAV file against cat copying the
# same file, in the same run, and reports peak memory for a small and a
# large file. Exits 1 when riffpeel is slower than cat (target: at most
# 1.0 x) or when its memory grows with the file.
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
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-5}
mib=${BENCH_MIB:-256}
data=${BENCH_DIR:-$build/bench-data}
riffpeel=$build/riffpeel/riffpeel
make_signal=$build/bench/make_signal
for tool in "$riffpeel" "$make_signal"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done
mkdir -p "$data"
cd "$data"
trap 'rm -f riffpeel.wav riffpeel-small.wav riffpeel.out cat.out' EXIT

echo "Preparing a $mib MiB WAV file and a 1 MiB one in $data"
"$make_signal" --wav $((mib * 1024 * 1024 / 2)) riffpeel.wav
"$make_signal" --wav $((1024 * 1024 / 2)) riffpeel-small.wav
cat riffpeel.wav > /dev/null # both contenders start from a warm cache

now_ns() { date +%s%N; }

# Runs a command once with its output discarded; prints seconds. The
# destinations are removed first, so neither contender pays for truncating.
seconds_of() {
    local start end
    rm -f riffpeel.out cat.out
    start=$(now_ns)
    "$@" > /dev/null
    end=$(now_ns)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory of one run in KiB.
peak_kib() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1
        return
    fi
    "$@" > /dev/null &
    local pid=$! peak=0 now
    while now=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [ -n "$now" ]; do
        [ "$now" -gt "$peak" ] && peak=$now
    done
    wait "$pid"
    echo "$peak"
}

copy_with_cat() { cat "$1" > cat.out; }
# A plain read/write copy, as riffpeel makes: cat may copy inside the
# kernel (copy_file_range), which the standard library cannot ask for.
copy_with_dd() { dd if="$1" of=cat.out bs=512K status=none; }

riffpeel_times=()
cat_times=()
dd_times=()
for ((run = 0; run < runs; run++)); do
    riffpeel_times+=("$(seconds_of "$riffpeel" riffpeel.wav riffpeel.out)")
    cat_times+=("$(seconds_of copy_with_cat riffpeel.wav)")
    dd_times+=("$(seconds_of copy_with_dd riffpeel.wav)")
done
riffpeel_median=$(printf '%s\n' "${riffpeel_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
dd_median=$(printf '%s\n' "${dd_times[@]}" | median)
ratio=$(awk -v r="$riffpeel_median" -v c="$cat_median" 'BEGIN { printf "%.2f", r / c }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.0) ? "ok" : "SLOW" }')

small_kib=$(peak_kib "$riffpeel" riffpeel-small.wav riffpeel.out)
large_kib=$(peak_kib "$riffpeel" riffpeel.wav riffpeel.out)
cat_kib=$(peak_kib cat riffpeel.wav)

printf '\n%-22s %10s %9s %7s %7s\n' "riffpeel, $mib MiB WAV" "riffpeel s" "cat s" ratio target
printf '%-22s %10s %9s %7s %5s %-2s\n' "median of $runs runs" "$riffpeel_median" "$cat_median" "$ratio" 1.0 "$verdict"
echo "for reference, dd bs=512K copying the same file: $dd_median s"
echo "peak memory: riffpeel 1 MiB file $small_kib KiB, $mib MiB file $large_kib KiB; cat $cat_kib KiB"

failures=0
[ "$verdict" = ok ] || failures=$((failures + 1))
if [ $((large_kib - small_kib)) -gt 1024 ]; then
    echo "riffpeel's memory grows with the file"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
