#!/usr/bin/env bash
# The analysis front ends as a new user reaches them, with a picture of
# every step: the main program opens an MD input whose run left a
# trajectory, the Viewer button's menu starts pair on it
# (Pair Correlation), Run proposes a
# result name and starts the analysis program, View Result opens the result
# in Curvist; then Mean Square Displacement does the same with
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

# 2. The Viewer button's menu > Pair Correlation: pair on the run's
#    trajectory.
focus "$main"
at "$main" 411 47 # the arrow beside Viewer
shot viewers-menu 0.5
xdotool key p
pair='^argon.sim - Pair correlation$'
focus "$pair"
shot pair-started
picture pair-form "$pair"
# 3. The end frame to the last one; More: the histogram range, which this
#    trajectory gives no default for.
at "$pair" 172 245 # the end slider's handle
xdotool key End
shot pair-frames 0.5
at "$pair" 40 326 # More...
focus '^More Settings$'
xdotool key ctrl+a
xdotool type --delay 10 "8"
xdotool key Tab ctrl+a
xdotool type --delay 10 "0.05"
shot pair-more
picture pair-more '^More Settings$'
xdotool key Return
gone '^More Settings$'
# 4. Run: the proposed name, then the analysis program.
at "$pair" 89 33 # Run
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
# 5. View Result: Curvist on argon0000.par.
at "$pair" 151 33 # View result
viewer
shot pair-result-in-curvist 2
picture pair-curvist '2D-Graph|\.par'
# Both windows closed by File > Exit: they lie over the main window's
# Viewer button.
focus '2D-Graph|\.par'
xdotool key alt+f
sleep 0.3
xdotool key x
gone '2D-Graph|\.par'
focus "$pair"
xdotool key alt+f
sleep 0.3
xdotool key x
gone "$pair"

# 6. Mean Square Displacement from the same menu: Drift, More, Run, View Result.
focus "$main"
at "$main" 411 47
sleep 0.5
xdotool key s
drift='^argon.sim - Mean square displacement$'
focus "$drift"
shot drift-started
picture drift-form "$drift"
at "$drift" 40 326 # More...
window '^More Settings$' >/dev/null
shot drift-more
focus '^More Settings$'
xdotool key Escape
gone '^More Settings$'
at "$drift" 89 33 # Run
focus '^Output File$'
shot drift-output-name
xdotool key Return
window '^Mean Square Displacement$' >/dev/null || true
for _ in $(seq 1 300); do [ -s "$analysisDir/argon0000.msd" ] && break; sleep 0.2; done
shot drift-analysis-finished 1
xdotool key Escape
at "$drift" 151 33 # View result
viewer
shot drift-result-in-curvist 2
picture drift-curvist '2D-Graph|\.msd'
ls -l "$analysisDir"
echo "pictures in $OUT"
