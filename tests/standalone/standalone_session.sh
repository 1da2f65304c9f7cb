# Sourced by the tests that run the built Standalone as a user meets it: a home of its own inside
# the sandbox's, a virtual display of its own, and every process they start stopped at the end,
# with the end of each log shown when the test failed.
#
#   source standalone_session.sh
#   begin_standalone_session NAME     # makes $work and the home, and sets the trap
#   session_logs=(jackd app xvfb)     # the logs ($work/NAME.log) shown on failure
#   start_virtual_display             # exports DISPLAY
#   open_standalone_on_jack NAME      # the built Standalone ($app) on a JACK server of its own
#   choose_from_menu X ITEM ITEMS     # an item of a menu in its top row
#
# Set TANDREL_KEEP_TEST_HOME to keep the home after the run.

pids=()
session_logs=(app xvfb)

stop_process() {   # a clean exit lets jackd take its entry out of JACK's shared registry
    local pid=$1 signal=${2:-TERM}
    kill -"$signal" "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

end_standalone_session() {
    local status=$?
    for ((i=${#pids[@]}-1; i>=0; i--)); do
        stop_process "${pids[$i]}"
    done
    if [ $status -ne 0 ]; then
        for log in "${session_logs[@]}"; do
            echo "--- $log"; tail -n 40 "$work/$log.log" 2>/dev/null || true
        done
        if declare -F show_on_failure > /dev/null; then show_on_failure; fi
    fi
    [[ -n "${TANDREL_KEEP_TEST_HOME:-}" ]] || rm -rf "$work"
    exit $status
}

fail() { echo "FAIL: $*"; exit 1; }

wait_for() {   # wait_for SECONDS WHAT COMMAND...
    local deadline=$((SECONDS + $1)) what="$2"; shift 2
    until "$@" > /dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting: $what"
        sleep 0.1
    done
}

begin_standalone_session() {
    work="$(mktemp -d "${HOME:-/tmp}/$1.XXXXXX")"
    export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share"
    export XDG_STATE_HOME="$work/.local/state" XDG_CACHE_HOME="$work/.cache"
    export TANDREL_DIAGNOSTICS_DIRECTORY="$work/logs"
    export TANDREL_SERVICE_BASE_URL="${TANDREL_SERVICE_BASE_URL:-https://127.0.0.1:9}"
    export TANDREL_WEB_HOST_URL="${TANDREL_WEB_HOST_URL:-https://127.0.0.1:9}"
    export GSETTINGS_BACKEND=memory JACK_NO_START_SERVER=1
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
    trap end_standalone_session EXIT
}

# A display of our own, numbered by the server once it is ready (-displayfd), so two runs at once
# never share one.
start_virtual_display() {
    exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
    pids+=($!)
    read -r -t 30 display_number <&3 || fail "Xvfb did not start"
    export DISPLAY=":$display_number"
}

# The audio device as the Standalone's audio settings store it: JACK, playing to the server's
# system ports at 48 kHz in blocks of 256.
write_jack_audio_settings() {
    cat > "$XDG_CONFIG_HOME/Tandrel.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
XML
}

session_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The built Standalone ($app) on a private JACK server of its own (blocks of 256), in a window on
# the virtual display, its transport lines on standard error: waits until the window shows and its
# ports are up. Sets $settings, $window, $border and $content_top (the editor, 749 wide and 590
# high, at the bottom of the window's frame) and click_at X Y, at 1x in the editor's coordinates.
open_standalone_on_jack() {   # open_standalone_on_jack SERVER_NAME
    source "$session_dir/../host/private_jack_server.sh"
    start_private_jack_server "$1" 256 "$work/jackd.log" || fail "no JACK server"
    pids+=($jackd_pid)

    settings="$XDG_CONFIG_HOME/Tandrel.settings"
    write_jack_audio_settings
    start_virtual_display

    # Its transport lines on standard error are debug output, printed only when asked for.
    export TANDREL_DEBUG_OUTPUT=1
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    wait_for 30 "the window reports its transport" grep -qF "Tandrel standalone transport: stopped" "$work/app.log"
    window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Tandrel$' | head -n 1)"
    [[ -n "$window" ]] || fail "no Tandrel window"
    xdotool windowfocus --sync "$window"
    wait_for 30 "the Standalone's JACK ports" sh -c 'jack_lsp | grep -qx Tandrel:out_1'

    # The output line, the transport strip (its practice row included) and the large count sit above the rows.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    border=$(( (WIDTH - 749) / 2 ))
    content_top=$(( HEIGHT - border - 590 ))
}

click_at() { xdotool mousemove --window "$window" $(( border + $1 )) $(( content_top + $2 )) click 1; }

# The top row's menus (y 62) of the window opened above.
choose_from_menu() {   # choose_from_menu X ITEM ITEMS: opens the menu at X and clicks its ITEM-th of ITEMS items
    click_at "$1" 62
    local menu
    menu="$(timeout 20 xdotool search --sync --onlyvisible --name '^menu$' | head -n 1)"
    [[ -n "$menu" ]] || fail "the menu at x=$1 did not open"
    # The items share the menu's height equally. A menu may be placed or sized after it shows, so
    # the item is aimed at from the menu's geometry as it stands at each click. A menu takes a
    # click only once the pointer has come to rest over an item: click until it closes.
    local deadline=$((SECONDS + 20))
    while xdotool search --onlyvisible --name '^menu$' > /dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || fail "the menu at x=$1 did not take a click"
        eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/MENU_/')"
        xdotool mousemove $(( MENU_X + MENU_WIDTH / 2 )) $(( MENU_Y + ($2 * 2 - 1) * MENU_HEIGHT / ($3 * 2) ))
        xdotool click 1
        sleep 0.3
    done
    xdotool windowfocus --sync "$window"
}
