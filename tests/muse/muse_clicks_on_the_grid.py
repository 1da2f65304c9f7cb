#!/usr/bin/env python3
"""Plays the built LV2 in MusE 4 (an LV2 host) on a private JACK server and checks every
recorded click against the grid of the song's own tempo map.

  muse_clicks_on_the_grid.py WORK_DIR LV2_BUNDLE LV2_URI TRANSPORT_PROGRAM

For every case of CASES: a JACK server of our own (dummy driver, 48 kHz, the case's cycle
size), a song file with the case's tempo and meter maps and the plug-in (default preset) on
the output, MusE loading it under a private Xvfb with a HOME and XDG folders of its own,
jack_capture recording MusE's output while the transport rolls, and our transport program
(without a timebase of its own: MusE's song is the map) locating to 0 and rolling. A case
passes when every beat of the map starts a click within TOLERANCE samples of its exact time,
no click sounds anywhere else, and the accents fall on the downbeats.

Nothing waits for an amount of wall time: every step waits, with a generous bound, for the
condition it needs (a port listed, a connection made, the transport having played its frames).
Every process started here is stopped again, on failure too.

TANDREL_MUSE_CASES=NAME,NAME runs only those cases. TANDREL_MUSE_RECORD=FOLDER also writes
down the time:Position messages MusE sends (muse-CASE.txt, the LV2 entry's message log).

Exit status 77 (skipped) when MusE, JACK or Xvfb is missing.
"""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
from click_grid import judge_clicks  # noqa: E402
from click_onsets import read_left_channel  # noqa: E402

RATE = 48000
TOLERANCE = 1.0        # samples between a click's start and the beat's exact time
TICKS_PER_QUARTER = 384            # MusE's default division
MAX_TICK = 0x7FFFFFFF // 100       # the end of MusE's maps
STEP_TIMEOUT = 90                  # seconds any one step may take on a busy machine

# name: meters as (tick, beats, note value), tempos as (tick, microseconds per quarter note),
# JACK's cycle in frames, seconds played. Beats lie at least a quarter of a second apart: the
# default sounds ring that long above click_grid.SILENCE, and a click that starts while the last one still
# rings cannot be placed to the sample.
CASES = [
    ("4-4-at-120-cycle-1024",     [(0, 4, 4)], [(0, 500000)], 1024, 4),
    ("3-4-at-104-cycle-64",       [(0, 3, 4)], [(0, 576923)], 64, 3),
    ("6-8-at-60-cycle-2048",      [(0, 6, 8)], [(0, 1000000)], 2048, 4),
    ("5-4-at-137-cycle-256",      [(0, 5, 4)], [(0, 437956)], 256, 4),
    ("2-2-at-90-cycle-128",       [(0, 2, 2)], [(0, 666667)], 128, 4),
    ("tempo-120-to-140-at-bar-3", [(0, 4, 4)], [(0, 500000), (3072, 428571)], 512, 7),
    # Beats that fall between samples, at MusE's usual cycle: each click on the sample nearest its time.
    ("3-4-at-97-cycle-512",       [(0, 3, 4)], [(0, 618557)], 512, 4),
]


def ticks_to_seconds(tick, tempos):
    seconds = 0.0
    for i, (start, microseconds) in enumerate(tempos):
        end = tempos[i + 1][0] if i + 1 < len(tempos) else None
        if end is not None and tick >= end:
            seconds += (end - start) * microseconds / 1.0e6 / TICKS_PER_QUARTER
            continue
        return seconds + (tick - start) * microseconds / 1.0e6 / TICKS_PER_QUARTER
    return seconds


def beats_of(meters, tempos, end):
    """(exact sample, bar, beat) of every beat of the maps before sample END."""
    beats, tick, bar = [], 0, 1
    while True:
        beats_per_bar, note = next((m[1], m[2]) for m in reversed(meters) if m[0] <= tick)
        beat_ticks = TICKS_PER_QUARTER * 4 // note
        for beat in range(beats_per_bar):
            sample = ticks_to_seconds(tick + beat * beat_ticks, tempos) * RATE
            if sample >= end:
                return beats
            beats.append((sample, bar, beat + 1))
        tick += beats_per_bar * beat_ticks
        bar += 1


def song_text(uri, meters, tempos):
    """A MusE song: one stereo output holding the plug-in, the case's maps, the master track on
    (without <master>1</master> MusE ignores its tempo map). Map entries are keyed by the tick
    they end at."""
    tempo_entries = "".join(
        f'      <tempo at="{tempos[i + 1][0] if i + 1 < len(tempos) else MAX_TICK + 1}">\n'
        f'        <tick>{tick}</tick>\n        <val>{value}</val>\n        </tempo>\n'
        for i, (tick, value) in enumerate(tempos))
    sig_entries = "".join(
        f'      <sig at="{meters[i + 1][0] if i + 1 < len(meters) else MAX_TICK}">\n'
        f'        <tick>{tick}</tick>\n        <nom>{beats}</nom>\n        <denom>{note}</denom>\n        </sig>\n'
        for i, (tick, beats, note) in enumerate(meters))
    return f"""<?xml version="1.0"?>
<muse version="3.3">
  <song>
    <info></info>
    <showinfo>0</showinfo>
    <automation>0</automation>
    <cpos>0</cpos>
    <rpos>0</rpos>
    <lpos>0</lpos>
    <master>1</master>
    <loop>0</loop>
    <punchin>0</punchin>
    <punchout>0</punchout>
    <record>0</record>
    <solo>0</solo>
    <type>1</type>
    <recmode>0</recmode>
    <cycle>0</cycle>
    <click>0</click>
    <quantize>0</quantize>
    <len>{MAX_TICK // 10}</len>
    <follow>0</follow>
    <sampleRate>{RATE}</sampleRate>
    <AudioOutput>
      <name>Out 1</name>
      <record>0</record>
      <mute>0</mute>
      <solo>0</solo>
      <off>0</off>
      <channels>2</channels>
      <locked>0</locked>
      <prefader>0</prefader>
      <sendMetronome>0</sendMetronome>
      <automation>0</automation>
      <plugin uri="{uri}" label="Tandrel" channel="2">
        </plugin>
      </AudioOutput>
    <tempolist fix="{tempos[0][1]}">
{tempo_entries}      </tempolist>
    <siglist>
{sig_entries}      </siglist>
    </song>
  </muse>
"""


class Processes:
    """Everything started for a case, stopped in reverse order."""

    def __init__(self):
        self.started = []
        self.held = []     # open lock files, closed (so released) after the processes stop

    def start(self, name, arguments, env, log, **options):
        process = subprocess.Popen(arguments, env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True, **options)
        self.started.append((name, process))
        return process

    def stop_all(self):
        while self.started:
            _, process = self.started.pop()
            stop(process)
        while self.held:
            self.held.pop().close()


def stop(process, first_signal=signal.SIGTERM):
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, first_signal)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def wait_for(condition, what, seconds=STEP_TIMEOUT):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() >= deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.1)


def jack_ports(env, *arguments):
    result = subprocess.run(["jack_lsp", *arguments], env=env, capture_output=True, text=True, timeout=30)
    return result.stdout.splitlines() if result.returncode == 0 else []


def start_xvfb(work, processes, env):
    read_end, write_end = os.pipe()
    log = open(os.path.join(work, "xvfb.log"), "w")
    processes.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                    env, log, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = display.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    return ":" + number


def start_jack(work, processes, env, cycle):
    """A JACK server of our own. JACK keeps a machine-wide table of a few servers and frees an
    entry only when a server of that name starts again: a few fixed names keep a killed run from
    using one up for good. A name is taken under a lock on the whole machine first: another run
    of this test (from another build tree) could otherwise start jackd under the same name, and
    the check below would find the other run's server listening before its own jackd gave up."""
    for n in range(4):
        name = f"tandrel-muse-{n}"
        lock = open(os.path.join("/tmp", f"{name}.lock"), "a")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            lock.close()
            continue
        processes.held.append(lock)
        server_env = dict(env, JACK_DEFAULT_SERVER=name)
        log = open(os.path.join(work, "jackd.log"), "w")
        server = processes.start("jackd", ["jackd", "--no-realtime", "-n", name, "--sync", "--timeout", "5000",
                                           "-d", "dummy", "-r", str(RATE), "-p", str(cycle)], server_env, log)
        try:
            wait_for(lambda: server.poll() is None and jack_ports(server_env), "JACK server " + name, 15)
            return server_env
        except RuntimeError:
            processes.started.remove(("jackd", server))
            stop(server)
            processes.held.remove(lock)
            lock.close()
    raise RuntimeError("no JACK server could be started")


def judge(samples, beats):
    """(worst error in samples or None, problems)."""
    worst, problems = judge_clicks(samples, beats, TOLERANCE, RATE // 20)
    return worst, ["silent recording"] if worst is None else problems


def window_titles(env):
    """The titles of the windows on our display: a dialog MusE opened (a plug-in it did not find,
    a question) stops it from going on, and names the reason."""
    if shutil.which("xdotool") is None:
        return "unknown"
    try:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        return ", ".join(subprocess.run(["xdotool", "getwindowname", w], env=env, capture_output=True,
                                        text=True, timeout=10).stdout.strip() for w in found) or "none"
    except (subprocess.SubprocessError, OSError):
        return "unknown"


def run_case(work, base_env, display, bundle, uri, transport, case, record):
    name, meters, tempos, cycle, seconds = case
    case_dir = os.path.join(work, name)
    shutil.rmtree(case_dir, ignore_errors=True)
    home = os.path.join(case_dir, "home")
    env = dict(base_env, HOME=home, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_STATE_HOME=os.path.join(home, ".local", "state"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
               TANDREL_DIAGNOSTICS_DIRECTORY=os.path.join(case_dir, "logs"))
    for folder in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[folder], mode=0o700, exist_ok=True)
    if record:
        env["TANDREL_LV2_POSITION_LOG"] = os.path.join(os.path.abspath(record), f"muse-{name}.txt")
        if os.path.exists(env["TANDREL_LV2_POSITION_LOG"]):
            os.remove(env["TANDREL_LV2_POSITION_LOG"])
    song = os.path.join(case_dir, "song.med")
    with open(song, "w") as f:
        f.write(song_text(uri, meters, tempos))

    processes = Processes()
    try:
        env = start_jack(case_dir, processes, env, cycle)
        muse = processes.start("muse", ["muse", "-j", "-J", "-p", "-I", "-N", "-S", song], env,
                               open(os.path.join(case_dir, "muse.log"), "w"))
        wait_for(lambda: muse.poll() is None and "MusE:Out 1-1" in jack_ports(env), "MusE's output port")
        recording = os.path.join(case_dir, "recording.wav")
        capture = processes.start("jack_capture", [
            "jack_capture", "--no-stdin", "--jack-transport", "--disable-meter", "--bitdepth", "24",
            "--port", "MusE:Out 1-1", "--port", "MusE:Out 1-2", "--filename", recording], env,
            open(os.path.join(case_dir, "capture.log"), "w"))
        wait_for(lambda: any("jack_capture" in line for line in jack_ports(env, "-c", "MusE:Out 1-1")),
                 "jack_capture's connection")
        with open(os.path.join(case_dir, "transport.log"), "w") as log:
            subprocess.run([transport, "--follow", "locate", "0", "roll", str(seconds), "stop"], env=env,
                           stdout=log, stderr=subprocess.STDOUT, timeout=STEP_TIMEOUT * 2, check=True)
        wait_for(lambda: capture.poll() is not None, "jack_capture to finish its recording")
        stop(muse, signal.SIGINT)   # the message log is written when MusE takes the plug-in down
        samples = read_left_channel(recording)
        return judge(samples, beats_of(meters, tempos, len(samples)))
    except (RuntimeError, subprocess.SubprocessError, OSError, wave.Error, EOFError) as error:
        def last_lines(file_name):
            log = os.path.join(case_dir, file_name)
            if not os.path.exists(log):
                return ""
            with open(log, errors="replace") as f:
                return " | ".join(f.read().splitlines()[-3:])
        return None, [f"{error} (MusE's log ends: {last_lines('muse.log')}; the transport's: "
                      f"{last_lines('transport.log')}; jackd's: {last_lines('jackd.log')}; its windows: {window_titles(env)})"]
    finally:
        processes.stop_all()


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    work, bundle, uri, transport = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3],
                                    os.path.abspath(sys.argv[4]))
    missing = [tool for tool in ("muse", "jackd", "jack_lsp", "jack_capture", "Xvfb") if shutil.which(tool) is None]
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return 77
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, LV2_PATH=os.path.dirname(bundle), JACK_NO_START_SERVER="1", GSETTINGS_BACKEND="memory",
               QT_QPA_PLATFORM="xcb")
    for service in ("TANDREL_SERVICE_BASE_URL", "TANDREL_WEB_HOST_URL"):
        env.setdefault(service, "https://127.0.0.1:9")
    record = os.environ.get("TANDREL_MUSE_RECORD", "")
    if record:
        os.makedirs(record, exist_ok=True)
    only = [c for c in os.environ.get("TANDREL_MUSE_CASES", "").split(",") if c]
    cases = [c for c in CASES if not only or c[0] in only]

    processes = Processes()
    failures = 0
    try:
        display = start_xvfb(work, processes, env)
        for case in cases:
            worst, problems = run_case(work, env, display, bundle, uri, transport, case, record)
            figure = "no figure" if worst is None else f"worst {worst:.1f} samples"
            print(f"{case[0]}: {'OK' if not problems else 'FAIL'} ({figure})", flush=True)
            for problem in problems[:8]:
                print("    " + problem)
            failures += bool(problems)
    finally:
        processes.stop_all()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
