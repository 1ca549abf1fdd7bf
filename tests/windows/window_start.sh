#!/usr/bin/env bash
# pelmora.exe under Wine on a virtual X screen, against the simulator (with_sim.sh): with the
# preferences naming the simulator's COM port, the window reads the panel as it starts, which
# the simulator's log shows as five answered reads. The window is then saved as a picture in
# PELMORA_SCREENSHOT when that is set.
# Usage: window_start.sh PELMORA.EXE PELMORA-GRAB-WINDOW (the Linux build's tools/)
set -euo pipefail
wine=${PELMORA_WINE:-/usr/lib/wine/wine64}
# The Windows platform on the virtual screen, not the offscreen one of the panel suites.
unset WINEQT_QPA_PLATFORM
exe=$1
grab=$2
key='HKLM\SOFTWARE\Pelmora'
"$wine" reg add "$key" /v CommPortNo /t REG_DWORD /d "$PELMORA_COM" /f >/dev/null 2>&1
"$wine" reg add "$key" /v CommSettings /t REG_SZ /d 19200,e,8,1 /f >/dev/null 2>&1
"$wine" reg add "$key" /v SlaveNo /t REG_DWORD /d 1 /f >/dev/null 2>&1
"$wine" reg add "$key" /v RunStatus /t REG_DWORD /d 0 /f >/dev/null 2>&1

inner() {
  set -euo pipefail
  "$wine" "$exe" >/dev/null 2>&1 &
  local program=$! n=0 line
  # The simulator's log, followed as it grows, until the fifth answer to a read.
  exec 3< <(exec timeout 120 tail -n +1 -F "$PELMORA_SIM_LOG" 2>/dev/null)
  while [ "$n" -lt 5 ] && read -r line <&3; do
    [[ $line == tx\ 01\ 03* ]] && n=$((n + 1))
  done
  exec 3<&-
  status=0
  if [ "$n" -lt 5 ]; then
    echo "the window made $n reads at start, not 5" >&2
    status=1
  else
    echo "the window read the panel at start: 5 answered reads in the simulator's log"
  fi
  if [ "$status" = 0 ] && [ -n "${PELMORA_SCREENSHOT:-}" ]; then
    # The window is drawn once the read is shown; a moment for Wine to put it on the screen.
    sleep 3
    local id
    id=$(xwininfo -root -tree | awk '/"Pelmora/ && $0 ~ /[0-9]+x[0-9]+\+/ { print $1; exit }')
    if [ -z "$id" ] || ! "$grab" "$id" "$PELMORA_SCREENSHOT"; then
      echo "no picture of the window" >&2
      status=1
    else
      echo "picture of the window: $PELMORA_SCREENSHOT"
    fi
  fi
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  return $status
}
export wine exe grab
# xvfb-run is a dash script, and dash drops exported bash functions: the function goes as text.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c "$(declare -f inner); inner"
