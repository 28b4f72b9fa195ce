#!/usr/bin/env bash
# A new input through the navigator, as a new user in Standard mode builds
# it: "Create new", the cell kinds, a random cell of argon, the potentials,
# the conditions and the run, then the molecule generator from the menu;
# a picture of every step.
#
#   scripts/navigator-walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build). Needs Xvfb, xdotool
# and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
mkdir -p "$WORK/runs"

(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" >"$WORK/velt.log" 2>&1) &
velt_first_start
focus '^Navigator$'
shot start
xdotool key alt+n
focus '^Build the System$'
shot cell-kinds
xdotool key alt+r
shot cell-kind-random
xdotool key Return
wiz='^Build the System > Random Cell'
focus "$wiz"
# 108 argon atoms: the element list, typed to Ar, and the count.
xdotool key alt+e
at "$wiz" 460 200
xdotool type --delay 50 ar
at "$wiz" 655 182
xdotool key ctrl+a
xdotool type 108
xdotool key alt+a
shot random-components
at "$wiz" 629 517
at "$wiz" 685 213
xdotool key ctrl+a
xdotool type 1.4
shot random-size
xdotool key Return
gone "$wiz"
shot built-go-on-to-potentials 2
focus '^Quillon$'
xdotool key Return
sleep 2
shot potentials 1
focus '^Potentials >'
xdotool key Return
gone '^Potentials >'
shot go-on-to-conditions 1
focus '^Quillon$'
xdotool key Return
sleep 2
shot conditions 1
focus '^MD Conditions >'
xdotool key Return
gone '^MD Conditions >'
shot go-on-to-the-run 1
focus '^Quillon$'
xdotool key Return
sleep 3
shot run-without-library-potentials 1
focus '^Quillon$'
xdotool key Return
sleep 3
shot run-save-first 1
focus '^Quillon$'
xdotool key Return
sleep 2
shot save-dialog 1
focus '^Save As$'
xdotool type --delay 10 argon
xdotool key Return
gone '^Save As$'
shot trajectory-size 3
focus '^Trajectory Size$'; xdotool key Return # its default button, Run
window ' - MD$' >/dev/null
shot running 4
sleep 8
shot run-ended 2

# The molecule generator of the Expert menus: a supply molecule of argon.
main='Quillon$'
focus "$main"
xdotool key alt+n e
sleep 1
focus "$main"
xdotool key alt+s g
focus '^Molecule Generator$'
shot molecule-generator
xdotool key alt+a
sleep 2
sp='^Single Molecule >'
focus "$sp"
xdotool key alt+e
at "$sp" 412 250
xdotool type --delay 50 ar
shot single-molecule-element
at "$sp" 511 505
shot single-molecule-settings
xdotool key Return
gone "$sp"
focus '^Molecule Generator$'
shot supply-molecule-added
at '^Molecule Generator$' 40 34
xdotool key alt+p
focus '^Supply Molecule$'
shot supply-molecule-properties
xdotool key Escape
gone '^Supply Molecule$'
focus '^Molecule Generator$'
xdotool key Return
gone '^Molecule Generator$'
shot generator-closed
