#!/usr/bin/env bash
# Command 1: installs the dependencies, builds every format in Release, installs the VST3
# and LV2 bundles into this user's plug-in folders and renders a short demo click track.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TANDREL_BUILD_DIR:-$root/build}"

artefacts="$build_dir/Tandrel_artefacts/Release"
vst3_target="$HOME/.vst3"
lv2_target="$HOME/.lv2"

"$root/scripts/install-dependencies.sh"
"$root/scripts/build.sh" -DTANDREL_VST3_INSTALL_DIR="$vst3_target" -DTANDREL_LV2_INSTALL_DIR="$lv2_target"

# A fresh copy: nothing left over from an older build inside the bundles.
rm -rf "$vst3_target/Tandrel.vst3" "$lv2_target/Tandrel.lv2"
cmake --install "$build_dir" --component plugins

cat <<MSG

Tandrel is built and installed:
  VST3        $vst3_target/Tandrel.vst3
  LV2         $lv2_target/Tandrel.lv2
  Standalone  $artefacts/Standalone/Tandrel

Open it in a host: rescan plug-ins in your DAW (Ardour, Reaper, Bitwig, Carla...) and add
"Tandrel" to a track; it clicks on the host's beats while the transport plays.
LV2 hosts from Debian also work, for example:  jalv.gtk3 https://tandrel.app/plugins/tandrel
Without a DAW, run the Standalone, a practice metronome: set the tempo, the meter and a
count-in in its top strip and start and stop it with the space bar; the large count shows the
bar and beat you hear (Options > Tandrel Large Count switches it off). It plays through ALSA or
JACK (PipeWire serves JACK clients too): choose in Options > Tandrel Audio Output.
  $artefacts/Standalone/Tandrel
MSG

# A demo click track rendered by tandrel-render through the same processor the hosts run:
# one bar of count-in, then eight bars of the default preset at 100 BPM.
demo="$build_dir/demo/tandrel-demo-100bpm.wav"
mkdir -p "$(dirname "$demo")"
"$build_dir/tandrel-render" --tempo 100 --bars 8 --count-in 1 --preset "Tandrel Default" --force --quiet "$demo"
cat <<MSG

Demo click track (100 BPM, 4/4, one bar count-in, eight bars):
  $demo
Render your own:  $build_dir/tandrel-render --help
MSG
