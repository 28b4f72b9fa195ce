#!/usr/bin/env bash
# What the user chose is what happens, walked as a new user under a window
# manager: the types and names of saved files, the title after a
# continuation, the programs that end when their windows close and leave no
# zombies, the main window during a run, the fitting tool's Cancel during a
# fit, and the front ends' frame boxes. One line a check, "pass" or "fail",
# and a picture of each step; at the end no program of the suite is left.
#
#   scripts/ending-walkthrough.sh PICTURE_FOLDER [BIN_FOLDER]
#
# BIN_FOLDER defaults to build/bin (the Release build). Needs Xvfb, openbox,
# xdotool and ImageMagick's import (installed by scripts/packages.sh).
. "$(dirname "$0")/walkthrough/common.sh" "$@"
set +e
mkdir -p "$WORK/runs"
cp "$ROOT/scripts/walkthrough/argon.zep" "$WORK/runs/argon.zep"
openbox --sm-disable >/dev/null 2>&1 &
sleep 1

main='Quillon$'
results=()
# Under a window manager a window's geometry is told relative to its frame:
# the clicks are measured in the window itself.
at() { # at TITLE DX DY: a click at a place inside the window
    xdotool mousemove --window "$(window "$1")" "$2" "$3" click 1
    sleep 0.4
}
verdict() { # verdict POINT TEXT CONDITION...: one line, pass when the condition holds
    local point=$1 text=$2
    shift 2
    if "$@"; then results+=("$point pass: $text"); else results+=("$point fail: $text"); fi
    echo "${results[-1]}"
}
descendants() { # the processes started from this script, but the display's own
    local all parent pid
    all=$(ps -eo pid=,ppid=,stat=,comm=)
    local -A seen=([$$]=1)
    local grew=1
    while [ "$grew" = 1 ]; do
        grew=0
        while read -r pid parent _ _; do
            if [ -n "${seen[$parent]:-}" ] && [ -z "${seen[$pid]:-}" ]; then seen[$pid]=1; grew=1; fi
        done <<<"$all"
    done
    while read -r pid parent stat comm; do
        [ -n "${seen[$pid]:-}" ] && [ "$pid" != "$$" ] && echo "$pid $stat $comm"
    done <<<"$all" | grep -v -E ' (Xvfb|openbox|ps|bash|sleep|grep|xdotool|import|env|sh)$'
}
suite_left() { descendants | grep -E ' (Velt|Runwatch|Atomscope|Gauge|Curvist|pair|Drift|analysis|Dynacore.*|lmp.*)$'; }
zombies() { descendants | awk '$2 ~ /^Z/'; }
gone_within() { # gone_within SECONDS COMM: no process of that name left
    for _ in $(seq 1 $(($1 * 5))); do
        descendants | grep -q " $2\$" || return 0
        sleep 0.2
    done
    return 1
}
wait_window() { # wait_window TITLE SECONDS: the newest shown window of the title, waited for long
    local w
    for _ in $(seq 1 $(($2 * 2))); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.5
    done
    return 1
}
wm_close() { # the window manager's close key on a window
    focus "$1"
    xdotool key alt+F4
    sleep 0.5
}
file_dialog() { # file_dialog NAME TYPE_DOWNS: a name typed, the type chosen by the
    # type box's position in the list, then Save
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Tab # the type box follows the name
    for _ in $(seq 1 "$2"); do xdotool key Down; sleep 0.2; done
    shot "$3" 0.5
    xdotool key shift+Tab Return
    sleep 1
}

# The first start on the argon input, then Expert mode for the full menus.
(cd "$WORK/runs" && env -u XDG_CONFIG_HOME HOME="$WORK/home" "$BIN/Velt" "$WORK/runs/argon.zep" \
    >"$WORK/velt.log" 2>&1) &
velt_first_start
sleep 1
if xdotool search --onlyvisible --name '^Navigator$' >/dev/null 2>&1; then
    focus '^Navigator$'
    xdotool key Escape
fi
menu alt+n e
shot start

# 1. Save as Template with the condition-template type: the template lands
#    in the condition templates.
menu alt+f t
sleep 1.5
file_dialog mytemplate 1 save-as-condition-template
found=$(find "$WORK/home" -name 'mytemplate*' 2>/dev/null | head -1)
echo "saved as $found"
verdict 1 "a condition template is saved among the condition templates" \
    bash -c "[[ '$found' == */CondTmpl/mytemplate.ini ]]"

# 2. Save As with the picture type and a bare name: a picture, the document
#    keeps its name.
menu alt+f a
sleep 1.5
file_dialog view 2 save-as-picture
sleep 1
title=$(xdotool getwindowname "$(window "$main")")
echo "title: $title"
verdict 2 "a bare name with the picture type writes view.bmp, no view.zep, the title keeps argon" \
    bash -c "[ -s '$WORK/runs/view.bmp' ] && [ ! -e '$WORK/runs/view.zep' ] && [[ '$title' == *argon* ]]"

# 8. The run: the main window during it says so; its close box asks.
xdotool key Escape
start_run
before=$(xdotool search --onlyvisible --name '.' | wc -l)
# The main window is minimised during the run: restored as a user would.
xdotool windowactivate "$(xdotool search --name "$main" | tail -1)" 2>/dev/null
sleep 1.5
shot main-window-during-the-run 0.5
xdotool key alt+F4
sleep 1.5
shot closing-the-main-window-during-the-run 0
after=$(xdotool search --onlyvisible --name '.' | wc -l)
xdotool key Escape # No: the run goes on
sleep 0.5
verdict 8 "closing the main window during the run asks, and No keeps window and run" \
    bash -c "[ $after -gt $before ] && xdotool search --onlyvisible --name '$main' >/dev/null && xdotool search --onlyvisible --name ' - MD$' >/dev/null"

# The run ends; the trajectory viewer opens; each window closed by the
# window manager ends its program.
wait_window ' - MD Run Status$' 600 >/dev/null
viewer='\.sim - 3D-Atomic Configuration$'
wait_window "$viewer" 60 >/dev/null
shot after-the-run 2
wm_close "$viewer"
verdict 6 "Atomscope ends when its window is closed" gone_within 10 Atomscope
focus ' - MD Run Status$'
xdotool key Escape

# 12 and 6. pair: the end frame starts at the last frame, its boxes look
# read-only; Run and View Result; both windows end when closed.
analysisDir="$WORK/home/VeltX4.0/Analysis"
menu alt+t p Return # P also starts Preferences
pair='\.sim - Pair correlation$'
focus "$pair"
shot pair-started
at "$pair" 40 326 # More...
focus '^More Settings$'
xdotool key ctrl+a
xdotool type --delay 10 "8"
xdotool key Tab ctrl+a
xdotool type --delay 10 "0.05"
xdotool key Return
gone '^More Settings$'
at "$pair" 89 33 # Run
focus '^Output File$'
xdotool key Return
for _ in $(seq 1 600); do compgen -G "$analysisDir/*0000.rin" >/dev/null && break; sleep 0.2; done
shot pair-analysis 1
if xdotool search --onlyvisible --name '^Pair Correlation Function$' >/dev/null 2>&1; then
    focus '^Pair Correlation Function$'
    xdotool key Escape
fi
frames=$(sed -n 2p "$analysisDir"/*.ipar 2>/dev/null | head -1)
echo "pair's end frame: $frames"
verdict 12 "pair's end frame starts at the last frame (more than one)" bash -c "[ '${frames:-0}' -gt 1 ]"
at "$pair" 151 33 # View result
window '2D-Graph|\.par' >/dev/null
shot pair-result-in-curvist 2
z=$(zombies)
verdict 7 "no zombie after the analysis ended${z:+: $z}" test -z "$z"
wm_close '2D-Graph|\.par'
verdict 6 "Curvist ends when its window is closed" gone_within 10 Curvist
focus "$pair"
xdotool key alt+f
sleep 0.3
xdotool key x
verdict 6 "pair ends with File > Exit" gone_within 10 pair

# 12 and 6. Drift: the lag slider stops where the data end.
menu alt+t d Return # D also opens Display Settings
drift='\.sim - Mean square displacement$'
focus "$drift"
at "$drift" 172 245 # the lag slider's handle
xdotool key End
shot drift-lag-at-its-end 0.5
at "$drift" 89 33 # Run
focus '^Output File$'
xdotool key Return
for _ in $(seq 1 600); do compgen -G "$analysisDir/*0000.msd" >/dev/null && break; sleep 0.2; done
shot drift-analysis 1
xdotool key Escape
verdict 12 "Drift runs with its lag slider at its end (never past the data)" compgen -G "$analysisDir/*0000.msd"
at "$drift" 151 33 # View result
window '2D-Graph|\.msd' >/dev/null
shot drift-result-in-curvist 2
focus '2D-Graph|\.msd'
xdotool key alt+f
sleep 0.3
xdotool key x
verdict 6 "Curvist ends with File > Exit" gone_within 10 Curvist
wm_close "$drift"
verdict 6 "Drift ends when its window is closed" gone_within 10 Drift

# 6. Gauge on the trajectory.
menu alt+t m
window 'Gauge|Monitor|\.sim' >/dev/null
sleep 2
shot gauge
gauge=$(xdotool getactivewindow)
xdotool windowactivate --sync "$gauge" 2>/dev/null
xdotool key alt+F4
verdict 6 "Gauge ends when its window is closed" gone_within 10 Gauge
z=$(zombies)
verdict 7 "no zombie after the viewers and front ends ended${z:+: $z}" test -z "$z"

# 9. A fit of argon's eps and sigma; the tool's Cancel, clicked during the
#    fit, ends it. The density is fitted only where the cell may change:
#    small NPT runs first (MD Conditions: NPT, 200 steps, a frame every 20).
small_npt_runs "$main"
from_corner() { # from_corner TITLE DX DY: a click measured from the lower right
    local w
    w=$(window "$1")
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove --window "$w" $((WIDTH - $2)) $((HEIGHT - $3)) click 1
    sleep 0.4
}
tool='^Potential Parameter Optimisation$'
menu alt+m Up Return
focus "$tool"
for column in 287 447; do
    at "$tool" "$column" 126
    xdotool click --repeat 2 --delay 80 1
    sleep 0.4
    xdotool key ctrl+a
    xdotool type --delay 20 "O"
done
at "$tool" 185 22
at "$tool" 28 58
at "$tool" 358 58
xdotool click --repeat 2 --delay 80 1
xdotool key ctrl+a
xdotool type --delay 20 "1.45"
at "$tool" 265 22
windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
before=$(windows)
at "$tool" 544 466 # Start
started=0
wait_window ' - MD$' 120 >/dev/null && started=1
shot fit-running 3
from_corner "$tool" 50 22 # Cancel, a real click
shot fit-cancel-clicked 1
ended=0
for _ in $(seq 1 120); do
    if ! xdotool search --onlyvisible --name ' - MD$' >/dev/null 2>&1 && [ "$(windows)" -gt "$before" ]; then
        ended=1
        break
    fi
    sleep 1
done
shot fit-after-cancel 0
verdict 9 "the fitting tool's Cancel, clicked during the fit, ends it" test "$started$ended" = 11
xdotool key Return
sleep 0.5
from_corner "$tool" 50 22
gone "$tool"
title=$(xdotool getwindowname "$(window "$main")")
echo "title after the fit: $title"
verdict 9 "after the fit the main window is on the user's input: no trial input among the recent files" \
    bash -c "! grep -rqs 'argon/iter' '$WORK/home/.config'"

# 5. The continuation: title and recent files name the continuation input.
#    Only a saved input is continued: the NPT change made for the fit is
#    dropped by opening the input again without saving.
menu ctrl+o
sleep 1.5
xdotool key ctrl+a
xdotool type --delay 10 "$WORK/runs/argon.zep"
xdotool key Return
sleep 1.5
xdotool key n # do not save
sleep 1
menu alt+m Up Up Up Return
focus '^Continue the Run$'
shot continue-dialog
xdotool key Return
gone '^Continue the Run$'
sleep 1
title=$(xdotool getwindowname "$(window "$main")")
echo "title: $title"
menu alt+f
shot file-menu-after-continue 0.5
xdotool key Escape
verdict 5 "after Continue the title names argon_rst001" bash -c "[[ '$title' == *argon_rst001* ]]"

# The end of the road: Velt closed, nothing of the suite left.
wm_close "$main"
sleep 1
if xdotool search --onlyvisible --name '.' >/dev/null 2>&1; then
    shot closing-velt 0
    xdotool key n # do not save
fi
# A sanitized build reports its leaks at exit, which may take a minute.
gone_within 120 Velt
# A Velt still there: where it is, for the report.
for p in $(descendants | awk '$3 == "Velt" {print $1}'); do
    command -v gdb >/dev/null && timeout 60 gdb -p "$p" -batch -ex 'thread apply all bt 12' 2>&1 | grep -E '^(#|Thread)'
done
left=$(suite_left; zombies)
echo "left: ${left:-nothing}"
verdict 7 "after the whole road no program of the suite is left, none a zombie" test -z "$left"

echo
printf '%s\n' "${results[@]}"
cp "$WORK/velt.log" "$OUT/velt.log" 2>/dev/null
echo "pictures in $OUT"
