#!/usr/bin/env bash
# Command 2: builds everything and runs every test with ctest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$root/build}"

"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"

# Tests never write into the user's real log folder, and never reach the maker's real web
# service: the addresses point at a closed port on this machine.
export TANDREL_DIAGNOSTICS_DIRECTORY="${TANDREL_DIAGNOSTICS_DIRECTORY:-$build_dir/test-logs}"
export TANDREL_SERVICE_BASE_URL="https://127.0.0.1:9"
export TANDREL_WEB_HOST_URL="https://127.0.0.1:9"

ctest --test-dir "$build_dir" --output-on-failure --parallel 2 --timeout 900
