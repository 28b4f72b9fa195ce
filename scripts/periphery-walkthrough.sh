#!/usr/bin/env bash
# The main program's periphery from its menus, as a new user tries it: the
# tutorial and user guide, the about box, the tool options, the external-
# field and cut-off display dialogs, with a picture of each step.
#
#   scripts/periphery-walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build). Needs Xvfb, xdotool
# and ImageMagick's import (installed by scripts/packages.sh).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:?"usage: $0 PICTURE_FOLDER [BIN_FOLDER]"}
BIN=$(cd "${2:-$ROOT/build/bin}" && pwd)
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

WORK=$(mktemp -d)
mkdir -p "$WORK/home" "$WORK/runs"
cp "$ROOT/scripts/walkthrough/argon.zep" "$WORK/runs/argon.zep"

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    pkill -P $$ 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

step=0
shot() { # shot NAME [SECONDS TO WAIT FIRST]
    sleep "${2:-1}"
    step=$((step + 1))
    import -window root "$OUT/$(printf '%02d' $step)-$1.png"
    echo "picture $(printf '%02d' $step)-$1"
}
window() { # the newest shown window whose title matches
    local w
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    echo "no window titled '$1' appeared" >&2
    return 1
}
focus() {
    xdotool windowfocus --sync "$(window "$1")"
    sleep 0.4
}
menu() { # menu KEYS...: keys typed into the main window, one by one
    focus "$main"
    for k in "$@"; do xdotool key "$k"; sleep 0.4; done
}
main='Quillon$'

(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" "$WORK/runs/argon.zep" \
    >"$WORK/velt.log" 2>&1) &
sleep 4
# The navigator's start question, when it shows, is closed.
if xdotool search --onlyvisible --name '^Navigator$' >/dev/null 2>&1; then
    focus '^Navigator$'
    xdotool key Escape
fi
shot start
menu alt+n e
shot expert-mode
menu alt+h t
shot tutorial-missing
xdotool key Return
menu alt+h g
shot user-guide-missing
xdotool key Return
menu alt+h a
shot about-box
xdotool key Escape
menu alt+t o
shot tool-options
xdotool key Escape
# The View menu's last entries, counted from its end (letters repeat there).
menu alt+v Up Up Up Up Up Up Up Up Return
shot external-field-dialog
xdotool key Escape
menu alt+v Up Up Up Up Up Up Up Return
shot cutoff-dialog
xdotool key Escape
menu alt+s
shot structure-menu
for _ in 1 2 3 4 5 6; do xdotool key Down; sleep 0.2; done
xdotool key Return
shot build-molecule-file-dialog 1.5
xdotool key Escape
cat "$WORK/velt.log"
