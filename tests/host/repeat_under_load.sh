#!/usr/bin/env bash
# Runs hosted tests again and again beside two busy loops, as on a loaded build machine, and
# counts the runs that fail. A test that passes on an idle machine but fails now and then
# under load has a race; this is how to see it.
#
# Usage: repeat_under_load.sh [RUNS] [GTEST_FILTER]
#   RUNS          how many times (default 50)
#   GTEST_FILTER  which tests (default: the hosted program and state tests)
# Environment: TANDREL_BUILD_DIR (default: build/ next to tests/).
# Exit status: 0 when every run passed, 1 otherwise. The log of each failed run is kept.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$here/../../build}"
runs="${1:-50}"
filter="${2:-HostedVst3Transport.*Program*:HostedVst3State.*}"
program="$(find "$build_dir/tests/host" -type f \( -name tandrel_host_tests -o -name TandrelHostTests \) -perm -u+x 2>/dev/null | head -n 1)"

if [ -z "$program" ]; then
  echo "repeat_under_load: no TandrelHostTests in $build_dir (build the tandrel_host_tests target)." >&2
  exit 2
fi

# Never the user's log folder or the maker's web service.
export TANDREL_DIAGNOSTICS_DIRECTORY="${TANDREL_DIAGNOSTICS_DIRECTORY:-$build_dir/test-logs}"
export TANDREL_SERVICE_BASE_URL="https://127.0.0.1:9"
export TANDREL_WEB_HOST_URL="https://127.0.0.1:9"

logs="$(mktemp -d /tmp/tandrel-repeat.XXXXXX)"
busy=()
stop_busy_loops() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_busy_loops EXIT

for _ in 1 2; do
  ( while :; do :; done ) &
  busy+=("$!")
done

failures=0
for run in $(seq "$runs"); do
  if "$program" --gtest_filter="$filter" > "$logs/run-$run.log" 2>&1; then
    rm -f "$logs/run-$run.log"
  else
    failures=$((failures + 1))
    echo "run $run failed: $logs/run-$run.log"
  fi
done

echo "$failures failed of $runs runs of $filter beside two busy loops"
[ "$failures" -eq 0 ] && rmdir "$logs" 2>/dev/null || true
[ "$failures" -eq 0 ]
