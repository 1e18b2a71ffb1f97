#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times pcmz in all eight direction/form combinations, and riffpeel, against
# the I/O floor of each job (bench/io_floor: the same source read and as
# many bytes written, in 1 MiB calls, computing nothing) and against cat,
# on a speech-like signal (noise under an envelope that spans 60 dB, so
# every segment of the code is used); then sox and python3's audioop where
# installed, on the binary encode and decode; then peak memory for a 1 MiB
# and a large source of every form. Prints a table the README can take.
#
#   bench/run.sh [--runs N] [--mib N] [--memory-mib N] [--pcmz PROGRAM]
#                [--no-peers] [BUILD_DIR [RUNS]]
#
# BUILD_DIR defaults to build/release (make it with
# `cmake --workflow --preset test`); RUNS (default 7) runs of each
# contender are interleaved, and each figure is their median with the
# fastest and slowest in brackets. --mib sets the size of the binary sample
# file (default 256, or BENCH_MIB), --memory-mib the size of the large
# sources for the memory check (default 2048; 0 skips it), --pcmz another
# pcmz to time (an older build, say). BENCH_DIR sets where the data goes
# (default BUILD_DIR/bench-data; it needs about 8 times --mib, and 2 times
# --memory-mib, of free space). Exits 1 when a figure misses its target.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
. "$root/bench/common.sh"

runs=7
mib=${BENCH_MIB:-256}
memory_mib=2048
pcmz=
peers=yes
positional=()
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --memory-mib) memory_mib=$2; shift 2 ;;
    --pcmz) pcmz=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --no-peers) peers=no; shift ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) positional+=("$1"); shift ;;
    esac
done
build=$(cd "${positional[0]:-$root/build/release}" && pwd)
[ "${#positional[@]}" -gt 1 ] && runs=${positional[1]}
data=${BENCH_DIR:-$build/bench-data}
pcmz=${pcmz:-$build/pcmz/pcmz}
riffpeel=$build/riffpeel/riffpeel
make_signal=$build/bench/make_signal
io_floor=$build/bench/io_floor
for tool in "$pcmz" "$riffpeel" "$make_signal" "$io_floor"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done
mkdir -p "$data"
cd "$data"
trap 'rm -f job.out floor.out cat.out large.*' EXIT

samples=$((mib * 1024 * 1024 / 2))
echo "Preparing $mib MiB of binary samples, their other forms and a WAV file in $data"
"$make_signal" "$samples" samples.raw
"$make_signal" --text "$samples" samples.txt
"$make_signal" --wav "$samples" samples.wav
"$pcmz" e b samples.raw b codes.bin > /dev/null
"$pcmz" e b samples.raw t codes.txt > /dev/null
cat samples.raw samples.txt samples.wav codes.bin codes.txt > /dev/null # a warm cache for all

# sox and audioop know G.711 mu-law, not this codec: they are timed on the
# same jobs (16-bit samples to 8-bit codes and back) for their speed only.
audioop_script='import sys, warnings
warnings.simplefilter("ignore")
import audioop
convert = (lambda b: audioop.lin2ulaw(b, 2)) if sys.argv[1] == "e" else (lambda b: audioop.ulaw2lin(b, 2))
with open(sys.argv[2], "rb") as source, open(sys.argv[3], "wb") as destination:
    while block := source.read(1 << 20):
        destination.write(convert(block))'
have_audioop=no
[ "$peers" = yes ] && python3 -c 'import warnings; warnings.simplefilter("ignore"); import audioop' 2> /dev/null &&
    have_audioop=yes
have_sox=no
[ "$peers" = yes ] && command -v sox > /dev/null && have_sox=yes
sox_job() {
    if [ "$1" = e ]; then
        sox -t raw -r 8000 -e signed -b 16 -c 1 "$2" -t raw -e mu-law -b 8 "$3"
    else
        sox -t raw -r 8000 -e mu-law -b 8 -c 1 "$2" -t raw -e signed -b 16 "$3"
    fi
}
audioop_job() { python3 -c "$audioop_script" "$@"; }

# name, target (times the floor; - for none), source, then the command,
# which writes job.out
jobs=(
    "pcmz_e_b->b 1.3 samples.raw $pcmz e b samples.raw b job.out"
    "pcmz_e_b->t 1.6 samples.raw $pcmz e b samples.raw t job.out"
    "pcmz_e_t->b 1.6 samples.txt $pcmz e t samples.txt b job.out"
    "pcmz_e_t->t 1.6 samples.txt $pcmz e t samples.txt t job.out"
    "pcmz_d_b->b 1.3 codes.bin $pcmz d b codes.bin b job.out"
    "pcmz_d_b->t 1.6 codes.bin $pcmz d b codes.bin t job.out"
    "pcmz_d_t->b 1.6 codes.txt $pcmz d t codes.txt b job.out"
    "pcmz_d_t->t 1.6 codes.txt $pcmz d t codes.txt t job.out"
    "riffpeel 1.1 samples.wav $riffpeel samples.wav job.out"
)
[ "$have_sox" = yes ] && jobs+=("sox_e_b->b - samples.raw sox_job e samples.raw job.out"
    "sox_d_b->b - codes.bin sox_job d codes.bin job.out")
[ "$have_audioop" = yes ] && jobs+=("audioop_e_b->b - samples.raw audioop_job e samples.raw job.out"
    "audioop_d_b->b - codes.bin audioop_job d codes.bin job.out")

copy_with_cat() { cat "$1" > cat.out; }

# Every run writes a new file: truncating the last run's output would add
# the cost of freeing it to the figure. Everything is written back first,
# so that no run pays for the disk writing out what an earlier one (or
# other work on the machine) left; and the old output is removed only
# then, just before the run, so the pages it frees are the ones the run
# fills. On a virtual machine that hands free memory back to its host, a
# run that had to wait for the host to give pages back took two to four
# times as long as the same run on pages just freed.
fresh_output() {
    sync
    rm -f "$1"
}

echo
echo "$runs interleaved runs each; seconds as median (fastest-slowest). cat copies the larger of the"
echo "source and a file of the output's size; the floor reads the source and writes the output's size."
echo
printf '| %-14s | %-21s | %-21s | %-21s | %7s | %6s | %-9s |\n' job "seconds" "floor s" "cat s" "x floor" "x cat" target
printf '|%s|%s|%s|%s|%s|%s|%s|\n' ---------------- ----------------------- ----------------------- \
    ----------------------- --------- -------- -----------
failures=0
for job in "${jobs[@]}"; do
    read -r name target source command <<< "$job"
    rm -f job.out
    # shellcheck disable=SC2086
    $command > /dev/null
    output_bytes=$(size_of job.out)
    reference=$source
    [ "$output_bytes" -gt "$(size_of "$source")" ] && reference=job.out && cp job.out reference.out && reference=reference.out
    job_times=()
    floor_times=()
    cat_times=()
    # One untimed run of each contender first, so that every timed run
    # replaces an output of the same size as its own.
    "$io_floor" "$source" floor.out "$output_bytes"
    copy_with_cat "$reference"
    for ((run = 0; run < runs; run++)); do
        # The three take turns at going first: what the machine does
        # between runs falls on each of them alike.
        for ((turn = 0; turn < 3; turn++)); do
            case $(((run + turn) % 3)) in
            0)
                fresh_output job.out
                # shellcheck disable=SC2086
                job_times+=("$(seconds_of $command)")
                ;;
            1)
                fresh_output floor.out
                floor_times+=("$(seconds_of "$io_floor" "$source" floor.out "$output_bytes")")
                ;;
            2)
                fresh_output cat.out
                cat_times+=("$(seconds_of copy_with_cat "$reference")")
                ;;
            esac
        done
    done
    rm -f reference.out
    job_median=$(printf '%s\n' "${job_times[@]}" | median)
    floor_median=$(printf '%s\n' "${floor_times[@]}" | median)
    cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
    to_floor=$(ratio_of "$job_median" "$floor_median")
    verdict=
    if [ "$target" != - ]; then
        verdict=$(awk -v r="$to_floor" -v t="$target" 'BEGIN { print (r <= t) ? "ok" : "SLOW" }')
        [ "$verdict" = ok ] || failures=$((failures + 1))
        verdict="$target $verdict"
    fi
    printf '| %-14s | %-21s | %-21s | %-21s | %7s | %6s | %-9s |\n' "${name//_/ }" \
        "$(printf '%s\n' "${job_times[@]}" | spread)" "$(printf '%s\n' "${floor_times[@]}" | spread)" \
        "$(printf '%s\n' "${cat_times[@]}" | spread)" "$to_floor" "$(ratio_of "$job_median" "$cat_median")" "$verdict"
done
rm -f job.out floor.out cat.out

# Memory must stay under 16 MiB and not grow with the source: every form
# from a 1 MiB source and from a large one, written to /dev/null.
if [ "$memory_mib" -gt 0 ]; then
    echo
    echo "peak memory in KiB, 1 MiB source and $memory_mib MiB source:"
    memory_bytes=$((memory_mib * 1024 * 1024))
    for form in "e b samples.raw" "e t samples.txt" "d b codes.bin" "d t codes.txt"; do
        read -r direction from source <<< "$form"
        head -c $((1024 * 1024)) "$source" > large.small
        grow_to large.big "$source" "$memory_bytes"
        for to in b t; do
            small_kib=$(peak_kib "$pcmz" "$direction" "$from" large.small "$to" /dev/null)
            large_kib=$(peak_kib "$pcmz" "$direction" "$from" large.big "$to" /dev/null)
            printf '  %-15s %6s %6s\n' "pcmz $direction $from->$to" "$small_kib" "$large_kib"
            if [ $((large_kib - small_kib)) -gt 1024 ] || [ "$large_kib" -ge 16384 ]; then
                echo "  pcmz $direction $from->$to: memory over 16 MiB or growing with the source"
                failures=$((failures + 1))
            fi
        done
        rm -f large.small large.big
    done
    "$make_signal" --wav $((1024 * 1024 / 2)) large.small
    "$make_signal" --wav $((memory_bytes / 2 < 0x7FFFFFE0 ? memory_bytes / 2 : 0x7FFFFFE0)) large.big
    small_kib=$(peak_kib "$riffpeel" large.small job.out)
    large_kib=$(peak_kib "$riffpeel" large.big job.out)
    printf '  %-15s %6s %6s\n' riffpeel "$small_kib" "$large_kib"
    if [ $((large_kib - small_kib)) -gt 1024 ] || [ "$large_kib" -ge 16384 ]; then
        echo "  riffpeel: memory over 16 MiB or growing with the source"
        failures=$((failures + 1))
    fi
    rm -f large.small large.big job.out
fi

echo
echo "$(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //')"
[ "$failures" -eq 0 ] || { echo "$failures figure(s) missed their target"; exit 1; }
