#!/usr/bin/env bash
# Fails, naming file, line and class, on a class or struct defined in the
# global namespace outside the platform layer (whose framework classes,
# CWnd, CString and the like, are global on purpose). Every library keeps
# its classes in its own namespace; anonymous namespaces count as not
# global. Usage: check-namespaces.sh [SOURCE_DIR]
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

mapfile -t files < <(find . \( -path ./platform -o -path ./scripts -o -path './build*' -o -path ./.git \) -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print | sort)
[ ${#files[@]} -gt 0 ] || exit 0

awk -v sq="'" '
function report(name) {
  printf "%s:%d: class %s is in the global namespace\n", FILENAME, stmtLine, name
  found++
}
# Depth of scopes that are not transparent: an extern "C" block is global.
function globalScope(   i) {
  for (i = 1; i <= depth; i++) if (kind[i] != "linkage") return 0
  return 1
}
FNR == 1 { depth = 0; inComment = 0; stmt = ""; stmtLine = 1 }
{
  line = $0
  # Preprocessor lines carry no scopes.
  if (!inComment && line ~ /^[ \t]*#/) next
  out = ""
  n = length(line)
  for (i = 1; i <= n; i++) {
    c = substr(line, i, 1); d = substr(line, i, 2)
    if (inComment) { if (d == "*/") { inComment = 0; i++ } ; continue }
    if (d == "//") break
    if (d == "/*") { inComment = 1; i++; continue }
    if (c == "\"" || c == sq) {
      # Skip a string or character literal (raw strings are not used in headers here).
      q = c; i++
      while (i <= n && substr(line, i, 1) != q) { if (substr(line, i, 1) == "\\") i++; i++ }
      out = out " "
      continue
    }
    if (c == "{" ) {
      s = stmt out
      gsub(/[ \t]+/, " ", s); sub(/^ /, "", s)
      if (s ~ /(^| )namespace( |$)/) kind[++depth] = "namespace"
      else if (s ~ /^extern "?C"?/ || s ~ /^extern *$/) kind[++depth] = "linkage"
      else {
        if (globalScope() && s !~ /(^| )enum /) {
          t = s
          sub(/^template *<[^<>]*(<[^<>]*>[^<>]*)*> */, "", t)
          # An out-of-line member class (class A::B {) belongs to A.
          if (match(t, /^(class|struct|union) +(\[\[[^]]*\]\] +)?[A-Za-z_][A-Za-z_0-9]*/) && substr(t, RSTART + RLENGTH, 2) != "::") {
            name = substr(t, RSTART, RLENGTH)
            sub(/^(class|struct|union) +(\[\[[^]]*\]\] +)?/, "", name)
            report(name)
          }
        }
        kind[++depth] = "block"
      }
      stmt = ""; out = ""; stmtLine = FNR
      continue
    }
    if (c == "}") { if (depth > 0) depth--; stmt = ""; out = ""; stmtLine = FNR; continue }
    if (c == ";") { stmt = ""; out = ""; stmtLine = FNR; continue }
    if (stmt == "" && out == "" && c ~ /[ \t]/) continue
    if (stmt == "" && out == "") stmtLine = FNR
    out = out c
  }
  if (out != "") stmt = stmt out " "
}
END { exit found > 0 }
' "${files[@]}"
