# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Helpers shared by the bench scripts; source it, do not run it.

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

# "median (min-max)" of the numbers on standard input.
spread() {
    sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f (%.3f-%.3f)\n", m, v[1], v[NR] }'
}

ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Peak resident memory of one run in KiB, from GNU time where it is
# installed, else from the VmHWM line of /proc/PID/status while it runs.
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

size_of() { wc -c < "$1" | tr -d ' '; }

# Fills FILE with copies of SOURCE up to BYTES bytes.
grow_to() {
    local file=$1 source=$2 bytes=$3
    : > "$file"
    while [ "$(size_of "$file")" -lt "$bytes" ]; do
        # The size is taken before head opens the file to append.
        # shellcheck disable=SC2094
        head -c $((bytes - $(size_of "$file"))) "$source" >> "$file"
    done
}
