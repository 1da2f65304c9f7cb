#!/usr/bin/env python3
"""Synthesise Tandrel's 22 built-in click sounds.

Python 3 standard library only. Deterministic: every sound draws its noise
from its own fixed seed, and the zip is written with fixed timestamps, so
two runs give byte-identical output.

    python3 tools/generate_click_samples.py --out resources/tandrel_samples.zip
    python3 tools/generate_click_samples.py --audition /tmp/tandrel-audition.wav
    python3 tools/generate_click_samples.py --wav-dir /tmp/tandrel-wavs

With no option it only prints the table of sounds and writes nothing.

Every sound is RIFF WAVE PCM, 48,000 Hz, stereo, with the bit depth and the
exact frame count of the sample table. Each one starts at exactly 0, rises
to full level within about 0.5 ms, has no DC, peaks at PEAK (0.89; the
plug-in normalises to 0.95 when it loads them), and decays to true digital
silence: the tail is faded out smoothly and the last frames are exactly 0.
"""

import argparse
import io
import math
import random
import struct
import sys
import wave
import zipfile

SR = 48000
PEAK = 0.89
TWO_PI = 2.0 * math.pi
ZIP_DATE = (2026, 12, 12, 0, 0, 0)

# (fileName, bits, frames) in choice-index order, exactly as the processor's sample table lists them.
TABLE = [
    ("Click.wav", 24, 23996),
    ("Beep.wav", 24, 23996),
    ("Blip.wav", 24, 23996),
    ("Klop.wav", 24, 24000),
    ("Bottle.wav", 24, 24000),
    ("Claves.wav", 24, 24000),
    ("Cowbell.wav", 24, 24000),
    ("Block.wav", 24, 24000),
    ("Big Shaker.wav", 24, 23689),
    ("Small Shaker.wav", 24, 21279),
    ("Tambo Shake.wav", 24, 21551),
    ("Tambo Strike.wav", 24, 22806),
    ("ACC KICK.wav", 16, 36096),
    ("ACC SNARE.wav", 16, 28416),
    ("ACC HAT.wav", 16, 14080),
    ("ACC K&H.wav", 16, 36096),
    ("ACC S&H.wav", 16, 28416),
    ("E KICK.wav", 16, 9021),
    ("E SNARE.wav", 16, 6008),
    ("E HAT.wav", 16, 5259),
    ("E K&H.wav", 16, 9021),
    ("E S&H.wav", 16, 6008),
]


# --------------------------------------------------------------------------
# Building blocks. A signal is a plain list of floats; a stereo sound is a
# pair (left, right) of equally long lists.

def zeros(n):
    return [0.0] * n


def add_into(dst, src, gain=1.0, offset=0):
    """dst[offset + i] += gain * src[i], clipped to dst's length."""
    n = min(len(src), len(dst) - offset)
    for i in range(max(0, n)):
        dst[offset + i] += gain * src[i]
    return dst


def scaled(x, g):
    return [v * g for v in x]


def peak_of(*signals):
    return max(max(abs(v) for v in s) for s in signals)


def white(n, rng):
    """Uniform white noise in [-1, 1)."""
    r = rng.random
    return [2.0 * r() - 1.0 for _ in range(n)]


def mode(n, freq, amp, tau, delay=0.0, sweep=0.0, sweep_tau=0.01,
         attack=0.0):
    """One damped sinusoid: amp * exp(-t/tau) * sin(phase(t)).

    The phase starts at 0, so the mode starts at exactly 0 like the impulse
    response of a struck resonator. The frequency is freq * (1 + sweep *
    exp(-t/sweep_tau)) (a pitch drop when sweep > 0). `attack` seconds of
    raised-cosine rise soften the onset of very high modes. `delay` seconds
    shift the whole mode later.
    """
    out = zeros(n)
    start = int(round(delay * SR))
    dec = math.exp(-1.0 / (tau * SR))
    sdec = math.exp(-1.0 / (sweep_tau * SR)) if sweep else 0.0
    w = TWO_PI * freq / SR
    att = max(1, int(attack * SR))
    env = amp
    sw = sweep
    ph = 0.0
    sin = math.sin
    cos = math.cos
    for i in range(start, n):
        k = i - start
        a = env
        if k < att and attack > 0.0:
            a *= 0.5 - 0.5 * cos(math.pi * k / att)
        out[i] = a * sin(ph)
        ph += w * (1.0 + sw)
        sw *= sdec
        env *= dec
        if env < 1e-7:
            break
    return out


def exp_env(n, tau, delay=0.0, rise=0.0005):
    """Envelope: raised-cosine rise of `rise` seconds, then exp(-t/tau)."""
    out = zeros(n)
    start = int(round(delay * SR))
    att = max(1, int(rise * SR))
    dec = math.exp(-1.0 / (tau * SR))
    e = 1.0
    for i in range(start, n):
        k = i - start
        v = e
        if k < att:
            v *= 0.5 - 0.5 * math.cos(math.pi * k / att)
        out[i] = v
        e *= dec
        if e < 1e-7:
            break
    return out


def tail_shape(n, knee, sigma):
    """1 up to `knee` seconds, then a Gaussian fall with width `sigma`:
    lets a very short drum keep its punch and still reach silence early."""
    out = [1.0] * n
    k = int(knee * SR)
    for i in range(k, n):
        t = (i - k) / SR
        out[i] = math.exp(-0.5 * (t / sigma) ** 2)
    return out


def mul(x, env):
    return [a * b for a, b in zip(x, env)]


# RBJ audio-EQ-cookbook biquads, direct form I.

def _biquad(x, b0, b1, b2, a0, a1, a2):
    b0 /= a0
    b1 /= a0
    b2 /= a0
    a1 /= a0
    a2 /= a0
    out = zeros(len(x))
    x1 = x2 = y1 = y2 = 0.0
    for i, x0 in enumerate(x):
        y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        out[i] = y0
        x2 = x1
        x1 = x0
        y2 = y1
        y1 = y0
    return out


def _w0_alpha(freq, q):
    w0 = TWO_PI * freq / SR
    return w0, math.sin(w0) / (2.0 * q)


def lowpass(x, freq, q=0.7071):
    w0, al = _w0_alpha(freq, q)
    c = math.cos(w0)
    return _biquad(x, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al)


def highpass(x, freq, q=0.7071):
    w0, al = _w0_alpha(freq, q)
    c = math.cos(w0)
    return _biquad(x, (1 + c) / 2, -(1 + c), (1 + c) / 2,
                   1 + al, -2 * c, 1 - al)


def bandpass(x, freq, q=1.0):
    """Band-pass with 0 dB gain at the centre frequency."""
    w0, al = _w0_alpha(freq, q)
    c = math.cos(w0)
    return _biquad(x, al, 0.0, -al, 1 + al, -2 * c, 1 - al)


def peaking(x, freq, q, gain_db):
    w0, al = _w0_alpha(freq, q)
    c = math.cos(w0)
    a = 10.0 ** (gain_db / 40.0)
    return _biquad(x, 1 + al * a, -2 * c, 1 - al * a,
                   1 + al / a, -2 * c, 1 - al / a)


def onepole_lowpass(x, freq):
    a = math.exp(-TWO_PI * freq / SR)
    out = zeros(len(x))
    y = 0.0
    for i, v in enumerate(x):
        y = (1.0 - a) * v + a * y
        out[i] = y
    return out


def soft_clip(x, drive):
    """tanh saturation normalised so that full scale stays full scale."""
    k = math.tanh(drive)
    return [math.tanh(drive * v) / k for v in x]


def grains(n, rng, density, grain_ms=0.6, rate=9000.0):
    """Bead hits of a shaker: noise gated by a train of random impulses.

    `density` is a per-sample envelope (0..1) scaling the hit rate and
    strength; each hit opens a short exponential gate on white noise.
    """
    r = rng.random
    dec = math.exp(-1.0 / (grain_ms * 0.001 * SR))
    p_scale = rate / SR
    out = zeros(n)
    g = 0.0
    first = True
    for i in range(n):
        d = density[i]
        if first and d >= 0.5:
            # The first wall hit lands at once, a little louder than the
            # steady stream of beads that follows it: a sharp onset.
            g += max(1.0, rate * grain_ms * 0.001)
            first = False
        elif d > 0.0 and r() < d * p_scale:
            g += (0.3 + 0.7 * r()) * d
        g *= dec
        out[i] = g * (2.0 * r() - 1.0)
    return out


def stereo_noise_pair(make, rng_l, rng_r, width):
    """A mono-compatible stereo pair: common part plus a little of an
    independent part per side (width 0 = mono)."""
    common = make(None)
    left = make(rng_l)
    right = make(rng_r)
    g = 1.0 / math.sqrt(1.0 + width * width)
    return ([g * (c + width * l) for c, l in zip(common, left)],
            [g * (c + width * r) for c, r in zip(common, right)])


def modal_stereo(n, modes, spread=0.12, seed=0):
    """Sum of damped modes, each panned slightly left or right (the mono
    sum L + R is the plain modal sum, so mono compatibility is perfect)."""
    rng = random.Random(seed)
    left = zeros(n)
    right = zeros(n)
    for m in modes:
        m = dict(m)
        f = m.pop("f")
        a = m.pop("a")
        tau = m.pop("tau")
        sig = mode(n, f, a, tau, **m)
        p = spread * (2.0 * rng.random() - 1.0)
        add_into(left, sig, 1.0 - p)
        add_into(right, sig, 1.0 + p)
    return left, right


# --------------------------------------------------------------------------
# Finishing: DC blocking, onset, tail to true silence, normalisation.

def finish(lr, n, fade_start, fade_end, hp=20.0, rise=0.0005):
    """Make one stereo sound of exactly n frames ready to ship.

    - A raised-cosine rise of `rise` seconds from exactly 0 at frame 0.
    - Then a 2nd-order high-pass at `hp` Hz removes DC (and sub-sonic
      rumble); after the rise so that the onset keeps zero mean.
    - A raised-cosine fade from `fade_start` to `fade_end` seconds, exact
      zeros from there on (the sound has already decayed below about
      -50 dB by then; the fade only guarantees digital silence).
    - Peak normalised to PEAK.
    """
    out = []
    fs = int(fade_start * SR)
    fe = int(fade_end * SR)
    assert 0 < fs < fe < n - int(0.005 * SR), "tail must end before the end"
    att = max(1, int(rise * SR))
    for ch in lr:
        ch = list(ch[:n]) + [0.0] * max(0, n - len(ch))
        for i in range(att):
            ch[i] *= 0.5 - 0.5 * math.cos(math.pi * i / att)
        ch = highpass(ch, hp, 0.7071)
        for i in range(fs, fe):
            ch[i] *= 0.5 + 0.5 * math.cos(math.pi * (i - fs) / (fe - fs))
        for i in range(fe, n):
            ch[i] = 0.0
        out.append(ch)
    pk = peak_of(*out)
    g = PEAK / pk
    return [scaled(ch, g) for ch in out]


# --------------------------------------------------------------------------
# The sounds. Each function returns an unfinished (left, right) pair and the
# fade window used by finish().

def snd_click(n):
    # Mechanical metronome tick: a few stiff, fast-decaying high-mid modes
    # plus a 1 ms band-limited noise snap.
    rng = random.Random(1001)
    l, r = modal_stereo(n, [
        dict(f=1850.0, a=1.0, tau=0.009),
        dict(f=3120.0, a=0.55, tau=0.006),
        dict(f=4630.0, a=0.25, tau=0.004),
        dict(f=960.0, a=0.30, tau=0.012),
    ], spread=0.08, seed=1)
    snap = mul(bandpass(white(n, rng), 3500.0, 0.9), exp_env(n, 0.0012))
    add_into(l, snap, 0.6)
    add_into(r, snap, 0.6)
    return (l, r), 0.12, 0.20


def snd_beep(n):
    # Classic electronic metronome beep: 1 kHz sine with a touch of the
    # 2nd and 3rd harmonics, 0.8 ms rise, 70 ms hold, 20 ms release.
    out = zeros(n)
    f = 1000.0
    w = TWO_PI * f / SR
    rise = int(0.0008 * SR)
    hold = int(0.070 * SR)
    rel = int(0.020 * SR)
    for i in range(rise + hold + rel):
        if i < rise:
            e = 0.5 - 0.5 * math.cos(math.pi * i / rise)
        elif i < rise + hold:
            e = 1.0 - 0.15 * (i - rise) / hold
        else:
            k = i - rise - hold
            e = 0.85 * (0.5 + 0.5 * math.cos(math.pi * k / rel))
        ph = w * i
        out[i] = e * (math.sin(ph) + 0.08 * math.sin(2 * ph)
                      + 0.04 * math.sin(3 * ph))
    return (out, list(out)), 0.15, 0.25


def snd_blip(n):
    # Soft, short electronic blip: a sine dropping from ~1.9 kHz to 1.5 kHz
    # with a quick exponential decay; gentle enough for ghost notes.
    a = mode(n, 1500.0, 1.0, 0.014, sweep=0.28, sweep_tau=0.006)
    b = mode(n, 3000.0, 0.10, 0.007, sweep=0.28, sweep_tau=0.006)
    s = add_into(a, b)
    return (s, list(s)), 0.12, 0.20


def snd_klop(n):
    # Knuckle knock / tongue "clop": hollow low-mid resonance with a small
    # pitch drop, short upper modes and a woody contact noise.
    rng = random.Random(1004)
    l, r = modal_stereo(n, [
        dict(f=430.0, a=1.0, tau=0.030, sweep=0.22, sweep_tau=0.008),
        dict(f=1190.0, a=0.35, tau=0.012, sweep=0.10, sweep_tau=0.006),
        dict(f=2270.0, a=0.14, tau=0.006),
        dict(f=3400.0, a=0.05, tau=0.004),
    ], spread=0.10, seed=4)
    knock = mul(bandpass(white(n, rng), 1600.0, 1.2), exp_env(n, 0.0025))
    add_into(l, knock, 0.35)
    add_into(r, knock, 0.35)
    return (l, r), 0.20, 0.32


def snd_bottle(n):
    # Tapped glass bottle: clear, slightly inharmonic glass modes that ring
    # for a while, plus a tiny hard "tink" at the contact.
    rng = random.Random(1005)
    l, r = modal_stereo(n, [
        dict(f=1380.0, a=1.0, tau=0.075),
        dict(f=3340.0, a=0.32, tau=0.040),
        dict(f=5890.0, a=0.13, tau=0.020, attack=0.0003),
        dict(f=8570.0, a=0.05, tau=0.010, attack=0.0003),
        dict(f=1392.0, a=0.25, tau=0.060),   # split degenerate mode: shimmer
    ], spread=0.15, seed=5)
    tink = mul(highpass(white(n, rng), 3000.0), exp_env(n, 0.0008))
    add_into(l, tink, 0.12)
    add_into(r, tink, 0.12)
    return (l, r), 0.36, 0.46


def snd_claves(n):
    # Two hardwood sticks: one dominant mode near 2.5 kHz with a short
    # ring, a weak inharmonic upper mode and a brief contact noise.
    rng = random.Random(1006)
    l, r = modal_stereo(n, [
        dict(f=2480.0, a=1.0, tau=0.045),
        dict(f=6720.0, a=0.10, tau=0.009, attack=0.0002),
        dict(f=1130.0, a=0.06, tau=0.010),
    ], spread=0.08, seed=6)
    hit = mul(bandpass(white(n, rng), 4000.0, 1.0), exp_env(n, 0.0008))
    add_into(l, hit, 0.25)
    add_into(r, hit, 0.25)
    return (l, r), 0.30, 0.42


def snd_cowbell(n):
    # Cowbell in the classic two-oscillator style: strong partials at 540 Hz
    # and 800 Hz, their 3rd and 5th harmonics (band-limited square-ish
    # colour, no aliasing), a fast first decay and a longer ring.
    left = zeros(n)
    right = zeros(n)
    parts = []
    for f0, a0, pan in ((540.0, 0.85, -0.08), (800.0, 1.0, 0.08)):
        for h, ah in ((1, 1.0), (3, 0.30), (5, 0.12)):
            parts.append((f0 * h, a0 * ah, pan))
    for f, a, pan in parts:
        fast = mode(n, f, a * 0.55, 0.018 / (1 + 0.15 * (f / 1000.0)))
        slow = mode(n, f, a * 0.45, 0.110 / (1 + 0.35 * (f / 1000.0)))
        s = add_into(fast, slow)
        add_into(left, s, 1.0 - pan)
        add_into(right, s, 1.0 + pan)
    # A little band-pass emphasis around 2.6 kHz, like the 808's filter.
    left = peaking(left, 2600.0, 0.8, 3.0)
    right = peaking(right, 2600.0, 0.8, 3.0)
    return (left, right), 0.36, 0.46


def snd_block(n):
    # Woodblock: hollow "tok" around 1 kHz with inharmonic wooden upper
    # modes that die quickly, plus a short contact click.
    rng = random.Random(1008)
    l, r = modal_stereo(n, [
        dict(f=1020.0, a=1.0, tau=0.032, sweep=0.04, sweep_tau=0.004),
        dict(f=1760.0, a=0.32, tau=0.016),
        dict(f=2840.0, a=0.22, tau=0.009),
        dict(f=4350.0, a=0.08, tau=0.005, attack=0.0002),
    ], spread=0.10, seed=8)
    hit = mul(bandpass(white(n, rng), 2500.0, 1.0), exp_env(n, 0.0010))
    add_into(l, hit, 0.25)
    add_into(r, hit, 0.25)
    return (l, r), 0.22, 0.34


def _shaker(n, seed, centre, q, hp_freq, lp_freq, tau, tail_tau, tail_gain,
            rate, width=0.35):
    # Density envelope: a sharp onset (beads hitting the shell), a decaying
    # body and a grainy tail.
    dens = zeros(n)
    on = max(1, int(0.0008 * SR))
    d1 = math.exp(-1.0 / (tau * SR))
    d2 = math.exp(-1.0 / (tail_tau * SR))
    e1 = 1.0
    e2 = tail_gain
    for i in range(n):
        v = e1 + e2
        if i < on:
            v *= i / on
        dens[i] = min(1.0, v)
        e1 *= d1
        e2 *= d2

    def make(rng):
        g = grains(n, random.Random(seed if rng is None else rng.getrandbits(32)),
                   dens, grain_ms=0.5, rate=rate)
        g = highpass(g, hp_freq)
        g = bandpass(g, centre, q) if q else g
        g = lowpass(g, lp_freq)
        return g

    rl = random.Random(seed + 1)
    rr = random.Random(seed + 2)
    return stereo_noise_pair(make, rl, rr, width)


def snd_big_shaker(n):
    # Big shaker: lots of beads, a fuller and slightly lower colour.
    l, r = _shaker(n, 1009, centre=4200.0, q=0.7, hp_freq=1500.0,
                   lp_freq=11000.0, tau=0.055, tail_tau=0.11, tail_gain=0.35,
                   rate=14000.0)
    return (l, r), 0.33, 0.43


def snd_small_shaker(n):
    # Small shaker (egg): brighter, tighter and shorter.
    l, r = _shaker(n, 1010, centre=6500.0, q=0.9, hp_freq=3000.0,
                   lp_freq=13000.0, tau=0.030, tail_tau=0.060, tail_gain=0.25,
                   rate=9000.0)
    return (l, r), 0.22, 0.32


def _jingle(n, rng, t0, amp, tau_scale, bounces=3):
    """One pair of tambourine zils: a cluster of inharmonic metal modes,
    struck at t0 and again by a few weaker bounces of the two discs against
    each other a few ms later (the rattle that makes a jingle a jingle)."""
    base = (3950.0, 5100.0, 6350.0, 7300.0, 8450.0, 9700.0, 10900.0,
            12300.0, 13600.0)
    amps = (0.8, 1.0, 0.85, 0.7, 0.55, 0.45, 0.35, 0.25, 0.15)
    taus = (0.060, 0.050, 0.045, 0.038, 0.032, 0.026, 0.022, 0.018, 0.015)
    scale = 0.88 + 0.24 * rng.random()
    freqs = [f * scale * (0.97 + 0.06 * rng.random()) for f in base]
    out = zeros(n)
    t = t0
    a_hit = amp
    for b in range(bounces + 1):
        for f, a, tau in zip(freqs, amps, taus):
            if f > 15500.0:
                continue
            add_into(out, mode(n, f, a_hit * a * (0.5 + 0.5 * rng.random()),
                               tau * tau_scale * (0.8 + 0.4 * rng.random()),
                               delay=t, attack=0.0002))
        t += 0.004 + 0.018 * rng.random()
        a_hit *= 0.25 + 0.25 * rng.random()
    return out


def _tambo(n, seed, hits, tau_scale, rattle_gain, rattle_tau):
    """Jingles struck at the given (time, amplitude) pairs, each panned a
    little, over a bed of bright rattle noise; returns (left, right)."""
    rng = random.Random(seed)
    left = zeros(n)
    right = zeros(n)
    for t0, amp in hits:
        j = _jingle(n, rng, t0, amp, tau_scale)
        pan = 0.25 * (2.0 * rng.random() - 1.0)
        add_into(left, j, 1.0 - pan)
        add_into(right, j, 1.0 + pan)
    rattle = _shaker(n, seed + 100, centre=8000.0, q=0.8, hp_freq=5000.0,
                     lp_freq=14000.0, tau=rattle_tau, tail_tau=2 * rattle_tau,
                     tail_gain=0.3, rate=12000.0)
    g = rattle_gain * peak_of(left, right) / peak_of(*rattle)
    add_into(left, rattle[0], g)
    add_into(right, rattle[1], g)
    return lowpass(left, 15000.0), lowpass(right, 15000.0)


def snd_tambo_shake(n):
    # Tambourine shaken once: ten jingle pairs hitting over ~70 ms, loudest
    # first, over a bed of bright metallic rattle noise.
    rng = random.Random(1011)
    times = [0.0] + sorted(0.070 * rng.random() ** 1.5 for _ in range(9))
    hits = [(t, 1.0 if k == 0 else 0.75 * math.exp(-t / 0.05))
            for k, t in enumerate(times)]
    left, right = _tambo(n, 1111, hits, 0.8, 0.7, 0.035)
    return (left, right), 0.30, 0.40


def snd_tambo_strike(n):
    # Tambourine struck on the head: a short skin thump plus all jingles
    # at once (a few ms apart), ringing longer than in the shake.
    rng = random.Random(1012)
    hits = [(0.0 if k == 0 else 0.006 * rng.random(), 1.0 if k == 0 else 0.8)
            for k in range(8)]
    left, right = _tambo(n, 1212, hits, 1.0, 0.45, 0.05)
    pk_j = peak_of(left, right)
    thump = add_into(mode(n, 235.0, 1.0, 0.022, sweep=0.15, sweep_tau=0.006),
                     mode(n, 520.0, 0.4, 0.010))
    slap = mul(bandpass(white(n, rng), 1800.0, 0.8), exp_env(n, 0.003))
    add_into(thump, slap, 0.5)
    add_into(left, thump, 0.55 * pk_j)
    add_into(right, thump, 0.55 * pk_j)
    return (left, right), 0.34, 0.44


# Drum kit pieces. They return unfinished stereo pairs normalised to peak 1
# so the layered sounds can mix them with fixed ratios.

def _norm(lr):
    pk = peak_of(*lr)
    return [scaled(ch, 1.0 / pk) for ch in lr]


def acc_kick(n):
    # Acoustic kick: head fundamental sweeping ~95 -> 54 Hz, a shell
    # overtone, a boxy low-mid knock and the beater's felt click.
    rng = random.Random(1013)
    body = mode(n, 54.0, 1.0, 0.085, sweep=0.75, sweep_tau=0.030)
    add_into(body, mode(n, 87.0, 0.30, 0.045, sweep=0.5, sweep_tau=0.02))
    add_into(body, mode(n, 310.0, 0.22, 0.014, sweep=0.2, sweep_tau=0.005))
    beater = mul(bandpass(white(n, rng), 3000.0, 0.8), exp_env(n, 0.0035))
    beater = lowpass(beater, 8000.0)
    add_into(body, beater, 0.22)
    body = soft_clip(scaled(body, 1.0 / peak_of(body)), 1.2)
    return _norm((body, list(body)))


def acc_snare(n):
    # Acoustic snare: drum-head modes (~190 Hz family, Bessel-like ratios),
    # stick attack, and the snare wires as band-limited noise that rings
    # longer than the head. The wires are slightly decorrelated per side.
    rng = random.Random(1014)
    head = mode(n, 188.0, 1.0, 0.060, sweep=0.12, sweep_tau=0.006)
    add_into(head, mode(n, 299.0, 0.45, 0.040))
    add_into(head, mode(n, 402.0, 0.25, 0.028))
    add_into(head, mode(n, 432.0, 0.18, 0.022))
    stick = mul(bandpass(white(n, rng), 3800.0, 0.9), exp_env(n, 0.0025))

    wires_env = exp_env(n, 0.105, rise=0.0008)
    for i in range(n):  # a quick burst on top of the ring
        wires_env[i] *= 1.0 + 1.2 * math.exp(-i / (0.012 * SR))

    def make(r):
        src = white(n, random.Random(14141) if r is None else r)
        w = highpass(src, 1400.0, 0.8)
        w = peaking(w, 5000.0, 0.9, 4.0)
        w = lowpass(w, 10000.0)
        return mul(w, wires_env)

    wl, wr = stereo_noise_pair(make, random.Random(14142),
                               random.Random(14143), 0.3)
    gw = 0.9 * peak_of(head) / peak_of(wl, wr)
    left = zeros(n)
    right = zeros(n)
    for ch, w in ((left, wl), (right, wr)):
        add_into(ch, head)
        add_into(ch, stick, 0.5)
        add_into(ch, w, gw)
    return _norm((left, right))


def acc_hat(n):
    # Closed acoustic hi-hat: a cloud of inharmonic metal partials between
    # 5 and 14 kHz plus high-passed noise, a fast "chick" and a ~30 ms ring.
    rng = random.Random(1015)
    metal = zeros(n)
    for _ in range(16):
        f = 5000.0 * (14000.0 / 5000.0) ** rng.random()
        add_into(metal, mode(n, f, 0.3 + 0.7 * rng.random(),
                             0.010 + 0.012 * rng.random(), attack=0.0003))
    env = exp_env(n, 0.030, rise=0.0004)
    for i in range(n):
        env[i] *= 1.0 + 1.5 * math.exp(-i / (0.004 * SR))

    def make(r):
        src = white(n, random.Random(15151) if r is None else r)
        h = highpass(highpass(src, 6000.0), 6000.0)
        h = peaking(h, 9500.0, 1.0, 3.0)
        return mul(lowpass(h, 15000.0), env)

    nl, nr = stereo_noise_pair(make, random.Random(15152),
                               random.Random(15153), 0.35)
    metal = highpass(metal, 3000.0)
    gm = 0.35 * peak_of(nl, nr) / peak_of(metal)
    left = add_into(list(nl), metal, gm)
    right = add_into(list(nr), metal, gm)
    return _norm((left, right))


def e_kick(n):
    # Electronic (909-style) kick: sine swept fast from ~230 to 50 Hz,
    # short decay, soft saturation for punch, and a filtered noise click.
    rng = random.Random(1017)
    body = mode(n, 50.0, 1.0, 0.045, sweep=3.6, sweep_tau=0.011)
    click = mul(lowpass(white(n, rng), 5000.0), exp_env(n, 0.0015))
    add_into(body, click, 0.18)
    body = soft_clip(scaled(body, 1.0 / peak_of(body)), 1.8)
    body = mul(body, tail_shape(n, 0.050, 0.025))
    return _norm((body, list(body)))


def e_snare(n):
    # Electronic (909-style) snare: two tuned tones with a small pitch drop
    # plus high-passed noise with a slightly longer decay.
    shape = tail_shape(n, 0.040, 0.022)
    tone = mode(n, 185.0, 1.0, 0.024, sweep=0.18, sweep_tau=0.005)
    add_into(tone, mode(n, 330.0, 0.6, 0.018, sweep=0.12, sweep_tau=0.005))
    tone = mul(tone, shape)
    env = mul(exp_env(n, 0.026, rise=0.0004), shape)

    def make(r):
        src = white(n, random.Random(18181) if r is None else r)
        s = highpass(src, 1800.0, 0.8)
        s = lowpass(s, 11000.0)
        return mul(s, env)

    nl, nr = stereo_noise_pair(make, random.Random(18182),
                               random.Random(18183), 0.25)
    gn = 1.1 * peak_of(tone) / peak_of(nl, nr)
    left = add_into(list(tone), nl, gn)
    right = add_into(list(tone), nr, gn)
    return _norm((left, right))


def e_hat(n):
    # Electronic (808-style) closed hat: six detuned square waves built
    # additively (band-limited, no aliasing) through a high band-pass,
    # plus a little noise, with a very short decay.
    rng = random.Random(1019)
    metal = zeros(n)
    nyq_limit = 18000.0
    for f0 in (205.3, 304.4, 369.6, 522.7, 540.0, 800.0):
        ph0 = TWO_PI * rng.random()
        h = 1
        while f0 * h < nyq_limit:
            w = TWO_PI * f0 * h / SR
            a = 1.0 / h
            for i in range(n):
                metal[i] += a * math.sin(ph0 * h + w * i)
            h += 2
    metal = highpass(highpass(metal, 7000.0), 7000.0)
    metal = bandpass(metal, 10000.0, 0.9)
    env = exp_env(n, 0.011, rise=0.0004)
    metal = mul(metal, env)

    def make(r):
        src = white(n, random.Random(19191) if r is None else r)
        return mul(lowpass(highpass(src, 7500.0), 15000.0), env)

    nl, nr = stereo_noise_pair(make, random.Random(19192),
                               random.Random(19193), 0.3)
    gm = 1.2 * peak_of(nl, nr) / peak_of(metal)
    left = add_into(list(nl), metal, gm)
    right = add_into(list(nr), metal, gm)
    return _norm((left, right))


def layer(a, b, gb):
    return [add_into(list(x), y, gb) for x, y in zip(a, b)]


# Fade windows of the drum pieces (seconds), chosen where each has already
# decayed below about -50 dB.
def snd_acc_kick(n):
    return acc_kick(n), 0.50, 0.64


def snd_acc_snare(n):
    return acc_snare(n), 0.42, 0.53


def snd_acc_hat(n):
    return acc_hat(n), 0.19, 0.26


def snd_acc_kh(n):
    return layer(acc_kick(n), acc_hat(n), 0.55), 0.50, 0.64


def snd_acc_sh(n):
    return layer(acc_snare(n), acc_hat(n), 0.45), 0.42, 0.53


def snd_e_kick(n):
    return e_kick(n), 0.115, 0.165


def snd_e_snare(n):
    return e_snare(n), 0.080, 0.112


def snd_e_hat(n):
    return e_hat(n), 0.060, 0.095


def snd_e_kh(n):
    return layer(e_kick(n), e_hat(n), 0.55), 0.115, 0.165


def snd_e_sh(n):
    return layer(e_snare(n), e_hat(n), 0.45), 0.080, 0.112


GENERATORS = [
    snd_click, snd_beep, snd_blip, snd_klop, snd_bottle, snd_claves,
    snd_cowbell, snd_block, snd_big_shaker, snd_small_shaker,
    snd_tambo_shake, snd_tambo_strike, snd_acc_kick, snd_acc_snare,
    snd_acc_hat, snd_acc_kh, snd_acc_sh, snd_e_kick, snd_e_snare, snd_e_hat,
    snd_e_kh, snd_e_sh,
]

# High-pass corner for DC removal: low for the kicks, higher for the rest.
HP_FREQ = {"ACC KICK.wav": 20.0, "ACC K&H.wav": 20.0, "E KICK.wav": 20.0,
           "E K&H.wav": 20.0}


# --------------------------------------------------------------------------
# Output.

def to_pcm(channels, bits):
    """Interleave float channels into little-endian PCM bytes."""
    full = (1 << (bits - 1)) - 1
    left, right = channels
    if bits == 16:
        vals = []
        for a, b in zip(left, right):
            vals.append(max(-full - 1, min(full, int(round(a * full)))))
            vals.append(max(-full - 1, min(full, int(round(b * full)))))
        return struct.pack("<%dh" % len(vals), *vals)
    if bits == 24:
        out = bytearray()
        for a, b in zip(left, right):
            for v in (a, b):
                q = max(-full - 1, min(full, int(round(v * full))))
                out += (q & 0xFFFFFF).to_bytes(3, "little")
        return bytes(out)
    raise ValueError("unsupported bit depth %d" % bits)


def wav_bytes(channels, bits):
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(bits // 8)
        w.setframerate(SR)
        w.writeframes(to_pcm(channels, bits))
    return buf.getvalue()


def render_all():
    """[(fileName, bits, frames, [left, right])] in table order."""
    assert len(TABLE) == len(GENERATORS) == 22
    sounds = []
    for (name, bits, frames), gen in zip(TABLE, GENERATORS):
        lr, fs, fe = gen(frames)
        chans = finish(lr, frames, fs, fe, hp=HP_FREQ.get(name, 30.0))
        assert len(chans[0]) == len(chans[1]) == frames
        sounds.append((name, bits, frames, chans))
    return sounds


def describe(sound):
    name, bits, frames, (l, r) = sound
    pk = peak_of(l, r)
    rms = math.sqrt(sum(v * v for v in l + r) / (2 * frames))
    dc = sum(l + r) / (2 * frames)
    last = frames
    while last > 0 and l[last - 1] == 0.0 and r[last - 1] == 0.0:
        last -= 1
    mono = [(a + b) * 0.5 for a, b in zip(l, r)]
    mono_rms = math.sqrt(sum(v * v for v in mono) / frames)
    return ("%-18s %2d-bit %6d fr  peak %.3f  rms %6.1f dBFS  dc %+.1e  "
            "mono/stereo rms %.2f  silent from %.3f s of %.3f s" % (
                name, bits, frames, pk, 20 * math.log10(rms), dc,
                mono_rms / rms, last / SR, frames / SR))


def write_zip(path, sounds):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED,
                         compresslevel=9) as z:
        for name, bits, _frames, chans in sounds:
            info = zipfile.ZipInfo(name, date_time=ZIP_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            z.writestr(info, wav_bytes(chans, bits), compresslevel=9)


def write_audition(path, sounds, gap=0.35):
    gap_n = int(gap * SR)
    left = zeros(int(0.2 * SR))
    right = zeros(int(0.2 * SR))
    for _name, _bits, _frames, (l, r) in sounds:
        left += l + zeros(gap_n)
        right += r + zeros(gap_n)
    with open(path, "wb") as f:
        f.write(wav_bytes((left, right), 16))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", help="write the 22-entry zip archive here")
    ap.add_argument("--audition", help="write one WAV playing all 22 sounds "
                    "in table order with 0.35 s gaps")
    ap.add_argument("--wav-dir", help="also write each sound as a WAV file "
                    "into this existing folder (for inspection)")
    ap.add_argument("--quiet", action="store_true", help="no statistics")
    args = ap.parse_args(argv)

    if not (args.out or args.audition or args.wav_dir):
        for i, (name, bits, frames) in enumerate(TABLE):
            print("%2d  %-18s %2d-bit %6d frames" % (i, name, bits, frames))
        print("nothing written; use --out, --audition or --wav-dir")
        return 0

    sounds = render_all()
    if not args.quiet:
        for s in sounds:
            print(describe(s))
    if args.out:
        write_zip(args.out, sounds)
    if args.audition:
        write_audition(args.audition, sounds)
    if args.wav_dir:
        import os
        for name, bits, _frames, chans in sounds:
            with open(os.path.join(args.wav_dir, name), "wb") as f:
                f.write(wav_bytes(chans, bits))
    return 0


if __name__ == "__main__":
    sys.exit(main())
