#!/usr/bin/env bash
# Times pcmz in all eight direction/form combinations against cat copying
# the same data, on a speech-like signal (noise under an envelope that spans
# 60 dB, so every segment of the code is used), and reports peak memory.
#
#   bench/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/release (make it with
# `cmake --workflow --preset test`), RUNS to 5; each figure is the median.
# BENCH_MIB sets the size of the binary sample file (default 256) and
# BENCH_DIR where the data goes (default BUILD_DIR/bench-data; it needs
# about 12 times BENCH_MIB of free space). Needs GNU time (/usr/bin/time)
# for the memory figures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-5}
mib=${BENCH_MIB:-256}
data=${BENCH_DIR:-$build/bench-data}
pcmz=$build/pcmz/pcmz
make_signal=$build/bench/make_signal
for tool in "$pcmz" "$make_signal"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done
mkdir -p "$data"
cd "$data"

samples=$((mib * 1024 * 1024 / 2))
echo "Preparing $mib MiB of binary samples and their other forms in $data"
"$make_signal" "$samples" samples.raw
"$make_signal" --text "$samples" samples.txt
"$pcmz" e b samples.raw b codes.bin > /dev/null
"$pcmz" e b samples.raw t codes.txt > /dev/null

now_ns() { date +%s%N; }

# Runs a command once with its output discarded; prints seconds.
seconds_of() {
    local start end
    start=$(now_ns)
    "$@" > /dev/null
    end=$(now_ns)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_kib() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -n 1
    else
        echo n/a
    fi
}

size_of() { wc -c < "$1" | tr -d ' '; }

copy_with_cat() { cat "$1" > cat.out; }

# Every timed run writes a new file: truncating the last run's output would
# add the cost of freeing it to the figure.
fresh() { rm -f pcmz.out cat.out; }

# direction, source form, source file, destination form, the file that has
# the destination form's size
combinations=(
    "e b samples.raw b codes.bin"
    "e b samples.raw t codes.txt"
    "e t samples.txt b codes.bin"
    "e t samples.txt t codes.txt"
    "d b codes.bin b samples.raw"
    "d b codes.bin t samples.txt"
    "d t codes.txt b samples.raw"
    "d t codes.txt t samples.txt"
)

printf '\n%-9s %-12s %-12s %9s %9s %7s %7s %10s\n' mode source "cat copies" "pcmz s" "cat s" ratio target "peak KiB"
failures=0
for combination in "${combinations[@]}"; do
    read -r direction from source to like <<< "$combination"
    # cat copies the larger of the source and a file of the destination's size.
    reference=$source
    [ "$(size_of "$like")" -gt "$(size_of "$source")" ] && reference=$like
    target=3.0
    [ "$from$to" = bb ] && target=1.5
    pcmz_times=()
    cat_times=()
    for ((run = 0; run < runs; run++)); do
        fresh
        pcmz_times+=("$(seconds_of "$pcmz" "$direction" "$from" "$source" "$to" pcmz.out)")
        fresh
        cat_times+=("$(seconds_of copy_with_cat "$reference")")
    done
    pcmz_median=$(printf '%s\n' "${pcmz_times[@]}" | median)
    cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
    ratio=$(awk -v p="$pcmz_median" -v c="$cat_median" 'BEGIN { printf "%.2f", p / c }')
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "ok" : "SLOW" }')
    [ "$verdict" = ok ] || failures=$((failures + 1))
    printf '%-9s %-12s %-12s %9s %9s %7s %5s %-2s %9s\n' "$direction $from->$to" "$source" "$reference" \
        "$pcmz_median" "$cat_median" "$ratio" "$target" "$verdict" \
        "$(fresh; peak_kib "$pcmz" "$direction" "$from" "$source" "$to" pcmz.out)"
done
rm -f pcmz.out cat.out

# Memory must not grow with the file: a 1 MiB and a 1 GiB source.
head -c $((1024 * 1024)) samples.raw > small.raw
: > large.raw
while [ "$(size_of large.raw)" -lt $((1024 * 1024 * 1024)) ]; do
    head -c $((1024 * 1024 * 1024 - $(size_of large.raw))) samples.raw >> large.raw
done
small_kib=$(peak_kib "$pcmz" e b small.raw t small.out)
large_kib=$(peak_kib "$pcmz" e b large.raw t large.out)
echo
echo "peak memory, e b->t: 1 MiB source $small_kib KiB, 1 GiB source $large_kib KiB"
if [ "$small_kib" != n/a ] && [ $((large_kib - small_kib)) -gt 1024 ]; then
    echo "memory grows with the file"
    failures=$((failures + 1))
fi
rm -f small.raw small.out large.raw large.out

if [ -x "$root/bench/riffpeel_bench.sh" ] && [ -x "$build/riffpeel/riffpeel" ]; then
    echo
    "$root/bench/riffpeel_bench.sh" "$build" "$runs" || failures=$((failures + 1))
fi

echo
echo "$(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //')"
[ "$failures" -eq 0 ] || { echo "$failures figure(s) missed their target"; exit 1; }
