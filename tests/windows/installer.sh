#!/usr/bin/env bash
# The installer under Wine, once for each of its two modes: installs silently (/AllUsers: for
# the whole machine; /CurrentUser: just for this user, without administrator rights), checks
# the programs in their folder, the Start menu entry and the entry under "Apps", starts the
# installed pelmora-cli; uninstalls silently, then checks that all of it is gone and that the
# preferences in the registry stayed.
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
fail() { echo "installer: $*" >&2; exit 1; }
query() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r'; }
[ -f "$setup" ] || fail "no installer at $setup"

c=$WINEPREFIX/drive_c
user=$c/users/$(id -un)
menus=Microsoft/Windows/Start\ Menu/Programs
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora'
# Mode switch | program folder | Start menu entry | registry root of "Apps" and preferences
modes=(
  "/AllUsers|$c/Program Files/Pelmora|$c/ProgramData/$menus/Pelmora.lnk|HKLM"
  "/CurrentUser|$user/AppData/Local/Programs/Pelmora|$user/AppData/Roaming/$menus/Pelmora.lnk|HKCU"
)
for row in "${modes[@]}"; do
  IFS='|' read -r mode dir menu root <<<"$row"
  apps="$root\\$uninstall"
  prefs="$root\\Software\\Pelmora"
  "$wine" reg add "$prefs" /v InstallerTest /t REG_DWORD /d 1 /f >/dev/null 2>&1
  "$wine" "$setup" /S "$mode" || fail "$mode: the silent install failed"
  for f in pelmora.exe pelmora-cli.exe uninstall.exe; do
    [ -f "$dir/$f" ] || fail "$mode: $f is not in $dir"
  done
  [ -f "$menu" ] || fail "$mode: no Start menu entry at $menu"
  query "$apps" | grep -q 'DisplayName *REG_SZ *Pelmora' || fail "$mode: no entry under Apps"
  out=$(mktemp)
  "$wine" "$dir/pelmora-cli.exe" --version >"$out" 2>&1 || { cat "$out"; fail "$mode: pelmora-cli does not start"; }
  version=$(tr -d '\r' <"$out")
  rm -f "$out"
  echo "$mode installed: $(ls "$dir" | tr '\n' ' '), the Start menu and Apps entries; $version"

  # The uninstaller is started as "Apps" starts it, without a mode: it knows its own install.
  # It copies itself away and goes on from the copy after Wine returns: the wait is for every
  # program of this prefix to end.
  uninstaller=$(query "$apps" /v UninstallString | sed -n 's/.*REG_SZ *"\(.*\)"$/\1/p')
  [ -n "$uninstaller" ] || fail "$mode: the Apps entry names no uninstaller"
  "$wine" "$uninstaller" /S || fail "$mode: the silent uninstall failed"
  "$wineserver" -w
  [ ! -e "$dir" ] || fail "$mode: left behind: $(ls -A "$dir")"
  [ ! -e "$menu" ] || fail "$mode: the Start menu entry is left"
  ! query "$apps" | grep -q DisplayName || fail "$mode: the Apps entry is left"
  query "$prefs" | grep -q InstallerTest || fail "$mode: the preferences were removed"
  "$wine" reg delete "$prefs" /v InstallerTest /f >/dev/null 2>&1
  echo "$mode uninstalled: nothing left but the preferences"
done
