#!/usr/bin/env bash
# Configures and builds Tandrel in Release into build/ (or the folder given as
# TANDREL_BUILD_DIR): every plug-in format, the Standalone and tandrel-render, and the tests and
# benchmarks unless -DTANDREL_BUILD_TESTS=OFF is among the arguments (passed on to cmake).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$root/build}"

# Let ccache share compiled JUCE between build folders of this machine.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
