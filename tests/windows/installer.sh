#!/usr/bin/env bash
# The installer under Wine: installs silently for the whole machine, then checks the programs
# in Program Files, the Start menu entry and the entry under "Apps"; uninstalls silently, then
# checks that all of it is gone and that the preferences in the registry stayed.
# Usage: installer.sh SETUP.exe
set -euo pipefail
wine=${PELMORA_WINE:-/usr/lib/wine/wine64}
wineserver=${PELMORA_WINESERVER:-/usr/lib/wine/wineserver64}
setup=$1
# A prefix of its own, so that waiting for its programs to end waits for the installer's alone.
export WINEPREFIX=$WINEPREFIX-installer
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >/dev/null 2>&1 || { echo "installer: no Wine prefix" >&2; exit 1; }
fi
trap '"$wineserver" -k 2>/dev/null || true' EXIT
dir=$WINEPREFIX/drive_c/Program\ Files/Pelmora
menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Pelmora.lnk
apps='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora'
prefs='HKLM\SOFTWARE\Pelmora'
fail() { echo "installer: $*" >&2; exit 1; }
query() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r'; }

[ -f "$setup" ] || fail "no installer at $setup"
"$wine" reg add "$prefs" /v InstallerTest /t REG_DWORD /d 1 /f >/dev/null 2>&1
"$wine" "$setup" /S || fail "the silent install failed"
for f in pelmora.exe pelmora-cli.exe uninstall.exe; do
  [ -f "$dir/$f" ] || fail "$f is not in Program Files"
done
[ -f "$menu" ] || fail "no Start menu entry"
query "$apps" | grep -q 'DisplayName *REG_SZ *Pelmora' || fail "no entry under Apps"
query "$apps" | grep -q 'UninstallString' || fail "the Apps entry has no uninstaller"
echo "installed: $(ls "$dir" | tr '\n' ' '), the Start menu and Apps entries"

# The uninstaller copies itself away and goes on from the copy after Wine returns: the wait is
# for every program of this prefix to end.
"$wine" "C:\\Program Files\\Pelmora\\uninstall.exe" /S || fail "the silent uninstall failed"
"$wineserver" -w
[ ! -e "$dir" ] || fail "left behind: $(ls -A "$dir")"
[ ! -e "$menu" ] || fail "the Start menu entry is left"
! query "$apps" | grep -q DisplayName || fail "the Apps entry is left"
query "$prefs" | grep -q InstallerTest || fail "the preferences were removed"
"$wine" reg delete "$prefs" /v InstallerTest /f >/dev/null 2>&1
echo "uninstalled: nothing left but the preferences"
