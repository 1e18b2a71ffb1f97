#!/bin/sh
# SPDX-License-Identifier: MIT
# Keeps one Wine server up for the whole test run of a Windows build.
# Left to itself the server leaves about three seconds after its last client,
# and a program that connects just as it goes fails with "wine client error:
# recvmsg: Connection reset by peer"; with tests starting and ending in
# parallel that moment comes now and then. WINEPREFIX names the prefix;
# EMULATOR is the words that start a Windows program in it.
# usage: wine_server.sh start|stop WINESERVER [EMULATOR...]
set -eu
action=$1
server=$2
shift 2
case "$action" in
start)
    # The server the test listings started may still be winding down: a
    # second one would refuse to start beside it.
    "$server" -w
    # Its streams are not the caller's: ctest waits for those to close.
    "$server" -p < /dev/null > /dev/null 2>&1
    # Wine's own programs (services.exe and what it starts) come up with the
    # first program and then live as long as the server, keeping the streams
    # they were given: they must not be a test's.
    "$@" wineboot < /dev/null > /dev/null 2>&1
    ;;
stop)
    "$server" -k 2> /dev/null || true
    "$server" -w
    ;;
*)
    echo "usage: wine_server.sh start|stop WINESERVER [EMULATOR...]" >&2
    exit 2
    ;;
esac
