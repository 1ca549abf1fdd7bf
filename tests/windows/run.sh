#!/usr/bin/env bash
# Builds Pelmora for 64-bit Windows (packaging/windows/build.sh: mingw-w64 and a static Qt built
# once per machine) and runs the suites of tests/windows under Wine, in a Wine prefix of its own
# under build/win64 (its registry is the one the preferences store's tests write to, its COM5
# the simulator's pseudo-terminal). The serial port and program tests use the Linux build's
# pelmora-sim and pelmora-grab-window (build/default), built here when missing.
# With --core first, only the Qt-free libraries and their suites (build/windows), which need no
# Qt for Windows: ./dev.sh test runs that first, then the whole of it.
# Usage: tests/windows/run.sh [--core] [ctest arguments...]
# PELMORA_SCREENSHOT=FILE keeps the picture of the window that the start test takes.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
CORE=0
if [ "${1:-}" = --core ]; then CORE=1; shift; fi
BUILD=$ROOT/build/win64
[ "$CORE" = 1 ] && BUILD=$ROOT/build/windows
# Debian's wine64 keeps its loader and server off PATH.
WINE=${PELMORA_WINE:-/usr/lib/wine/wine64}
WINESERVER=${PELMORA_WINESERVER:-/usr/lib/wine/wineserver64}
die() { printf 'windows tests: %s\n' "$*" >&2; exit 1; }
[ -x "$WINE" ] || die "no Wine loader at $WINE (Debian package wine64)"

started=$SECONDS
if [ "$CORE" = 1 ]; then
  if [ ! -f "$BUILD/build.ninja" ]; then
    launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S tests/windows/core -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" "${launcher[@]}" >/dev/null ||
      die "cmake could not configure $BUILD"
  fi
  cmake --build "$BUILD" || die "the Windows build failed"
else
  packaging/windows/build.sh --target all windows-package
  if [ ! -x build/default/sim/pelmora-sim ] || [ ! -x build/default/tools/pelmora-grab-window ]; then
    cmake --build build/default --target pelmora-sim pelmora-grab-window ||
      die "the Linux simulator could not be built (./dev.sh build first)"
  fi
fi
built=$SECONDS

export PELMORA_WINE=$WINE PELMORA_WINESERVER=$WINESERVER WINEPREFIX=$BUILD/wineprefix WINEDEBUG=-all
# No .NET or browser engine for console tests: Wine would offer to install them. No menu
# builder: it reads the installed programs for their icons and so keeps the uninstaller from
# removing them.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Qt's settings reach a Windows program under Wine only with this prefix: the offscreen platform
# for the window's suites, and fonts for it: URW's Nimbus Sans has the widths of Arial, as on
# Windows (DejaVu Sans is wider, and the window's lists then grow into each other).
export WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\opentype\urw-base35'
# Stops this prefix's server when the tests are done, instead of leaving it to time out.
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
# The prefix is made once, before tests start in parallel.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$WINE" wineboot --init >/dev/null 2>&1 || die "Wine could not create its prefix in $WINEPREFIX"
fi
status=0
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" "$@" || status=$?
printf 'windows tests: build %d s, Wine prefix and tests %d s\n' \
  $((built - started)) $((SECONDS - built)) >&2
exit $status
