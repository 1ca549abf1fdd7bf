#!/usr/bin/env bash
# Builds the Qt-free libraries and their tests for 64-bit Windows with mingw-w64 and runs them
# under Wine, in a Wine prefix of their own under build/windows (its registry is the one the
# preferences store's tests write to). Needs no Qt for Windows; tests/windows/run.sh builds the
# two programs and runs the rest. Usage: tests/windows/run_core.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=$ROOT/build/windows
# Debian's wine64 keeps its loader and server off PATH.
WINE=${PELMORA_WINE:-/usr/lib/wine/wine64}
WINESERVER=${PELMORA_WINESERVER:-/usr/lib/wine/wineserver64}
die() { printf 'windows tests: %s\n' "$*" >&2; exit 1; }
[ -x "$WINE" ] || die "no Wine loader at $WINE (Debian package wine64)"
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  die "no mingw-w64 compiler (Debian package g++-mingw-w64-x86-64-posix)"

started=$SECONDS
if [ ! -f "$BUILD/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S tests/windows/core -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" "${launcher[@]}" >/dev/null ||
    die "cmake could not configure $BUILD"
fi
cmake --build "$BUILD" || die "the Windows build failed"
built=$SECONDS

export WINEPREFIX=$BUILD/wineprefix WINEDEBUG=-all
# No .NET or browser engine for console tests: Wine would offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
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
