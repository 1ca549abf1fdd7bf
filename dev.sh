#!/usr/bin/env bash
# Developer entry point: ./dev.sh demo | test | build | package | bench | screenshot |
# screenshot-windows | translations [LANGUAGE...]
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
# Worktrees of the same repository share compiled objects through ccache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}

# Debian packages the project needs to build, test and run.
PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libgtest-dev libgmock-dev libmodbus-dev socat
  clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core fonts-urw-base35 fonts-liberation2 poppler-utils
  g++-mingw-w64-x86-64-posix wine64 googletest
  # The Windows build: Qt's source (dpkg-source) and host tools, the pictures, the installer,
  # and the window's picture under Wine.
  dpkg-dev qt6-base-dev-tools librsvg2-bin icoutils nsis x11-utils
  # The translations: lupdate and lrelease, and Qt's own catalogues (qtbase_*.qm).
  qt6-l10n-tools qt6-translations-l10n
)

say() { printf '== %s\n' "$*" >&2; }
die() { printf 'dev.sh: %s\n' "$*" >&2; exit 1; }

# setup [extra packages...]: installs whatever of PACKAGES and the extra ones is missing.
setup() {
  local missing=() p
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "packages missing (${missing[*]}) and not root; install them and try again"
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || die "apt-get update failed; cannot install: ${missing[*]}"
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    die "could not install the packages: ${missing[*]}"
}

launcher_args() {
  if command -v ccache >/dev/null; then echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; fi
}

# configure DIR [cmake args...]: configure once, then incremental builds.
configure() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja $(launcher_args) "$@" >/dev/null ||
      die "cmake could not configure $dir"
  fi
}

build_main() {
  configure build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build/default
}

build_asan() {
  configure build/asan -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON
  cmake --build build/asan
}

run_ctest() {
  local dir=$1
  say "tests in $dir"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
}

cmd=${1:-}
case "$cmd" in
  build)
    setup
    build_main
    ;;
  test)
    setup
    # Qt for Windows is built once per machine (35-45 min on two cores when its cache is
    # missing): it builds at low priority beside the Linux builds and their tests, which leave
    # the cores idle much of the time, and the Windows programs wait for it at the end.
    mkdir -p build
    setsid -w packaging/windows/build_qt.sh >/dev/null 2>build/qt-for-windows.log &
    qt_build=$!
    # A failure before the end stops it too (it goes on where it stopped next time).
    trap 'kill -- -"$qt_build" 2>/dev/null || true' EXIT
    build_main
    run_ctest build/default
    build_asan
    run_ctest build/asan
    say "Windows build of the Qt-free libraries, tests under Wine"
    tests/windows/run.sh --core
    say "Windows programs, tests under Wine (waiting for Qt for Windows if it is still building)"
    wait "$qt_build" || { cat build/qt-for-windows.log >&2; die "Qt for Windows could not be built"; }
    trap - EXIT
    tests/windows/run.sh
    if [ -x tests/fuzz/run.sh ]; then tests/fuzz/run.sh; fi
    ;;
  demo)
    # The window cannot show without a display; say so before building anything.
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
      die "the demo shows the Pelmora window and needs a desktop session (DISPLAY or WAYLAND_DISPLAY is not set); pelmora-cli and pelmora-sim work without one"
    fi
    setup
    # Only the two programs the demo runs.
    configure build/default -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build/default --target pelmora pelmora-sim
    exec app/demo.sh "$ROOT/build/default"
    ;;
  package)
    # The checkers only the package needs.
    setup lintian appstream desktop-file-utils man-db
    build_main
    say "Debian package in build/package"
    (cd build/default && cpack -B "$ROOT/build/package" >/dev/null) || die "cpack failed"
    packaging/check_package.sh build/package/pelmora_*.deb
    say "Windows installer and zip in build/package"
    packaging/windows/build.sh --target windows-package
    ;;
  screenshot)
    # The README's picture of the main window, drawn on a virtual X screen at 96 dpi.
    setup
    build_main
    mkdir -p docs
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
      build/default/tools/pelmora-screenshot docs/main_window.png
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
      build/default/tools/pelmora-log-screenshot docs/communication_log.png
    say "saved docs/main_window.png and docs/communication_log.png"
    ;;
  screenshot-windows)
    # The same window as the Windows program under Wine, reading the simulator at start.
    setup
    build_main
    PELMORA_SCREENSHOT=$ROOT/docs/main_window_windows.png \
      tests/windows/run.sh -R windows_window_reads_at_start
    say "saved docs/main_window_windows.png"
    ;;
  translations)
    # ./dev.sh translations [LANGUAGE...]: the catalogues' sources take every text of the
    # sources (new ones unfinished, gone ones dropped); a language named is added
    # (translations/pelmora_LANGUAGE.ts). Translate the new entries with Linguist or an editor,
    # then build.
    setup
    shopt -s nullglob
    ts=(translations/pelmora_*.ts)
    for language in "${@:2}"; do ts+=("translations/pelmora_$language.ts"); done
    [ ${#ts[@]} -gt 0 ] || die "no catalogue in translations/; name a language: ./dev.sh translations de"
    mapfile -t ts < <(printf '%s\n' "${ts[@]}" | sort -u)
    /usr/lib/qt6/bin/lupdate -silent -no-obsolete -locations none -source-language en \
      -tr-function-alias QT_TRANSLATE_NOOP+=PELMORA_TRANSLATE_NOOP \
      model link report ui cli app -ts "${ts[@]}"
    say "updated: ${ts[*]}"
    ;;
  bench)
    setup
    build_main
    exec build/default/bench/pelmora-link-bench "${@:2}"
    ;;
  *)
    echo "usage: ./dev.sh demo | test | build | package | bench | screenshot | screenshot-windows | translations [LANGUAGE...]" >&2
    exit 2
    ;;
esac
