#!/usr/bin/env bash
# Keys alone, as a user without a mouse types them into Velt in Standard
# mode under a window manager: Tab to the Viewer button of the navigator
# bar, Down to open its arrow's menu, and an item's letter start the
# monitoring graphs (Gauge), the mean square displacement (Drift) and the
# pair correlation (pair) on the input's trajectory.
#
#   ViewerMenuKeysTest.sh BIN_FOLDER INPUT.zep TRAJECTORY.sim
#
# Needs Xvfb, openbox and xdotool (scripts/packages.sh installs them); skips
# (77) without them (XSession.sh).
set -uo pipefail
BIN=$(cd "${1:?usage: $0 BIN_FOLDER INPUT.zep TRAJECTORY.sim}" && pwd)
INPUT=${2:?usage: $0 BIN_FOLDER INPUT.zep TRAJECTORY.sim}
SIM=${3:?usage: $0 BIN_FOLDER INPUT.zep TRAJECTORY.sim}
source "$(dirname "$0")/XSession.sh"

cp "$INPUT" "$WORK/runs/argon.zep"
cp "$SIM" "$WORK/runs/argon.sim"
NAVIGATOR_WAIT=50 # Standard mode opens it; the walk must start without it
start_velt "$WORK/runs/argon.zep"
main=' - Quillon$'

# opens LETTER TITLE: from the main window, Tab on until Down opens the
# Viewer button's menu, then the item of that letter; the program's window
# must show. (Down and the letter change nothing where the focus is not the
# Viewer button.)
opens() {
    local letter=$1 title=$2
    keys "$main" || return 1
    for _ in $(seq 1 25); do
        xdotool key Tab
        sleep 0.3
        xdotool key Down
        sleep 0.5
        xdotool key "$letter"
        if window "$title" 10 >/dev/null; then
            return 0
        fi
        xdotool key Escape
        sleep 0.3
    done
    return 1
}
closes() { # the program's window closed with its own keys
    keys "$1" ctrl+q
    gone "$1"
}

for item in "m|Monitoring$|Gauge" "s|^argon.sim - Mean square displacement|Drift" \
    "p|^argon.sim - Pair correlation|pair"; do
    IFS='|' read -r letter title name <<<"$item"
    check "$name opens on the trajectory by keys alone" opens "$letter" "$title"
    closes "$title"
done
exit $failed
