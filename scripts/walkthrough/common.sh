# The shared part of the walk-through scripts: arguments, a fresh home and
# work folder, a virtual display of our own, and the helpers that drive the
# programs with xdotool and take the pictures. Sourced with the script's
# arguments: PICTURE_FOLDER [BIN_FOLDER].
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${1:?"usage: $0 PICTURE_FOLDER [BIN_FOLDER]"}
BIN=$(cd "${2:-$ROOT/build/bin}" && pwd)
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

WORK=$(mktemp -d)
mkdir -p "$WORK/home"

# A display of our own; the first free number from 90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    pkill -P $$ 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

step=0
shot() { # shot NAME [SECONDS TO WAIT FIRST]: the whole screen
    sleep "${2:-1}"
    step=$((step + 1))
    import -window root "$OUT/$(printf '%02d' $step)-$1.png"
    echo "picture $(printf '%02d' $step)-$1"
}
window() { # the newest shown window whose title matches, once it shows
    local w
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.2
    done
    echo "no window titled '$1' appeared" >&2
    return 1
}
gone() { # waits until no shown window's title matches
    for _ in $(seq 1 600); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.2
    done
    echo "window '$1' stayed" >&2
    return 1
}
focus() { # keyboard to the window (there is no window manager to do it)
    xdotool windowfocus --sync "$(window "$1")"
    sleep 0.4
}
at() { # at TITLE DX DY: a click at a place inside the window
    local w x y
    w=$(window "$1")
    eval "$(xdotool getwindowgeometry --shell "$w")"
    x=$((X + $2)) y=$((Y + $3))
    xdotool mousemove "$x" "$y" click 1
    sleep 0.4
}
type_into() { # type_into TITLE DX DY TEXT: a field clicked, its text replaced by TEXT
    focus "$1"
    at "$1" "$2" "$3"
    xdotool key ctrl+a
    xdotool type --delay 10 "$4"
}
velt_first_start() { # velt_first_start [PICTURE PREFIX]: Velt's very first start answered as a
    # new user would: the private folder where proposed, then the welcome dialog closed
    # (the mode kept); with a prefix, a picture of each.
    focus '^First start$'
    [ -n "${1:-}" ] && shot "$1-first-run-page" 0.5
    xdotool key Return
    gone '^First start$'
    window '^Welcome to' >/dev/null
    # The splash takes the first key or click of its three seconds.
    sleep 3.5
    [ -n "${1:-}" ] && shot "$1-welcome" 0
    focus '^Welcome to'
    xdotool key Escape
    gone '^Welcome to'
}
menu() { # menu KEYS...: keys typed into the main window, one by one
    focus "$main"
    for k in "$@"; do xdotool key "$k"; sleep 0.4; done
}
start_run() { # the main window's run (F5), the trajectory-size question answered if it
    # comes, and a picture once the run-progress window shows
    menu F5
    if window '^Trajectory Size$' >/dev/null; then
        focus '^Trajectory Size$'
        xdotool key Return
    fi
    window ' - MD$' >/dev/null
    shot run-progress-and-live-windows 4
}
small_npt_runs() { # small_npt_runs MAIN_TITLE: the MD Conditions dialog from the main window's
    # MD menu set to small NPT runs (200 steps, a frame every 20) and closed with OK, with a
    # picture. Clicks are measured in the dialog itself, with or without a window manager.
    local dialog='^MD Conditions$' w place dx dy text
    focus "$1"
    xdotool key alt+m
    sleep 0.4
    xdotool key Return
    focus "$dialog"
    w=$(window "$dialog")
    xdotool mousemove --window "$w" 383 89 click 1 # NPT
    sleep 0.4
    for place in "192 157 200" "192 185 20" "425 185 20"; do # steps, first frame, interval
        read -r dx dy text <<<"$place"
        xdotool mousemove --window "$w" "$dx" "$dy" click 1
        sleep 0.4
        xdotool key ctrl+a
        xdotool type --delay 20 "$text"
    done
    shot small-npt-runs 0.5
    xdotool mousemove --window "$w" 203 553 click 1 # OK
    gone "$dialog"
}
