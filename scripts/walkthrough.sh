#!/usr/bin/env bash
# The main road as a new user walks it, with a picture of every step:
# start, open, view, conditions, save, run with the progress window and the
# trajectory viewer, status, continuation, a cancelled run, and an analysis
# of the trajectory. The programs run from the build's bin folder under a
# virtual display with a fresh home folder; the pictures are for a person to
# look at (every box painted, in English, nothing waiting on a hidden box).
#
#   scripts/walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build of the README). Needs
# Xvfb, xdotool and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
mkdir -p "$WORK/runs"
cp "$ROOT/scripts/walkthrough/argon.zep" "$WORK/runs/argon.zep"

main='Quillon$'

# 1. A first start: the navigator's start question over the empty window.
(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" >"$WORK/velt.log" 2>&1) &
velt_first_start
focus '^Navigator$'
shot start
# 2. Open an existing MD input through the navigator.
xdotool key alt+o
type_into '^Open an MD Input$' 282 248 "$WORK/runs/argon.zep"
shot open-dialog 0.3
xdotool key Return
gone '^Open an MD Input$'
shot opened 2
# 3. View: rotate by dragging.
at "$main" 242 90
xdotool mousemove 390 340 mousedown 1
for _ in $(seq 1 12); do xdotool mousemove_relative 8 4; sleep 0.05; done
xdotool mouseup 1
shot rotated
# 4. The MD conditions: summary, then the first page, then Finish.
at "$main" 259 47
focus '^MD Conditions'
shot conditions-summary
at '^MD Conditions' 394 516
shot conditions-time-page
at '^MD Conditions' 480 516
gone '^MD Conditions'
# 5. Save.
focus "$main"
xdotool key ctrl+s
shot saved
# 6. Run: the size estimate, the progress window, the trajectory viewer and
#    the run's status when it ends.
at "$main" 320 47
window '^Trajectory Size$' >/dev/null
shot trajectory-size
focus '^Trajectory Size$'; xdotool key Return # its default button, Run
window ' - MD$' >/dev/null
shot running 4
window '^argon.sim - 3D-Atomic Configuration$' >/dev/null
shot viewer-after-the-run 2
at '^argon.sim - 3D-Atomic Configuration$' 312 515
shot viewer-playing 3
at '^argon.sim - 3D-Atomic Configuration$' 187 515
focus '^argon.sim - 3D-Atomic Configuration$'
xdotool key alt+f
shot viewer-file-menu 0.5
xdotool key x
gone '^argon.sim - 3D-Atomic Configuration$'
window ' - MD Run Status$' >/dev/null
shot status
focus ' - MD Run Status$'
xdotool key Escape
gone ' - MD Run Status$'
# 7. Continuation: its name, then the continuation input.
at "$main" 453 47
focus '^Continue the Run$'
shot continue-dialog
at '^Continue the Run$' 248 149
gone '^Continue the Run$'
shot continuation-input
# 8. Run the continuation and cancel it half-way.
at "$main" 320 47
window '^Trajectory Size$' >/dev/null
focus '^Trajectory Size$'; xdotool key Return # its default button, Run
window ' - MD$' >/dev/null
shot continuation-running 4
focus ' - MD$'
xdotool key Escape
shot cancel-question 0.5
focus ' - MD$' # the question, titled as its run's window, the newest of that title
xdotool key Return
gone ' - MD$'
window ' - MD Run Status$' >/dev/null
shot cancelled-status
focus ' - MD Run Status$'
xdotool key Escape
# 9. An analysis of the first run's trajectory: pair correlation.
printf '%s\n' 1 200 1 12.0 0.05 1 argon.sim argon.par argon.rin >"$WORK/runs/argon.ipar"
(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/analysis" "$WORK/runs/argon.ipar" \
    >"$WORK/analysis.log" 2>&1) &
analysis=$!
window '^Pair Correlation Function$' >/dev/null
shot analysis 1
for _ in $(seq 1 300); do [ -s "$WORK/runs/argon.rin" ] && break; sleep 0.2; done
shot analysis-finished 1
focus '^Pair Correlation Function$'
xdotool key Escape
wait "$analysis" || { echo "the analysis failed:" >&2; cat "$WORK/analysis.log" >&2; exit 1; }
head -12 "$WORK/runs/argon.par" >"$OUT/argon.par.head.txt"
echo "pictures in $OUT"
