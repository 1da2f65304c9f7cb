#!/usr/bin/env python3
"""Checks a recording of the Standalone against the grid its transport settings define.

  standalone_clicks.py RECORDING.wav BEAT_LOG COUNT_IN BEATS NOTE TEMPO_BEFORE TEMPO_AFTER

The transport counted COUNT_IN bars in and then played bars of BEATS beats of 1/NOTE at
TEMPO_BEFORE quarter notes per minute, until a bar line from which it played TEMPO_AFTER; then it
stopped. The recording began before the start, so the transport's own start is its first click.

Every click must start within one sample of the sample its exact time falls in, counted from that
start; no beat between the first click and the last may be missing, and nothing may sound between
the beats. The bar line of the tempo change is not known beforehand (a change asked for while
playing waits for the next bar line): each bar line is tried and the one that puts every click on
the grid is taken.

BEAT_LOG holds the beat display's lines ("Tandrel beat display: bar 2 beat 3 playing"): while
playing it must have counted every beat in order (-1 and -2 for the count-in bars), one line per
beat heard.

A click starts at its first non-zero sample after a stretch of exact silence: a voice starts
sounding on the sample it is scheduled for, and the recording is 32-bit float, so nothing of its
first sample is lost.
"""
import math
import re
import struct
import sys

QUIET = 256        # samples of silence before a click
LOUD = 0.01        # a click peaks above this
EDGE = 1.0e-7      # "non-zero"


def read_left_channel(path):
    """The first channel of a WAV file of 32-bit floats (jack_capture's default) or of integers."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        fail("%s is not a WAV file" % path, [])
    position, fmt, frames = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif chunk == b"data":
            frames = body
        position += 8 + size + (size & 1)
    if fmt is None or frames is None:
        fail("%s has no format or no data" % path, [])
    tag, channels, rate, _, _, bits = fmt
    if tag == 0xFFFE:   # extensible: the sub-format's first two bytes say which
        tag = struct.unpack_from("<H", data, data.index(b"fmt ") + 8 + 24)[0]
    width = bits // 8
    count = len(frames) // (width * channels)
    if tag == 3 and width == 4:
        values = struct.unpack_from("<%df" % (count * channels), frames)
    elif tag == 1:
        scale = float(1 << (bits - 1))
        values = [int.from_bytes(frames[i:i + width], "little", signed=True) / scale
                  for i in range(0, count * channels * width, width)]
    else:
        fail("%s holds samples of format %d, %d bits" % (path, tag, bits), [])
    return list(values[::channels]), rate


def onsets_of(samples):
    bursts, last_sound = [], -QUIET - 1
    for index, value in enumerate(samples):
        if abs(value) > EDGE:
            if index - last_sound > QUIET:
                bursts.append([index, 0.0])
            bursts[-1][1] = max(bursts[-1][1], abs(value))
            last_sound = index
    return [start for start, peak in bursts if peak > LOUD]


def expected_clicks(start, count, beats_per_bar, before, after, change_bar, samples_per_quarter):
    """The sample of each beat: the exact time's sample, a bar line being exact where the tempo changes."""
    beat_before = samples_per_quarter(before)
    beat_after = samples_per_quarter(after)
    change_beat = change_bar * beats_per_bar
    clicks = []
    for n in range(count):
        if n < change_beat:
            exact = n * beat_before
        else:
            exact = change_beat * beat_before + (n - change_beat) * beat_after
        clicks.append(start + math.floor(exact + 1.0e-6))
    return clicks


def check_clicks(onsets, rate, count_in, beats, note, before, after):
    if len(onsets) < (count_in + 3) * beats:
        fail("only %d clicks were recorded" % len(onsets), onsets)
    start = onsets[0]
    quarters_per_beat = 4.0 / note
    per_beat = lambda bpm: rate * 60.0 / bpm * quarters_per_beat
    best = None
    for change_bar in range(1, len(onsets) // beats + 1):
        expected = expected_clicks(start, len(onsets), beats, before, after, change_bar, per_beat)
        errors = [o - e for o, e in zip(onsets, expected)]
        worst = max(abs(e) for e in errors)
        if best is None or worst < best[0]:
            best = (worst, change_bar, errors)
    worst, change_bar, errors = best
    if worst > 1:
        bad = [(i, e) for i, e in enumerate(errors) if abs(e) > 1]
        fail("no bar line for the tempo change puts every click within a sample of the grid; best: bar line %d "
             "(counting the count-in), clicks off by %s" % (change_bar, bad[:6]), onsets)
    music_bar = change_bar - count_in + 1
    if music_bar < 2:
        fail("the tempo changed at bar %d, before the music had played a bar at the first tempo" % music_bar, onsets)
    print("OK: %d clicks from sample %d, %d count-in bar(s), %d/%d at %g BPM, then %g BPM from bar %d; "
          "worst click error %d sample(s)" % (len(onsets), start, count_in, beats, note, before, after, music_bar, worst))
    return worst


def check_beat_log(path, clicks, count_in, beats):
    shown = []
    pattern = re.compile(r"Tandrel beat display: bar (-?\d+) beat (\d+) playing")
    with open(path, errors="replace") as log:
        for line in log:
            match = pattern.search(line)
            if match:
                pair = (int(match.group(1)), int(match.group(2)))
                if not shown or shown[-1] != pair:
                    shown.append(pair)
    expected = []
    for n in range(clicks):
        bar, beat = divmod(n, beats)
        # Bars counted as a DAW's ruler counts them: the count-in's bars are 0, -1, ... before bar 1.
        expected.append((bar - count_in + 1, beat + 1))
    # The display may miss the very last click: the stop can reach it before that click is heard.
    if shown != expected and shown != expected[:-1]:
        first_difference = next((i for i, (a, b) in enumerate(zip(shown, expected)) if a != b), min(len(shown), len(expected)))
        fail("the beat display showed %s ... where the clicks were %s ... (%d shown, %d clicks)"
             % (shown[first_difference:first_difference + 4], expected[first_difference:first_difference + 4],
                len(shown), clicks), [])
    print("OK: the beat display counted every beat heard, %d %s to %d %s"
          % (shown[0][0], shown[0][1], shown[-1][0], shown[-1][1]))


def fail(message, onsets):
    print("FAIL: " + message)
    if onsets:
        print("clicks start at: " + " ".join(str(o) for o in onsets[:40]))
    sys.exit(1)


def main(argv):
    recording, beat_log = argv[1], argv[2]
    count_in, beats, note = int(argv[3]), int(argv[4]), int(argv[5])
    before, after = float(argv[6]), float(argv[7])
    samples, rate = read_left_channel(recording)
    onsets = onsets_of(samples)
    check_clicks(onsets, rate, count_in, beats, note, before, after)
    check_beat_log(beat_log, len(onsets), count_in, beats)


if __name__ == "__main__":
    main(sys.argv)
