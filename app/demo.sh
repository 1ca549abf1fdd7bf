#!/usr/bin/env bash
# The tool against a simulated 40-window annunciator on a private pseudo-terminal, with a
# private preferences store under the build folder. Quitting the tool stops the simulator.
set -euo pipefail
BUILD=$(cd "${1:?usage: app/demo.sh BUILD_DIR}" && pwd)
DEMO=$BUILD/demo
SIM=$BUILD/sim/pelmora-sim
TOOL=$BUILD/app/pelmora
[ -x "$SIM" ] && [ -x "$TOOL" ] || { echo "demo.sh: build $SIM and $TOOL first" >&2; exit 1; }

mkdir -p "$DEMO/config/pelmora"
LINK=$DEMO/annunciator
STORE=$DEMO/config/pelmora/registry.reg
# The port map sends COM1 to the simulator's link; the rest of the store is the tool's own.
if ! grep -qs 'Pelmora\\Ports' "$STORE"; then
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Pelmora\\Ports]\r\n"COM1"="%s"\r\n\r\n' \
    "$LINK" >"$STORE"
fi

FIFO=$DEMO/sim.out
rm -f "$FIFO"
mkfifo "$FIFO"
"$SIM" --windows 40 --firmware 14 --settings 19200,e,8,1 --pace --link "$LINK" \
  --state "$DEMO/panel.dat" --log "$DEMO/frames.log" >"$FIFO" &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; rm -f "$FIFO"' EXIT
exec 3<"$FIFO"
read -r READY <&3 || { echo "demo.sh: the simulator did not start" >&2; exit 1; }
echo "== simulator: $READY (frames logged in $DEMO/frames.log)" >&2

XDG_CONFIG_HOME=$DEMO/config "$TOOL"
