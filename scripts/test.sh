#!/usr/bin/env bash
# Installs what is missing, builds a separate tree with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/packages.sh"
# The two checks below configure CMake trees of their own, which keeps one
# processor busy at a time: they run beside configuring and building the
# test tree, their output comes after the build's, and the tests start when
# both have passed.
checks="$(mktemp -d)"
trap 'rm -rf "$checks"' EXIT
(
  status=0
  # Every file the outside CMake packages name must come from a listed package.
  "$here/scripts/check-packages.sh" || status=1
  # The sources a change touched must compile on their own (a batch or a
  # precompiled header hides an include a file lacks): those changed since
  # the first parent of the checked-out commit, committed or not; for a merge
  # that is everything the merged branch brought. VELT_COMPILE_ALONE_BASE
  # names another base; outside a git checkout the check is left out.
  base="${VELT_COMPILE_ALONE_BASE:-HEAD^1}"
  if git -C "$here" rev-parse -q --verify "$base^{commit}" >/dev/null 2>&1; then
    "$here/scripts/check-compile-alone.sh" "$(nproc)" --since "$base" || status=1
  else
    echo "No revision $base to compare with: the compile-alone check is left out."
  fi
  exit "$status"
) >"$checks/log" 2>&1 &
checksPid=$!

build="$here/build-test"
built=0
{ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELT_SANITIZE=ON -DVELT_BUILD_TESTS=ON &&
  cmake --build "$build"; } || built=$?
checked=0
wait "$checksPid" || checked=$?
cat "$checks/log"
if [ "$built" -ne 0 ] || [ "$checked" -ne 0 ]; then
  [ "$checked" -eq 0 ] || echo "The package check or the compile-alone check failed (above)." >&2
  exit 1
fi

# The undefined-behaviour checks stop at the check; the programs report
# it with its stack (SanitizerDefaults.cpp).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
cd "$build"
# Window tests choose the offscreen Qt platform themselves; the OpenGL
# tests need an X server, so the whole run goes under a virtual one. It must
# not reset when its last client leaves: a reset drops the connections that
# arrive meanwhile, and the tests start and end all the time.
# A test that computes holds one of the processors; the walks by real X
# input, each on a display of its own, mostly wait on windows and run
# beside them, one at a time, as do at most two of the tests that mostly
# wait on the processes or windows they start (cmake/Velt.cmake): -j three
# above the processors leaves room for those three beside the computing
# tests, and the two places for waiting tests keep them from taking the
# places of computing ones.
cpus=$(nproc)
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "all", "slots": %d}], "waits": [{"id": "all", "slots": 2}]}]}\n' "$cpus" \
  >"$build/processors.json"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure --timeout 900 -j "$((cpus + 3))" --resource-spec-file "$build/processors.json" "$@"
