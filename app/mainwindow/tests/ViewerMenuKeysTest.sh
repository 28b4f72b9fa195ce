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

# opens LETTER TITLE: from the main window, Down where the focus is, and
# Tab on until Down opens a menu (the Viewer button's), then the item of that
# letter; the program's window must show. A menu shows as one more visible
# window; where none opened, the next Tab follows at once.
opens() {
    local letter=$1 title=$2 before
    keys "$main" || return 1
    for _ in $(seq 1 25); do
        before=$(count '')
        xdotool key Down
        sleep 0.5
        if [ "$(count '')" -gt "$before" ]; then
            xdotool key "$letter"
            window "$title" 100 >/dev/null && return 0
            xdotool key Escape
            sleep 0.3
        fi
        xdotool key Tab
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
