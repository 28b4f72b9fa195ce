#!/usr/bin/env bash
# Compiles every product source (no tests, fuzz targets or benchmarks) on
# its own, with the flags CMake gives it in a tree without batches and
# without precompiled headers, and names each file that does not: in the
# batched build a file sees what the files before it in its batch included,
# and the precompiled headers bring the standard headers to every file, so
# a missing include goes unseen there. Syntax only, in parallel.
# Usage: check-compile-alone.sh [JOBS]   (default: every processor)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
tree="$here/build-alone"
log="$tree/compile-alone"

cmake -S "$here" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELT_UNITY=OFF -DVELT_PCH=OFF \
  -DVELT_BUILD_TESTS=OFF -DVELT_BUILD_BENCHMARKS=OFF -DVELT_BUILD_FUZZERS=OFF >/dev/null
rm -rf "$log"
mkdir -p "$log"

# One NUL-separated triple per product source: folder, command, file.
perl -MJSON::PP -e '
  local $/;
  open(my $in, "<", $ARGV[0]) or die "cannot read $ARGV[0]\n";
  my $root = $ARGV[1];
  for my $entry (@{ JSON::PP->new->decode(<$in>) }) {
    my $file = $entry->{file};
    next unless $file =~ /\.cpp$/ && index($file, "$root/") == 0;
    my $rel = substr($file, length($root) + 1);
    next if $rel =~ m{(^|/)(tests|fuzz|bench)/} || $rel =~ m{^platform/testing/} || $rel =~ m{^build};
    print join("\0", $entry->{directory}, $entry->{command}, $rel), "\0";
  }' "$tree/compile_commands.json" "$here" > "$log/sources"

count=$(tr -cd '\0' < "$log/sources" | wc -c)
count=$((count / 3))
[ "$count" -gt 0 ] || { echo "No product sources found in $tree/compile_commands.json." >&2; exit 2; }

# The command's own output and dependency files are left out: only the
# diagnostics matter.
xargs -0 -n 3 -P "$jobs" sh -c '
  cd "$1" || exit 0
  if ! out=$(eval "$2 -fsyntax-only" 2>&1); then
    name=$(printf "%s" "$3" | tr "/" "_")
    printf "%s\n%s\n" "$3" "$out" > "$0/$name.failed"
  fi' "$log" < "$log/sources"

failed=$(find "$log" -name '*.failed' | sort)
if [ -n "$failed" ]; then
  n=$(printf '%s\n' "$failed" | wc -l)
  echo "$n of $count product sources do not compile on their own:" >&2
  for f in $failed; do
    head -n 1 "$f" | sed 's/^/  /' >&2
  done
  echo >&2
  for f in $failed; do
    echo "== $(head -n 1 "$f")" >&2
    tail -n +2 "$f" | grep -m 5 -E 'error|required from' >&2 || tail -n +2 "$f" | head -n 5 >&2
  done
  exit 1
fi
echo "All $count product sources compile on their own."
