#!/usr/bin/env bash
# Two Velt windows under a window manager, each on its own copy of an MD
# input: the second opens offset from the first. A run started in the first
# ends while keys are typed into MD Conditions of the second: every key
# lands there, and the first's status, named after its run, shows without
# taking them.
#
#   TwoWindowsKeysTest.sh BIN_FOLDER INPUT.zep
#
# Needs Xvfb, openbox and xdotool (scripts/packages.sh installs them); skips
# (77) without them.
set -uo pipefail
BIN=$(cd "${1:?usage: $0 BIN_FOLDER INPUT.zep}" && pwd)
INPUT=${2:?}
source "$(dirname "${BASH_SOURCE[0]}")/XSession.sh"

cp "$INPUT" "$WORK/runs/first.zep"
cp "$INPUT" "$WORK/runs/second.zep"
start_velt "$WORK/runs/first.zep"
first=$main
keys '^first - Quillon$' alt+n e # Navigator > Switch to Expert Mode: the MD menu
launch_velt "$WORK/runs/second.zep"
settle_start
second=$(window '^second - Quillon$') || { echo "FAIL: the second window did not open"; cat "$WORK/velt.log"; exit 1; }
corner() { eval "$(xdotool getwindowgeometry --shell "$1")"; echo "$X,$Y"; }
check "the second window opens offset from the first ($(corner "$first") and $(corner "$second"))" \
    test "$(corner "$first")" != "$(corner "$second")"

# The field typed into: the temperature of the second window's MD Conditions.
# The second reads the first's Expert Mode only when it was kept before it started.
keys '^second - Quillon$' alt+m Return
sheet=$(window '^MD Conditions$' 5) || {
    xdotool key Escape
    keys '^second - Quillon$' alt+n e alt+m Return
    sheet=$(window '^MD Conditions$')
} || { echo "FAIL: no MD Conditions"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$sheet")"
xdotool mousemove --sync $((X + 200)) $((Y + 254)) click --repeat 3 1
sleep 0.3

keys '^first - Quillon$' F5
keys '^Trajectory Size$' Return
window '^first - MD$' 150 >/dev/null || echo "FAIL: the run did not start"
xdotool windowactivate --sync "$sheet" >/dev/null 2>&1
sleep 0.3
# Keys into the sheet until 4 s after the run's status showed (its viewer
# opens in the second after it); each key where it was typed?
typed=0 missed=0 ended=
for _ in $(seq 1 400); do
    xdotool key 1
    typed=$((typed + 1))
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$sheet" ] || missed=$((missed + 1))
    if [ -z "$ended" ] && xdotool search --onlyvisible --name 'MD Run Status$' >/dev/null 2>&1; then
        ended=$(date +%s%N)
    fi
    [ -n "$ended" ] && [ $(($(date +%s%N) - ended)) -gt 4000000000 ] && break
    sleep 0.1
done
check "the first window's run ended while keys were typed" test -n "$ended"
check "every key of $typed landed in the second window's MD Conditions ($missed did not)" test "$missed" -eq 0
check "the status names its run ($(xdotool search --onlyvisible --name 'MD Run Status$' getwindowname 2>/dev/null))" \
    window '^first - MD Run Status$' 5
# The first's main window by its own title: the status's begins as it does.
check "the first window's input is unchanged ($(title_of '^first.* - Quillon$'))" \
    test "$(title_of '^first.* - Quillon$')" = "first - Quillon"
xdotool windowactivate --sync "$sheet" >/dev/null 2>&1
xdotool key Escape
check "the second window's MD Conditions is left by its own key" gone '^MD Conditions$'
exit $failed
