#!/usr/bin/env bash
# Checks a built Debian package: it carries the programs, the desktop entry, the icon and the
# manual page, installs with dpkg, and pelmora-cli runs from its installed place. The package
# is removed again afterwards unless it was installed before.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:?usage: packaging/check_package.sh PACKAGE.deb}
[ -f "$deb" ] || { echo "check_package: no package $deb" >&2; exit 1; }

want=(
  ./usr/bin/pelmora-cli
  ./usr/bin/pelmora-sim
  ./usr/share/applications/pelmora.desktop
  ./usr/share/icons/hicolor/scalable/apps/pelmora.svg
  ./usr/share/man/man1/pelmora-cli.1
)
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

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
exec 9>/tmp/pelmora-package.lock
flock 9
installed_before=no
if dpkg-query -W -f='${Status}' pelmora 2>/dev/null | grep -q 'install ok installed'; then
  installed_before=yes
fi
cleanup() {
  if [ "$installed_before" = no ]; then "${sudo[@]}" dpkg -r pelmora >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
"${sudo[@]}" dpkg -i "$deb" >/dev/null
cli=$(dpkg -L pelmora | grep -x '.*/bin/pelmora-cli')
"$cli" --help | grep -q '^Usage: pelmora-cli' || { echo "check_package: $cli --help failed" >&2; exit 1; }
echo "check_package: installed; $cli --help runs"
