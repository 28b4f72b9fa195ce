#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer in build-fuzz/ (every
# library instrumented, AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each one for SECONDS (default 60) from its committed seeds.
# Inputs that crash a target are left in build-fuzz/crashes/<target>/; new
# corpus entries in build-fuzz/corpus/<target>/, never in the seed folders.
# Exits non-zero naming the targets that crashed.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="${VELT_FUZZ_BUILD:-$here/build-fuzz}"
jobs="${VELT_FUZZ_JOBS:-3}"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELT_BUILD_FUZZERS=ON -DVELT_BUILD_TESTS=OFF >/dev/null
# Each target's seed folder, written by velt_fuzz at configure time.
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd "$build/fuzz-seeds" && ls | sort)
fi
nice -n 5 cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
  seeds="$(cat "$build/fuzz-seeds/$t")"
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  echo "== $t: $seconds s"
  if ! (cd "$build/crashes/$t" && "$build/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
          -print_final_stats=1 "$build/corpus/$t" "$seeds" >"$build/crashes/$t/log" 2>&1); then
    failed+=("$t")
    tail -n 30 "$build/crashes/$t/log"
  fi
  grep -E '^(stat::number_of_executed_units|#[0-9]+ +DONE)' "$build/crashes/$t/log" | tail -n 1 || true
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "crashed: ${failed[*]} (inputs and logs in $build/crashes/)"
  exit 1
fi
echo "no crash in ${#targets[@]} targets"
