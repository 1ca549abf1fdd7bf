#!/usr/bin/env bash
# Builds Pelmora for 64-bit Windows in build/win64 with mingw-w64 and the static Qt of
# build_qt.sh (built first when its cache is missing): pelmora.exe, pelmora-cli.exe and the
# suites that run under Wine. Usage: packaging/windows/build.sh [cmake --build arguments...]
# Exit status 0 when built, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=$ROOT/build/win64
die() { printf 'windows build: %s\n' "$*" >&2; exit 1; }
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  die "no mingw-w64 compiler (Debian package g++-mingw-w64-x86-64-posix)"

QT=$(packaging/windows/build_qt.sh) || die "Qt for Windows could not be built"
# A tree configured with another Qt (its options changed) is configured again.
if [ -f "$BUILD/CMakeCache.txt" ] &&
  [ "$(sed -n 's/^PELMORA_QT_PREFIX:[A-Z]*=//p' "$BUILD/CMakeCache.txt")" != "$QT" ]; then
  rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles" "$BUILD/build.ninja"
fi
if [ ! -f "$BUILD/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DPELMORA_QT_PREFIX="$QT" \
    -DCMAKE_PREFIX_PATH="$QT" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="${PELMORA_WINE:-/usr/lib/wine/wine64}" \
    -DPELMORA_LINUX_BUILD="$ROOT/build/default" -DPELMORA_PACKAGE_DIR="$ROOT/build/package" \
    "${launcher[@]}" >"$ROOT/build/win64-configure.log" 2>&1 ||
    { tail -n 30 "$ROOT/build/win64-configure.log" >&2; rm -f "$BUILD/build.ninja"; die "cmake could not configure $BUILD"; }
fi
cmake --build "$BUILD" "$@" || die "the Windows build failed"
