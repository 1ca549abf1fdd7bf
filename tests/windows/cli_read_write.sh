#!/usr/bin/env bash
# pelmora-cli.exe under Wine against the simulator (with_sim.sh): read the panel into a file,
# which must equal the simulator's settings file byte for byte, then write a changed file back
# with --verify, after which the simulator's file must equal the one written. The line has no
# parity: a pseudo-terminal drops the parity bit, and Wine then refuses the second opening's
# line setting.
set -euo pipefail
wine=${PELMORA_WINE:-/usr/lib/wine/wine64}
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
win() { printf 'Z:%s' "${1//\//\\}"; }

"$wine" "$cli" read --port "COM$PELMORA_COM" --settings 19200,n,8,1 --slave 1 -o "$(win "$work/read.dat")" \
  >"$work/out" 2>"$work/err" || { cat "$work/out" "$work/err"; exit 1; }
cmp "$work/read.dat" "$PELMORA_STATE_UNIX" || { echo "read: differs from the panel" >&2; exit 1; }
echo "read: $(wc -c <"$work/read.dat") bytes, equal to the panel's settings"

# Another alarm silence delay (the sixth value of the first line).
delay=$(head -n 1 "$work/read.dat" | cut -d, -f6)
sed -E "1s/^(([^,]*,){5})[^,]*/\\1$(((delay + 1) % 200))/" "$work/read.dat" >"$work/changed.dat"
cmp -s "$work/changed.dat" "$work/read.dat" && { echo "the change made no difference" >&2; exit 1; }
"$wine" "$cli" write -i "$(win "$work/changed.dat")" --port "COM$PELMORA_COM" \
  --settings 19200,n,8,1 --slave 1 --verify >"$work/out" 2>"$work/err" || { cat "$work/out" "$work/err"; exit 1; }
cat "$work/err"
cmp "$work/changed.dat" "$PELMORA_STATE_UNIX" || { echo "write: the panel differs" >&2; exit 1; }
echo "write --verify: the panel now holds the file written, byte for byte"
