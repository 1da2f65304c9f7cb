#!/usr/bin/env python3
"""Checks where the clicks start in a recording of Tandrel.

  click_onsets.py grid FILE SPACING ROLLED_FRAMES
      the recording holds the ROLLED_FRAMES the transport reported playing (give or take the
      block that carries the stop), every beat (a multiple of SPACING samples from the recording's
      start) starts a click, and no accent or normal click starts anywhere else
  click_onsets.py relocated FILE SPACING TARGET_FRAME BLOCK
      the clicks follow the beats from the start, then, after the transport was moved to
      TARGET_FRAME at a block boundary, the beats of the new position
  click_onsets.py ramp FILE BPM RAMP_BPM FROM TO ROLLED_FRAMES
      the transport played from the song's start at BPM, ramping from quarter note FROM to
      RAMP_BPM at quarter note TO (every quarter note adds the same number of BPM), then on at
      RAMP_BPM: every quarter note starts a click within TOLERANCE of its exact time, which
      falls between samples, and no accent or normal click starts anywhere else
  click_onsets.py silent FILE
      nothing at all

A click is found where the recording first rises above THRESHOLD after QUIET samples below it.
Its start is then placed to the sample: every built-in sound begins with one zero frame and
rises at once from the next, so the click's first sample is SOUND_LEAD before the first sample
whose second difference stands out from that of the stretch before it, which holds nothing but
the last click's slowly changing tail. Held within TOLERANCE of its exact time.
"""
import math
import sys
import wave

THRESHOLD = 1.0e-3
QUIET = 64
LOUD = 0.2
SOUND_LEAD = 1
# How far back from the first sample above THRESHOLD a click may start, and how far its rise
# must stand out from the tail's own curvature before it.
RISE = 8
STANDS_OUT = 4.0
TOLERANCE = 1
RATE = 48000
# JACK's block length: the recording holds the block that carries the stop too, or may leave
# it out.
BLOCK = 512


def read_left_channel(path):
    with wave.open(path) as recording:
        width, channels, frames = recording.getsampwidth(), recording.getnchannels(), recording.getnframes()
        data = recording.readframes(frames)
    scale = float(1 << (8 * width - 1))
    step = width * channels
    return [int.from_bytes(data[i:i + width], "little", signed=True) / scale for i in range(0, len(data), step)]


def curvature(samples, n):
    return abs(samples[n] - 2.0 * samples[n - 1] + samples[n - 2]) if n >= 2 else abs(samples[n])


def start_of(samples, crossing):
    """The first sample of the click that first rises above THRESHOLD at CROSSING."""
    first = max(0, crossing - RISE)
    tail = max((curvature(samples, n) for n in range(max(2, first - QUIET), first)), default=0.0)
    for n in range(first, crossing + 1):
        if curvature(samples, n) > max(STANDS_OUT * tail, 1.0e-6):
            return n - SOUND_LEAD
    return crossing - SOUND_LEAD


def onsets_of(samples):
    """Starts of the accent and normal clicks. Ghost clicks are left out: at their default
    volume they peak near 0.07."""
    bursts, last_loud = [], -QUIET - 1
    for index, value in enumerate(samples):
        if abs(value) > THRESHOLD:
            if index - last_loud > QUIET:
                bursts.append([index, 0.0])
            bursts[-1][1] = max(bursts[-1][1], abs(value))
            last_loud = index
    return [start_of(samples, crossing) for crossing, peak in bursts if peak > LOUD]


def off_by(onset, origin, spacing):
    """How far ONSET lies from the nearest multiple of SPACING after ORIGIN, in samples."""
    rest = (onset - origin) % spacing
    return min(rest, spacing - rest)


def fail(message, onsets):
    print("FAIL: " + message)
    print("clicks start at: " + " ".join(str(o) for o in onsets[:40]))
    sys.exit(1)


def check_grid(samples, spacing, rolled_frames):
    onsets = onsets_of(samples)
    if rolled_frames < 2 * spacing:
        fail("the transport reported only %d frames of playing" % rolled_frames, onsets)
    if abs(len(samples) - rolled_frames) > BLOCK:
        fail("the recording holds %d samples, the transport played %d" % (len(samples), rolled_frames), onsets)
    # The last block may already carry the stop.
    for beat in range(0, len(samples) - BLOCK - TOLERANCE, spacing):
        if not any(abs(o - beat) <= TOLERANCE for o in onsets):
            fail("no click starts within %d sample of the beat at sample %d" % (TOLERANCE, beat), onsets)
    stray = [o for o in onsets if off_by(o, 0, spacing) > TOLERANCE]
    if stray:
        fail("clicks off the beat grid at %s" % stray[:5], onsets)
    worst = max(off_by(o, 0, spacing) for o in onsets)
    print("OK: %d clicks, every beat of %d samples within %d sample (%d samples recorded, %d played)"
          % (len(onsets), spacing, worst, len(samples), rolled_frames))


def check_relocated(samples, spacing, target, block):
    onsets = onsets_of(samples)
    slot = spacing
    moved = [o for o in onsets if off_by(o, 0, slot) > TOLERANCE]
    if not moved:
        fail("the clicks never moved to the new position", onsets)
    first = moved[0]
    # The transport jumped at a block boundary r to TARGET_FRAME; the first click after it is
    # a later slot of the new position, (slot - TARGET_FRAME) after r.
    to_next_slot = (-target) % slot
    if not any(off_by(first - to_next_slot - k * slot, 0, block) <= TOLERANCE for k in range(8)):
        fail("the first click after the relocation (%d) is not on the new position's grid" % first, onsets)
    later = [o for o in onsets if o >= first]
    stray = [o for o in later if off_by(o, first, slot) > TOLERANCE]
    if stray:
        fail("clicks after the relocation drift off its grid at %s" % stray[:5], onsets)
    if len(later) < 3:
        fail("too few clicks after the relocation", onsets)
    print("OK: re-anchored at sample %d, %d clicks after it" % (first, len(later)))


class TempoRamp:
    """A steady tempo, a ramp in which the tempo grows steadily with the position, and the tempo it reached."""

    def __init__(self, bpm, ramp_bpm, start, end):
        self.bpm, self.ramp_bpm, self.start, self.end = bpm, ramp_bpm, start, end
        self.growth = (ramp_bpm - bpm) / 60.0 / (end - start)
        self.start_seconds = start * 60.0 / bpm
        self.end_seconds = self.start_seconds + math.log(ramp_bpm / bpm) / self.growth

    def seconds_at(self, quarters):
        if quarters < self.start:
            return quarters * 60.0 / self.bpm
        if quarters < self.end:
            return self.start_seconds + math.log1p(self.growth * (quarters - self.start) / (self.bpm / 60.0)) / self.growth
        return self.end_seconds + (quarters - self.end) * 60.0 / self.ramp_bpm


def check_ramp(samples, ramp, rolled_frames):
    onsets = onsets_of(samples)
    if abs(len(samples) - rolled_frames) > BLOCK:
        fail("the recording holds %d samples, the transport played %d" % (len(samples), rolled_frames), onsets)
    beats, quarter = [], 0
    while ramp.seconds_at(quarter) * RATE < len(samples) - BLOCK - TOLERANCE:
        beats.append(ramp.seconds_at(quarter) * RATE)
        quarter += 1
    worst = 0.0
    for beat in beats:
        nearest = min(onsets, key=lambda o: abs(o - beat), default=None)
        if nearest is None or abs(nearest - beat) > TOLERANCE:
            fail("no click starts within %d sample of the quarter note at %.3f (nearest: %s)" % (TOLERANCE, beat, nearest), onsets)
        worst = max(worst, abs(nearest - beat))
    stray = [o for o in onsets if o < len(samples) - BLOCK and min(abs(o - b) for b in beats) > TOLERANCE]
    if stray:
        fail("clicks on no quarter note at %s" % stray[:5], onsets)
    print("OK: %d quarter notes through the ramp, every click within %.3f sample of its exact time"
          % (len(beats), worst))


def check_silent(samples):
    peak = max((abs(v) for v in samples), default=0.0)
    if peak > THRESHOLD:
        fail("the recording is not silent (peak %.4f)" % peak, onsets_of(samples))
    print("OK: silent")


def main(argv):
    mode, path = argv[1], argv[2]
    samples = read_left_channel(path)
    if mode == "grid":
        check_grid(samples, int(argv[3]), int(argv[4]))
    elif mode == "relocated":
        check_relocated(samples, int(argv[3]), int(argv[4]), int(argv[5]))
    elif mode == "ramp":
        check_ramp(samples, TempoRamp(*(float(a) for a in argv[3:7])), int(argv[7]))
    elif mode == "silent":
        check_silent(samples)
    else:
        fail("unknown mode " + mode, [])


if __name__ == "__main__":
    main(sys.argv)
