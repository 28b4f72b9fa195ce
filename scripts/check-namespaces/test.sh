#!/usr/bin/env bash
# The namespace check fails on a class of the global namespace, naming it,
# and passes a tree whose classes all stand in namespaces.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check="$here/../check-namespaces.sh"
failures=0

if out="$("$check" "$here/fake/global")"; then
  echo "FAIL: a global class passed the check"
  failures=$((failures + 1))
else
  for name in Reader Stray; do
    if ! grep -q "class $name is in the global namespace" <<< "$out"; then
      echo "FAIL: the report does not name $name:"; echo "$out"; failures=$((failures + 1))
    fi
  done
  if grep -q "Inside\|Hidden\|Forward\|Quoted" <<< "$out"; then
    echo "FAIL: the report names a class that is not global:"; echo "$out"; failures=$((failures + 1))
  fi
fi

if ! out="$("$check" "$here/fake/clean")"; then
  echo "FAIL: a tree without global classes failed:"; echo "$out"; failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "ok: the check names global classes and only those"
exit $((failures > 0))
