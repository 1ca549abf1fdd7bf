#!/usr/bin/env bash
# Builds Qt (qtbase only) for 64-bit Windows, static, from the source of Debian's own qtbase,
# once per machine, into a cache outside the clone:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/pelmora/qt-<version>-mingw64-static-<hash of the options>
# A finished build there is reused. Prints the Qt prefix on standard output; progress and
# messages go to standard error. A failure names the step and keeps the log.
#
# Environment: PELMORA_QT_JOBS (parallel compile jobs, default: the number of cores),
# PELMORA_QT_NICE (niceness of the build, default 10).
# Needs: dpkg-dev (dpkg-source), qt6-base-dev-tools (the host tools), g++-mingw-w64-x86-64-posix,
# cmake, ninja-build. Exit status 0 on success, 1 on failure.
set -euo pipefail

QT_VERSION=6.4.2
say() { printf 'qt for windows: %s\n' "$*" >&2; }
die() { printf 'qt for windows: %s\n' "$*" >&2; exit 1; }

# The host Qt (moc, rcc, uic and the rest) must be the same version as the one built here, so
# the source is the one Debian built the installed host tools from.
SOURCE_VERSION=$(dpkg-query -W -f='${source:Version}' qt6-base-dev-tools 2>/dev/null) ||
  die "the host tools are missing (Debian package qt6-base-dev-tools)"
case "$SOURCE_VERSION" in
  "$QT_VERSION"+*) ;;
  *) die "the host tools are Qt $SOURCE_VERSION; this build needs Qt $QT_VERSION" ;;
esac
for tool in dpkg-source x86_64-w64-mingw32-g++-posix cmake ninja patch; do
  command -v "$tool" >/dev/null || die "$tool is missing (see ./dev.sh setup)"
done

# Debian's repack lacks wintab, sqlite and Direct2D's parts. Qt builds its DirectWrite font
# engine only with Direct2D, while the font database and the print engine still call it when
# DirectWrite is on (the programs then fail to link on QWindowsDirectWriteFontDatabase and
# QWindowsFontEngineDirectWrite), so DirectWrite goes too: text is drawn and printed with GDI.
CONFIGURE_OPTIONS=(
  -xplatform win32-g++ -qt-host-path /usr -release -static -static-runtime
  -opensource -confirm-license -nomake examples -nomake tests
  -no-feature-tabletevent -no-feature-direct2d -no-feature-directwrite -no-feature-directwrite3
  -no-feature-sql
  -no-opengl -no-dbus -no-icu -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz
  -qt-freetype -no-openssl -no-feature-concurrent -no-feature-vulkan -no-feature-zstd
  -no-feature-brotli -no-feature-schannel
)
# The compilers, written into the cache with the build so a change here makes a new build.
TOOLCHAIN='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)'
COMPILER_VERSION=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)

HASH=$( (printf '%s\n' "$SOURCE_VERSION" "$COMPILER_VERSION" "$TOOLCHAIN"
  printf '%s\n' "${CONFIGURE_OPTIONS[@]}") | sha256sum | cut -c1-12)
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/pelmora
PREFIX=$CACHE/qt-$QT_VERSION-mingw64-static-$HASH
WORK=$CACHE/qt-$QT_VERSION-mingw64-static-$HASH.work
LOG=$WORK/build.log
mkdir -p "$CACHE"

# One build at a time per cache; a second caller waits for the first and then reuses it.
exec 9>"$PREFIX.lock"
if ! flock -n 9; then
  say "another build of this Qt is running; waiting for it"
  flock 9
fi
if [ -f "$PREFIX/.complete" ]; then
  printf '%s\n' "$PREFIX"
  exit 0
fi

started=$SECONDS
step=""
fail() {
  say "FAILED at step: $step (after $(((SECONDS - started) / 60)) min); the log is $LOG"
  tail -n 25 "$LOG" >&2 || true
  exit 1
}
run_step() {
  step=$1
  shift
  say "$step"
  printf '\n=== %s\n' "$step" >>"$LOG"
  "$@" >>"$LOG" 2>&1 || fail
}
JOBS=${PELMORA_QT_JOBS:-$(nproc)}
NICE=${PELMORA_QT_NICE:-10}
# A build that was stopped half-way (the machine's session ended) goes on where it stopped:
# its source was checked and configured already, and ninja redoes only what is missing.
if [ -f "$WORK/build/build.ninja" ] && [ -f "$WORK/configured" ]; then
  say "going on with the build of Qt $QT_VERSION for Windows left in $WORK"
  cd "$WORK/build"
else
  rm -rf "$PREFIX" "$WORK"
  mkdir -p "$WORK"
  : >"$LOG"
  say "building Qt $QT_VERSION for Windows into $PREFIX"
  say "this is done once per machine and usually takes 35-45 minutes with 2 cores"

  # A private apt state with source entries made from the machine's own, so nothing system-wide
  # changes: every deb822 entry of type deb becomes deb-src.
  APT=$WORK/apt
  mkdir -p "$APT/sources.list.d" "$APT/lists/partial" "$APT/cache/archives/partial"
  : >"$APT/sources.list"
  found=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*\<deb\>.*$/Types: deb-src/' "$f" >"$APT/sources.list.d/$(basename "$f")"
    found=1
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$APT/sources.list"
    [ -s "$APT/sources.list" ] && found=1
  fi
  [ "$found" = 1 ] || { step="finding the machine's apt sources"; fail; }
  APT_OPTIONS=(
    -o "Dir::Etc::sourcelist=$APT/sources.list" -o "Dir::Etc::sourceparts=$APT/sources.list.d"
    -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache" -o "Debug::NoLocking=1"
  )
  # apt's download user cannot write into a private folder of another user.
  [ "$(id -u)" -eq 0 ] && APT_OPTIONS+=(-o "APT::Sandbox::User=root")

  run_step "reading the package index of the sources (apt-get update, private state)" \
    apt-get "${APT_OPTIONS[@]}" update
  # apt checks every file against the signed index; dpkg-source checks the tarball against the
  # .dsc and applies Debian's patches.
  cd "$WORK"
  run_step "fetching the source of qt6-base $SOURCE_VERSION (about 46 MB, checked against the signed index)" \
    apt-get "${APT_OPTIONS[@]}" source --download-only "qt6-base=$SOURCE_VERSION"
  DSC=$(ls "$WORK"/qt6-base_*.dsc)
  run_step "unpacking, checking against the .dsc and applying Debian's patches (dpkg-source -x)" \
    dpkg-source --require-strong-checksums -x "$DSC" "$WORK/src"

  printf '%s\n' "$TOOLCHAIN" >"$WORK/toolchain.cmake"
  mkdir -p "$WORK/build"
  cd "$WORK/build"
  run_step "configuring (about a minute)" \
    nice -n "$NICE" "$WORK/src/configure" -prefix "$PREFIX" "${CONFIGURE_OPTIONS[@]}" -- \
    -G Ninja -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake

  touch "$WORK/configured"
fi
# ninja's own count, turned into a line every 5 per cent.
progress() {
  local line n_done total pct shown=0
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$LOG"
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    n_done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    pct=$((100 * n_done / total))
    if [ "$pct" -ge $((shown + 5)) ]; then
      shown=$((pct - pct % 5))
      say "$(printf '%3d%% (%d of %d steps, %d min)' "$pct" "$n_done" "$total" \
        $(((SECONDS - started) / 60)))"
    fi
  done
}
step="compiling with $JOBS jobs (35-45 minutes with 2 cores)"
say "$step"
printf '\n=== %s\n' "$step" >>"$LOG"
set +e
NINJA_STATUS='[%f/%t] ' nice -n "$NICE" cmake --build . --parallel "$JOBS" 2>&1 | progress
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail
run_step "installing into $PREFIX" cmake --install .
touch "$PREFIX/.complete"
cd "$CACHE"
rm -rf "$WORK"
say "done in $(((SECONDS - started) / 60)) min; $(du -sh "$PREFIX" | cut -f1) in $PREFIX"
printf '%s\n' "$PREFIX"
