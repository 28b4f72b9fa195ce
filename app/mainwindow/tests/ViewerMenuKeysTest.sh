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
# (77) without them.
set -uo pipefail
BIN=$(cd "${1:?usage: $0 BIN_FOLDER INPUT.zep TRAJECTORY.sim}" && pwd)
INPUT=${2:?usage: $0 BIN_FOLDER INPUT.zep TRAJECTORY.sim}
SIM=${3:?usage: $0 BIN_FOLDER INPUT.zep TRAJECTORY.sim}
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d)
mkdir -p "$WORK/home" "$WORK/runs"
display=171
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
for _ in $(seq 1 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

failed=0
check() { # check TEXT COMMAND...: one line, a failure when the command fails
    local text=$1
    shift
    if "$@"; then echo "pass: $text"; else echo "FAIL: $text"; failed=1; fi
}
window() { # the newest shown window whose title matches, once it shows (else nothing)
    local w
    for _ in $(seq 1 ${2:-300}); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}
gone() {
    for _ in $(seq 1 300); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    return 1
}
keys() { # keys TITLE KEYS...: keys typed into the window, one by one
    local w
    w=$(window "$1") || { echo "no window '$1'"; return 1; }
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || xdotool windowfocus --sync "$w"
    sleep 0.5
    for k in "${@:2}"; do xdotool key "$k"; sleep 0.6; done
}

cp "$INPUT" "$WORK/runs/argon.zep"
cp "$SIM" "$WORK/runs/argon.sim"
(cd "$WORK/runs" && exec env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" "$WORK/runs/argon.zep" >>"$WORK/velt.log" 2>&1) &
pids+=($!)
if window '^First start$' 50 >/dev/null; then
    keys '^First start$' Return
    gone '^First start$'
fi
if window '^Welcome to' 50 >/dev/null; then
    sleep 3.5 # the splash takes the first key of its three seconds
    keys '^Welcome to' Escape
    gone '^Welcome to'
fi
if window '^Navigator$' 50 >/dev/null; then
    keys '^Navigator$' Escape
    gone '^Navigator$'
fi
main=' - Quillon$'
window "$main" >/dev/null || { echo "FAIL: Velt did not open the input"; cat "$WORK/velt.log"; exit 1; }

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
