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

source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/standalone_session.sh"
begin_standalone_session standalone-dialogs
export JACK_DEFAULT_SERVER="tandrel-none-$$"
# The dialogs are the framework's own: a desktop's file dialog tool must not stand in for them.
export PATH="$(printf '%s' "$PATH" | tr ':' '\n' | while read -r dir; do [[ -x "$dir/zenity" || -x "$dir/kdialog" ]] || printf '%s:' "$dir"; done)"
show_on_failure() { find "$work" -maxdepth 2 -newer "$work/.config" -type f | grep -v '/logs/' || true; }

start_virtual_display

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
