#!/usr/bin/env bash
# Installs what is missing, builds the suite in Release and starts Velt.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/packages.sh"

build="$here/build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELT_BUILD_TESTS=OFF
cmake --build "$build"

bin="$build/bin"
if [ ! -x "$bin/Velt" ]; then
  echo
  echo "Built into $bin:"
  find "$bin" -maxdepth 1 -type f \( -perm -u+x -o -name '*.so' \) -printf '  %f\n' | sort
  echo "The main program Velt is not built yet; start the programs above from $bin."
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display. Start it under a virtual one with:"
  echo "  xvfb-run -a $bin/Velt"
  exit 1
fi
exec "$bin/Velt" "$@"
