#!/usr/bin/env bash
# The parameter-fitting tool as a new user opens it: the MD menu's entry
# over an argon input, then each of its four pages, the charge list ticked,
# a refused flag and a tab change, and Cancel, with a picture of each step.
#
#   scripts/fitting-walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build). Needs Xvfb, xdotool
# and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
mkdir -p "$WORK/runs"
cp "$ROOT/scripts/walkthrough/argon.zep" "$WORK/runs/argon.zep"

menu() { # menu KEYS...: keys typed into the main window, one by one
    focus "$main"
    for k in "$@"; do xdotool key "$k"; sleep 0.4; done
}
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
cat "$WORK/velt.log"
