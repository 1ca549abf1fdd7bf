#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a bounded time
# (FUZZ_SECONDS, 60 by default) from the seed corpus. Fails on a crash, a leak or a hang.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=$ROOT/build/fuzz
SECONDS_EACH=${FUZZ_SECONDS:-60}
TARGETS=(settings_file reg_text)

if [ ! -f "$BUILD/build.ninja" ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELMORA_FUZZ=ON "${launcher[@]}" >/dev/null
fi
cmake --build "$BUILD" --target "${TARGETS[@]/#/fuzz_}"

mkdir -p "$BUILD/artifacts"
failed=0
for t in "${TARGETS[@]}"; do
  # New inputs go to a scratch copy; the seed corpus in the repository stays as it is.
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$ROOT/tests/fuzz/corpus/$t/"* "$work/"
  log="$BUILD/artifacts/$t.log"
  printf '== fuzzing %s for %ss\n' "$t" "$SECONDS_EACH" >&2
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$BUILD/tests/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 \
       -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
       -artifact_prefix="$BUILD/artifacts/$t-" "$work" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$log" >&2 || true
  else
    tail -n 60 "$log" >&2
    printf '== fuzz_%s failed; the input is in %s\n' "$t" "$BUILD/artifacts" >&2
    failed=1
  fi
  rm -rf "$work"
  trap - EXIT
done
exit "$failed"
