#!/usr/bin/env bash
# The built Standalone as a user plays it: on a JACK server of its own (the dummy driver, so no
# sound card is needed), driven through its window on a virtual display. The tempo is typed, the
# meter and the count-in are chosen from their menus, the space bar starts the transport, a new
# tempo is typed while it plays, and the space bar stops it; jack_capture records what the
# Standalone plays. standalone_clicks.py then compares every click with the grid those settings
# define, from the transport's own start (the recording's first click), and the beat display's
# bar and beat, which the window writes as a diagnostic line whenever it changes, with the beats
# heard.
#
#   standalone_on_jack.sh STANDALONE_APP
#
# Exit status 77 (skipped) when jackd, jack_capture, Xvfb or xdotool is not installed. Every wait
# is bounded; everything started here is stopped, also on failure.
set -euo pipefail

app="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[[ -x "$app" ]] || { echo "No Standalone app at $app" >&2; exit 1; }
for tool in jackd jack_lsp jack_capture Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: needs $tool (scripts/install-dependencies.sh installs it)."; exit 77; }
done

# What the test plays: a count-in bar, 7/4 at 100 BPM, then 118 BPM from a bar line while playing: a
# bar longer than six beats, whose every beat must click and whose beat display must count to 7. The
# built-in accent rings for 20,046 samples at 48 kHz: at these tempos each click has died away to
# exact silence before the next begins, so every click's first sample can be found.
readonly count_in=1 beats=7 note=4 tempo_before=100 tempo_after=118

source "$here/standalone_session.sh"
begin_standalone_session standalone-jack
session_logs=(jackd app capture xvfb)
# The window writes every bar and beat its display shows.
export TANDREL_LOG_BEAT_DISPLAY=1

open_standalone_on_jack tandrel-standalone

# The strip's controls, at 1x, on its middle line (y 62): the tempo number, the beats per bar and
# the count-in menus.
type_tempo() {
    # With no window manager the keyboard focus does not come back by itself after a menu closes.
    xdotool windowfocus --sync "$window"
    click_at 182 62
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key --clearmodifiers Return
    wait_for 20 "the tempo $1 is taken" grep -qF "name=\"transportTempo\" val=\"$1.0\"" "$settings"
}

type_tempo $tempo_before
choose_from_menu 407 $beats 16
wait_for 20 "the meter $beats/$note is taken" grep -qF "name=\"transportMeter\" val=\"$beats/$note\"" "$settings"
choose_from_menu 656 $(( count_in + 1 )) 3
wait_for 20 "the count-in is taken" grep -qF "name=\"transportCountInBars\" val=\"$count_in\"" "$settings"

# Recording from before the start: the transport's start is found in the recording.
jack_capture --no-stdin --disable-console --channels 1 --port Tandrel:out_1 "$work/played.wav" > "$work/capture.log" 2>&1 &
capture_pid=$!
pids+=($capture_pid)
wait_for 30 "jack_capture to connect" sh -c 'jack_lsp -c Tandrel:out_1 | grep -q jack_capture'

shown() { grep -F "Tandrel beat display: bar $1 beat $2 playing" "$work/app.log"; }

xdotool key --clearmodifiers space
wait_for 20 "the space bar starts the transport" grep -qF "Tandrel standalone transport: running tempo=$tempo_before.0 meter=$beats/$note countIn=$count_in" "$work/app.log"
wait_for 60 "the display shows the music's second bar" shown 2 1

# A new tempo while playing: it takes over at a bar line after it is typed.
type_tempo $tempo_after
last_bar="$(grep -oE 'Tandrel beat display: bar [0-9]+ beat [0-9]+ playing' "$work/app.log" | tail -n 1 | awk '{ print $5 }')"
wait_for 60 "the display shows three more bars" shown $(( last_bar + 3 )) 1

xdotool key --clearmodifiers space
wait_for 20 "the space bar stops the transport" sh -c "grep -F 'Tandrel standalone transport: stopped' '$work/app.log' | tail -n 1 | grep -qF 'tempo=$tempo_after.0'"
wait_for 20 "the display dims" grep -qE "Tandrel beat display: bar -?[0-9]+ beat [0-9]+ stopped" "$work/app.log"

# jack_capture writes its file out on Ctrl-C.
stop_process "$capture_pid" INT
[[ -s "$work/played.wav" ]] || fail "jack_capture wrote nothing"

python3 "$here/standalone_clicks.py" "$work/played.wav" "$work/app.log" $count_in $beats $note $tempo_before $tempo_after

# The app quits cleanly on Ctrl-C, as from a terminal.
stop_process "$app_pid" INT
echo "The Standalone plays on JACK: the clicks it played are on the grid its window set, and its display counted them."
