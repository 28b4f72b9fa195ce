#!/usr/bin/env bash
# A run killed mid-way and continued, on the MD engine: an argon liquid of
# 4000 steps of 5 fs whose temperature rises from 90 K to 150 K has its
# engine worker killed at step 1680 and is continued as the main program
# offers it; then argon at a constant 90 K is killed once, and once more in
# its continuation, and continued each time. Prints what it checks: the
# steps the continuation runs, its temperature schedule against the planned
# run's, and the merged trajectory's stored steps and positions against a
# run that was never killed.
#
#   scripts/continue-stopped-run.sh [BUILD_FOLDER]
#
# BUILD_FOLDER defaults to build-test (configured with VELT_BUILD_TESTS=ON);
# the test program and Runwatch are built there first.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-test}
cmake --build "$BUILD" --target MdRunTests Runwatch >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/tests/MdRunTests" \
    --gtest_filter='MdRunEngine.AKilledRunIsCompletedAsPlanned*:MdRunEngine.AChainKilledTwice*' 2>&1 |
    grep -E '^(killed|merged)|OK \]|FAILED|Failure|Expected|Which is' || true
