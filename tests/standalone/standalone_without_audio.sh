#!/usr/bin/env bash
# The built Standalone when it cannot be heard, as a user meets it on a virtual display:
#
#   no-device    JACK chosen in its settings and no JACK server running: the window says there is
#                no audio output device, and the space bar does not start the transport.
#   device-gone  playing on a JACK server of its own (the dummy driver), which then shuts down:
#                the window says the output stopped, and the transport stops with it.
#
# In both, a picture of the screen is taken and the warning band across the window's output line
# is looked for in it, where the window draws it.
#
#   standalone_without_audio.sh STANDALONE_APP no-device|device-gone
#
# Exit status 77 (skipped) when jackd, Xvfb, xdotool or ImageMagick is not installed. Every wait is
# bounded; everything started here is stopped, also on failure.
set -euo pipefail

app="$1"
scenario="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[[ -x "$app" ]] || { echo "No Standalone app at $app" >&2; exit 1; }
for tool in jackd jack_lsp Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: needs $tool (scripts/install-dependencies.sh installs it)."; exit 77; }
done

source "$here/standalone_session.sh"
begin_standalone_session standalone-no-audio
session_logs=(jackd app xvfb)
# The window reports its transport and output on stderr only when asked.
export TANDREL_DEBUG_OUTPUT=1
lines() { grep -cF "$1" "$work/app.log" || true; }

case "$scenario" in
    no-device)
        # A server name no JACK server runs under: JACK is chosen and nothing answers.
        export JACK_DEFAULT_SERVER="tandrel-none-$$"
        ;;
    device-gone)
        source "$here/../host/private_jack_server.sh"
        start_private_jack_server tandrel-standalone 256 "$work/jackd.log" || fail "no JACK server"
        pids+=($jackd_pid)
        ;;
    *) fail "unknown scenario $scenario" ;;
esac

write_jack_audio_settings

start_virtual_display

"$app" > "$work/app.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for 30 "the window reports its transport" grep -qF "Tandrel standalone transport: stopped" "$work/app.log"
window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Tandrel$' | head -n 1)"
[[ -n "$window" ]] || fail "no Tandrel window"
xdotool windowfocus --sync "$window"

# The warning band across the output line: the window's content is the editor, 749 wide and 590
# high (the header with the large count, above the rows), with the line 24 high at (24, 12); its
# middle, right of the text and left of the button, is the band alone.
band_is_shown() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local border=$(( (WIDTH - 749) / 2 ))
    local top=$(( Y + HEIGHT - border - 590 ))
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "100x10+$(( X + border + 24 + 470 ))+$(( top + 12 + 7 ))" +repage \
        -format '%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]' info: > "$work/band.txt"
    read -r r g b < "$work/band.txt"
    # The band's red, 0x9C3127, within a few steps.
    (( r > 146 && r < 166 && g > 39 && g < 59 && b > 29 && b < 49 ))
}

if [[ "$scenario" == no-device ]]; then
    wait_for 30 "the window says there is no device" grep -qF "Tandrel audio output: No audio output device" "$work/app.log"
    before="$(lines 'Tandrel standalone transport: stopped')"
    xdotool key --clearmodifiers space
    # The refused start is reported as the transport standing still.
    wait_for 20 "the space bar is answered" sh -c "[ \$(grep -cF 'Tandrel standalone transport: stopped' '$work/app.log') -gt $before ]"
    [[ "$(lines 'Tandrel standalone transport: running')" == 0 ]] || fail "the transport started with no device"
    wait_for 20 "the warning band in a picture of the screen" band_is_shown
    echo "Without an audio device the Standalone says so, and does not start."
else
    wait_for 30 "the window names the JACK output" grep -qF "Tandrel audio output: Audio output: JACK" "$work/app.log"
    wait_for 30 "the Standalone's JACK ports" sh -c 'jack_lsp | grep -qx Tandrel:out_1'
    if band_is_shown; then fail "a warning band while the output plays"; fi
    xdotool key --clearmodifiers space
    wait_for 20 "the space bar starts the transport" grep -qF "Tandrel standalone transport: running" "$work/app.log"

    # The server goes away while the click plays.
    stop_process "$jackd_pid"
    wait_for 30 "the window says the output stopped" grep -qF "Tandrel audio output: The audio output JACK" "$work/app.log"
    wait_for 20 "the transport stops with it" sh -c "grep -F 'Tandrel standalone transport:' '$work/app.log' | tail -n 1 | grep -qF stopped"
    wait_for 20 "the warning band in a picture of the screen" band_is_shown
    echo "When its JACK server goes away, the Standalone says so and its transport stops."
fi

stop_process "$app_pid" INT
