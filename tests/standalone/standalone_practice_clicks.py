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
tempos of the bars before them), no beat of a played bar may be missing and nothing may sound in a
silent bar. The beat display's lines ("Tandrel beat display: bar 4 beat 2 playing silent") must count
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
    sounding = [exact for exact, _, _, is_silent in run if not is_silent]

    worst = 0
    for index, onset in enumerate(onsets):
        error = onset - (first + math.floor(sounding[index] + 1.0e-6))
        worst = max(worst, abs(error))
        if abs(error) > 1:
            bar = next(b for exact, b, _, s in run if not s and exact >= sounding[index] - 1)
            fail("click %d (bar %d) is %d samples off the tempo its bar should have" % (index, bar, error), onsets)
    last_bar = max(b for exact, b, _, s in run if not s and exact <= sounding[len(onsets) - 1])
    silent_heard = sorted({b for exact, b, _, s in run if s and exact <= onsets[-1] - first})
    if not silent_heard:
        fail("the run stopped before a silent bar", onsets)

    # Each bar's spacing, as heard: the tempo the trainer gave it.
    spacing = []
    index = 0
    for exact, bar, beat, is_silent in run:
        if is_silent or index + 1 >= len(onsets):
            continue
        if beat == 1 and index + 1 < len(onsets):
            spacing.append("bar %d: %.2f BPM" % (bar, rate * 60.0 * 4.0 / note / (onsets[index + 1] - onsets[index])))
        index += 1
    print("OK: %d clicks to bar %d, every one within %d sample(s) of its bar's tempo; silent bars %s silent"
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
    # Up to the last click heard the display missed nothing (the stop may come before the next beat shows).
    beats_heard = next(i for i, (exact, _, _, _) in enumerate(run) if exact >= sounding[len(onsets) - 1]) + 1
    if len(shown) < beats_heard:
        fail("the beat display showed %d beats, %d were played" % (len(shown), beats_heard), [])
    print("OK: the beat display counted %d beats, bar %d %d to bar %d %d, and named bars %s silent"
          % (len(shown), shown[0][0], shown[0][1], shown[-1][0], shown[-1][1], sorted({b for b, _, s in shown if s})))


if __name__ == "__main__":
    main(sys.argv)
