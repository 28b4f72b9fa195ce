#!/usr/bin/env bash
# The main program's periphery from its menus, as a new user tries it: the
# first start (private folder page, splash, welcome), the property bar,
# the tutorial and user guide, the about box, the tool options with their
# folder picker, the welcome from the menu, the external-field and cut-off
# display dialogs, with a picture of each step.
#
#   scripts/periphery-walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build). Needs Xvfb, xdotool
# and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
mkdir -p "$WORK/runs"
cp "$ROOT/scripts/walkthrough/argon.zep" "$WORK/runs/argon.zep"

main='Quillon$'

(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" "$WORK/runs/argon.zep" \
    >"$WORK/velt.log" 2>&1) &
# The very first start: the private folder's page, the splash, the welcome.
focus '^First start$'
shot first-run-page 0.5
xdotool key Return
gone '^First start$'
shot splash 0.3
window '^Welcome to' >/dev/null
sleep 3.5
shot welcome 0
focus '^Welcome to'
xdotool key Escape
gone '^Welcome to'
sleep 1
# The navigator's start question, when it shows, is closed.
if xdotool search --onlyvisible --name '^Navigator$' >/dev/null 2>&1; then
    focus '^Navigator$'
    xdotool key Escape
fi
shot start
menu alt+n e
shot expert-mode-with-property-bar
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
# Browse: the folder picker over the options.
focus '^Options$'
xdotool key alt+b
shot folder-browser 1
xdotool key Escape
gone '^Select a folder'
focus '^Options$'
xdotool key Escape
gone '^Options$'
menu alt+h w
shot welcome-from-the-menu
xdotool key Escape
# The View menu's dialogs by their letters.
menu alt+v x
shot external-field-dialog
xdotool key Escape
menu alt+v e
shot cutoff-dialog
xdotool key Escape
menu alt+s
shot structure-menu
for _ in 1 2 3 4 5 6; do xdotool key Down; sleep 0.2; done
xdotool key Return
shot build-molecule-file-dialog 1.5
xdotool key Escape
cat "$WORK/velt.log"
