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
# Debian keeps wineserver beside wine64 in /usr/lib/wine, off PATH, so it is
# looked for beside the emulator first.
stop_wine_server() {
    case "${1:-}" in
    *wine*) ;;
    *) return 0 ;;
    esac
    server=$(dirname "$1")/wineserver
    if ! [ -x "$server" ]; then
        server=$(command -v wineserver) || return 0
    fi
    as_nobody "$server" -k 2> /dev/null || true
    as_nobody "$server" -w 2> /dev/null || true
}
# The tests' status is the script's: a clean-up that fails only says so.
clean_up() {
    stop_wine_server "$@"
    rm -rf "$home" 2> /dev/null || echo "could not remove $home" >&2
}
chown nobody "$home"
# PCMZ_REQUIRE_READ_ONLY turns the tests' skip for a writable read-only file
# into a failure: here that would be a fault, not a privilege.
status=0
as_nobody PCMZ_REQUIRE_READ_ONLY=1 "$@" "$program" "--gtest_filter=$filter" || status=$?
clean_up "$@"
exit "$status"
