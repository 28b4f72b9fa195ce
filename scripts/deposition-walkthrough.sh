#!/usr/bin/env bash
# The shipped deposition example walked as a new user, under a window
# manager: open it from the program folder, save it in a folder of one's
# own, look at its supply molecules in the molecule generator, save, run it
# from Velt, and watch the atoms arrive in the trajectory viewer at an early
# and at the last stored step. A picture of each step; one line a check.
#
#   scripts/deposition-walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build). Needs Xvfb, openbox,
# xdotool and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
set +e
mkdir -p "$WORK/runs"
openbox --sm-disable >/dev/null 2>&1 &
sleep 1

main='Quillon$'
failed=0
verdict() { # verdict TEXT CONDITION...: one line, pass when the condition holds
    local text=$1
    shift
    if "$@"; then echo "pass: $text"; else echo "fail: $text"; failed=1; fi
}
file_name() { # file_name PATH: a path typed into the open file dialog's name box, then Return
    sleep 1.5
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    sleep 0.3
    xdotool key Return
    sleep 1.5
}

(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" >"$WORK/velt.log" 2>&1) &
velt_first_start
sleep 1
if xdotool search --onlyvisible --name '^Navigator$' >/dev/null 2>&1; then
    focus '^Navigator$'
    xdotool key Escape
fi
menu alt+n e # Expert mode: the full menus

# The example, from the program folder; then kept in a folder of one's own.
menu ctrl+o
file_name "$BIN/Examples/Deposition/Deposition.zep"
shot example-opened
menu alt+f a
file_name "$WORK/runs/deposit.zep"
verdict "the example is saved in the user's folder" test -s "$WORK/runs/deposit.zep"

# Its supply molecules in the molecule generator.
menu alt+s g
window '^Molecule Generator$' >/dev/null
shot molecule-generator
# A double click on the supply molecule shows its settings.
xdotool mousemove --window "$(window '^Molecule Generator$')" 21 41 click --repeat 2 --delay 80 1
window '^Supply Molecule$' >/dev/null
shot supply-molecule-settings
focus '^Supply Molecule$'
xdotool key Escape
gone '^Supply Molecule$'
focus '^Molecule Generator$'
xdotool key Escape
gone '^Molecule Generator$'
menu ctrl+s

# The run.
start_run
viewer='\.sim - 3D-Atomic Configuration$'
for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "$viewer" >/dev/null 2>&1 && break
    sleep 0.5
done
sts=$(cat "$WORK/runs/deposit.sts" 2>/dev/null)
echo "$sts" | tail -3
verdict "the run ended normally" grep -q "MD run ended normally." "$WORK/runs/deposit.sts"
verdict "no supplied atom was left out" bash -c "! grep -q 'left out' '$WORK/runs/deposit.kes' 2>/dev/null"
shot trajectory-viewer-after-the-run 3

# The viewer at an early stored step and at the last one, by the keys of
# its step slider (clicked on its handle at the first step).
at() { # at TITLE DX DY: a click at a place inside the window itself
    xdotool mousemove --window "$(window "$1")" "$2" "$3" click 1
    sleep 0.4
}
focus "$viewer"
at "$viewer" 391 493
for _ in 1 2 3 4 5; do xdotool key Right; sleep 0.3; done
shot early-step 2
xdotool key End
shot last-step 2
wm_close() { focus "$1"; xdotool key alt+F4; sleep 0.5; }
wm_close "$viewer"

echo "pictures in $OUT"
exit "$failed"
