#!/usr/bin/env bash
# The built Standalone's Save Tandrel Settings dialog as a user meets it on a virtual display, on an
# account without a Documents folder: accepting what the dialog suggests writes Tandrel.tandrelstate
# in the home folder (not a file named after a missing folder), and a name typed without the suffix
# is saved with it.
#
#   standalone_state_dialogs.sh STANDALONE_APP
#
# Exit status 77 (skipped) when Xvfb or xdotool is not installed. Every wait is bounded; everything
# started here is stopped, also on failure.
set -euo pipefail

app="$1"
[[ -x "$app" ]] || { echo "No Standalone app at $app" >&2; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: needs $tool (scripts/install-dependencies.sh installs it)."; exit 77; }
done

work="$(mktemp -d "${HOME:-/tmp}/standalone-dialogs.XXXXXX")"
export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share"
export XDG_STATE_HOME="$work/.local/state" XDG_CACHE_HOME="$work/.cache"
export TANDREL_DIAGNOSTICS_DIRECTORY="$work/logs"
export TANDREL_SERVICE_BASE_URL="${TANDREL_SERVICE_BASE_URL:-https://127.0.0.1:9}"
export TANDREL_WEB_HOST_URL="${TANDREL_WEB_HOST_URL:-https://127.0.0.1:9}"
export GSETTINGS_BACKEND=memory JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="tandrel-none-$$"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
# The dialogs are the framework's own: a desktop's file dialog tool must not stand in for them.
export PATH="$(printf '%s' "$PATH" | tr ':' '\n' | while read -r dir; do [[ -x "$dir/zenity" || -x "$dir/kdialog" ]] || printf '%s:' "$dir"; done)"

pids=()
stop_process() {
    local pid=$1 signal=${2:-TERM}
    kill -"$signal" "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    local status=$?
    for ((i=${#pids[@]}-1; i>=0; i--)); do
        stop_process "${pids[$i]}"
    done
    if [ $status -ne 0 ]; then
        for log in app xvfb; do
            echo "--- $log"; tail -n 40 "$work/$log.log" 2>/dev/null || true
        done
        find "$work" -maxdepth 2 -newer "$work/.config" -type f | grep -v '/logs/' || true
    fi
    [[ -n "${TANDREL_KEEP_DIALOGS_HOME:-}" ]] || rm -rf "$work"
    exit $status
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

wait_for() {   # wait_for SECONDS WHAT COMMAND...
    local deadline=$((SECONDS + $1)) what="$2"; shift 2
    until "$@" > /dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting: $what"
        sleep 0.1
    done
}

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
pids+=($!)
read -r -t 30 display_number <&3 || fail "Xvfb did not start"
export DISPLAY=":$display_number"

"$app" > "$work/app.log" 2>&1 &
pids+=($!)
window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Tandrel$' | head -n 1)"
[[ -n "$window" ]] || fail "no Tandrel window"

# Options (the title bar's left button), then its third item, Save Tandrel Settings..., by keys:
# the menu opens with its first item lit.
open_save_dialog() {
    xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $(( X + 40 )) $(( Y + 13 )) click 1
    timeout 20 xdotool search --sync --onlyvisible --name '^menu$' > /dev/null || fail "the Options menu did not open"
    xdotool key --clearmodifiers Down Down Return
    dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^Save Tandrel Settings$' | head -n 1)"
    [[ -n "$dialog" ]] || fail "the save dialog did not open"
    xdotool windowfocus --sync "$dialog"
}
is_state() { [[ -s "$1" ]] && grep -aq TANDREL_STATE "$1"; }

[[ ! -e "$HOME/Documents" ]] || fail "the test's home has a Documents folder"

# What the dialog suggests, taken as it is.
open_save_dialog
xdotool key --clearmodifiers Return
wait_for 20 "Tandrel.tandrelstate in the home folder" is_state "$HOME/Tandrel.tandrelstate"
[[ ! -e "$HOME/Documents" && ! -e "$HOME/Documents.tandrelstate" ]] || fail "saved under the missing folder's name"

# A name typed without the suffix, into the dialog's file name box (63 pixels above its bottom).
open_save_dialog
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT - 63 )) click 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 groove
xdotool key --clearmodifiers Return
wait_for 20 "groove.tandrelstate" is_state "$HOME/groove.tandrelstate"
[[ ! -e "$HOME/groove" ]] || fail "saved without the suffix"

echo "The save dialog suggests Tandrel.tandrelstate in a folder that exists, and a save always ends in .tandrelstate."
