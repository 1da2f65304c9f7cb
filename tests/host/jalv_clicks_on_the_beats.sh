#!/usr/bin/env bash
# Plays the built LV2 bundle in jalv, a real LV2 host, on a private JACK server with the dummy
# driver. Our timebase master (tandrel-jack-transport) sets tempo and meter, locates and rolls;
# jack_capture records the plug-in's output while the transport rolls; click_onsets.py checks
# that every click starts within a sample of its beat, through a tempo ramp as well. Bounded in time; stops everything it started, also on
# failure.
#
# Usage: jalv_clicks_on_the_beats.sh LV2_BUNDLE PLUGIN_URI TRANSPORT_PROGRAM
# TANDREL_JALV_KEEP names a folder to keep each scenario's recording and transport events in.
set -euo pipefail

bundle="$(cd "$1" && pwd)"
uri="$2"
transport="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d /tmp/tandrel-jalv.XXXXXX)"

export JACK_NO_START_SERVER=1
export GSETTINGS_BACKEND=memory
export LV2_PATH="$(dirname "$bundle")"
export TANDREL_DIAGNOSTICS_DIRECTORY="${TANDREL_DIAGNOSTICS_DIRECTORY:-$work/logs}"
# jalv and the plug-in get a home of their own for this run: the plug-in's usage ping, update
# cache and settings never reach the user's, and every run starts as a fresh installation.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
# Never the maker's service: a closed port on this machine, unless the caller chose one.
export TANDREL_SERVICE_BASE_URL="${TANDREL_SERVICE_BASE_URL:-https://127.0.0.1:9}"
export TANDREL_WEB_HOST_URL="${TANDREL_WEB_HOST_URL:-https://127.0.0.1:9}"

pids=()
stop_process() {   # a clean exit lets jackd take its entry out of JACK's shared registry
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
    local status=$?
    for ((i=${#pids[@]}-1; i>=0; i--)); do
        stop_process "${pids[$i]}"
    done
    exec 7>&- 2>/dev/null || true
    if [ $status -ne 0 ]; then
        echo "--- jackd";  cat "$work/jackd.log" 2>/dev/null || true
        echo "--- jalv";   cat "$work/jalv.log" 2>/dev/null || true
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT

wait_for() {   # wait_for SECONDS COMMAND...
    local deadline=$((SECONDS + $1)); shift
    until "$@" > /dev/null 2>&1; do
        if [ $SECONDS -ge $deadline ]; then echo "Timed out waiting for: $*"; return 1; fi
        sleep 0.2
    done
}

source "$(dirname "${BASH_SOURCE[0]}")/private_jack_server.sh"
start_private_jack_server tandrel-test 512 "$work/jackd.log" || exit 1
pids+=($jackd_pid)

# jalv's console reads commands from stdin and quits at its end: give it a pipe that stays open.
mkfifo "$work/jalv.in"
exec 7<> "$work/jalv.in"
jalv -n tandrel "$uri" <&7 > "$work/jalv.log" 2>&1 &
pids+=($!)
wait_for 20 sh -c 'jack_lsp | grep -qx tandrel:audio_out_1'

failures=0

# scenario NAME "TRANSPORT COMMANDS" CHECK ARGUMENTS...
# Nothing here waits for an amount of wall time: the transport plays a number of frames, and
# jack_capture, which records while the transport rolls, ends by itself once it has stopped. On
# a busy machine everything takes longer; the recording holds the same frames.
scenario() {
    local name="$1" commands="$2"; shift 2
    local recording="$work/$name.wav" events="$work/$name.transport"

    jack_capture --no-stdin --jack-transport --disable-meter --bitdepth 24 \
        --port tandrel:audio_out_1 --port tandrel:audio_out_2 --filename "$recording" > "$work/capture.log" 2>&1 < /dev/null &
    local capture=$!
    pids+=($capture)
    wait_for 30 sh -c 'jack_lsp -c tandrel:audio_out_1 | grep -q jack_capture'

    # shellcheck disable=SC2086
    if ! timeout 120 "$transport" $commands > "$events"; then
        echo "$name: FAIL: the transport did not play its commands"; cat "$events"
        failures=$((failures + 1)); stop_process "$capture"; return
    fi

    if ! wait_for 60 sh -c "! kill -0 $capture"; then
        echo "$name: FAIL: jack_capture did not finish its recording"; cat "$work/capture.log"
        failures=$((failures + 1)); stop_process "$capture"; return
    fi

    # The frames the transport rolled through, as it reported them: what the recording holds.
    local rolled
    rolled=$(awk '$1 == "roll" && ! start { start = $2 } $1 == "stop" { stop = $2 } END { print stop - start }' "$events")

    if [ -n "${TANDREL_JALV_KEEP:-}" ]; then
        mkdir -p "$TANDREL_JALV_KEEP" && cp "$recording" "$events" "$TANDREL_JALV_KEEP/"
    fi

    local check="$1"; shift
    local arguments=("$@")
    [ "$check" = grid ] || [ "$check" = ramp ] && arguments+=("$rolled")
    echo -n "$name: "
    if ! python3 "$here/click_onsets.py" "$check" "$recording" "${arguments[@]}"; then
        failures=$((failures + 1))
    fi
}

# Default preset: an accent or normal click on every beat. Arguments: the beat's length in
# samples at 48 kHz (the frames the transport rolled through come from its report); after a
# relocation, also its target frame and JACK's block length.
scenario 4-4-at-120               "tempo 120 meter 4/4 locate-bar 1 roll 3 stop" grid 24000
scenario 3-4-at-100-from-bar-3    "tempo 100 meter 3/4 locate-bar 3 roll 3 stop" grid 28800
scenario 6-8-at-90-from-bar-2     "tempo 90 meter 6/8 locate-bar 2 roll 3 stop"  grid 16000
scenario relocated-while-rolling  "tempo 120 meter 4/4 locate-bar 1 roll 1.5 locate 100000 roll 2 stop" relocated 24000 100000 512
# A ramp the timebase master reports cycle by cycle, each with the tempo at its first frame:
# after two bars of 4/4 at 120, down to 80 over six quarter notes, then two seconds on at 80.
scenario ramp-120-to-80-after-bar-2 "tempo 120 meter 4/4 ramp 80 8 14 locate-bar 1 roll 9 stop" ramp 120 80 8 14

exit $((failures > 0))
