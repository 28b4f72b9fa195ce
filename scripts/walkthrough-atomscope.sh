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
. "$(dirname "$0")/walkthrough/common.sh" "$@"
mkdir -p "$WORK/film"
cp "$ROOT/scripts/walkthrough/atoms.sim" "$WORK/atoms.sim"

frame='^atoms.sim - 3D-Atomic Configuration$'

(cd "$WORK" && exec env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Atomscope" "$WORK/atoms.sim" >"$WORK/atomscope.log" 2>&1) &
viewer=$!
window "$frame" >/dev/null
shot started
at "$frame" 105 33 # tool bar: the atoms dialog
shot atoms-dialog
at '^Atoms$' 52 239 # Colours...
at '^Atom Colours$' 18 46 # by temperature
shot colours-dialog
at '^Atom Colours$' 233 287 # Close
at '^Atoms$' 140 267 # Draw
shot by-temperature
at '^Atoms$' 227 269 # Close
at "$frame" 648 517 # Record...
at '^Recording$' 18 46 # AVI film
at '^Recording$' 212 99 # the folder field
xdotool key ctrl+a
xdotool type --delay 10 "$WORK/film"
shot recording-dialog
at '^Recording$' 50 147 # Start
shot compression-question
at '^3D-Atomic Configuration$' 276 62 # Yes: Motion JPEG
at '^Recording$' 302 147 # Close
at "$frame" 313 517 # play forward: each shown step is a frame
sleep 3
shot film-recorded-while-playing
ls -l "$WORK/film"
at "$frame" 216 10 # the Trajectory menu
shot trajectory-menu
at "$frame" 249 229 # Display box...
shot display-box-dialog
at '^Display Box$' 647 151 # Cancel
at "$frame" 20 8 # the File menu
shot file-menu
at "$frame" 45 77 # Exit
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
