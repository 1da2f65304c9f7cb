#!/usr/bin/env bash
# Instructions the built plug-in costs, counted by callgrind (deterministic, unlike time on a
# shared machine). Runs the VST3 and the LV2 bundle in tandrel_callgrind_host (JUCE's hosting
# classes) for 10 s at 48 kHz in 64-frame blocks, default state, 120 BPM in 4/4, and prints:
#   - the host's whole call into the plug-in, per frame
#   - ClickTrackProcessor::processBlock, per frame
#   - the LV2 entry in front of JUCE's LV2 wrapper, per block (its run minus the wrapper's run)
#   - the host's scan of the bundle (a VST3 scan creates and destroys an instance, so it
#     loads the plug-in and decodes its sounds first), then creating the first and the
#     second instance, in instructions, and in milliseconds from a run outside valgrind
#     (wall time on a shared machine: a rough figure)
#
#   bench/callgrind_per_frame.sh [build folder] [seconds]
# TANDREL_VST3_BUNDLE and TANDREL_LV2_BUNDLE measure other bundles (an earlier build's) instead.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-$root/build}" && pwd)"
seconds="${2:-10}"

host="$build_dir/bench/callgrind-host/tandrel_callgrind_host_artefacts/Release/tandrel_callgrind_host"
vst3="${TANDREL_VST3_BUNDLE:-$build_dir/Tandrel_artefacts/Release/VST3/Tandrel.vst3}"
lv2="${TANDREL_LV2_BUNDLE:-$build_dir/Tandrel_artefacts/Release/LV2/Tandrel.lv2}"
uri="https://tandrel.app/plugins/tandrel"

for needed in "$host" "$vst3" "$lv2"; do
    [ -e "$needed" ] || { echo "missing $needed: build tandrel_callgrind_host, Tandrel_VST3 and Tandrel_LV2" >&2; exit 1; }
done

work="$(mktemp -d "$build_dir/callgrind.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A home of its own: JUCE's LV2 hosting scans ~/.lv2 first (an installed copy has the same
# URI), and the plug-in writes its diagnostics and settings there.
mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
       XDG_CACHE_HOME="$work/home/.cache" TANDREL_DIAGNOSTICS_DIRECTORY="$work/logs" \
       TANDREL_SERVICE_BASE_URL="https://127.0.0.1:9" TANDREL_WEB_HOST_URL="https://127.0.0.1:9"

# Inclusive instructions of every function whose name matches the pattern, summed.
inclusive() {
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null \
        | awk -v pattern="$2" 'index($0, pattern) { gsub(",", "", $1); total += $1 } END { printf "%d\n", total }'
}

# Everything a dump counted.
total() {
    awk '/^summary:/ { print $2; exit } /^totals:/ { print $2; exit }' "$1"
}

measure() {
    local name="$1"; shift
    local out="$work/$name"
    mkdir -p "$out"
    (cd "$out" && valgrind --tool=callgrind --collect-atstart=no --dump-instr=no \
        --callgrind-out-file="$out/callgrind.out" "$host" "$@" > "$out/host.log" 2> "$out/valgrind.log") || {
        echo "$name: the host failed" >&2; cat "$out/host.log" "$out/valgrind.log" >&2; exit 1; }

    read -r _ frames _ blocks _ _ < "$out/host.log"
    local scan first second blocksDump
    scan="$(ls "$out"/callgrind.out.* | sort -t. -k3 -n | sed -n 1p)"
    first="$(ls "$out"/callgrind.out.* | sort -t. -k3 -n | sed -n 2p)"
    second="$(ls "$out"/callgrind.out.* | sort -t. -k3 -n | sed -n 3p)"
    blocksDump="$(ls "$out"/callgrind.out.* | sort -t. -k3 -n | sed -n 4p)"

    local hostCall processBlock
    hostCall="$(inclusive "$blocksDump" "hostCallsPlugin(")"
    processBlock="$(inclusive "$blocksDump" "ClickTrackProcessor::processBlock(juce::AudioBuffer<float>&")"

    printf "%-6s host's whole call      %8.1f instructions per frame\n" "$name" "$(echo "$hostCall / $frames" | bc -l)"
    printf "%-6s processBlock           %8.1f instructions per frame\n" "$name" "$(echo "$processBlock / $frames" | bc -l)"

    if [ "$name" = lv2 ]; then
        # The entry's run, less the JUCE wrapper's run it calls (the lambda in the wrapper's descriptor).
        local entryRun wrapperRun
        entryRun="$(inclusive "$blocksDump" "(anonymous namespace)::run(void*, unsigned int) [")"
        wrapperRun="$(callgrind_annotate --inclusive=yes --threshold=100 "$blocksDump" 2>/dev/null \
            | awk '/libTandrel\.so\]/ && /lambda\(void\*, unsigned int\)#/ { gsub(",", "", $1); if ($1 > best) best = $1 } END { printf "%d\n", best }')"
        printf "%-6s LV2 entry              %8.1f instructions per block\n" "$name" "$(echo "($entryRun - $wrapperRun) / $blocks" | bc -l)"
    fi

    printf "%-6s scan (JUCE's host)     %12d instructions\n" "$name" "$(total "$scan")"
    printf "%-6s first instance         %12d instructions\n" "$name" "$(total "$first")"
    printf "%-6s second instance        %12d instructions\n" "$name" "$(total "$second")"

    # The same run without valgrind, for the time creating each instance takes.
    local times
    times="$(cd "$out" && "$host" "$@" 2> /dev/null | awk '/^first_instance_ms/ { print $2, $4 }')" || true
    if [ -n "$times" ]; then
        read -r firstMs secondMs <<< "$times"
        printf "%-6s first instance         %12.1f ms\n" "$name" "$firstMs"
        printf "%-6s second instance        %12.1f ms\n" "$name" "$secondMs"
    fi
}

measure vst3 vst3 "$vst3" "$seconds"
measure lv2 lv2 "$lv2" "$uri" "$seconds"
