# Sourced by the tests that drive the programs by real X input: a fresh
# Xvfb display with openbox, a work folder with a home, and the helpers to
# find windows and type into them. Skips (77) without Xvfb, openbox or
# xdotool (scripts/packages.sh installs them).
#
#   BIN=...; source XSession.sh
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

WORK=$(mktemp -d)
mkdir -p "$WORK/home" "$WORK/runs"
pids=()
xvfb=
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
# A display of its own with a window manager; called once here, and again
# by a walk whose display has ended.
start_display() {
    # Xvfb takes a free display itself and names it once it serves: walks
    # that start at the same moment would otherwise pick the same number.
    rm -f "$WORK/display"
    exec {displayfd}>"$WORK/display"
    Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
    xvfb=$!
    exec {displayfd}>&-
    for _ in $(seq 1 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
    export DISPLAY=:$(tr -d '\n' <"$WORK/display")
    for _ in $(seq 1 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
}
start_display

failed=0
check() { # check TEXT COMMAND...: one line, a failure when the command fails
    local text=$1
    shift
    if "$@"; then echo "pass: $text"; else echo "FAIL: $text"; failed=1; fi
}
window() { # the newest shown window whose title matches (of process $WINDOW_PID when set), once it shows
    local w
    for _ in $(seq 1 ${2:-300}); do
        w=$(xdotool search --onlyvisible ${WINDOW_PID:+--pid "$WINDOW_PID"} --name "$1" 2>/dev/null | tail -1)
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
title_of() { xdotool getwindowname "$(window "$1")"; }
count() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; } # shown windows of that title
running() { kill -0 "$1" 2>/dev/null; }

# Velt on a fresh home: its first start answered, its navigator closed.
start_velt() { # start_velt PATH
    (cd "$WORK/runs" && exec env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" "$1" >>"$WORK/velt.log" 2>&1) &
    velt=$!
    pids+=($velt)
    # A fresh home asks for the work folder before the main window shows;
    # a home that has one shows the main window at once.
    for _ in $(seq 1 300); do
        if xdotool search --onlyvisible --name '^First start$' >/dev/null 2>&1; then
            keys '^First start$' Return
            gone '^First start$'
            break
        fi
        xdotool search --onlyvisible --name ' - Quillon$' >/dev/null 2>&1 && break
        sleep 0.2
    done
    if window '^Welcome to' 50 >/dev/null; then
        sleep 3.5 # the splash takes the first key of its three seconds
        keys '^Welcome to' Escape
        gone '^Welcome to'
    fi
    if window '^Navigator$' "${NAVIGATOR_WAIT:-15}" >/dev/null; then
        keys '^Navigator$' Escape
        gone '^Navigator$'
    fi
    main=$(window ' - Quillon$') || { echo "FAIL: Velt did not open $1"; cat "$WORK/velt.log"; exit 1; }
}
# Velt on the arguments in the same home, not waited for: the caller answers
# what it shows at start, then closes the welcome and the navigator.
launch_velt() { # launch_velt ARGS...
    (cd "$WORK/runs" && exec env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" "$@" >>"$WORK/velt.log" 2>&1) &
    velt=$!
    pids+=($velt)
}
settle_start() { # the welcome and the navigator of a start closed
    if window '^Welcome to' 50 >/dev/null; then
        keys '^Welcome to' Escape
        gone '^Welcome to'
    fi
    if window '^Navigator$' 15 >/dev/null; then
        keys '^Navigator$' Escape
        gone '^Navigator$'
    fi
}
stop_velt() { # ends Velt without a word, its unsaved changes dropped (no recovery copy)
    kill -KILL "$velt" 2>/dev/null
    wait "$velt" 2>/dev/null
    gone ' - Quillon$'
}
# Answers a message box of the program with a key.
box='^(Velt|Quillon)$'
answer() { # answer KEY
    window "$box" 50 >/dev/null || return 1
    keys "$box" "$1"
    gone "$box"
}
start_box() { # start_box KEY: a box shown as Velt starts, answered once the splash is gone
    window "$box" 100 >/dev/null || return 1
    sleep 3.5 # the splash takes the first key of its three seconds
    answer "$1"
}
save_and_wait() { # save_and_wait FILE: Ctrl+S, notices answered, until the file changed
    local before
    before=$(stat -c %Y.%s "$1" 2>/dev/null)
    keys ' - Quillon$' ctrl+s
    for _ in $(seq 1 5); do
        window "$box" 10 >/dev/null || break
        answer Return
    done
    for _ in $(seq 1 50); do
        [ "$(stat -c %Y.%s "$1" 2>/dev/null)" != "$before" ] && return 0
        sleep 0.2
    done
    return 1
}
