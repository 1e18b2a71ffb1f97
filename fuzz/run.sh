#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzzing harness for SECONDS each (default 60) on a fresh copy of
# its seed corpus, and fails on any crash, hang, leak, out-of-memory or
# sanitizer report. It builds nothing: first
#   cmake --preset fuzz && cmake --build --preset fuzz
# FUZZ_BUILD_DIR names another build of the fuzz preset (default build/fuzz).
# A failing input is kept as FUZZ_BUILD_DIR/artifacts/<harness>-crash-...
set -uo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build_dir="${FUZZ_BUILD_DIR:-build/fuzz}"
# The first word of each line of the harness list that is not a comment.
mapfile -t harnesses < <(awk '!/^#/ && NF { print $1 }' fuzz/harnesses.txt)

if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run.sh [SECONDS]" >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The harnesses run side by side, so the whole run takes SECONDS whatever
# their number; each then reports in turn.
failed=()
started=()
pids=()
for harness in "${harnesses[@]}"; do
    binary="$build_dir/fuzz/$harness"
    seeds="$build_dir/fuzz/corpus/$harness"
    if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
        echo "== $harness: $binary or $seeds is missing (build the fuzz preset first)"
        failed+=("$harness")
        continue
    fi
    corpus="$work/$harness"
    cp -r "$seeds" "$corpus"
    "$binary" "$corpus" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$harness-" >"$work/$harness.log" 2>&1 &
    started+=("$harness")
    pids+=("$!")
done
echo "== ${started[*]}: ${seconds} s each, side by side"

for i in "${!started[@]}"; do
    harness="${started[$i]}"
    log="$work/$harness.log"
    wait "${pids[$i]}"
    status=$?
    echo "== $harness"
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
    # libFuzzer's status covers crashes, timeouts, leaks and OOM; the grep
    # catches a sanitizer that reported and carried on.
    if [ "$status" -ne 0 ] || grep -qE '^(==[0-9]+==)?ERROR: |runtime error:|^SUMMARY: ' "$log"; then
        echo "== $harness FAILED (status $status); the end of its log:"
        tail -n 60 "$log"
        failed+=("$harness")
    fi
done

if ((${#failed[@]})); then
    echo "== fuzzing failed: ${failed[*]}"
    exit 1
fi
echo "== fuzzing: every harness ran ${seconds} s clean"
