"""Places recorded clicks on a host's grid of beats, to the sample: shared by the tests that
record a real host (tests/ardour, tests/muse).

A click starts SOUND_LEAD samples before its first sample above SILENCE that follows at least
QUIET_BEFORE silent ones: every bundled sound begins with one zero frame (it starts on a zero
crossing). Clicks quieter than GHOST_SHARE of the loudest are ghost clicks between the beats and
are not checked; clicks at least ACCENT_SHARE of the loudest are accents.
"""

SILENCE = 1.0e-5
QUIET_BEFORE = 256
SOUND_LEAD = 1
ACCENT_SHARE = 0.85
GHOST_SHARE = 0.2


def clicks_of(samples):
    """[start, peak] of every click."""
    clicks, last_loud = [], -QUIET_BEFORE - 1
    for index, value in enumerate(samples):
        if abs(value) > SILENCE:
            if index - last_loud > QUIET_BEFORE:
                clicks.append([index - SOUND_LEAD, 0.0])
            clicks[-1][1] = max(clicks[-1][1], abs(value))
            last_loud = index
    return clicks


def judge_clicks(samples, beats, tolerance, window, host="the beat"):
    """(worst error in samples or None, problems) of the clicks against BEATS, (sample, bar,
    beat) with beat 1 the downbeat: every beat before the last 100 samples starts a click within
    TOLERANCE (the nearest within WINDOW counts as its click), accents fall on the downbeats and
    nowhere else, and no click sounds off the beats. A click that starts in the last few samples
    may belong to a beat just after the range."""
    end = len(samples) - 100
    clicks = [c for c in clicks_of(samples) if c[0] < end]
    if not clicks:
        return None, ["silent recording"]
    loudest = max(peak for _, peak in clicks)
    unmatched = [c for c in clicks if c[1] >= GHOST_SHARE * loudest]
    problems, worst = [], 0
    for sample, bar, beat in beats:
        if sample >= end:
            continue
        nearest = min(unmatched, key=lambda c: abs(c[0] - sample), default=None)
        if nearest is None or abs(nearest[0] - sample) > window:
            problems.append(f"no click on bar {bar} beat {beat} (sample {sample:g})")
            continue
        unmatched.remove(nearest)
        error = nearest[0] - sample
        worst = max(worst, abs(error))
        if abs(error) > tolerance:
            problems.append(f"bar {bar} beat {beat}: click at {nearest[0]}, {host} at {sample:g} ({error:+g})")
        accent = nearest[1] >= ACCENT_SHARE * loudest
        if accent != (beat == 1):
            problems.append(f"bar {bar} beat {beat} at {sample:g}: " + ("an accent" if accent else
                            f"no accent (peak {nearest[1] / loudest:.2f} of the loudest)"))
    for onset, peak in unmatched:
        problems.append(f"a click at {onset} on no beat (peak {peak / loudest:.2f})")
    return worst, problems
