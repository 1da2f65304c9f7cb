#!/usr/bin/env bash
# Installs what Tandrel needs from Debian 12's own packages. Safe to run again: only what is
# missing is installed.
#
#   install-dependencies.sh           what building and running the product needs (the user's
#                                     set-up, scripts/setup-and-run.sh)
#   install-dependencies.sh --tests   that, and everything the tests, the benchmarks, the
#                                     packages and the real-host checks need (scripts/test.sh)
set -euo pipefail

product_packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # JUCE 7.0.5 (modules, CMake package, juceaide); pulls in the -dev libraries it needs
  juce-modules-source juce-tools
  # system codecs JUCE links against, and curl for HTTPS
  libflac-dev libvorbis-dev libogg-dev libcurl4-gnutls-dev libfreetype-dev
  # band-limited resampling of the click sounds to the host's rate
  libsoxr-dev
)

test_packages=(
  # a compiler cache shared by build folders, and git for a clean clone in CI
  ccache git
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # running the Standalone and GUI snapshots without a screen
  xvfb xauth
  # tools/standalone_screenshot.sh: screenshots of the Standalone window
  imagemagick x11-apps xdotool
  # LV2 validation and hosting
  lilv-utils sordi lv2-dev valgrind
  # a real LV2 host on a JACK server with the dummy driver, and a recorder
  jackd2 libjack-jackd2-dev jalv jack-capture
  # Ardour 7 headless (ardour7-lua), the DAW the VST3 and LV2 timing is judged in
  ardour
  # MusE 4, a second real LV2 host, whose positions are truncated to its tick
  muse
  # a minimal LV2 host of our own for the valgrind check (lv2bench cannot run the plug-in)
  liblilv-dev
  # test web service (TLS certificates made by the tests)
  python3 openssl
  # the packages: dependencies from the binaries (dpkg-shlibdeps, file), the man page made
  # from tandrel-render --help, and Debian's package checker
  dpkg-dev file help2man lintian
)

packages=("${product_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "All needed packages are installed."
fi
