#!/usr/bin/env bash
# The tutorial's road by real keys under a window manager, from its run on:
# F5 and Run on the tutorial's argon input, its status closed; Expert mode;
# MD > Physical Properties and Compute: the run's stored steps from the
# first output step are read, the settling volume said; 2000 typed in
# "Stored steps from" and Compute again: the values come from stored steps
# 2000 to the end; Close: the input is not changed (no star, nothing asked,
# its trajectory kept); MD > Prepare Continuation and OK make the
# continuation, and F5 runs it, its trajectory beside the first run's.
#
#   TutorialKeysTest.sh BIN_FOLDER INPUT.zep [PICTURE_FOLDER]
#
# With a picture folder it keeps the Physical Properties dialog after each
# Compute (the user guide's figure is made so). The dialog's texts are read
# by copying them (Ctrl+A, Ctrl+C) and printing the clipboard with the test
# helper ClipboardText. Needs Xvfb, openbox and xdotool (scripts/packages.sh
# installs them); skips (77) without them.
set -uo pipefail
BIN=$(cd "${1:?usage: $0 BIN_FOLDER INPUT.zep [PICTURE_FOLDER]}" && pwd)
INPUT=${2:?}
PICTURES=${3:-}
CLIPBOARD=$(cd "$BIN/../tests" && pwd)/ClipboardText
source "$(dirname "${BASH_SOURCE[0]}")/XSession.sh"

file="$WORK/runs/argon.zep"
cp "$INPUT" "$file"
start_velt "$file"
shows() { window "$@" >/dev/null; } # the window shows (within the time given)
mark() { stat -c %Y.%s "$1" 2>/dev/null || echo none; }
props='^Physical Properties$'
copied() { # copied KEYS...: what the keys select and Ctrl+C copies in the dialog
    keys "$props" "$@" ctrl+a ctrl+c
    "$CLIPBOARD"
}
notes() { # the box below the values, copied (a click puts the keys in it)
    eval "$(xdotool getwindowgeometry --shell "$(window "$props")")"
    xdotool mousemove --sync $((X + 340)) $((Y + 450)) click 1
    sleep 0.3
    xdotool key ctrl+a ctrl+c
    sleep 0.3
    "$CLIPBOARD"
}
picture() { [ -z "$PICTURES" ] || import -window "$(window "${2:-$props}")" "$PICTURES/$1.png"; }
computed() { keys "$props" alt+m && sleep 2; } # Compute, by its letter

started=$SECONDS
# Step 5: the run, its status, the viewer it opens.
keys ' - Quillon$' F5
shows '^Trajectory Size$' 50 && picture trajectory-size '^Trajectory Size$'
check "the size dialog comes" keys '^Trajectory Size$' Return
check "the run starts" shows '^argon - MD$' 150
check "the run ends and its status shows" shows ' - MD Run Status$' 600
echo "the run ended after $((SECONDS - started)) s"
keys ' - MD Run Status$' Return
gone ' - MD Run Status$'
sleep 1
input=$(mark "$file")
sim=$(mark "$WORK/runs/argon.sim")

# Step 7: Expert mode, MD > Physical Properties, Compute.
keys ' - Quillon$' alt+n e
keys ' - Quillon$' alt+m i
check "Physical Properties opens" shows "$props" 50
computed
picture properties-from-first-output-step
said=$(notes)
check "Compute reads the stored steps 100 to 10000" grep -q '^Computed from the stored steps 100 to 10000 ' <<<"$said"
check "the settling volume is said" grep -Eq '^Density, compressibility, cell and self-diffusion not (in equilibrium|to be trusted)' <<<"$said"
# 2000 typed into "Stored steps from", Compute again.
keys "$props" alt+s ctrl+a
xdotool type --delay 50 2000
computed
picture properties-from-2000
said=$(notes)
check "the values come from stored steps 2000 to 10000" grep -q '^Computed from the stored steps 2000 to 10000 ' <<<"$said"
check "the box keeps 2000" test "$(copied alt+s)" = 2000
density=$(copied alt+d)
check "the equilibrated density is near 1.38 g/cm3 ($density)" awk -v d="$density" 'BEGIN { exit !(d > 1.33 && d < 1.43) }'
keys "$props" alt+e
gone "$props"
check "the input is not changed: no star ($(title_of ' - Quillon$'))" grep -q '^argon - ' <<<"$(title_of ' - Quillon$')"
check "the input is not changed: its file is as the run left it" test "$(mark "$file")" = "$input"

# Step 8: MD > Prepare Continuation, OK; F5 and Run.
keys ' - Quillon$' alt+m n
check "Prepare Continuation asks for the name" shows '^Continue the Run$' 50
check "nothing is asked about the input" test "$(count "$box")" -eq 0
keys '^Continue the Run$' Return
gone '^Continue the Run$'
check "Prepare Continuation makes argon_rst001.zep" test -s "$WORK/runs/argon_rst001.zep"
check "the continuation is open ($(title_of ' - Quillon$'))" grep -q '^argon_rst001 - ' <<<"$(title_of ' - Quillon$')"
picture continuation-opened ' - Quillon$'
keys ' - Quillon$' F5
shows '^Trajectory Size$' 50 && picture continuation-size '^Trajectory Size$'
check "the continuation's size dialog comes" keys '^Trajectory Size$' Return
check "the continuation runs to its end" shows ' - MD Run Status$' 600
keys ' - MD Run Status$' Return
check "the continuation's trajectory is written" test -s "$WORK/runs/argon_rst001.sim"
check "the first run's trajectory stays as it was" test "$(mark "$WORK/runs/argon.sim")" = "$sim"
echo "walked in $((SECONDS - started)) s"
stop_velt
exit $failed
