#!/usr/bin/env bash
# The built Standalone as a user meets it, on a virtual display: it opens stopped, and a tempo set
# with the + button survives a restart that began with an empty settings folder.
#
#   standalone_under_xvfb.sh STANDALONE_APP
#
# The app reports its transport on standard error ("Tandrel standalone transport: ..."), once when
# its window opens and at every start and stop. There is no sound card here, so the window refuses
# to start (standalone_without_audio checks that it says so); starting and stopping with the space
# bar, and the clicks themselves, are checked on a JACK server by standalone_plays_on_jack.
set -euo pipefail

app="$1"
[[ -x "$app" ]] || { echo "No Standalone app at $app" >&2; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "Needs $tool (scripts/install-dependencies.sh installs it)." >&2; exit 1; }
done

# A home of its own, inside the sandbox's, with an empty settings folder.
work="$(mktemp -d "${HOME:-/tmp}/standalone-xvfb.XXXXXX")"
xvfb_pid=""
trap '[[ -z "$xvfb_pid" ]] || { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null || true; [[ -n "${TANDREL_KEEP_XVFB_HOME:-}" ]] || rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config" TANDREL_DIAGNOSTICS_DIRECTORY="$work/logs"
export GSETTINGS_BACKEND=memory
# The transport lines are debug output, printed only when asked for.
export TANDREL_DEBUG_OUTPUT=1
mkdir -p "$XDG_CONFIG_HOME"

# A display of our own. The server picks a free number itself and writes it once it is ready
# (-displayfd), so two runs at once never share a display, as they can with xvfb-run -a.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r display_number <&3 || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$display_number"

bash -s "$app" "$work" <<'SESSION'
set -euo pipefail
app="$1"; work="$2"
settings="$XDG_CONFIG_HOME/Tandrel.settings"
app_pid=""

fail() { echo "FAIL: $*" >&2; [[ -z "$app_pid" ]] || kill "$app_pid" 2>/dev/null || true; exit 1; }

# Waits (up to 30 s, polling) until the command succeeds.
wait_for() {
    local what="$1"; shift
    for _ in $(seq 300); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    fail "$what"
}

transport_line() { grep -F "Tandrel standalone transport: $2" "$1"; }

launch() {
    local log="$1"
    "$app" >"$log" 2>&1 &
    app_pid=$!
    wait_for "the window reports its transport ($log)" transport_line "$log" ""
    window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Tandrel$' | head -n 1)"
    [[ -n "$window" ]] || fail "no Tandrel window"
    xdotool windowfocus --sync "$window"
}

quit() {
    # Ctrl-C, as a terminal user would: the framework quits the application cleanly.
    # An app that never quits is caught by the test's own time-out.
    kill -INT "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

[[ ! -e "$settings" ]] || fail "the settings folder is not empty"

# First launch: the defaults, stopped.
launch "$work/first.log"
transport_line "$work/first.log" "" | head -n 1 | grep -qF "stopped tempo=120.0 meter=4/4 countIn=0" \
    || fail "the first launch does not open stopped at the defaults: $(transport_line "$work/first.log" "")"

# The + button of the tempo field: in the window's content (the editor, 749 × 590 for the
# Standalone's collapsed window with its output line and large count), 238 pixels from the left
# and 62 from the top, below the window's own frame and title bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(( (WIDTH - 749) / 2 ))
content_top=$(( HEIGHT - border - 590 ))
xdotool mousemove --window "$window" $(( border + 238 )) $(( content_top + 62 )) click 1
wait_for "the new tempo is written to the settings file" grep -qF 'name="transportTempo" val="121.0"' "$settings"
quit

# Second launch: the tempo is back, and the app still opens stopped.
launch "$work/second.log"
transport_line "$work/second.log" "" | head -n 1 | grep -qF "stopped tempo=121.0 meter=4/4 countIn=0" \
    || fail "the restart did not bring the tempo back: $(transport_line "$work/second.log" "")"
quit
echo "The Standalone opens stopped and keeps its tempo across a restart."
SESSION
