#!/usr/bin/env bash
# Runs a Qt Test program under Wine: wine_qtest.sh PROGRAM.exe [TEST-FUNCTIONS...]
# Wine loses a Windows program's output on a pipe, so the results go to a file and are shown
# from there. The Wine loader is PELMORA_WINE (Debian's wine64 by default). Exit status: the
# program's (the number of failed tests).
set -uo pipefail
wine=${PELMORA_WINE:-/usr/lib/wine/wine64}
out=$(mktemp --suffix=.txt)
trap 'rm -f "$out"' EXIT
"$wine" "$1" -o "$out,txt" "${@:2}"
status=$?
cat "$out"
exit $status
