#!/usr/bin/env bash
# Keys typed into Velt under a window manager, on each MD input named:
# Delete, Ctrl+X and Edit > Cut with nothing selected change nothing;
# Ctrl+A, Delete (the drop of the potentials confirmed), Ctrl+Z and Ctrl+S
# leave the input's file with all its potentials (saved, or, undone back to
# what the file holds, left as it was). Each input is worked on in a copy.
#
#   EditKeysTest.sh BIN_FOLDER INPUT.zep...
#
# Needs Xvfb, openbox and xdotool (scripts/packages.sh installs them); skips
# (77) without them.
set -uo pipefail
BIN=$(cd "${1:?usage: $0 BIN_FOLDER INPUT.zep...}" && pwd)
shift
source "$(dirname "${BASH_SOURCE[0]}")/XSession.sh"
# The formulas of the potentials an input holds and its entries without a
# potential, each with its count.
potentials() { strings -n 4 "$1" | grep -E '^(E = |Don.t Use)' | sort | uniq -c; }

walk() { # walk FILE WHAT: the keys on one input
    local file=$1 what=$2 expected
    expected=$(potentials "$file")
    check "$what holds potentials to begin with" grep -q 'E = ' <<<"$expected"
    start_velt "$file"
    # A disabled Cut leaves the Edit menu open: Escape closes it.
    keys ' - Quillon$' Delete ctrl+x alt+e t Escape Escape
    local title
    title=$(title_of ' - Quillon$')
    check "$what: Delete, Ctrl+X and Edit > Cut with nothing selected leave it unchanged ($title)" \
        test "$title" == "${title//\*/}"
    keys ' - Quillon$' ctrl+a Delete
    check "$what: deleting every atom asks before the potentials go" answer Return
    keys ' - Quillon$' ctrl+z
    sleep 1
    # Undone back to the bytes its file holds, the input has nothing left
    # to save; otherwise (a file another writer made) Ctrl+S saves it.
    if grep -q '\*' <<<"$(title_of ' - Quillon$')"; then
        check "$what: Ctrl+S saves the input" save_and_wait "$file"
    else
        check "$what: the undo leaves nothing to save: the file is as it was" cmp -s "$file" "$WORK/original.zep"
    fi
    check "$what: the saved input holds every potential it had" test "$(potentials "$file")" == "$expected"
    stop_velt
}

n=0
for input in "$@"; do
    n=$((n + 1))
    cp "$input" "$WORK/runs/input$n.zep"
    cp "$input" "$WORK/original.zep"
    walk "$WORK/runs/input$n.zep" "$(basename "$input")"
done
exit $failed
