#!/usr/bin/env bash
# The analysis front ends as a new user reaches them, with a picture of
# every step: the main program opens an MD input whose run left a
# trajectory, Tools > Pair Correlation starts pair on it, Run proposes a
# result name and starts the analysis program, View Result opens the result
# in Curvist; then Tools > Mean Square Displacement does the same with
# Drift. The programs run from the build's bin folder under a virtual
# display with a fresh home folder; the pictures are for a person to look
# at, and the window pictures in PICTURE_FOLDER/help are the help pages'.
#
#   scripts/walkthrough-frontends.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build of the README). Needs
# Xvfb, xdotool and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
mkdir -p "$WORK/runs" "$OUT/help"
cp "$ROOT/scripts/walkthrough/argon.zep" "$WORK/runs/argon.zep"
cp "$ROOT/scripts/walkthrough/atoms.sim" "$WORK/runs/argon.sim"

main='Quillon$'
analysisDir="$WORK/home/VeltX4.0/Analysis"

picture() { # picture NAME TITLE: one window, for the help pages
    sleep 0.5
    import -window "$(window "$2")" "$OUT/help/$1.png"
    echo "help picture $1"
}
viewer() { # the result viewer's window, once it shows
    window '2D-Graph|\.par|\.msd' >/dev/null
}

# 1. The main program on an MD input that was run before.
(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" >"$WORK/velt.log" 2>&1) &
focus '^Navigator$'
xdotool key alt+o
type_into '^Open an MD Input$' 282 248 "$WORK/runs/argon.zep"
xdotool key Return
gone '^Open an MD Input$'
shot opened 2

# 2. Tools > Pair Correlation: pair on the run's trajectory.
focus "$main"
xdotool key alt+t
shot tools-menu 0.5
xdotool key p
pair='^argon.sim - Pair correlation$'
focus "$pair"
shot pair-started
picture pair-form "$pair"
# 3. Run: the proposed name, then the analysis program.
xdotool key F5
focus '^Output File$'
shot pair-output-name
picture pair-output '^Output File$'
xdotool key Return
window '^Pair Correlation Function$' >/dev/null
for _ in $(seq 1 300); do [ -s "$analysisDir/argon0000.rin" ] && break; sleep 0.2; done
shot pair-analysis-finished 1
focus '^Pair Correlation Function$'
xdotool key Escape
gone '^Pair Correlation Function$'
ls -l "$analysisDir"
# 4. View Result: Curvist on argon0000.par.
focus "$pair"
xdotool key alt+a
shot pair-analysis-menu 0.5
xdotool key v
viewer
shot pair-result-in-curvist 2
picture pair-curvist '2D-Graph|\.par'
xdotool key alt+F4 || true

# 5. Tools > Mean Square Displacement: Drift, More, Run, View Result.
focus "$main"
xdotool key alt+t
sleep 0.5
xdotool key d
drift='^argon.sim - Mean square displacement$'
focus "$drift"
shot drift-started
picture drift-form "$drift"
at "$drift" 60 250 # More...
window '^More Settings$' >/dev/null
shot drift-more
focus '^More Settings$'
xdotool key Escape
gone '^More Settings$'
focus "$drift"
xdotool key F5
focus '^Output File$'
shot drift-output-name
xdotool key Return
window '^Mean Square Displacement$' >/dev/null || true
for _ in $(seq 1 300); do [ -s "$analysisDir/argon0000.msd" ] && break; sleep 0.2; done
shot drift-analysis-finished 1
xdotool key Escape
focus "$drift"
xdotool key alt+a
sleep 0.5
xdotool key v
viewer
shot drift-result-in-curvist 2
picture drift-curvist '2D-Graph|\.msd'
ls -l "$analysisDir"
echo "pictures in $OUT"
