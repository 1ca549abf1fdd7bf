#!/usr/bin/env bash
# Checks a built Debian package: it carries the programs, the desktop entry, the icon, the
# AppStream data, the manual pages and the rest; lintian has nothing to say about it; the
# desktop entry and the AppStream data validate; it installs with dpkg, pelmora-cli runs from
# its installed place and every manual page renders without a warning. The package is removed
# again afterwards unless it was installed before.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:?usage: packaging/check_package.sh PACKAGE.deb}
[ -f "$deb" ] || { echo "check_package: no package $deb" >&2; exit 1; }
fail() { echo "check_package: $*" >&2; exit 1; }

metainfo=./usr/share/metainfo/example.c_seed_d09d3dca.Pelmora.metainfo.xml
want=(
  ./usr/bin/pelmora-cli
  ./usr/bin/pelmora-sim
  ./usr/share/applications/pelmora.desktop
  ./usr/share/icons/hicolor/scalable/apps/pelmora.svg
  "$metainfo"
  ./usr/share/bash-completion/completions/pelmora-cli
  ./usr/lib/udev/rules.d/60-pelmora-ftdi-latency.rules
  ./usr/share/doc/pelmora/copyright
  ./usr/share/doc/pelmora/changelog.gz
)
pages=(pelmora pelmora-cli pelmora-sim)
for page in "${pages[@]}"; do want+=("./usr/share/man/man1/$page.1.gz"); done
# The window is in the package as soon as the tree has it.
if [ -f app/main.cpp ]; then want+=(./usr/bin/pelmora); fi

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
missing=0
for path in "${want[@]}"; do
  if ! grep -qxF "$path" <<<"$listing"; then
    echo "check_package: $deb lacks $path" >&2
    missing=1
  fi
done
[ $missing -eq 0 ] || exit 1
echo "check_package: contents complete (${#want[@]} files checked)"
dpkg-deb -f "$deb" Depends
echo "check_package: installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"

# Any lintian tag at all, of whatever level it reports by default, fails the check.
tags=$(lintian "$deb" 2>/dev/null) || fail "lintian could not check $deb"
[ -z "$tags" ] || fail "lintian:"$'\n'"$tags"
echo "check_package: lintian reports nothing"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
appstreamcli validate --no-net "$unpacked/$metainfo" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$unpacked/$metainfo")"
desktop=$(desktop-file-validate "$unpacked/usr/share/applications/pelmora.desktop" 2>&1) ||
  fail "desktop-file-validate: $desktop"
[ -z "$desktop" ] || fail "desktop-file-validate: $desktop"
echo "check_package: AppStream data and desktop entry valid"

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
exec 9>/tmp/pelmora-package.lock
flock 9
installed_before=no
if dpkg-query -W -f='${Status}' pelmora 2>/dev/null | grep -q 'install ok installed'; then
  installed_before=yes
fi
cleanup() {
  rm -rf "$unpacked"
  if [ "$installed_before" = no ]; then "${sudo[@]}" dpkg -r pelmora >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
"${sudo[@]}" dpkg -i "$deb" >/dev/null
cli=$(dpkg -L pelmora | grep -x '.*/bin/pelmora-cli')
"$cli" --help | grep -q '^Usage: pelmora-cli' || fail "$cli --help failed"
echo "check_package: installed; $cli --help runs"
for page in "${pages[@]}"; do
  # man reports troff's complaints on standard error with --warnings.
  complaints=$(MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null) || fail "man $page failed"
  [ -z "$complaints" ] || fail "man $page:"$'\n'"$complaints"
  MANWIDTH=80 man "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page shows no NAME"
done
echo "check_package: man ${pages[*]} render without warnings"
