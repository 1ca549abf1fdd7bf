#!/usr/bin/env bash
# Runs a command against pelmora-sim on a COM port of Wine's:
#   with_sim.sh SIM [--state FILE] -- SIM-ARGUMENTS... -- COMMAND...
# The simulator serves a pseudo-terminal that $WINEPREFIX/dosdevices/com5 leads to, with a copy
# of FILE as its settings file (it rewrites it after each write) and a log of its frames. The
# command finds COM5's number in PELMORA_COM, the settings file in PELMORA_STATE (as Windows
# names it) and PELMORA_STATE_UNIX, the log in PELMORA_SIM_LOG, the simulator's process id in
# PELMORA_SIM_PID (a test may end it). Exit status: the command's.
set -euo pipefail
sim=$1
shift
state=""
if [ "${1:-}" = --state ]; then
  state=$2
  shift 2
fi
[ "${1:-}" = -- ] || { echo "usage: with_sim.sh SIM [--state FILE] -- ARGS... -- COMMAND..." >&2; exit 2; }
shift
args=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  args+=("$1")
  shift
done
shift
[ -x "$sim" ] || { echo "with_sim.sh: no simulator at $sim (build the Linux tree first)" >&2; exit 1; }
[ -n "${WINEPREFIX:-}" ] || { echo "with_sim.sh: WINEPREFIX is not set" >&2; exit 1; }

work=$(mktemp -d)
link=$WINEPREFIX/dosdevices/com5
cleanup() {
  if [ -n "${SIM_PID:-}" ]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
if [ -n "$state" ]; then
  cp "$state" "$work/state.dat"
  args+=(--state "$work/state.dat")
fi
export PELMORA_COM=5 PELMORA_SIM_LOG=$work/sim.log PELMORA_STATE_UNIX=$work/state.dat
export PELMORA_STATE="Z:${work//\//\\}\\state.dat"
coproc SIM { exec "$sim" --link "$link" --log "$work/sim.log" "${args[@]}" 2>&1; }
# The simulator says "ready" once its line is there.
if ! read -r -t 30 line <&"${SIM[0]}" || [[ $line != ready* ]]; then
  echo "with_sim.sh: the simulator did not start: ${line:-}" >&2
  exit 1
fi
export PELMORA_SIM_PID=$SIM_PID
status=0
"$@" || status=$?
exit $status
