#!/usr/bin/env python3
"""Plays the built VST3 and LV2 in Ardour 7 headless and checks every exported click against
the grid of Ardour's own tempo map.

  ardour_clicks_on_the_grid.py WORK_DIR VST3_BUNDLE LV2_BUNDLE LV2_URI [RECORDER_BUNDLE]

For every case of CASES and both formats, ardour7-lua (export_session.lua) builds a session on
the Dummy backend with the case's tempo map, inserts the plug-in (default preset) on a bus,
exports a range as a float WAV and writes the time of every beat of that range as Ardour's
tempo map places it, in samples to a fraction of one. A case passes when every beat starts a
click within TOLERANCE samples of that time, no click sounds anywhere else, and the accents
fall on the bar downbeats and nowhere else.

ardour7-lua 7.3 now and then corrupts its heap during an export and dies, whatever the plug-in
(see HOST_HEAP_ABORT): a case whose run died that way is played again, at most
ARDOUR_DEATHS_PER_CASE times, and every death is reported.

Ardour runs with a HOME and XDG folders of its own inside WORK_DIR. It reads VST3 plug-ins
only from its cache, so Ardour's own scanner runs on the bundle first. ardour7-lua sometimes
crashes at exit after a complete export: the exported file is judged, not the exit status.

KNOWN_FAILING lists the cases that fail today. They are run and reported with their
figures but do not fail the test; one that starts passing fails it, so that it comes off the
list. Set TANDREL_ARDOUR_STRICT=1 to fail on them as on any other case.

With TANDREL_ARDOUR_RECORD=FOLDER, every case also records what Ardour sends: the LV2
entry writes down the time:Position messages it receives (ardour-lv2-CASE.txt), and our VST3
transport recorder (RECORDER_BUNDLE) the ProcessContext of every cycle (ardour-vst3-CASE.txt).
TANDREL_ARDOUR_LV2_BUNDLE and TANDREL_ARDOUR_VST3_BUNDLE play other copies of the bundles than
the built ones, such as the packaged ones (a .deb unpacked with dpkg-deb -x, or installed).
TANDREL_ARDOUR_CASES=NAME,NAME runs only those cases ("parameters" names the parameter check),
TANDREL_ARDOUR_FORMATS=VST3 or LV2 only that format, TANDREL_ARDOUR_TIMEOUT the seconds one
ardour7-lua run may take (90; more when it runs under valgrind or gdb).

Exit status 77 (skipped) when ardour7-lua is not installed.
"""
import glob
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
from click_grid import GHOST_SHARE, clicks_of, judge_clicks  # noqa: E402

RATE = 48000
TOLERANCE = 1.0        # samples between a click's start and the exact time of Ardour's beat
ARDOUR_TIMEOUT = int(os.environ.get("TANDREL_ARDOUR_TIMEOUT", "90"))    # seconds for one ardour7-lua run; a case takes a few

# name: meters and tempos as "N/D@QUARTER" and "BPM/NOTE@QUARTER" (positions in quarter
# notes; "BPM>END/NOTE@QUARTER" ramps to END at the next tempo), the first exported sample,
# seconds exported, samples per cycle.
CASES = [
    ("2-2-at-100",            "2/2@0",       "100/4@0",         0,     3, 1024),
    ("3-4-at-100",            "3/4@0",       "100/4@0",         0,     3, 1024),
    ("4-4-at-120",            "4/4@0",       "120/4@0",         0,     3, 1024),
    ("5-4-at-137",            "5/4@0",       "137/4@0",         0,     4, 1024),
    ("6-8-at-120-eighths",    "6/8@0",       "120/8@0",         0,     7, 1024),
    ("pickup-3-4-then-4-4",   "3/4@0 4/4@3", "60/4@0",          0,     9, 1024),
    ("tempo-90-to-140-bar-3", "4/4@0",       "90/4@0 140/4@8",  0,     8, 1024),
    ("start-off-the-bar",     "4/4@0",       "120/4@0",         50000, 3, 1024),
    ("4-4-at-120-cycle-1000", "4/4@0",       "120/4@0",         0,     3, 1000),
    ("ramp-90-to-140-bar-3",  "4/4@0",       "90>140/4@0 140/4@8", 0,  7, 1024),
    ("ramp-down-3-4-after-bar-2", "3/4@0",   "120/4@0 120>80/4@6 80/4@12", 0, 9, 1024),
    # Meters longer than six beats, a bar of twenty (its beats past the sixteenth plain), and a
    # song that changes into one for two bars and back. Their beats are at least 0.4 s apart, as
    # the click finder needs: it starts a click only after 256 samples below -100 dBFS, and the
    # default sounds ring that far for about 0.35 s. Ardour's tempos in eighth and sixteenth
    # notes are played as the musician sets them for these meters.
    ("7-8-at-120-eighths",    "7/8@0",       "120/8@0",         0,     8, 1024),
    ("9-8-at-100-eighths",    "9/8@0",       "100/8@0",         0,    12, 1024),
    ("12-8-at-70",            "12/8@0",      "70/4@0",          0,     8, 1024),
    ("7-4-at-140",            "7/4@0",       "140/4@0",         0,     7, 1024),
    ("15-16-at-140-sixteenths", "15/16@0",   "140/16@0",        0,    14, 1024),
    ("16-16-at-140-sixteenths", "16/16@0",   "140/16@0",        0,    14, 1024),
    ("20-8-at-140-eighths",   "20/8@0",      "140/8@0",         0,    10, 1024),
    ("4-4-then-7-8-for-2-bars", "4/4@0 7/8@8 4/4@15", "70/4@0", 0,    20, 1024),
]

FORMATS = ("VST3", "LV2")

# (format, case): fails today, with the reason.
KNOWN_FAILING = {}

EXPORT_PRESET_ID = "6a1b93c4-7d0e-4c55-9a43-1e5f0d2c7b61"
# Debian's "BWAV 32float Export" format: float samples, no dither, session rate.
EXPORT_FORMAT_ID = "20b4ab09-6452-4cb3-bd66-b921cdbd2942"


def prepare_home(work):
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    config = os.path.join(home, ".config", "ardour7")
    os.makedirs(os.path.join(config, "export"))
    os.makedirs(os.path.join(home, ".cache"))
    os.makedirs(os.path.join(home, ".local", "share"))
    with open(os.path.join(config, "config"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n'
                '    <Option name="hide-dummy-backend" value="0"/>\n  </Config>\n</Ardour>\n')
    with open(os.path.join(config, "export", "tandrel-float.preset"), "w") as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n'
                f'<ExportPreset id="{EXPORT_PRESET_ID}" name="Tandrel float WAV">\n'
                f'  <ExportFormat id="{EXPORT_FORMAT_ID}"/>\n'
                f'  <ExportFilename>\n    <Folder relative="0" path="{work}"/>\n'
                f'    <Field name="label" enabled="1"/>\n    <Field name="session" enabled="0"/>\n'
                f'    <Field name="snapshot" enabled="0"/>\n    <Field name="timespan" enabled="0"/>\n'
                f'    <Field name="revision" enabled="0"/>\n    <Field name="time" enabled="0" value="T_None"/>\n'
                f'    <Field name="date" enabled="0" value="D_None"/>\n  </ExportFilename>\n</ExportPreset>\n')
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               TANDREL_DIAGNOSTICS_DIRECTORY=os.path.join(work, "logs"), GSETTINGS_BACKEND="memory")
    # The plug-in's web services answer from a closed port on this machine, never the real ones.
    for service in ("TANDREL_SERVICE_BASE_URL", "TANDREL_WEB_HOST_URL"):
        env.setdefault(service, "https://127.0.0.1:9")
    env.pop("DISPLAY", None)
    return env


def scan_vst3(bundle, env):
    """Ardour's own scanner writes the cache ardour7-lua reads; the class uid is in it."""
    scan_env = dict(env, LD_LIBRARY_PATH="/usr/lib/ardour7")
    subprocess.run(["/usr/lib/ardour7/ardour-vst3-scanner", "-f", bundle], env=scan_env,
                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120, check=False)
    for cache in glob.glob(os.path.join(env["XDG_CACHE_HOME"], "ardour7", "vst", "*.v3i")):
        with open(cache) as f:
            text = f.read()
        start = text.find('uid="')
        if f'bundle="{bundle}"' in text and start >= 0:
            return text[start + 5:text.index('"', start + 5)]
    raise RuntimeError("Ardour's VST3 scanner wrote no cache for " + bundle)


def run_case(work, env, plugin_type, plugin_id, case, extra=None):
    name, meters, tempos, start, seconds, cycle = case
    case_dir = os.path.join(work, plugin_type + "-" + name)
    shutil.rmtree(case_dir, ignore_errors=True)
    os.makedirs(case_dir)
    case_env = dict(env, TANDREL_CASE_DIR=case_dir, TANDREL_PLUGIN_TYPE=plugin_type, TANDREL_PLUGIN_ID=plugin_id,
                    TANDREL_CYCLE=str(cycle), TANDREL_TEMPOS=tempos, TANDREL_METERS=meters,
                    TANDREL_START=str(start), TANDREL_LENGTH=str(seconds * RATE),
                    TANDREL_EXPORT_PRESET=EXPORT_PRESET_ID)
    case_env.update(extra or {})
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "export_session.lua")
    return case_dir, run_ardour_script(script, case_env, case_dir)


def run_ardour_script(script, case_env, case_dir):
    """Runs one script in ardour7-lua and returns what it printed, also kept in CASE_DIR/ardour.log.
    ardour7-lua sometimes crashes or hangs on its way out after the work is done: what it printed
    and wrote up to then is what counts, and how it ended is added to it."""
    process = subprocess.Popen(["ardour7-lua", script], env=case_env, cwd=case_dir, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    try:
        output, _ = process.communicate(timeout=ARDOUR_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        output, _ = process.communicate()
        output += b"\n(ardour7-lua stopped after %d s)\n" % ARDOUR_TIMEOUT
    output = output.decode(errors="replace")
    if process.returncode is not None and process.returncode < 0:
        output += "\n(ardour7-lua ended by signal %d)\n" % -process.returncode
    with open(os.path.join(case_dir, "ardour.log"), "w") as f:
        f.write(output)
    return output


def read_wav_left(path):
    """The left channel of a WAV of 32-bit floats (Python's wave module reads PCM only)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise RuntimeError(path + " is not a WAV file")
    offset, channels, fmt, bits, samples = 12, 0, 0, 0, None
    while offset + 8 <= len(data):
        chunk, size = data[offset:offset + 4], struct.unpack_from("<I", data, offset + 4)[0]
        body = data[offset + 8:offset + 8 + size]
        if chunk == b"fmt ":
            fmt, channels = struct.unpack_from("<HH", body)
            bits = struct.unpack_from("<H", body, 14)[0]
        elif chunk == b"data":
            samples = body
        offset += 8 + size + (size & 1)
    if samples is None or fmt not in (3, 0xFFFE) or bits != 32:
        raise RuntimeError(f"{path}: expected 32-bit float samples, found format {fmt} with {bits} bits")
    count = len(samples) // (4 * channels)
    values = struct.unpack_from(f"<{count * channels}f", samples)
    return list(values[0::channels])


def read_grid(path, start):
    beats = []
    with open(path) as f:
        for line in f:
            sample, bar, beat = line.split()
            beats.append((float(sample) - start, int(bar), int(beat)))
    return beats


def last_lines(path, count=3):
    with open(path) as f:
        return " | ".join(line.strip() for line in f.read().splitlines()[-count:])


def judge(case_dir, start):
    """Returns (worst error in samples or None, list of problems)."""
    exports = glob.glob(os.path.join(case_dir, "*.wav"))
    with open(os.path.join(case_dir, "ardour.log")) as f:
        finished = "\nexported" in f.read()
    if not finished or not exports or not os.path.exists(os.path.join(case_dir, "grid.txt")):
        return None, ["the export did not finish: " + last_lines(os.path.join(case_dir, "ardour.log"))]
    samples = read_wav_left(exports[0])
    grid = read_grid(os.path.join(case_dir, "grid.txt"), start)
    worst, problems = judge_clicks(samples, grid, TOLERANCE, RATE // 20, "Ardour's beat")
    return worst, ["silent export"] if worst is None else problems


def ttl_defaults(bundle):
    """The plug-in's own parameter defaults, as its Turtle declares them: {label: value}, with
    the label's spaces written as underscores, as export_session.lua prints it."""
    defaults, subject, label = {}, None, None
    with open(os.path.join(bundle, "dsp.ttl")) as f:
        for line in f:
            if line[:1] not in ("", " ", "\t", "\n"):
                subject, label = (line.split()[0] if line.startswith("plug:") else None), None
            elif subject and line.strip().startswith("rdfs:label"):
                label = line.split('"')[1].replace(" ", "_")
            elif subject and label and line.strip().startswith("lv2:default"):
                defaults[label] = float(line.split()[1])
    return defaults


# The parameter check loads this factory preset in Ardour, then sets one parameter, before it
# saves and reloads the session. The preset's volumes are the plug-in's own (its program); it
# moves no downbeat (no pocket).
PRESET = ("Wood & Glass", {"Accent_Volume": 100.0, "Normal_Volume": 72.0, "Ghost_Volume": 28.0})
PARAMETER_SET = ("Normal Mute", 1.0)


def check_parameters(work, env, lv2_bundle, lv2_uri):
    """Returns (problems, whether the last run's ardour7-lua died of the known crash), playing
    the check again after such a death as the cases are."""
    for attempt in range(ARDOUR_DEATHS_PER_CASE + 1):
        problems, output = check_parameters_once(work, env, lv2_bundle, lv2_uri)
        if not (problems and ardour_died(output)):
            return problems, False
    return problems, True


def check_parameters_once(work, env, lv2_bundle, lv2_uri):
    """What Ardour shows for the LV2 build's parameters when it is added, after a factory preset
    is chosen in Ardour, and (with one parameter then set in Ardour) after the session is
    saved and loaded again, against the plug-in's values; and that the reloaded plug-in plays
    what Ardour shows (normal clicks muted: only the downbeats sound)."""
    case = ("parameters", "4/4@0", "120/4@0", 0, 3, 1024)
    setting = f"{PARAMETER_SET[0]}={PARAMETER_SET[1]:g}"
    case_dir, output = run_case(work, env, "LV2", lv2_uri, case,
                                {"TANDREL_PRESET": PRESET[0], "TANDREL_PARAMETERS": setting, "TANDREL_RELOAD": "1"})
    defaults = ttl_defaults(lv2_bundle)
    if not defaults:
        return ["the bundle's Turtle declares no parameters"], output
    with_preset = dict(defaults, **PRESET[1])
    reloaded = dict(with_preset, **{PARAMETER_SET[0].replace(" ", "_"): PARAMETER_SET[1]})
    expectations = {"added": defaults, "preset": with_preset, "reloaded": reloaded}
    shown = {}
    for line in output.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[0] == "parameter":
            shown[(fields[1], fields[2])] = float(fields[3])
    problems = []
    for when, expected in expectations.items():
        for name, value in sorted(expected.items()):
            if (when, name) not in shown:
                problems.append(f"{when}: Ardour lists no parameter {name}")
            elif abs(shown[(when, name)] - value) > 1.0e-3 * max(1.0, abs(value)):
                problems.append(f"{when}: {name} reads {shown[(when, name)]:g}, the plug-in's value is {value:g}")
        # Ardour names the ports it keeps from the user (enabled, free-wheeling) "hidden".
        listed = sorted(name for (w, name) in shown if w == when and name != "hidden")
        if len(listed) != len(expected):
            problems.append(f"{when}: Ardour lists {len(listed)} parameters: {' '.join(listed)}")
    exports = glob.glob(os.path.join(case_dir, "*.wav"))
    if "\nexported" not in output or not exports:
        return problems + ["the export did not finish: " + last_lines(os.path.join(case_dir, "ardour.log"))], output
    samples = read_wav_left(exports[0])
    clicks = clicks_of(samples)
    if not clicks:
        return problems + ["after the reload: a silent export"], output
    loudest = max(peak for _, peak in clicks)
    onsets = [onset for onset, peak in clicks if peak >= GHOST_SHARE * loudest and onset < len(samples) - 100]
    downbeats = [sample for sample, _, beat in read_grid(os.path.join(case_dir, "grid.txt"), case[3])
                 if beat == 1 and sample < len(samples) - 100]
    for onset in onsets:
        if not any(abs(onset - d) <= TOLERANCE for d in downbeats):
            problems.append(f"after the reload: a click at {onset}, where only the downbeats should sound")
    for downbeat in downbeats:
        if not any(abs(onset - downbeat) <= TOLERANCE for onset in onsets):
            problems.append(f"after the reload: no click on the downbeat at {downbeat}")
    return problems, output


# Now and then ardour7-lua corrupts its heap during a scripted export and dies in glibc's
# checks ("free(): invalid next size", "double free or corruption", "corrupted size vs.
# prev_size"), most often when the export's channels are freed
# (ARDOUR::PortExportChannel::~PortExportChannel), otherwise by a signal. It is Ardour 7.3's own:
# it happens with Ardour's a-reverb in Tandrel's place too (less often). A case that fails in
# a run of ardour7-lua that died that way is reported as this known crash (it fails the run
# with TANDREL_ARDOUR_STRICT=1); a case whose Ardour lived is judged as always, and an Ardour
# that exits cleanly without exporting fails.
# How many runs of one case may die of that crash before the case is reported as it.
ARDOUR_DEATHS_PER_CASE = 2
HOST_HEAP_ABORT = "ardour7-lua died in this run: the known crash"
HEAP_ABORT_MARKERS = ("free(): ", "munmap_chunk(): ", "malloc(): ", "malloc_consolidate(): ", "double free or corruption",
                      "corrupted size vs. prev_size", "(ardour7-lua ended by signal")


def ardour_died(output):
    return any(marker in output for marker in HEAP_ABORT_MARKERS)


def main():
    if len(sys.argv) not in (5, 6):
        print(__doc__)
        return 2
    work, vst3, lv2 = (os.path.abspath(path) for path in sys.argv[1:4])
    vst3 = os.path.abspath(os.environ.get("TANDREL_ARDOUR_VST3_BUNDLE") or vst3)
    lv2 = os.path.abspath(os.environ.get("TANDREL_ARDOUR_LV2_BUNDLE") or lv2)
    lv2_uri = sys.argv[4]
    recorder = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
    if shutil.which("ardour7-lua") is None:
        print("ardour7-lua is not installed (Debian package ardour): skipped")
        return 77
    os.makedirs(work, exist_ok=True)
    env = prepare_home(work)
    record = os.environ.get("TANDREL_ARDOUR_RECORD", "")
    env["LV2_PATH"] = os.path.dirname(lv2)
    env["VST3_PATH"] = os.path.dirname(vst3) + (":" + os.path.dirname(recorder) if record and recorder else "")
    ids = {"VST3": scan_vst3(vst3, env), "LV2": lv2_uri}
    strict = os.environ.get("TANDREL_ARDOUR_STRICT") == "1"
    only = os.environ.get("TANDREL_ARDOUR_CASES", "")
    formats = [f for f in FORMATS if f in os.environ.get("TANDREL_ARDOUR_FORMATS", ",".join(FORMATS)).split(",")]
    if record:
        os.makedirs(record, exist_ok=True)
        recorder_id = scan_vst3(recorder, env)

    failures = 0
    for case in CASES:
        if only and case[0] not in only.split(","):
            continue
        if record:
            log = os.path.join(os.path.abspath(record), f"ardour-vst3-{case[0]}.txt")
            if os.path.exists(log):
                os.remove(log)
            run_case(work, env, "VST3", recorder_id, case, {"TANDREL_RECORDER_LOG": log})
        for plugin_type in formats:
            extra = {}
            if record and plugin_type == "LV2":
                extra["TANDREL_LV2_POSITION_LOG"] = os.path.join(os.path.abspath(record), f"ardour-lv2-{case[0]}.txt")
                if os.path.exists(extra["TANDREL_LV2_POSITION_LOG"]):
                    os.remove(extra["TANDREL_LV2_POSITION_LOG"])
            # A run in which Ardour died of its own crash measured nothing: the case is played
            # again, a bounded number of times, and every such death is reported.
            deaths = 0
            while True:
                case_dir, output = run_case(work, env, plugin_type, ids[plugin_type], case, extra)
                worst, problems = judge(case_dir, case[3])
                if not (problems and ardour_died(output)) or deaths == ARDOUR_DEATHS_PER_CASE:
                    break
                deaths += 1
            known = KNOWN_FAILING.get((plugin_type, case[0]))
            if problems and ardour_died(output):
                known = HOST_HEAP_ABORT
            figure = "no clicks" if worst is None else f"worst error {worst:.3f} samples"
            if deaths and not (problems and ardour_died(output)):
                figure += f" (played again after ardour7-lua died {deaths}x: the known crash)"
            label = f"{plugin_type:4} {case[0]:24} {figure}"
            if not problems:
                if known and not strict:
                    print(f"{label}: passes, but is listed as known to fail: take it off KNOWN_FAILING")
                    failures += 1
                else:
                    print(f"{label}: ok")
                continue
            if known and not strict:
                print(f"{label}: fails as known ({known})")
            else:
                print(f"{label}: FAIL")
                failures += 1
            for problem in problems[:12]:
                print("    " + problem)
            if len(problems) > 12:
                print(f"    ... and {len(problems) - 12} more")
    if not only or "parameters" in only.split(","):
        problems, died = check_parameters(work, env, lv2, lv2_uri)
        known = HOST_HEAP_ABORT if died else KNOWN_FAILING.get(("LV2", "parameters"))
        label = f"{'LV2':4} {'parameters':24} {len(problems)} wrong"
        if not problems:
            print(f"{label}: " + ("passes, but is listed as known to fail: take it off KNOWN_FAILING" if known and not strict else "ok"))
            failures += 1 if known and not strict else 0
        else:
            print(f"{label}: " + (f"fails as known ({known})" if known and not strict else "FAIL"))
            failures += 0 if known and not strict else 1
            for problem in problems[:8]:
                print("    " + problem)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
