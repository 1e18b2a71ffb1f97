#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the tests of TEST_PROGRAM that match FILTER once more as the user
# nobody, under EMULATOR if one is given. Root may write a read-only file, so
# those tests can only skip as root; this gives them an ordinary user. Exits
# 77 (skipped) where that cannot be done: not root, no runuser, no nobody, or
# a build tree that nobody cannot reach.
# usage: run_unprivileged.sh TEST_PROGRAM FILTER [EMULATOR...]
set -eu
program=$1
filter=$2
shift 2

if [ "$(id -u)" -ne 0 ] || ! command -v runuser > /dev/null || ! id nobody > /dev/null 2>&1; then
    echo "not root, or no runuser or nobody here: the tests ran as this user already"
    exit 77
fi
if ! runuser -u nobody -- test -r "$program"; then
    echo "nobody cannot read $program"
    exit 77
fi

home=$(mktemp -d)
as_nobody() {
    runuser -u nobody -- env HOME="$home" TMPDIR="$home" WINEPREFIX="$home/wine" WINEDEBUG=-all \
        WINEDLLOVERRIDES=mscoree,mshtml= "$@"
}
# Wine's server outlives the programs a little; it goes before its prefix.
clean_up() {
    if [ "$#" -gt 0 ] && command -v wineserver > /dev/null; then
        as_nobody wineserver -k 2> /dev/null || true
    fi
    rm -rf "$home"
}
trap 'clean_up "$@"' EXIT
chown nobody "$home"
# PCMZ_REQUIRE_READ_ONLY turns the tests' skip for a writable read-only file
# into a failure: here that would be a fault, not a privilege.
as_nobody PCMZ_REQUIRE_READ_ONLY=1 "$@" "$program" "--gtest_filter=$filter"
