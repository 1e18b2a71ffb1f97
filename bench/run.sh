#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times pcmz in all eight direction/form combinations, and riffpeel, against
# the I/O floor of each job and against cat, on a speech-like signal (noise
# under an envelope that spans 60 dB, so every segment of the code is used);
# then sox and python3's audioop where installed, on the binary encode and
# decode; then peak memory for a 16 MiB and a large source of every form.
# Prints a table the README can take.
#
#   bench/run.sh [--runs N] [--mib N] [--memory-mib N] [--pcmz PROGRAM]
#                [--before DIR] [--floor-maps yes|no] [--no-tmpfs]
#                [--no-peers] [--only PATTERN] [BUILD_DIR [RUNS]]
#
# The floor of a job is bench/io_floor: the same source read and as many
# bytes written as the job writes, in 1 MiB calls through a page-aligned
# buffer, computing nothing. For a build that maps its sources
# (--floor-maps yes; this one reads them), a second floor maps the source
# too, and each round's fair floor is the faster of the two.
#
# The contenders of a job (the job, the floors, cat, the job of the build
# given by --before) take turns at going first, RUNS rounds (default 15,
# at least 15 for a verdict). Noise on a shared machine only ever adds time,
# so a job's figure is its fastest run over the fastest fair floor
# (min/min), and beside it the median of the rounds' own ratios; a job is
# SLOW only when both miss its target. A job whose floor's slowest run took
# more than 1.5 times its fastest is measured again (three tries), and marked
# "noisy" if it never settles. Then the same rounds again with every
# destination on tmpfs (/dev/shm), where the page cache and the disk do not
# take part: a job whose verdict differs there is named unstable.
#
# BUILD_DIR defaults to build/release (make it with
# `cmake --workflow --preset test`). --mib sets the size of the binary
# sample file (default 256, or BENCH_MIB), --memory-mib the size of the
# large sources for the memory check (default 2048; 0 skips it), --pcmz
# another pcmz to time, --before a directory holding the pcmz and riffpeel
# of an older build (or a build directory) to time in the same rounds,
# --only the jobs whose names match a grep pattern. BENCH_DIR sets where the
# data goes (default BUILD_DIR/bench-data; it needs about 8 times --mib, and
# 2 times --memory-mib, of free space; /dev/shm needs 3 times --mib).
# Pin it to the cores it may use: `taskset -c 2,3 bench/run.sh`. Exits 1
# when a figure misses its target, 2 when the machine was too noisy to tell.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
. "$root/bench/common.sh"

runs=15
mib=${BENCH_MIB:-256}
memory_mib=2048
pcmz=
before=
floor_maps=no
tmpfs=yes
peers=yes
only=.
positional=()
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --memory-mib) memory_mib=$2; shift 2 ;;
    --pcmz) pcmz=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --before) before=$(cd "$2" && pwd); shift 2 ;;
    --floor-maps) floor_maps=$2; shift 2 ;;
    --no-tmpfs) tmpfs=no; shift ;;
    --no-peers) peers=no; shift ;;
    --only) only=$2; shift 2 ;;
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
before_pcmz=
before_riffpeel=
if [ -n "$before" ]; then
    for candidate in "$before" "$before/pcmz" "$before/riffpeel"; do
        [ -x "$candidate/pcmz" ] && [ ! -d "$candidate/pcmz" ] && before_pcmz=$candidate/pcmz
        [ -x "$candidate/riffpeel" ] && [ ! -d "$candidate/riffpeel" ] && before_riffpeel=$candidate/riffpeel
    done
    if [ -z "$before_pcmz" ] || [ -z "$before_riffpeel" ]; then
        echo "no pcmz and riffpeel in $before" >&2
        exit 1
    fi
fi
for tool in "$pcmz" "$riffpeel" "$make_signal" "$io_floor"; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done
mkdir -p "$data"
cd "$data"
shm=
if [ "$tmpfs" = yes ]; then
    shm=$(mktemp -d /dev/shm/pcmz-bench.XXXXXX)
fi
trap 'rm -f ./*.out reference.data large.*; [ -z "$shm" ] || rm -rf "$shm"' EXIT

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
copy_with_cat() { cat "$1" > "$2"; }

# name, target (times the floor; - for none), source, then the command
# with OUT where its destination goes. The targets: binary to binary within
# 1.15 times the floor, a text side within 1.35, and riffpeel, which copies
# no byte it need not (inside the kernel where that is the faster), under
# the floor's 0.8.
jobs=(
    "pcmz_e_b->b 1.15 samples.raw PCMZ e b samples.raw b OUT"
    "pcmz_e_b->t 1.35 samples.raw PCMZ e b samples.raw t OUT"
    "pcmz_e_t->b 1.35 samples.txt PCMZ e t samples.txt b OUT"
    "pcmz_e_t->t 1.35 samples.txt PCMZ e t samples.txt t OUT"
    "pcmz_d_b->b 1.15 codes.bin PCMZ d b codes.bin b OUT"
    "pcmz_d_b->t 1.35 codes.bin PCMZ d b codes.bin t OUT"
    "pcmz_d_t->b 1.35 codes.txt PCMZ d t codes.txt b OUT"
    "pcmz_d_t->t 1.35 codes.txt PCMZ d t codes.txt t OUT"
    "riffpeel 0.8 samples.wav RIFFPEEL samples.wav OUT"
)
[ "$have_sox" = yes ] && jobs+=("sox_e_b->b - samples.raw sox_job e samples.raw OUT"
    "sox_d_b->b - codes.bin sox_job d codes.bin OUT")
[ "$have_audioop" = yes ] && jobs+=("audioop_e_b->b - samples.raw audioop_job e samples.raw OUT"
    "audioop_d_b->b - codes.bin audioop_job d codes.bin OUT")

# Every run writes a new file: truncating the last run's output would add
# the cost of freeing it to the figure. Everything is written back first,
# so that no run pays for the disk writing out what an earlier one (or
# other work on the machine) left; and the old output is removed only
# then, just before the run, so the pages it frees are the ones the run
# fills. On a virtual machine that hands free memory back to its host, a
# run that had to wait for the host to give pages back took two to four
# times as long as the same run on pages just freed. On tmpfs the output is
# memory itself, so it is removed as soon as its run is timed.
out_dir=.
timed_run() {
    local output=$1 start end
    shift
    sync
    rm -f "$output"
    start=${EPOCHREALTIME/[.,]/}
    "$@" > /dev/null
    end=${EPOCHREALTIME/[.,]/}
    [ "$out_dir" = . ] || rm -f "$output"
    echo $((end - start))
}

# The statistics of one job's rounds, from lines "job floor cat" of
# microseconds: min/min, median of the rounds' ratios, cat's min/min, and
# the floor's slowest over its fastest.
statistics() {
    awk '{ j[NR] = $1; f[NR] = $2; c[NR] = $3; r[NR] = $1 / $2 }
        END {
            jm = j[1]; fm = f[1]; fx = f[1]; cm = c[1]
            for (i = 2; i <= NR; i++) {
                if (j[i] < jm) jm = j[i]
                if (f[i] < fm) fm = f[i]
                if (f[i] > fx) fx = f[i]
                if (c[i] < cm) cm = c[i]
                for (k = i; k > 1 && r[k - 1] > r[k]; k--) { t = r[k]; r[k] = r[k - 1]; r[k - 1] = t }
            }
            median = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
            printf "%.4f %.4f %.4f %.2f %.2f %.2f %.2f\n", jm / 1e6, fm / 1e6, cm / 1e6, jm / fm, median, jm / cm, fx / fm
        }'
}

verdict_of() {
    awk -v m="$1" -v d="$2" -v t="$3" 'BEGIN {
        if (t == "-") print "";
        else if (m + 0 > t + 0 && d + 0 > t + 0) print "SLOW";
        else print "ok" }'
}

# Measures one job: prints rows "name min_s floor_s cat_s x_floor median
# x_cat noise verdict" for the job and, with --before, the older build's.
measure_job() {
    local name=$1 target=$2 source=$3 command=$4
    local contenders=() labels=() command_now
    command_now=${command//PCMZ/$pcmz}
    command_now=${command_now//RIFFPEEL/$riffpeel}
    contenders+=("${command_now//OUT/$out_dir/job.out}")
    labels+=(job)
    if [ -n "$before_pcmz" ] && [[ $command == PCMZ* || $command == RIFFPEEL* ]]; then
        command_now=${command//PCMZ/$before_pcmz}
        command_now=${command_now//RIFFPEEL/$before_riffpeel}
        contenders+=("${command_now//OUT/$out_dir/before.out}")
        labels+=(before)
    fi
    # The job's output size, for the floors and cat.
    rm -f "$out_dir/job.out"
    # shellcheck disable=SC2086
    ${contenders[0]} > /dev/null
    local output_bytes reference=$source
    output_bytes=$(size_of "$out_dir/job.out")
    if [ "$output_bytes" -gt "$(size_of "$source")" ]; then
        cp "$out_dir/job.out" reference.data
        reference=reference.data
    fi
    rm -f "$out_dir/job.out"
    contenders+=("$io_floor $source $out_dir/floor.out $output_bytes")
    labels+=(floor)
    if [ "$floor_maps" = yes ]; then
        contenders+=("$io_floor --map $source $out_dir/mapped.out $output_bytes")
        labels+=(mapped)
    fi
    contenders+=("copy_with_cat $reference $out_dir/cat.out")
    labels+=(cat)
    local count=${#contenders[@]} attempt round turn index
    local -A times
    for ((attempt = 1; attempt <= 3; attempt++)); do
        # One untimed run of each first, so that every timed run replaces
        # an output of the same size as its own.
        for ((index = 0; index < count; index++)); do
            # shellcheck disable=SC2086
            ${contenders[index]} > /dev/null
        done
        times=()
        for ((round = 0; round < runs; round++)); do
            # The contenders take turns at going first: what the machine
            # does between runs falls on each of them alike.
            for ((turn = 0; turn < count; turn++)); do
                index=$(((round + turn) % count))
                # shellcheck disable=SC2086
                times[${labels[index]},$round]=$(timed_run "$out_dir/${labels[index]}.out" ${contenders[index]})
            done
        done
        rm -f "$out_dir"/*.out
        # Each round's fair floor is the faster of the two.
        local rounds_of_job="" rounds_of_before=""
        for ((round = 0; round < runs; round++)); do
            local floor=${times[floor,$round]}
            if [ "$floor_maps" = yes ] && [ "${times[mapped,$round]}" -lt "$floor" ]; then
                floor=${times[mapped,$round]}
            fi
            rounds_of_job+="${times[job,$round]} $floor ${times[cat,$round]}"$'\n'
            [ -z "${times[before,$round]+set}" ] || rounds_of_before+="${times[before,$round]} $floor ${times[cat,$round]}"$'\n'
        done
        local row noise
        row=$(printf '%s' "$rounds_of_job" | statistics)
        noise=$(echo "$row" | awk '{ print $7 }')
        if awk -v n="$noise" 'BEGIN { exit !(n <= 1.5) }'; then
            break
        fi
    done
    local settled=""
    awk -v n="$noise" 'BEGIN { exit !(n > 1.5) }' && settled=noisy
    print_row "$name" "$target" "$row" "$settled"
    if [ -n "$rounds_of_before" ]; then
        print_row "$name (before)" "$target" "$(printf '%s' "$rounds_of_before" | statistics)" "$settled"
    fi
    rm -f reference.data
}

failures=0
noisy=0
declare -A verdicts
print_row() {
    local name=$1 target=$2 row=$3 settled=$4 verdict
    read -r job_s floor_s cat_s to_floor median to_cat noise <<< "$row"
    verdict=$(verdict_of "$to_floor" "$median" "$target")
    verdicts[$name]=$verdict
    if [ -n "$settled" ]; then
        noisy=$((noisy + 1))
        verdict="$verdict noisy"
    elif [ "$verdict" = SLOW ] && [[ $name != *"(before)" ]]; then
        failures=$((failures + 1))
    fi
    [ "$target" = - ] && target=
    printf '| %-22s | %8.3f | %8.3f | %8.3f | %7s | %7s | %6s | %5s | %-11s |\n' "${name//_/ }" "$job_s" \
        "$floor_s" "$cat_s" "$to_floor" "$median" "$to_cat" "$noise" "$target $verdict"
}

header() {
    echo
    echo "$1"
    echo
    printf '| %-22s | %8s | %8s | %8s | %7s | %7s | %6s | %5s | %-11s |\n' job "s" "floor s" "cat s" "x floor" \
        "median" "x cat" noise target
    printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------ ---------- ---------- ---------- --------- \
        --------- -------- ------- -------------
}

run_table() {
    local job name target source command
    for job in "${jobs[@]}"; do
        read -r name target source command <<< "$job"
        echo "$name" | grep -q -- "$only" || continue
        measure_job "$name" "$target" "$source" "$command"
    done
}

floors="the floor"
[ "$floor_maps" = yes ] && floors="the faster floor (reading or mapping) of each round"
header "$runs rounds; fastest seconds; x floor: the fastest run over the fastest of $floors; median: of the
rounds' own ratios; noise: the floor's slowest run over its fastest. Destinations in $data."
run_table
declare -A disk_verdicts
for name in "${!verdicts[@]}"; do
    disk_verdicts[$name]=${verdicts[$name]}
done
unstable=()
if [ -n "$shm" ]; then
    out_dir=$shm
    header "The same with every destination on tmpfs ($shm):"
    run_table
    for name in "${!verdicts[@]}"; do
        [[ $name == *"(before)" ]] || [ "${verdicts[$name]}" = "${disk_verdicts[$name]}" ] || unstable+=("$name")
    done
    out_dir=.
fi
[ "${#unstable[@]}" -eq 0 ] || echo "unstable between the disk and tmpfs: ${unstable[*]}"

# Memory must stay under 16 MiB and not grow with the source: every form
# from a 16 MiB source, which fills every buffer and starts the thread that
# writes behind, and from a large one, written to /dev/null.
if [ "$memory_mib" -gt 0 ]; then
    echo
    echo "peak memory in KiB, 16 MiB source and $memory_mib MiB source:"
    memory_bytes=$((memory_mib * 1024 * 1024))
    small_bytes=$((16 * 1024 * 1024))
    for form in "e b samples.raw" "e t samples.txt" "d b codes.bin" "d t codes.txt"; do
        read -r direction from source <<< "$form"
        grow_to large.small "$source" "$small_bytes"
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
    "$make_signal" --wav $((small_bytes / 2)) large.small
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
echo "$(date -u +%Y-%m-%d), $(nproc) CPUs to run on: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //')"
[ "$runs" -ge 15 ] || echo "fewer than 15 rounds: no verdict to go by"
[ "$failures" -eq 0 ] || { echo "$failures figure(s) missed their target"; exit 1; }
[ "$noisy" -eq 0 ] || { echo "$noisy figure(s) too noisy to judge"; exit 2; }
