#!/usr/bin/env bash
# The package check fails, naming what is missing, when a package the build
# needs is taken out of the list and when a package names a missing file.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../check-packages.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

expect_failure() {
  local what="$1" needle="$2"
  shift 2
  if "$check" "$@" > "$work/out" 2>&1; then
    echo "FAIL: $what: the check passed"
    failures=$((failures + 1))
  elif ! grep -qF -- "$needle" "$work/out"; then
    echo "FAIL: $what: the report does not name $needle:"
    cat "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}

# lammps provides the binary that LAMMPS's CMake package names. A project
# using LAMMPS alone shows it without configuring every package of the build
# (the test run's script checks the whole build before it starts).
"$here/../packages.sh" --list | grep -vx lammps > "$work/without-lammps"
expect_failure "list without lammps" "'lammps'" --list "$work/without-lammps" \
  --source "$here/fake/lammps-source"

expect_failure "package naming a missing file" "VeltFake::tool names /nonexistent/velt-fake/libtool.so" \
  --source "$here/fake/source" --prefix "$here/fake/prefix"

exit $((failures > 0))
