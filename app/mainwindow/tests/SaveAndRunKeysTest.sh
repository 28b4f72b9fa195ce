#!/usr/bin/env bash
# Keys typed into Velt under a window manager on an MD input whose last run
# left its outputs, twice over (the second time after a run of the road):
# a temperature typed into MD > MD Conditions, Ctrl+S (the input is saved,
# its title loses its star, nothing is asked and the outputs stay), F5, Yes
# to removing the outputs, Run in the size dialog: the run starts and ends,
# and its status shows.
#
#   SaveAndRunKeysTest.sh BIN_FOLDER INPUT.zep
#
# Needs Xvfb, openbox and xdotool (scripts/packages.sh installs them); skips
# (77) without them.
set -uo pipefail
BIN=$(cd "${1:?usage: $0 BIN_FOLDER INPUT.zep}" && pwd)
INPUT=${2:?}
source "$(dirname "${BASH_SOURCE[0]}")/XSession.sh"

file="$WORK/runs/argon.zep"
cp "$INPUT" "$file"
start_velt "$file"
keys ' - Quillon$' alt+n e # Navigator > Switch to Expert Mode: the MD menu
mark() { stat -c %Y.%N "$file" 2>/dev/null || true; }
shows() { window "$@" >/dev/null; } # the window shows (within the time given)

for round in 1 2; do
    # The outputs an earlier run of the input left (the last round's run
    # from the second round on).
    for tail in sim rst sts; do [ -e "$WORK/runs/argon.$tail" ] || echo "earlier" >"$WORK/runs/argon.$tail"; done
    temperature=$((100 + round))
    keys ' - Quillon$' alt+m Return # MD > MD Conditions
    sheet=$(window '^MD Conditions$') || { echo "FAIL: round $round: no MD Conditions"; break; }
    eval "$(xdotool getwindowgeometry --shell "$sheet")"
    # The temperature field of the General page (below the Time box's three rows).
    xdotool mousemove --sync $((X + 200)) $((Y + 254)) click --repeat 3 1
    sleep 0.3
    xdotool key ctrl+a type "$temperature"
    xdotool key Return
    gone '^MD Conditions$'
    check "round $round: the changed conditions show in the title ($(title_of ' - Quillon$'))" \
        grep -q '^argon\* - ' <<<"$(title_of ' - Quillon$')"
    before=$(mark)
    keys ' - Quillon$' ctrl+s
    sleep 1
    check "round $round: Ctrl+S asks nothing" test "$(count "$box")" -eq 0
    check "round $round: Ctrl+S saves: the title loses its star ($(title_of ' - Quillon$'))" \
        grep -q '^argon - ' <<<"$(title_of ' - Quillon$')"
    check "round $round: the input's file is written" test "$(mark)" != "$before"
    check "round $round: the last run's outputs stay" test -e "$WORK/runs/argon.sim"
    keys ' - Quillon$' F5
    check "round $round: F5 asks before the outputs go" answer Return
    check "round $round: the size dialog comes" keys '^Trajectory Size$' Return
    check "round $round: the run starts" shows '^argon - MD$' 150
    check "round $round: the run ends and its status shows" shows ' - MD Run Status$' 300
    check "round $round: the engine ran the input" grep -q "MD run of argon started" "$WORK/runs/argon.sts"
    keys ' - MD Run Status$' Return
    gone ' - MD Run Status$'
    # The viewer the run's end opened, which the next run closes.
    sleep 1
done
stop_velt
exit $failed
