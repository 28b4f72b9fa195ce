#!/usr/bin/env bash
# Checks that the files the build's outside CMake packages name exist and
# come from Debian packages that scripts/packages.sh installs (directly or
# through what those depend on). A machine that has a file from a hand
# install must not hide a package missing from the list.
#
#   check-packages.sh [--source DIR] [--list FILE] [--prefix DIR]
#
# --source: the project whose find_package calls are checked (default: this
# one); --list: the packages, one a line (default: packages.sh --list);
# --prefix: an extra CMAKE_PREFIX_PATH (for tests of this script).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
source_dir="$here"
list_file=""
prefix=""
while [ $# -gt 0 ]; do
  case "$1" in
    --source) source_dir="$2"; shift 2 ;;
    --list) list_file="$2"; shift 2 ;;
    --prefix) prefix="$(cd "$2" && pwd)"; shift 2 ;;
    *) echo "check-packages: unknown argument $1" >&2; exit 2 ;;
  esac
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -n "$list_file" ]; then
  grep -v '^[[:space:]]*$' "$list_file" > "$work/list"
else
  "$here/scripts/packages.sh" --list > "$work/list"
fi

# Build trees are build and build-<name>; "build*" would also pass over the
# builders' sources (and a checkout in a folder named so).
cmake_files=(--include=CMakeLists.txt --include='*.cmake' --exclude-dir=build --exclude-dir='build-*' --exclude-dir=scripts)

# A throw-away project making the same find_package calls as the build. It
# writes down, for every imported target, the file that defined it, the
# files it names and the targets it links, and which targets the build
# itself names.
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(VeltPackageCheck LANGUAGES C CXX)'
  cat "$here/scripts/check-packages/record-imports.cmake"
  grep -rhoE "${cmake_files[@]}" 'find_package\([^)]*\)' "$source_dir" | sort -u
  printf 'set(velt_used'
  grep -rhoE "${cmake_files[@]}" '\b[A-Za-z0-9_]+::[A-Za-z0-9_]+\b' "$source_dir" | sort -u \
    | sed 's/^/ /' | tr -d '\n'
  echo ')'
  cat "$here/scripts/check-packages/write-imports.cmake"
} > "$work/CMakeLists.txt"

cmake_args=(-S "$work" -B "$work/build")
if [ -n "$prefix" ]; then cmake_args+=(-DCMAKE_PREFIX_PATH="$prefix"); fi
if ! cmake "${cmake_args[@]}" > "$work/configure.log" 2>&1; then
  cat "$work/configure.log" >&2
  echo "check-packages: a CMake package the build uses cannot be found or names a file that does not exist" \
       "(above); add the Debian package that provides it to scripts/packages.sh" >&2
  exit 1
fi
targets="$work/build/targets.txt"

# Installed packages reachable from the list through Depends, Pre-Depends
# and Provides (every installed alternative counts).
dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n' \
  > "$work/installed"
awk -F'\t' -v listfile="$work/list" '
  function strip(s) { gsub(/\([^)]*\)/, "", s); gsub(/:[a-z0-9]+/, "", s); gsub(/[ \t]/, "", s); return s }
  $1 ~ /^ii/ {
    installed[$2] = 1; deps[$2] = $4
    n = split($3, pv, ",")
    for (i = 1; i <= n; ++i) { v = strip(pv[i]); if (v != "") providers[v] = providers[v] " " $2 }
  }
  END {
    while ((getline p < listfile) > 0) { p = strip(p); if (p != "") queue[++tail] = p }
    while (head < tail) {
      p = queue[++head]
      if (p in seen) continue
      seen[p] = 1
      if (!(p in installed)) {
        n = split(providers[p], alt, " ")
        for (i = 1; i <= n; ++i) queue[++tail] = alt[i]
        continue
      }
      print p
      n = split(deps[p], d, ",")
      for (i = 1; i <= n; ++i) {
        m = split(d[i], alt, "|")
        for (j = 1; j <= m; ++j) { a = strip(alt[j]); if (a != "") queue[++tail] = a }
      }
    }
  }' "$work/installed" | sort -u > "$work/reachable"

# Paths in one spelling of the merged /usr.
canonical() { sed -E 's#^/(lib|lib64|bin|sbin)/#/usr/\1/#'; }

# "path<TAB>package" for the listed paths that an installed package owns.
owners_of() {
  canonical < "$1" | sort -u > "$work/wanted"
  sed -E 's#^/usr/(lib|lib64|bin|sbin)/#/\1/#' "$work/wanted" | cat - "$work/wanted" | sort -u > "$work/patterns"
  grep -HFxf "$work/patterns" /var/lib/dpkg/info/*.list 2>/dev/null \
    | sed -E 's#^/var/lib/dpkg/info/([^:/]+)(:[a-z0-9]+)?\.list:(.*)$#\3\t\1#' \
    | canonical | sort -u || true
}

# Which files count: all those of the targets the build names and of what
# they link; and the files of every target that a listed package's own
# generated target file defines (CMake refuses the whole package when one
# of those is missing). Targets that find modules make for whatever they
# happen to find, and those of files no listed package installs, are
# extras the build does not ask for.
awk -F'\t' '$1 == "defined" { print $3 }' "$targets" | sort -u > "$work/definers"
owners_of "$work/definers" > "$work/definer-owners"
awk -F'\t' -v reachable="$work/reachable" -v owners="$work/definer-owners" '
  function canonical(p) { sub(/^\/(lib|lib64|bin|sbin)\//, "/usr&", p); sub(/^\/usr\/\//, "/usr/", p); return p }
  BEGIN {
    while ((getline p < reachable) > 0) ok[p] = 1
    while ((getline row < owners) > 0) { split(row, f, "\t"); if (f[2] in ok) listed[f[1]] = 1 }
  }
  $1 == "defined" {
    n = split($3, parts, "/")
    if (parts[n] !~ /^Find/ && (canonical($3) in listed)) packaged[$2] = 1
  }
  $1 == "used" { queue[++tail] = $2 }
  $1 == "links" { links[$2] = links[$2] " " $3 }
  $1 == "location" || $1 == "include" { kind[++nf] = $1; target[nf] = $2; file[nf] = $3 }
  END {
    while (head < tail) {
      t = queue[++head]
      if (t in used) continue
      used[t] = 1
      m = split(links[t], l, " ")
      for (i = 1; i <= m; ++i) queue[++tail] = l[i]
    }
    for (i = 1; i <= nf; ++i)
      if ((target[i] in used) || (kind[i] == "location" && (target[i] in packaged)))
        print target[i] "\t" file[i]
  }' "$targets" | sort -u > "$work/files"

cut -f2 "$work/files" | sort -u > "$work/paths"
owners_of "$work/paths" > "$work/path-owners"

status=0
while IFS=$'\t' read -r target file; do
  package="${target%%::*}"
  if [ ! -e "$file" ]; then
    echo "check-packages: $package: $target names $file, which does not exist;" \
         "add the Debian package that provides it to scripts/packages.sh" >&2
    status=1
    continue
  fi
  key="$(canonical <<<"$file")"
  found="$(awk -F'\t' -v k="$key" '$1 == k { print $2 }' "$work/path-owners")"
  if [ -z "$found" ]; then
    echo "check-packages: $package: $target names $file, which no Debian package installed (a hand install?)" >&2
    status=1
  elif ! grep -qxFf <(printf '%s\n' $found) "$work/reachable"; then
    debian="$(head -n 1 <<<"$found")"
    echo "check-packages: $package: $target names $file from the Debian package '$debian'," \
         "which scripts/packages.sh does not install; add '$debian' to its list" >&2
    status=1
  fi
done < "$work/files"

if [ "$status" -eq 0 ]; then
  echo "check-packages: the $(wc -l < "$work/files") files named by the build's outside packages come from listed packages"
fi
exit "$status"
