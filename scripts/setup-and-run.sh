#!/usr/bin/env bash
# Command 1, the user's: installs only what building and running Tandrel needs, builds the
# product alone in Release (VST3, LV2, the Standalone and tandrel-render; no tests), installs it
# for this user the way the .tar.gz's install.sh does (~/.vst3, ~/.lv2, ~/.local/bin) and renders
# a short demo click track. The tests and their tools are scripts/test.sh's business.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$root/build}"
start=$(date +%s)

"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh" -DTANDREL_BUILD_TESTS=OFF

# The same tree the .tar.gz holds, then its installer: one way to install for a user.
staging="$build_dir/user-install"
rm -rf "$staging"
cmake --install "$build_dir" --prefix "$staging"
"$staging/install.sh"

# A demo click track rendered by tandrel-render through the same processor the hosts run:
# one bar of count-in, then eight bars of the default preset at 100 BPM.
bin_dir="$HOME/.local/bin"
demo="$build_dir/demo/tandrel-demo-100bpm.wav"
mkdir -p "$(dirname "$demo")"
"$bin_dir/tandrel-render" --tempo 100 --bars 8 --count-in 1 --preset "Tandrel Default" --force --quiet "$demo"

elapsed=$(( $(date +%s) - start ))
cat <<MSG

What works now (set up in $(( elapsed / 60 )) min $(( elapsed % 60 )) s):

* In your DAW: rescan plug-ins (in Ardour: Window > Plugin Manager, Re-scan) and add "Tandrel"
  (VST3 or LV2, filed under Utility) to a track; it clicks on the host's beats while the
  transport plays.
* The Standalone, a practice metronome with its own tempo, meter and count-in: "Tandrel" in
  the applications menu, or
    $bin_dir/tandrel
  Start and stop it with the space bar. It plays through ALSA or JACK (PipeWire serves JACK
  clients too): choose in Options > Tandrel Audio Output.
* tandrel-render, a click track for any tempo map as a WAV or FLAC file, for example
    $bin_dir/tandrel-render --tempo 96 --signature 3/4 --bars 16 --count-in 1 click.wav
  The demo it just rendered (100 BPM, 4/4, one bar of count-in, eight bars):
    $demo

Remove it again with: $staging/install.sh --uninstall
MSG
