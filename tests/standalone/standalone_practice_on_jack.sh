#!/usr/bin/env bash
# The built Standalone's practice tools as a user sets them: on a JACK server of its own (dummy
# driver) under a virtual display, the tempo trainer is switched on in the window (it starts at 80
# BPM and climbs by 4 every 2 bars to 100), silent bars are set to 2 played and 1 silent by dragging
# their numbers, the meter is 3/4 with a bar of count-in, and the space bar starts and stops the
# transport. jack_capture records what it plays; standalone_practice_clicks.py checks every click
# against the tempo its bar should have, that the silent bars are silent, and that the beat display
# counted every beat, silent bars included, and named those bars silent.
#
#   standalone_practice_on_jack.sh STANDALONE_APP
#
# Exit status 77 (skipped) when jackd, jack_capture, Xvfb or xdotool is not installed.
set -euo pipefail

app="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[[ -x "$app" ]] || { echo "No Standalone app at $app" >&2; exit 1; }
for tool in jackd jack_lsp jack_capture Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: needs $tool (scripts/install-dependencies.sh installs it)."; exit 77; }
done

readonly count_in=1 beats=3 note=4 start=80 target=100 step=4 bars_per_step=2 played=2 silent=1

source "$here/standalone_session.sh"
begin_standalone_session standalone-practice
session_logs=(jackd app capture xvfb)
export TANDREL_LOG_BEAT_DISPLAY=1

open_standalone_on_jack tandrel-practice
drag_down() {   # drag_down X Y PIXELS: a press on a number, moved down, released
    xdotool mousemove --window "$window" $(( border + $1 )) $(( content_top + $2 )) mousedown 1
    for ((moved = 1; moved <= $3; moved++)); do
        xdotool mousemove --window "$window" $(( border + $1 )) $(( content_top + $2 + moved ))
    done
    xdotool mouseup 1
}
stored() { grep -qF "name=\"$1\" val=\"$2\"" "$settings"; }


choose_from_menu 407 $beats 16
wait_for 20 "the meter $beats/$note is taken" stored transportMeter "$beats/$note"
choose_from_menu 656 $(( count_in + 1 )) 3
wait_for 20 "the count-in is taken" stored transportCountInBars $count_in

# The practice row (y 99): the trainer switch at the left, silent bars at the right (the switch, played
# bars, silent bars). The trainer's numbers are its defaults; the silent bars' go from 4:4 to 2:1, a
# step per 4 pixels of drag.
click_at 62 99
wait_for 20 "the trainer is switched on" stored trainerOn 1
stored trainerStartTempo "$start.0" && stored trainerTargetTempo "$target.0" && stored trainerStep "$step.0" \
    && stored trainerBarsPerStep $bars_per_step || fail "the trainer's numbers are not $start to $target by $step every $bars_per_step bars"
drag_down 662 99 9
wait_for 20 "the played bars are set" stored silentBarsPlayed $played
drag_down 708 99 13
wait_for 20 "the silent bars are set" stored silentBarsSilent $silent
click_at 592 99
wait_for 20 "silent bars are switched on" stored silentBarsOn 1
xdotool windowfocus --sync "$window"

jack_capture --no-stdin --disable-console --channels 1 --port Tandrel:out_1 "$work/played.wav" > "$work/capture.log" 2>&1 &
capture_pid=$!
pids+=($capture_pid)
wait_for 30 "jack_capture to connect" sh -c 'jack_lsp -c Tandrel:out_1 | grep -q jack_capture'

shown() { grep -qE "Tandrel beat display: bar $1 beat $2 playing"; }
xdotool key --clearmodifiers space
wait_for 20 "the space bar starts the transport" grep -qF "Tandrel standalone transport: running" "$work/app.log"
# Bar 7 is the first at 92 BPM, after two silent bars: the trainer climbed and the cycle ran twice.
wait_for 90 "the display shows bar 8" grep -qF "Tandrel beat display: bar 8 beat 1 playing" "$work/app.log"

xdotool key --clearmodifiers space
wait_for 20 "the space bar stops the transport" sh -c "grep -F 'Tandrel standalone transport: stopped' '$work/app.log' | tail -n 1 | grep -qF 'trainer=on'"
stop_process "$capture_pid" INT
[[ -s "$work/played.wav" ]] || fail "jack_capture wrote nothing"

python3 "$here/standalone_practice_clicks.py" "$work/played.wav" "$work/app.log" $count_in $beats $note \
    $start $target $step $bars_per_step $played $silent

stop_process "$app_pid" INT
echo "The Standalone's trainer and silent bars play on JACK: each bar at its tempo, the silent ones silent, and its display counted them."
