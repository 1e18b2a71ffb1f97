#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times runs on a 1 KiB source, where a run is mostly the program starting:
# pcmz encoding binary to binary and to text, and riffpeel on a WAV file of
# 1 KiB of data, each against cat copying the same source, RUNS rounds each
# (default 2000) in which the contenders take turns at going first. Test
# vectors come as thousands of small files. The verdict is the median of
# the rounds' own ratios of the program's time to cat's; exits 1 when it is
# over 1.2 for a program.
#
#   bench/small_files.sh [--before DIR] [BUILD_DIR [RUNS]]
#
# BUILD_DIR defaults to build/release; --before times the pcmz and riffpeel
# of an older build (a build directory) in the same rounds. BENCH_DIR sets
# where the files go (default BUILD_DIR/bench-data). Pin it to the cores it
# may use: `taskset -c 2,3 bench/small_files.sh`.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
before=
if [ "${1:-}" = --before ]; then
    before=$(cd "$2" && pwd)
    shift 2
fi
build=$(cd "${1:-$root/build/release}" && pwd)
runs=${2:-2000}
data=${BENCH_DIR:-$build/bench-data}
make_signal=$build/bench/make_signal
for tool in "$build/pcmz/pcmz" "$build/riffpeel/riffpeel" "$make_signal" ${before:+"$before/pcmz/pcmz"} \
    ${before:+"$before/riffpeel/riffpeel"}; do
    [ -x "$tool" ] || { echo "missing $tool: build the release preset first" >&2; exit 1; }
done
mkdir -p "$data"
cd "$data"
trap 'rm -f small.raw small.wav small.out small-before.out small-cat.out' EXIT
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

# From lines "program cat [before]" of microseconds: the program's and
# cat's median milliseconds, the median of the rounds' ratios, and that of
# the rounds' ratios to the build before.
statistics() {
    awk 'function median(v, n,    i, j, t) {
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
            return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        { p[NR] = $1; c[NR] = $2; r[NR] = $1 / $2; if (NF > 2) b[NR] = $1 / $3 }
        END {
            before = (NR in b) ? sprintf("%.2f", median(b, NR)) : "-"
            printf "%.3f %.3f %.2f %s\n", median(p, NR) / 1000, median(c, NR) / 1000, median(r, NR), before
        }'
}

failures=0
printf '| %-22s | %10s | %8s | %7s | %8s | %-8s |\n' "$runs rounds, 1 KiB" "program ms" "cat ms" "x cat" \
    "x before" target
printf '|%s|%s|%s|%s|%s|%s|\n' ------------------------ ------------ ---------- --------- ---------- ----------
for job in "pcmz_e_b->b small.raw pcmz/pcmz e b small.raw b OUT" \
    "pcmz_e_b->t small.raw pcmz/pcmz e b small.raw t OUT" \
    "riffpeel small.wav riffpeel/riffpeel small.wav OUT"; do
    read -r name source command <<< "$job"
    contenders=("$build/${command//OUT/small.out}" "copy_with_cat $source")
    [ -z "$before" ] || contenders+=("$before/${command//OUT/small-before.out}")
    count=${#contenders[@]}
    rounds=""
    for ((run = 0; run < runs; run++)); do
        declare -a took=()
        for ((turn = 0; turn < count; turn++)); do
            index=$(((run + turn) % count))
            # shellcheck disable=SC2086
            took[index]=$(micros ${contenders[index]})
        done
        rounds+="${took[*]}"$'\n'
    done
    read -r program_ms cat_ms ratio to_before <<< "$(printf '%s' "$rounds" | statistics)"
    verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.2) ? "ok" : "SLOW" }')
    [ "$verdict" = ok ] || failures=$((failures + 1))
    printf '| %-22s | %10s | %8s | %7s | %8s | %-8s |\n' "${name//_/ }" "$program_ms" "$cat_ms" "$ratio" \
        "$to_before" "1.2 $verdict"
    if [ -n "$before" ]; then
        # The build before's own row, from the same rounds.
        read -r program_ms cat_ms ratio _ <<< "$(printf '%s' "$rounds" | awk '{ print $3, $2 }' | statistics)"
        printf '| %-22s | %10s | %8s | %7s | %8s | %-8s |\n' "${name//_/ } (before)" "$program_ms" "$cat_ms" \
            "$ratio" - 1.2
    fi
done
echo "$(date -u +%Y-%m-%d), $(nproc) CPUs to run on"
[ "$failures" -eq 0 ]
