#!/usr/bin/env bash
# The parameter-fitting tool as a new user opens it: the MD menu's entry
# over an argon input, then each of its four pages, the charge list ticked,
# a refused flag and a tab change, and Cancel, with a picture of each step.
# Then a fit of argon's eps and sigma to a target density on the engine:
# the control page during the run, the end message and the fit's log, and
# the main window back on the user's input (its title and recent files).
# FIT_SECONDS (default 240) bounds the wait for the fit's end; a fit still
# running then is stopped with the tool's Cancel.
#
#   scripts/fitting-walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build). Needs Xvfb, xdotool
# and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
mkdir -p "$WORK/runs"
cp "$ROOT/scripts/walkthrough/argon.zep" "$WORK/runs/argon.zep"

from_corner() { # from_corner TITLE DX DY: a click measured from the lower right
    local w
    w=$(window "$1")
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove $((X + WIDTH - $2)) $((Y + HEIGHT - $3)) click 1
    sleep 0.4
}
main='Quillon$'
tool='^Potential Parameter Optimisation$'

(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" "$WORK/runs/argon.zep" \
    >"$WORK/velt.log" 2>&1) &
velt_first_start
sleep 1
if xdotool search --onlyvisible --name '^Navigator$' >/dev/null 2>&1; then
    focus '^Navigator$'
    xdotool key Escape
fi
shot start
menu alt+n e
# 1. The MD menu's last entry opens the tool on its parameter page.
menu alt+m Up Return
focus "$tool"
shot potential-page
# 2. A flag cell opened by a double click, a wrong letter, and Enter,
#    which stays with the cell.
at "$tool" 287 126
xdotool click --repeat 2 --delay 80 1
sleep 0.4
xdotool key ctrl+a
xdotool type --delay 20 "x"
xdotool key Return
shot flag-cell-editor
# 3. Another tab: the flag is refused with its message, back on the page.
at "$tool" 120 22
shot flag-refused 1
xdotool key Return
sleep 0.5
shot back-on-potential-page
# 4. The charge page with its list.
at "$tool" 120 22
shot charge-page
at "$tool" 40 62
shot charge-list
# 5. The property targets and the control page.
at "$tool" 185 22
shot property-page
at "$tool" 265 22
shot control-page
# 6. Cancel closes the tool.
from_corner "$tool" 50 22
gone "$tool"
shot closed
# 7. Small NPT runs (MD Conditions: NPT, 200 steps, a frame every 20).
small_npt_runs "$main"
# 8. A fit of eps and sigma to a density of 1.45 g/cm3 within 2 %.
menu alt+m Up Return
focus "$tool"
for column in 287 447; do
    at "$tool" "$column" 126
    xdotool click --repeat 2 --delay 80 1
    sleep 0.4
    xdotool key ctrl+a
    xdotool type --delay 20 "O"
done
at "$tool" 185 22
at "$tool" 28 58
at "$tool" 358 58
xdotool click --repeat 2 --delay 80 1
xdotool key ctrl+a
xdotool type --delay 20 "1.45"
at "$tool" 619 58
xdotool click --repeat 2 --delay 80 1
xdotool key ctrl+a
xdotool type --delay 20 "2"
shot fit-targets
# The fit's end is its message box (every trial point shows an MD window).
ended_box() { xdotool search --onlyvisible --name '^Quillon$' >/dev/null 2>&1; }
at "$tool" 544 466
shot fit-running 4
log=""
ended=0
for _ in $(seq 1 "${FIT_SECONDS:-240}"); do
    ended_box && { ended=1; break; }
    sleep 1
done
if [ "$ended" = 0 ]; then
    shot fit-still-running 0
    from_corner "$tool" 50 22
    for _ in $(seq 1 300); do
        ended_box && break
        sleep 1
    done
fi
shot fit-end-message 1
xdotool key Return
shot fit-control-page-after 1
log=$(find "$WORK/home" "$WORK/runs" -name argon.txt 2>/dev/null | head -1)
if [ -n "$log" ]; then
    # The log as a picture: its last lines in a terminal-free rendering.
    tail -n 60 "$log" | iconv -f CP932 -t UTF-8 -c >"$WORK/log-tail.txt"
    step=$((step + 1))
    convert -size 1000x1000 xc:white -font DejaVu-Sans-Mono -pointsize 12 -fill black \
        -annotate +10+20 "$(cat "$WORK/log-tail.txt")" "$OUT/$(printf '%02d' $step)-fit-log.png"
    cp "$log" "$OUT/fit-log.txt"
    echo "log $log"
fi
from_corner "$tool" 50 22
gone "$tool"
# 9. The main window is back on the user's input: its title, and no trial
#    input among the recent files.
echo "main window after the fit: $(xdotool getwindowname "$(window "$main")")"
if grep -rqs 'argon/iter' "$WORK/home/.config"; then echo "a trial input is among the recent files"; fi
menu alt+f
shot file-menu-after-the-fit 0.5
xdotool key Escape
cat "$WORK/velt.log"
