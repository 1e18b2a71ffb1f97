#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine: run_under_wine.sh WINE PROGRAM [ARGS...].
# Wine's server for the prefix normally exits three seconds after its last
# program; one that starts in that moment loses its connection ("recvmsg:
# Connection reset by peer") and fails. So a server is started first that
# stays a minute after the last program, through a whole test run; where one
# is running already, starting another does nothing.
set -eu
wine=$1
server=$(dirname "$wine")/wineserver
if ! [ -x "$server" ]; then
    server=$(command -v wineserver || true)
fi
if [ -n "$server" ] && [ -n "${WINEPREFIX:-}" ]; then
    mkdir -p "$WINEPREFIX"
    "$server" -p60 2> /dev/null || true
fi
exec "$@"
