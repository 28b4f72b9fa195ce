#!/usr/bin/env bash
# The trajectory viewer as a new user drives it with the mouse, with a
# picture of every step: start on a small trajectory, the atoms dialog and
# colouring by temperature, an AVI film recorded through the recording
# dialog while the steps play, a dialog from the menu bar, and File > Exit ending the
# program. Runs the viewer from the build's bin folder under a virtual
# display with a fresh home folder; the pictures are for a person to look at.
#
#   scripts/walkthrough-atomscope.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build of the README). Needs
# Xvfb, xdotool and ImageMagick's import (installed by scripts/packages.sh).
# The places clicked are offsets inside each window, measured at the
# viewer's start-up size.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:?"usage: $0 PICTURE_FOLDER [BIN_FOLDER]"}
BIN=$(cd "${2:-$ROOT/build/bin}" && pwd)
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

WORK=$(mktemp -d)
mkdir -p "$WORK/home" "$WORK/film"
cp "$ROOT/scripts/walkthrough/atoms.sim" "$WORK/atoms.sim"

display=95
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
xvfb=$!
viewer=
finish() {
    [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$WORK"
}
trap finish EXIT
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

n=0
picture() { # picture NAME: the whole screen after a moment
    sleep 1
    n=$((n + 1))
    import -window root "$OUT/$(printf '%02d' $n)-$1.png"
    echo "picture $(printf '%02d' $n)-$1"
}
find() { # find TITLE: the newest shown window so titled, once it shows
    local w=
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    echo "no window titled '$1'" >&2
    return 1
}
click() { # click TITLE DX DY: a click inside that window
    local w
    w=$(find "$1")
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove $((X + $2)) $((Y + $3)) click 1
    sleep 0.4
}
frame='^atoms.sim - 3D-Atomic Configuration$'

(cd "$WORK" && exec env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Atomscope" "$WORK/atoms.sim" >"$WORK/atomscope.log" 2>&1) &
viewer=$!
find "$frame" >/dev/null
picture started
click "$frame" 105 33 # tool bar: the atoms dialog
picture atoms-dialog
click '^Atoms$' 52 239 # Colours...
click '^Atom Colours$' 18 46 # by temperature
picture colours-dialog
click '^Atom Colours$' 233 287 # Close
click '^Atoms$' 140 267 # Draw
picture by-temperature
click '^Atoms$' 227 269 # Close
click "$frame" 648 517 # Record...
click '^Recording$' 18 46 # AVI film
click '^Recording$' 212 99 # the folder field
xdotool key ctrl+a
xdotool type --delay 10 "$WORK/film"
picture recording-dialog
click '^Recording$' 50 147 # Start
picture compression-question
click '^3D-Atomic Configuration$' 276 62 # Yes: Motion JPEG
click '^Recording$' 302 147 # Close
click "$frame" 313 517 # play forward: each shown step is a frame
sleep 3
picture film-recorded-while-playing
ls -l "$WORK/film"
click "$frame" 216 10 # the Trajectory menu
picture trajectory-menu
click "$frame" 249 229 # Display box...
picture display-box-dialog
click '^Display Box$' 647 151 # Cancel
click "$frame" 20 8 # the File menu
picture file-menu
click "$frame" 45 77 # Exit
ended() { [ ! -e "/proc/$viewer" ] || grep -q ') Z' "/proc/$viewer/stat"; }
for _ in $(seq 1 100); do ended && break; sleep 0.2; done
if ! ended; then
    echo "the viewer did not end after File > Exit" >&2
    exit 1
fi
code=0
wait "$viewer" || code=$?
viewer=
echo "the viewer ended with exit code $code"
