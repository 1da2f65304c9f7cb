#!/usr/bin/env python3
"""Checks a recording of the Standalone's tempo trainer and silent bars against the tempo each bar
should have.

  standalone_practice_clicks.py RECORDING.wav BEAT_LOG COUNT_IN BEATS NOTE START TARGET STEP BARS_PER_STEP PLAYED SILENT

The transport counted COUNT_IN bars in at the trainer's START tempo, then played bars of BEATS
beats of 1/NOTE, each music bar b (from 0) at the tempo the trainer gives it (START, then STEP BPM
nearer TARGET every BARS_PER_STEP bars, holding TARGET), PLAYED bars sounding and SILENT bars
silent, over and over, until it was stopped. The recording began before the start, so the
transport's start is its first click.

Every click must start within one sample of its beat's exact time (the bar lines placed by the
tempos of the bars before them) or of its "and" (the default pattern's ghost clicks), no beat of a
played bar may be missing and nothing may sound in a silent bar. The beat display's lines ("Tandrel beat display: bar 4 beat 2 playing silent") must count
every beat in order, the silent bars' too, and name exactly the silent bars silent.
"""
import math
import re
import sys

from standalone_clicks import fail, onsets_of, read_left_channel


def tempo_of_bar(bar, start, target, step, bars_per_step):
    if bar <= 0:
        return start
    tempos = 1 + math.ceil(round(abs(target - start) * 10) / round(step * 10))
    steps = min(bar // bars_per_step, tempos - 1)
    if steps >= tempos - 1:
        return target
    return round((start + math.copysign(steps * step, target - start)) * 10) / 10


def beats_of_run(count_in, beats, note, start, target, step, bars_per_step, played, silent, rate, bars):
    """(sample from the start, shown bar, beat, silent) of every beat of the first bars of the run."""
    result, bar_time = [], 0.0
    for bar in range(bars):
        music = bar - count_in
        bpm = tempo_of_bar(music, start, target, step, bars_per_step)
        beat_samples = rate * 60.0 / bpm * 4.0 / note
        is_silent = music >= 0 and music % (played + silent) >= played
        for beat in range(beats):
            result.append((bar_time + beat * beat_samples, bar - count_in + 1, beat + 1, is_silent))
        bar_time += beats * beat_samples
    return result


def main(argv):
    recording, beat_log = argv[1], argv[2]
    count_in, beats, note = int(argv[3]), int(argv[4]), int(argv[5])
    start, target, step = float(argv[6]), float(argv[7]), float(argv[8])
    bars_per_step, played, silent = int(argv[9]), int(argv[10]), int(argv[11])

    samples, rate = read_left_channel(recording)
    onsets = onsets_of(samples)
    if len(onsets) < (count_in + played) * beats:
        fail("only %d clicks were recorded" % len(onsets), onsets)
    first = onsets[0]
    run = beats_of_run(count_in, beats, note, start, target, step, bars_per_step, played, silent, rate, 200)
    # The default pattern plays a ghost click on the "and" of each beat of the music; the count-in plays
    # beats only. A ghost that starts while the click before it still rings has no silence before it and
    # is not found as a click of its own: the beats must all be heard, the "ands" may be.
    beats_heard = [first + math.floor(exact + 1.0e-6) for exact, bar, _, is_silent in run if not is_silent]
    ands = set()
    for index, (exact, bar, beat, is_silent) in enumerate(run[:-1]):
        if not is_silent and bar >= 1:
            ands.add(first + math.floor((exact + run[index + 1][0]) / 2.0 + 0.5))
    grid = sorted(set(beats_heard) | ands)

    worst = 0
    for index, onset in enumerate(onsets):
        nearest = min(grid, key=lambda sample: abs(sample - onset))
        worst = max(worst, abs(onset - nearest))
        if abs(onset - nearest) > 1:
            bar = max((b for exact, b, _, _ in run if first + exact <= onset + 1), default=0)
            silent_bar = any(s for exact, b, _, s in run if b == bar)
            fail("click %d at sample %d, in %s bar %d, is %d samples from the nearest beat its bar's tempo puts there"
                 % (index, onset, "silent" if silent_bar else "played", bar, onset - nearest), onsets)
    heard = set(onsets)
    missing = [sample for sample in beats_heard if sample <= onsets[-1] and not any(abs(sample - o) <= 1 for o in heard)]
    if missing:
        fail("no click on the beats at samples %s" % missing[:6], onsets)
    last_bar = max(b for exact, b, _, s in run if not s and first + exact <= onsets[-1] + 1)
    silent_heard = sorted({b for exact, b, _, s in run if s and first + exact <= onsets[-1]})
    if not silent_heard:
        fail("the run stopped before a silent bar", onsets)

    # Each played bar's beat spacing as recorded (its first two beats' clicks): the tempo the trainer gave it.
    def heard_at(sample):
        return next((o for o in onsets if abs(o - sample) <= 1), None)
    spacing = []
    for exact, bar, beat, is_silent in run:
        if is_silent or beat != 1 or bar < 1:
            continue
        second = next((e for e, b, k, _ in run if b == bar and k == 2), None)
        one, two = heard_at(first + math.floor(exact + 1.0e-6)), heard_at(first + math.floor(second + 1.0e-6)) if second else None
        if one is not None and two is not None:
            spacing.append("bar %d: %.2f BPM" % (bar, rate * 60.0 * 4.0 / note / (two - one)))
    print("OK: %d clicks to bar %d, every one within %d sample(s) of its bar's tempo; bars %s silent"
          % (len(onsets), last_bar, worst, silent_heard))
    print("    " + ", ".join(spacing))

    shown = []
    pattern = re.compile(r"Tandrel beat display: bar (-?\d+) beat (\d+) playing( silent)?")
    with open(beat_log, errors="replace") as log:
        for line in log:
            match = pattern.search(line)
            if match:
                entry = (int(match.group(1)), int(match.group(2)), match.group(3) is not None)
                if not shown or shown[-1] != entry:
                    shown.append(entry)
    expected = [(bar, beat, is_silent) for _, bar, beat, is_silent in run]
    if not shown or shown != expected[:len(shown)]:
        first_difference = next((i for i, (a, b) in enumerate(zip(shown, expected)) if a != b), min(len(shown), len(expected)))
        fail("the beat display showed %s ... where the beats were %s ..."
             % (shown[first_difference:first_difference + 4], expected[first_difference:first_difference + 4]), [])
    # Up to the last beat played the display missed nothing (the stop may come before the next beat shows).
    played_beats = sum(1 for exact, _, _, _ in run if first + exact <= onsets[-1])
    if len(shown) < played_beats:
        fail("the beat display showed %d beats, %d were played" % (len(shown), played_beats), [])
    print("OK: the beat display counted %d beats, bar %d %d to bar %d %d, and named bars %s silent"
          % (len(shown), shown[0][0], shown[0][1], shown[-1][0], shown[-1][1], sorted({b for b, _, s in shown if s})))


if __name__ == "__main__":
    main(sys.argv)
