#!/usr/bin/env bash
# Command 2: installs what the tests need (Ardour, MusE, jalv, the JACK tools, valgrind, lintian...),
# builds everything with the tests and benchmarks, runs every test with ctest (the .deb and the
# .tar.gz are made from that build and checked too), then builds the engine-level
# test programs again with AddressSanitizer and UndefinedBehaviorSanitizer and runs them.
# Both passes always run, and the script fails at the end if either failed, naming which.
# Set TANDREL_SKIP_SANITIZERS=1 to run only the first pass.
#
# The tests' home, XDG folders, diagnostics folder and service addresses (a closed port on
# this machine) come from the build (CMake test properties), so plain ctest is just as safe.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$root/build}"
sanitize_dir="${TANDREL_SANITIZE_BUILD_DIR:-$build_dir/sanitize}"

"$root/scripts/install-dependencies.sh" --tests || exit $?

#------------------------------------------------------------------------------
first_pass=passed
if ! "$root/scripts/build.sh" -DTANDREL_BUILD_TESTS=ON; then
  first_pass="failed (build)"
elif ! ctest --test-dir "$build_dir" --output-on-failure --parallel 2 --timeout 900; then
  first_pass="failed (tests)"
fi

#------------------------------------------------------------------------------
# Sanitizer pass. The test programs that exercise our own code in-process: the plug-in
# formats and the host tests are left out (they would rebuild JUCE's hosting code with the
# sanitizers for little gain), and so are the real-time tests, which count allocations by
# replacing malloc, as AddressSanitizer does itself. Any other test that cannot run under
# the sanitizers carries the ctest label "no-sanitizer".
run_sanitizer_pass() {
  echo "== Sanitizer build (ASan + UBSan) in $sanitize_dir"
  local start
  start=$(date +%s)

  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  export CCACHE_NOHASHDIR=1
  cmake -S "$root" -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_SANITIZE=ON || return 1

  local targets=(tandrel_model_tests tandrel_lv2_tests)
  for folder in engine diagnostics services ui; do
    if [ -n "$(find "$root/tests/$folder" -name '*.cpp' -print -quit)" ]; then
      targets+=("tandrel_${folder}_tests")
    fi
  done

  cmake --build "$sanitize_dir" --parallel "$(nproc)" --target "${targets[@]}" || return 1

  # Any report fails the run: leaks, memory errors and undefined behaviour all abort.
  local suppressions="$root/tests/sanitizers"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"

  local status=0
  ctest --test-dir "$sanitize_dir" --output-on-failure --parallel 2 --timeout 1800 \
        --label-exclude 'host|no-sanitizer|bench' --exclude-regex '_NOT_BUILT$' || status=$?

  echo "== Sanitizer pass took $(( $(date +%s) - start )) s"
  return $status
}

sanitizer_pass=skipped
if [ "${TANDREL_SKIP_SANITIZERS:-0}" != "1" ]; then
  if run_sanitizer_pass; then
    sanitizer_pass=passed
  else
    sanitizer_pass=failed
  fi
fi

#------------------------------------------------------------------------------
echo "== First pass (build and every test): $first_pass"
echo "== Sanitizer pass: $sanitizer_pass"

if [ "$first_pass" != passed ] || [ "$sanitizer_pass" = failed ]; then
  exit 1
fi
