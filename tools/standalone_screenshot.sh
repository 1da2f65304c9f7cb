#!/usr/bin/env bash
# Opens the built Standalone app on a virtual display and photographs the screen, so the real
# window (with the platform's own font rendering and window frame) can be checked by eye.
#
#   tools/standalone_screenshot.sh [output.png] [seconds to wait before the picture] [x,y ...]
#
# Each x,y (screen pixels, optional, needs xdotool) is clicked in turn before the picture, for
# example on the pattern editor switch or the "Feedback?" button.
#
# The app runs with a throw-away home folder and with every service address on a closed
# local port, so it neither touches the user's settings nor reaches the maker's web service.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$root/build}"
app="$build_dir/Tandrel_artefacts/Release/Standalone/Tandrel"
output="${1:-$build_dir/standalone-screenshot.png}"
wait_seconds="${2:-6}"
clicks="${*:3}"

[[ -x "$app" ]] || { echo "No Standalone app at $app: build first." >&2; exit 1; }
command -v xvfb-run >/dev/null && command -v import >/dev/null \
    || { echo "Needs xvfb-run (xvfb) and import (imagemagick)." >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

export HOME="$home"
export TANDREL_DIAGNOSTICS_DIRECTORY="$home/logs"
export TANDREL_SERVICE_BASE_URL="https://127.0.0.1:9"
export TANDREL_WEB_HOST_URL="https://127.0.0.1:9"

# The app and the picture both run inside the virtual display's session; the app is stopped
# by its own process id once the picture is taken.
xvfb-run -a -s "-screen 0 1280x1100x24" bash -c '
    "$1" > "$HOME/app.log" 2>&1 &
    app_pid=$!
    sleep "$3"
    for point in $4; do
        xdotool mousemove "${point%,*}" "${point#*,}" click 1
        sleep 1
    done
    import -window root "$2"
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    grep "Tandrel" "$HOME/app.log" || true
' _ "$app" "$output" "$wait_seconds" "$clicks"

echo "Wrote $output"
