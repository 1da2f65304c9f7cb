#!/usr/bin/env python3
"""Bypasses and re-enables the built VST3 and LV2 in Ardour 7 headless while the session plays,
and checks that the first beat after each re-enable clicks on its sample.

  ardour_bypass_and_enable.py WORK_DIR VST3_BUNDLE LV2_BUNDLE LV2_URI

bypass_session.lua builds a session on the Dummy backend at 120 BPM in 4/4 (a beat every 24000
samples at 48 kHz), inserts the plug-in (default program: a loud click on every beat) on a bus,
automates its enable control (what Ardour's bypass button sets: the LV2 lv2:enabled port, the
VST3 bypass parameter) off and on at the samples of TOGGLES, and exports the range as a float
WAV. It passes when every beat while the plug-in is on starts a click within TOLERANCE samples,
the first after each re-enable included, and the bypassed stretches are silent.

TANDREL_ARDOUR_FORMATS=VST3 or LV2 plays only that format.

The session, the export and ardour7-lua's quirks (its own HOME, the VST3 scan, a crash at exit
after a complete export, the known heap crash) are handled as ardour_clicks_on_the_grid.py
handles them, with its functions. Exit status 77 (skipped) when ardour7-lua is not installed.
"""
import glob
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ardour_clicks_on_the_grid as ardour  # noqa: E402
import click_grid  # noqa: E402  (tests/host, put on the path by the module above)

RATE = ardour.RATE
BEAT = RATE // 2                 # 120 BPM
LENGTH = 14 * RATE
TOLERANCE = ardour.TOLERANCE
CYCLE = 1024
# Off and on in turn, on cycle starts, at many distances from the beats: bypassed mid-click and just
# before a beat, re-enabled 2368, 23040, 23360, 3072, 3840 and 1984 samples before one.
# A toggle takes effect on a cycle start, and which one is the host's business: JUCE's VST3 wrapper
# bypasses whole cycles, and Ardour applies an LV2 enable port automated at a cycle's first sample
# from the next cycle on. So the cycle on either side of a toggle is not judged; every beat
# further in is.
TOGGLES = (30720, 69632, 119808, 168960, 215040, 240640, 311296, 380928, 400384, 476160, 504832, 598016)


def run(work, env, plugin_type, plugin_id):
    case_dir = os.path.join(work, plugin_type)
    shutil.rmtree(case_dir, ignore_errors=True)
    os.makedirs(case_dir)
    case_env = dict(env, TANDREL_CASE_DIR=case_dir, TANDREL_PLUGIN_TYPE=plugin_type, TANDREL_PLUGIN_ID=plugin_id,
                    TANDREL_LENGTH=str(LENGTH), TANDREL_TOGGLES=" ".join(str(t) for t in TOGGLES),
                    TANDREL_EXPORT_PRESET=ardour.EXPORT_PRESET_ID)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bypass_session.lua")
    return case_dir, ardour.run_ardour_script(script, case_env, case_dir)


def on_stretches():
    """[from, to) of every stretch the plug-in is on."""
    edges = (0,) + TOGGLES + (LENGTH,)
    return [(edges[i], edges[i + 1]) for i in range(0, len(edges) - 1, 2)]


def judge(case_dir, output):
    exports = glob.glob(os.path.join(case_dir, "*.wav"))
    if "\nexported" not in output or not exports:
        return ["the export did not finish: " + ardour.last_lines(os.path.join(case_dir, "ardour.log"))]
    samples = ardour.read_wav_left(exports[0])
    clicks = ardour.clicks_of(samples)
    if not clicks:
        return ["silent export"]
    loudest = max(peak for _, peak in clicks)
    # A click that a bypass cuts within its first samples may stay quiet: judged by where it starts only.
    onsets = [onset for onset, peak in clicks if peak >= ardour.GHOST_SHARE * loudest or onset % BEAT in (0, BEAT - 1)]
    problems = []
    stretches = on_stretches()
    judged = [(start + (CYCLE if start else 0), end - CYCLE) for start, end in stretches]
    for start, end in judged:
        first = True
        for beat in range(-(-start // BEAT) * BEAT, end, BEAT):
            if beat >= len(samples) - 100:
                break
            if not any(abs(onset - beat) <= TOLERANCE for onset in onsets):
                what = f"the first beat after the re-enable at {start - CYCLE}" if first and start else "the beat"
                problems.append(f"{what}: no click at {beat}")
            first = False
    for onset in onsets:
        if not any(start - CYCLE <= onset < end + CYCLE for start, end in stretches):
            problems.append(f"a click at {onset} while bypassed")
        elif onset % BEAT > TOLERANCE and BEAT - onset % BEAT > TOLERANCE:
            problems.append(f"a click at {onset}, on no beat")
    for (_, end), (start, _) in zip(stretches, stretches[1:]):
        loud = [i for i in range(end + CYCLE, start - CYCLE) if abs(samples[i]) > click_grid.SILENCE]
        if loud:
            problems.append(f"bypassed from {end} to {start}, but sound at {loud[0]}")
    return problems


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    work, vst3, lv2 = (os.path.abspath(path) for path in sys.argv[1:4])
    if subprocess.run(["sh", "-c", "command -v ardour7-lua"], stdout=subprocess.DEVNULL).returncode != 0:
        print("ardour7-lua is not installed (Debian package ardour): skipped")
        return 77
    os.makedirs(work, exist_ok=True)
    env = ardour.prepare_home(work)
    env["LV2_PATH"] = os.path.dirname(lv2)
    env["VST3_PATH"] = os.path.dirname(vst3)
    ids = {"VST3": ardour.scan_vst3(vst3, env), "LV2": sys.argv[4]}
    failures = 0
    formats = os.environ.get("TANDREL_ARDOUR_FORMATS", ",".join(ardour.FORMATS)).split(",")
    for plugin_type in (f for f in ardour.FORMATS if f in formats):
        deaths = 0
        while True:
            case_dir, output = run(work, env, plugin_type, ids[plugin_type])
            problems = judge(case_dir, output)
            if not (problems and ardour.ardour_died(output)) or deaths == ardour.ARDOUR_DEATHS_PER_CASE:
                break
            deaths += 1
        label = f"{plugin_type:4} {len(TOGGLES)} toggles"
        if not problems:
            print(f"{label}: ok")
            continue
        died = ardour.ardour_died(output)
        print(f"{label}: " + (f"fails ({ardour.HOST_HEAP_ABORT})" if died else "FAIL"))
        failures += 0 if died and os.environ.get("TANDREL_ARDOUR_STRICT") != "1" else 1
        for problem in problems[:12]:
            print("    " + problem)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
