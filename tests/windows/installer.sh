#!/usr/bin/env bash
# The installer under Wine: installs silently for the whole machine, then checks the programs
# in Program Files, the Start menu entry and the entry under "Apps"; uninstalls silently, then
# checks that all of it is gone and that the preferences in the registry stayed.
# Usage: installer.sh SETUP.exe
set -euo pipefail
wine=${PELMORA_WINE:-/usr/lib/wine/wine64}
setup=$1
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

# In place (_?=), so that the uninstaller has ended when Wine returns.
"$wine" "C:\\Program Files\\Pelmora\\uninstall.exe" /S "_?=C:\\Program Files\\Pelmora" ||
  fail "the silent uninstall failed"
rm -f "$dir/uninstall.exe" # what an uninstaller run in place leaves by design
[ ! -e "$dir" ] || fail "left behind: $(ls -A "$dir")"
[ ! -e "$menu" ] || fail "the Start menu entry is left"
! query "$apps" | grep -q DisplayName || fail "the Apps entry is left"
query "$prefs" | grep -q InstallerTest || fail "the preferences were removed"
"$wine" reg delete "$prefs" /v InstallerTest /f >/dev/null 2>&1
echo "uninstalled: nothing left but the preferences"
