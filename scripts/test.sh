#!/usr/bin/env bash
# Command 2: builds everything and runs every test with ctest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$root/build}"

"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh"

# Tests never write into the user's real log folder.
export TANDREL_DIAGNOSTICS_DIRECTORY="${TANDREL_DIAGNOSTICS_DIRECTORY:-$build_dir/test-logs}"

ctest --test-dir "$build_dir" --output-on-failure --parallel 2 --timeout 900
