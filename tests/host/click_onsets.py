#!/usr/bin/env python3
"""Checks where the clicks start in a recording of Tandrel.

  click_onsets.py grid FILE SPACING ROLLED_FRAMES
      the recording holds the ROLLED_FRAMES the transport reported playing (give or take the
      block that carries the stop), every beat (a multiple of SPACING samples from the recording's
      start) starts a click, and no accent or normal click starts anywhere else
  click_onsets.py relocated FILE SPACING TARGET_FRAME BLOCK
      the clicks follow the beats from the start, then, after the transport was moved to
      TARGET_FRAME at a block boundary, the beats of the new position
  click_onsets.py silent FILE
      nothing at all

A click starts at the first sample above the threshold after a stretch of near silence. The
built-in sounds rise from zero over a few samples, so a click may be found up to ATTACK
samples after its scheduled sample.
"""
import sys
import wave

THRESHOLD = 1.0e-3
QUIET = 64
ATTACK = 6
LOUD = 0.2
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


def onsets_of(samples):
    """Starts of the accent and normal clicks. Ghost clicks are left out: at their default
    volume they peak near 0.07 and rise too slowly to place them to the sample."""
    bursts, last_loud = [], -QUIET - 1
    for index, value in enumerate(samples):
        if abs(value) > THRESHOLD:
            if index - last_loud > QUIET:
                bursts.append([index, 0.0])
            bursts[-1][1] = max(bursts[-1][1], abs(value))
            last_loud = index
    return [start for start, peak in bursts if peak > LOUD]


def on_grid(onset, origin, spacing):
    return 0 <= (onset - origin) % spacing <= ATTACK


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
    for beat in range(0, len(samples) - BLOCK - ATTACK, spacing):
        if not any(beat <= o <= beat + ATTACK for o in onsets):
            fail("no click starts on the beat at sample %d" % beat, onsets)
    stray = [o for o in onsets if not on_grid(o, 0, spacing)]
    if stray:
        fail("clicks off the beat grid at %s" % stray[:5], onsets)
    print("OK: %d clicks, every beat of %d samples on time (%d samples recorded, %d played)"
          % (len(onsets), spacing, len(samples), rolled_frames))


def check_relocated(samples, spacing, target, block):
    onsets = onsets_of(samples)
    slot = spacing
    moved = [o for o in onsets if not on_grid(o, 0, slot)]
    if not moved:
        fail("the clicks never moved to the new position", onsets)
    first = moved[0]
    # The transport jumped at a block boundary r to TARGET_FRAME; the first click after it is
    # a later slot of the new position, (slot - TARGET_FRAME) after r, plus the attack.
    to_next_slot = (-target) % slot
    if not any(0 <= (first - to_next_slot - k * slot) % block <= ATTACK for k in range(8)):
        fail("the first click after the relocation (%d) is not on the new position's grid" % first, onsets)
    later = [o for o in onsets if o >= first]
    stray = [o for o in later if min((o - first) % slot, slot - (o - first) % slot) > 2]
    if stray:
        fail("clicks after the relocation drift off its grid at %s" % stray[:5], onsets)
    if len(later) < 3:
        fail("too few clicks after the relocation", onsets)
    print("OK: re-anchored at sample %d, %d clicks after it" % (first, len(later)))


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
    elif mode == "silent":
        check_silent(samples)
    else:
        fail("unknown mode " + mode, [])


if __name__ == "__main__":
    main(sys.argv)
