#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times pcmz in all eight direction/form combinations, and riffpeel, against
# the I/O floor of each job and against cat, on a speech-like signal (noise
# under an envelope that spans 60 dB, so every segment of the code is used);
# then sox and python3's audioop where installed, on the binary encode and
# decode; then peak memory for a 16 MiB and a large source of every form.
# Prints a table the README can take. bench/README.md has the method.
#
#   bench/run.sh [--runs N] [--mib N] [--memory-mib N] [--pcmz PROGRAM]
#                [--riffpeel PROGRAM] [--before DIR] [--no-tmpfs]
#                [--no-peers] [--only PATTERN] [BUILD_DIR [RUNS]]
#
# The floor of a job is bench/io_floor making the job's own system calls
# and computing nothing: the same source read in the job's read size, and
# as many bytes written as the job writes, in whole 1 MiB blocks as the
# programs' file sink writes them. Where strace is installed, each job's
# reads and writes are first traced and checked against its floor's.
#
# The contenders of a job (the job, the floor, cat, the job of the build
# given by --before) take turns at going first, RUNS rounds (default 15,
# at least 15 for a verdict). Each round gives a ratio, the job's time over
# the floor's (and over cat's) in that round, and the verdict is the median
# of the rounds' ratios: the rounds share what the machine does, and the
# median is the estimator that moved least from run to run here (the
# fastest run over the fastest floor, printed beside it, swung by up to a
# third). A job whose floor's slowest run took more than 1.5 times its
# fastest is measured again (three tries), and marked "noisy" if it never
# settles. Then the same rounds again with every destination on tmpfs
# (/dev/shm), where the page cache and the disk do not take part: a job
# whose verdict differs there is named unstable.
#
# BUILD_DIR defaults to build/release (make it with
# `cmake --workflow --preset test`). --mib sets the size of the binary
# sample file (default 256, or BENCH_MIB), --memory-mib the size of the
# large sources for the memory check (default 2048; 0 skips it), --pcmz
# and --riffpeel other programs to time than BUILD_DIR's (whose floor and
# signal maker are used still), --before a directory holding the pcmz and
# riffpeel of an older build (or a build directory) to time in the same
# rounds, --only the jobs whose names match a grep pattern. BENCH_DIR sets where the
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
riffpeel=
before=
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
    --riffpeel) riffpeel=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --before) before=$(cd "$2" && pwd); shift 2 ;;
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
riffpeel=${riffpeel:-$build/riffpeel/riffpeel}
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
here=$(pwd -P)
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

# name, target (times the floor; - for none), target (times cat; - for
# none), the floor's reads (READ[+SKIP][:copy], in bytes: the job's read
# size, the header read first, whether it writes the buffers it reads), the
# source, then the command with OUT where its destination goes. The read
# sizes are the engines': 256 KiB of binary samples or of text a call, 128
# KiB of binary codes (the same 128 Ki values), riffpeel 1 MiB after a WAV
# header of 44 bytes. The targets: `d b->b` within 1.15 times the floor,
# `e b->b` within 1.25 (the floor plus the encoder, which one thread cannot
# hide behind the system's copies), a text side within 1.35, and riffpeel,
# which does nothing but the floor's reads and writes, within 1.05 times
# the floor and no slower than cat.
jobs=(
    "pcmz_e_b->b 1.25 - 262144 samples.raw PCMZ e b samples.raw b OUT"
    "pcmz_e_b->t 1.35 - 262144 samples.raw PCMZ e b samples.raw t OUT"
    "pcmz_e_t->b 1.35 - 262144 samples.txt PCMZ e t samples.txt b OUT"
    "pcmz_e_t->t 1.35 - 262144 samples.txt PCMZ e t samples.txt t OUT"
    "pcmz_d_b->b 1.15 - 131072 codes.bin PCMZ d b codes.bin b OUT"
    "pcmz_d_b->t 1.35 - 131072 codes.bin PCMZ d b codes.bin t OUT"
    "pcmz_d_t->b 1.35 - 262144 codes.txt PCMZ d t codes.txt b OUT"
    "pcmz_d_t->t 1.35 - 262144 codes.txt PCMZ d t codes.txt t OUT"
    "riffpeel 1.05 1.0 1048576+44:copy samples.wav RIFFPEEL samples.wav OUT"
)
[ "$have_sox" = yes ] && jobs+=("sox_e_b->b - - 1048576 samples.raw sox_job e samples.raw OUT"
    "sox_d_b->b - - 1048576 codes.bin sox_job d codes.bin OUT")
[ "$have_audioop" = yes ] && jobs+=("audioop_e_b->b - - 1048576 samples.raw audioop_job e samples.raw OUT"
    "audioop_d_b->b - - 1048576 codes.bin audioop_job d codes.bin OUT")

# io_floor's options for READ[+SKIP][:copy].
floor_options() {
    local reads=$1 copy="" skip=0
    [[ $reads == *:copy ]] && copy=" --copy" && reads=${reads%:copy}
    [[ $reads == *+* ]] && skip=${reads#*+} && reads=${reads%+*}
    echo "--read $reads --skip $skip$copy"
}

# The read calls a command makes on SOURCE and the writes on its
# destination, traced: prints "READ[+SKIP] ODD", the size most of its reads
# ask for, the bytes read before the first of them, and how many writes
# were not of a whole 1 MiB block (at most one, the last, is right).
traced_calls() {
    local source=$1 trace=$here/calls.trace
    shift
    strace -f -qq -y -e trace=read,write -e signal=none -o "$trace" "$@" > /dev/null 2>&1 || true
    awk -v source="$here/$source" -v destination="$here/job.out" '
        match($0, /(read|write)\([0-9]+<[^>]*>/) {
            call = substr($0, RSTART, RLENGTH); name = call; sub(/\(.*/, "", name)
            path = call; sub(/^[^<]*</, "", path); sub(/>$/, "", path)
            line = $0; sub(/ += .*$/, "", line); sub(/ <unfinished \.\.\.>$/, "", line)
            size = line; sub(/.*, /, "", size); sub(/\)$/, "", size)
            result = $0; got = (sub(/.* = /, "", result)) ? result + 0 : size
            if (name == "read" && path == source) { reads[++n] = size; got_of[n] = got; count[size]++ }
            if (name == "write" && path == destination && size != 1048576) odd++
        }
        END {
            for (k in count) if (count[k] > best) { best = count[k]; common = k }
            for (i = 1; i <= n && reads[i] != common; i++) skipped += got_of[i]
            printf "%s%s %d\n", common, skipped ? "+" skipped : "", odd
        }' "$trace"
    rm -f "$trace" job.out
}

# With strace, a job of this project whose reads or writes are not its
# floor's is named, and the run fails: its floor would not be its own. (sox
# and audioop, timed for their speed only, read as they read.)
floor_mismatches=0
check_calls() {
    local name=$1 reads=$2 source=$3 command=$4 traced odd
    command -v strace > /dev/null || return 0
    # shellcheck disable=SC2086
    read -r traced odd <<< "$(traced_calls "$source" $command)"
    if [ "$traced" != "${reads%:copy}" ] || [ "$odd" -gt 1 ]; then
        echo "$name: reads ${traced:-nothing} (READ+SKIP bytes) and makes $odd writes of less than a block;" \
            "its floor reads ${reads%:copy}" >&2
        floor_mismatches=$((floor_mismatches + 1))
    fi
}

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

# The statistics of one job's rounds, from lines "job floor cat [before]"
# of microseconds: the median seconds of the job, the floor and cat, the
# medians of the rounds' ratios of the job to the floor, to cat and to the
# build before (- without one), the fastest job over the fastest floor, and
# the floor's slowest run over its fastest.
statistics() {
    awk 'function median(v, n,    i, k, t) {
            for (i = 2; i <= n; i++)
                for (k = i; k > 1 && v[k - 1] > v[k]; k--) { t = v[k]; v[k] = v[k - 1]; v[k - 1] = t }
            return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        {
            j[NR] = $1; f[NR] = $2; c[NR] = $3; rf[NR] = $1 / $2; rc[NR] = $1 / $3
            if (NF > 3) rb[NR] = $1 / $4
            if (NR == 1 || $1 < jm) jm = $1
            if (NR == 1 || $2 < fm) fm = $2
            if (NR == 1 || $2 > fx) fx = $2
        }
        END {
            before = (NR in rb) ? sprintf("%.2f", median(rb, NR)) : "-"
            printf "%.4f %.4f %.4f %.2f %.2f %s %.2f %.2f\n", median(j, NR) / 1e6, median(f, NR) / 1e6,
                median(c, NR) / 1e6, median(rf, NR), median(rc, NR), before, jm / fm, fx / fm
        }'
}

# ok or SLOW: the medians of the ratios to the floor and to cat against
# their targets (- for none; an empty verdict when the job has neither).
verdict_of() {
    awk -v f="$1" -v c="$2" -v tf="$3" -v tc="$4" 'BEGIN {
        if (tf == "-" && tc == "-") print "";
        else if ((tf != "-" && f + 0 > tf + 0) || (tc != "-" && c + 0 > tc + 0)) print "SLOW";
        else print "ok" }'
}

# Measures one job: prints the rows of print_row for the job and, with
# --before, the older build's.
measure_job() {
    local name=$1 target=$2 cat_target=$3 reads=$4 source=$5 command=$6
    local contenders=() labels=() command_now
    command_now=${command//PCMZ/$pcmz}
    command_now=${command_now//RIFFPEEL/$riffpeel}
    if [ "$out_dir" = . ] && [[ $command == PCMZ* || $command == RIFFPEEL* ]]; then
        check_calls "$name" "$reads" "$source" "${command_now//OUT/job.out}"
    fi
    contenders+=("${command_now//OUT/$out_dir/job.out}")
    labels+=(job)
    if [ -n "$before_pcmz" ] && [[ $command == PCMZ* || $command == RIFFPEEL* ]]; then
        command_now=${command//PCMZ/$before_pcmz}
        command_now=${command_now//RIFFPEEL/$before_riffpeel}
        [ "$out_dir" != . ] || check_calls "$name (before)" "$reads" "$source" "${command_now//OUT/job.out}"
        contenders+=("${command_now//OUT/$out_dir/before.out}")
        labels+=(before)
    fi
    # The job's output size, for the floor and cat.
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
    contenders+=("$io_floor $(floor_options "$reads") $source $out_dir/floor.out $output_bytes")
    labels+=(floor)
    contenders+=("copy_with_cat $reference $out_dir/cat.out")
    labels+=(cat)
    local count=${#contenders[@]} attempt round turn index rounds rounds_of_before row noise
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
        rounds=""
        rounds_of_before=""
        for ((round = 0; round < runs; round++)); do
            rounds+="${times[job,$round]} ${times[floor,$round]} ${times[cat,$round]}"
            [ -z "${times[before,$round]+set}" ] || rounds+=" ${times[before,$round]}"
            rounds+=$'\n'
            [ -z "${times[before,$round]+set}" ] ||
                rounds_of_before+="${times[before,$round]} ${times[floor,$round]} ${times[cat,$round]}"$'\n'
        done
        row=$(printf '%s' "$rounds" | statistics)
        noise=$(echo "$row" | awk '{ print $8 }')
        if awk -v n="$noise" 'BEGIN { exit !(n <= 1.5) }'; then
            break
        fi
    done
    local settled=""
    awk -v n="$noise" 'BEGIN { exit !(n > 1.5) }' && settled=noisy
    print_row "$name" "$target" "$cat_target" "$row" "$settled"
    if [ -n "$rounds_of_before" ]; then
        print_row "$name (before)" "$target" "$cat_target" "$(printf '%s' "$rounds_of_before" | statistics)" "$settled"
    fi
    rm -f reference.data
}

failures=0
noisy=0
declare -A verdicts
print_row() {
    local name=$1 target=$2 cat_target=$3 row=$4 settled=$5 verdict targets=""
    read -r job_s floor_s cat_s to_floor to_cat to_before min_min noise <<< "$row"
    verdict=$(verdict_of "$to_floor" "$to_cat" "$target" "$cat_target")
    verdicts[$name]=$verdict
    if [ -n "$settled" ]; then
        noisy=$((noisy + 1))
        verdict="$verdict noisy"
    elif [ "$verdict" = SLOW ] && [[ $name != *"(before)" ]]; then
        failures=$((failures + 1))
    fi
    [ "$target" = - ] || targets=$target
    [ "$cat_target" = - ] || targets+="/$cat_target"
    printf '| %-22s | %7.3f | %7.3f | %7.3f | %7s | %6s | %8s | %7s | %5s | %-14s |\n' "${name//_/ }" "$job_s" \
        "$floor_s" "$cat_s" "$to_floor" "$to_cat" "$to_before" "$min_min" "$noise" "$targets $verdict"
}

header() {
    echo
    echo "$1"
    echo
    printf '| %-22s | %7s | %7s | %7s | %7s | %6s | %8s | %7s | %5s | %-14s |\n' job "s" "floor s" "cat s" \
        "x floor" "x cat" "x before" "min/min" noise target
    printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------ --------- --------- --------- --------- \
        -------- ---------- --------- ------- ----------------
}

run_table() {
    local job name target cat_target reads source command
    for job in "${jobs[@]}"; do
        read -r name target cat_target reads source command <<< "$job"
        echo "$name" | grep -q -- "$only" || continue
        measure_job "$name" "$target" "$cat_target" "$reads" "$source" "$command"
    done
}

header "$runs rounds; s: the median seconds of a run; x floor, x cat, x before: the medians of the rounds' own
ratios of the job's time to the floor's, cat's and the build before's; min/min: the fastest run over the
fastest floor; noise: the floor's slowest run over its fastest; target: x floor[/x cat]. Destinations in $data."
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

# Memory must stay within 8 MiB and flat, the same from a 16 MiB source,
# which fills every buffer, as from a large one: every form, written to
# /dev/null, and riffpeel to a file. "Flat" allows 1 MiB: the peaks of one
# program moved by up to 560 KiB between the two sizes (the build that
# wrote behind, `e t` to `b`), and a buffer that grew with the source would
# show 128 times over from 16 MiB to 2 GiB.
memory_limit_kib=8192
memory_growth_kib=1024
memory_row() {
    local name=$1 program=$2 small_kib large_kib before_small="" before_large=""
    shift 2
    small_kib=$(peak_kib "$program" "${@//SOURCE/large.small}")
    large_kib=$(peak_kib "$program" "${@//SOURCE/large.big}")
    if [ -n "$before_pcmz" ]; then
        local old=$before_pcmz
        [ "$program" = "$riffpeel" ] && old=$before_riffpeel
        before_small=$(peak_kib "$old" "${@//SOURCE/large.small}")
        before_large=$(peak_kib "$old" "${@//SOURCE/large.big}")
    fi
    printf '| %-16s | %6s | %6s | %6s | %6s |\n' "$name" "$small_kib" "$large_kib" "${before_small:--}" \
        "${before_large:--}"
    if [ $((large_kib - small_kib)) -gt "$memory_growth_kib" ] || [ "$large_kib" -gt "$memory_limit_kib" ] ||
        [ "$small_kib" -gt "$memory_limit_kib" ]; then
        echo "  $name: memory over $memory_limit_kib KiB or growing with the source"
        failures=$((failures + 1))
    fi
}
if [ "$memory_mib" -gt 0 ]; then
    echo
    echo "Peak memory in KiB (resident), from a 16 MiB and a $memory_mib MiB source, this build and the build before:"
    echo
    echo "| job              | 16 MiB | $(printf '%6s' "$memory_mib") | before | before |"
    echo "|------------------|--------|--------|--------|--------|"
    memory_bytes=$((memory_mib * 1024 * 1024))
    small_bytes=$((16 * 1024 * 1024))
    for form in "e b samples.raw" "e t samples.txt" "d b codes.bin" "d t codes.txt"; do
        read -r direction from source <<< "$form"
        grow_to large.small "$source" "$small_bytes"
        grow_to large.big "$source" "$memory_bytes"
        for to in b t; do
            memory_row "pcmz $direction $from->$to" "$pcmz" "$direction" "$from" SOURCE "$to" /dev/null
        done
        rm -f large.small large.big
    done
    "$make_signal" --wav $((small_bytes / 2)) large.small
    "$make_signal" --wav $((memory_bytes / 2 < 0x7FFFFFE0 ? memory_bytes / 2 : 0x7FFFFFE0)) large.big
    memory_row riffpeel "$riffpeel" SOURCE job.out
    rm -f large.small large.big job.out
fi

echo
echo "$(date -u +%Y-%m-%d), $(nproc) CPUs to run on: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ //')"
[ "$runs" -ge 15 ] || echo "fewer than 15 rounds: no verdict to go by"
[ "$floor_mismatches" -eq 0 ] || echo "$floor_mismatches job(s) whose calls are not their floor's"
failures=$((failures + floor_mismatches))
[ "$failures" -eq 0 ] || { echo "$failures figure(s) missed their target"; exit 1; }
[ "$noisy" -eq 0 ] || { echo "$noisy figure(s) too noisy to judge"; exit 2; }
