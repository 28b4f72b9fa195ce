#!/usr/bin/env bash
# The display's end, by a real X server killed under the programs (as a
# logout without a session manager, a remote session that closes or a
# crashed server ends it):
#  - an edited input: Velt ends after a recovery copy that holds what Ctrl+S
#    writes, byte for byte; the next start, on a new display, offers it;
#  - a run that Velt holds: the run ends as a cancel that keeps a restart
#    file at the step it reached, no process of the run is left, and the
#    next start says that it can be continued and opens its input.
#
#   DisplayEndKeepsWorkTest.sh BIN_FOLDER INPUT.zep RUN_INPUT.zep
#
# INPUT holds potentials (an edit asks before they go); RUN_INPUT runs far
# longer than the walk waits. Needs Xvfb, openbox and xdotool; skips (77)
# without them.
set -uo pipefail
BIN=$(cd "${1:?usage: $0 BIN_FOLDER INPUT.zep RUN_INPUT.zep}" && pwd)
INPUT=${2:?}
RUN=${3:?}
source "$(dirname "${BASH_SOURCE[0]}")/XSession.sh"

shows() { window "$@" >/dev/null; } # the window shows (within the time given)
end_display() { # the X server killed, as a crash or a closed session ends it
    kill -KILL "$xvfb"
    wait "$xvfb" 2>/dev/null
}
left() { # the processes of the suite still running under this walk
    pgrep -f "$BIN/(Velt|Runwatch|Atomscope|Gauge|DynacoreRun|DynacoreGuard)" 2>/dev/null
}
ended_within() { # ended_within SECONDS: no process of the suite is left
    for _ in $(seq 1 $(($1 * 5))); do
        [ -z "$(left)" ] && return 0
        sleep 0.2
    done
    return 1
}

# --- An edited input ---------------------------------------------------------
input=$WORK/runs/water.zep
copy=$WORK/runs/water_recovered.zep
cp "$INPUT" "$input"
start_velt "$input"
keys ' - Quillon$' ctrl+a Delete # every atom deleted
answer Return                    # the potentials go
check "edited input: the title says so" grep -q '^water\*' <<<"$(title_of ' - Quillon$')"
end_display
wait "$velt"
code=$?
check "edited input: Velt ends as Qt ends a program without its display ($code)" test "$code" -eq 1
check "edited input: the log says the display closed" grep -q "its display closed" "$WORK/velt.log"
check "edited input: the log names the copy" grep -q "were kept in $copy; the next start offers them" "$WORK/velt.log"
check "edited input: the input's own file is as it was" cmp -s "$INPUT" "$input"
cp "$copy" "$WORK/kept.zep" 2>/dev/null

start_display
launch_velt
check "edited input: the next start offers the copy" start_box Return
settle_start
check "edited input: the copy opens as the input, unsaved" grep -q '^water\*' <<<"$(title_of ' - Quillon$')"
check "edited input: Ctrl+S saves the recovered input" save_and_wait "$input"
check "edited input: the copy held what Ctrl+S writes, byte for byte" cmp "$WORK/kept.zep" "$input"
check "edited input: saved, the copy is gone" test ! -e "$copy"
stop_velt

# --- A run that Velt holds ---------------------------------------------------
run=$WORK/runs/argon.zep
cp "$RUN" "$run"
start_velt "$run"
keys ' - Quillon$' F5
keys '^Trajectory Size$' Return
check "run: it starts" shows '^argon - MD$' 150
for _ in $(seq 1 300); do grep -q "^MD run of argon started" "$WORK/runs/argon.sts" 2>/dev/null && break; sleep 0.2; done
sleep 2 # well inside the run
end_display
wait "$velt"
code=$?
check "run: Velt ends as without its display ($code)" test "$code" -eq 1
check "run: no process of the run is left" ended_within 60
left | xargs -r kill -KILL 2>/dev/null
sts=$(cat "$WORK/runs/argon.sts" 2>/dev/null)
stopped=$(sed -n 's/^MD run cancelled at step \([0-9]*\) of .*/\1/p' <<<"$sts")
kept=$(sed -n 's/^The restart file holds step \([0-9]*\)\.$/\1/p' <<<"$sts" | tail -1)
echo "the run stopped at step ${stopped:-?}, its restart file holds step ${kept:-?}"
check "run: it ends as a cancel" test -n "$stopped"
check "run: its restart file holds the step it reached" test -n "$kept" -a "$kept" = "$stopped"
check "run: its restart file is there" test -s "$WORK/runs/argon.rst"
check "run: no lock of the run is left" test ! -e "$WORK/runs/argon.lck"

start_display
launch_velt
check "run: the next start says it can be continued, and opens its input" start_box Return
settle_start
check "run: its input is open" grep -q '^argon - ' <<<"$(title_of ' - Quillon$')"
stop_velt
exit $failed
