"""Passengers' voices: a playful babble in no language, sung by a small source-filter
synthesizer rather than read out by a text-to-speech voice.

Each line is a few syllables (a consonant and a vowel) on a pitch contour that says what the
passenger means: a call rises and holds, a haggle asks (up at the end), a complaint is quick,
high and falls, thanks are warm and settle down. The voice is a glottal pulse with a little
jitter, shimmer, vibrato and breath, shaped by three formant resonators that glide from vowel
to vowel; consonants are short bursts of shaped noise. Three speakers differ in pitch, vocal
tract length and pace.

usage: babble.py OUT_DIR   writes call_N, bargain_N, complain_N and thanks_N (N = 1..3) as
22.05 kHz mono 16-bit WAV. Pure Python (no packages), the same bytes on every run.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050

# Vowel formants (Hz) and bandwidths for an adult male tract; speakers scale them.
VOWELS = {
    "a": ((730, 80), (1250, 90), (2550, 120)),
    "e": ((500, 70), (1800, 100), (2500, 120)),
    "i": ((300, 60), (2250, 100), (3000, 140)),
    "o": ((520, 70), (900, 80), (2450, 120)),
    "u": ((340, 60), (800, 80), (2300, 120)),
}
# Consonants: (noise centre Hz, bandwidth, seconds, loudness, voiced) - a burst or a hiss.
CONSONANTS = {
    "b": (600, 600, 0.018, 0.25, True), "d": (2200, 1500, 0.016, 0.3, True),
    "g": (1500, 800, 0.02, 0.3, True), "t": (3500, 2500, 0.02, 0.45, False),
    "k": (2000, 1200, 0.025, 0.45, False), "p": (900, 900, 0.018, 0.35, False),
    "s": (5500, 2500, 0.07, 0.35, False), "sh": (3000, 1500, 0.07, 0.4, False),
    "ch": (3200, 1800, 0.05, 0.45, False), "j": (2800, 1500, 0.035, 0.3, True),
    "n": (250, 200, 0.04, 0.25, True), "m": (250, 200, 0.045, 0.25, True),
    "l": (400, 300, 0.035, 0.2, True), "r": (1300, 500, 0.025, 0.2, True),
    "h": (1500, 2000, 0.04, 0.15, False), "y": (2200, 600, 0.03, 0.15, True),
}
ONSETS = ["b", "d", "g", "t", "k", "p", "s", "sh", "ch", "j", "n", "m", "l", "r", "h", "y"]

SPEAKERS = [
    # base pitch (Hz), formant scale, syllables per second, breathiness
    dict(f0=118, scale=1.0, rate=6.0, breath=0.05),   # a young man
    dict(f0=215, scale=1.17, rate=6.6, breath=0.09),  # a woman
    dict(f0=100, scale=0.95, rate=5.2, breath=0.07),  # an older man
]

# Intent: syllable count, contour (pitch ratio at each syllable's start, end), loudness, final
# vowel length factor. Contours are written for the count given and stretched otherwise.
INTENTS = {
    "call": dict(syllables=(4, 5), shape=[1.15, 1.3, 1.2, 1.45, 1.6], level=1.0, last=2.4),
    "bargain": dict(syllables=(5, 7), shape=[1.0, 1.1, 0.95, 1.0, 0.9, 1.1, 1.4], level=0.8,
                    last=1.8),
    "complain": dict(syllables=(4, 6), shape=[1.55, 1.6, 1.45, 1.35, 1.2, 1.0], level=1.0,
                     last=1.4),
    "thanks": dict(syllables=(4, 6), shape=[1.1, 1.2, 1.05, 1.0, 0.9, 0.8], level=0.75,
                   last=2.0),
}


class Resonator:
    """A two-pole resonator (one formant), retuned per sample without clicks."""

    def __init__(self):
        self.y1 = self.y2 = 0.0

    def run(self, x, freq, bw):
        r = math.exp(-math.pi * bw / RATE)
        c = -r * r
        b = 2 * r * math.cos(2 * math.pi * freq / RATE)
        a = 1 - b - c
        y = a * x + b * self.y1 + c * self.y2
        self.y2, self.y1 = self.y1, y
        return y


def syllables(rand, count):
    vowels = list(VOWELS)
    out = []
    for _ in range(count):
        onset = rand.choice(ONSETS) if rand.random() < 0.85 else ""
        out.append((onset, rand.choice(vowels)))
    return out


def line(speaker, intent, seed):
    rand = random.Random(seed)
    sp, it = SPEAKERS[speaker], INTENTS[intent]
    n = rand.randint(*it["syllables"])
    syl = syllables(rand, n)
    shape = it["shape"]
    contour = [shape[min(len(shape) - 1, round(i * (len(shape) - 1) / max(1, n - 1)))] *
               (1 + rand.uniform(-0.05, 0.05)) for i in range(n)]
    # Timeline of targets: per syllable its consonant, then its vowel.
    base = 1.0 / sp["rate"]
    segments = []
    for i, (onset, vowel) in enumerate(syl):
        length = base * rand.uniform(0.8, 1.2) * (it["last"] if i == n - 1 else 1)
        segments.append((onset, vowel, length, contour[i],
                         contour[i + 1] if i + 1 < n else contour[i] * (0.92 if intent != "bargain" else 1.12)))
    total = sum(s[2] for s in segments) + 0.15
    samples = [0.0] * int(total * RATE)
    res = [Resonator() for _ in range(3)]
    noise_res = Resonator()
    phase = 0.0
    t0 = 0.0
    vib_phase = rand.uniform(0, 6.28)
    jitter = 0.0
    prev_formants = None
    idx = 0
    for si, (onset, vowel, length, p_start, p_end) in enumerate(segments):
        formants = [(f * sp["scale"], bw) for f, bw in VOWELS[vowel]]
        cons = CONSONANTS.get(onset)
        cons_len = cons[2] if cons else 0.0
        count = int(length * RATE)
        for k in range(count):
            t = k / RATE
            u = k / count
            # Formants glide from the last vowel over the first 40 % of this one.
            g = min(1.0, u / 0.4) if prev_formants else 1.0
            g = g * g * (3 - 2 * g)
            fm = [(a[0] + (b[0] - a[0]) * g, a[1] + (b[1] - a[1]) * g)
                  for a, b in zip(prev_formants or formants, formants)]
            # Pitch: the syllable's glide, a slow vibrato, a wandering jitter.
            vib = 1 + 0.012 * math.sin(vib_phase)
            vib_phase += 2 * math.pi * 5.2 / RATE
            jitter += (rand.uniform(-1, 1) * 0.002 - jitter * 0.01)
            f0 = sp["f0"] * (p_start + (p_end - p_start) * u) * vib * (1 + jitter)
            phase += f0 / RATE
            if phase >= 1:
                phase -= 1
            # Glottal pulse: a rounded open phase and a sharp close, rich in harmonics.
            open_q = 0.6
            src = (math.sin(math.pi * phase / open_q) ** 2 if phase < open_q else 0.0)
            src = src - 0.38
            shimmer = 1 + rand.uniform(-0.04, 0.04)
            breath = rand.uniform(-1, 1) * sp["breath"]
            # Loudness: the voice starts after the consonant and rounds off at the end.
            voiced_from = cons_len * (0.4 if cons and cons[4] else 1.0)
            if t < voiced_from:
                amp = 0.15 if cons and cons[4] else 0.0
            else:
                rise = min(1.0, (t - voiced_from) / 0.025)
                fall = min(1.0, (length - t) / (0.06 if si == len(segments) - 1 else 0.02))
                amp = rise * max(0.0, fall)
            x = (src * shimmer + breath) * amp
            y = sum(r.run(x, f, bw) * w for r, (f, bw), w in zip(res, fm, (1.0, 0.55, 0.25)))
            if cons and t < cons_len:
                burst = rand.uniform(-1, 1) * cons[3] * (1 - t / cons_len) ** 0.5
                y += noise_res.run(burst, cons[0] * sp["scale"], cons[1]) * 0.6
            if idx < len(samples):
                samples[idx] = y * it["level"]
            idx += 1
        prev_formants = formants
        t0 += length
    # A touch of room: a short echo, then normalise to -3 dBFS.
    d = int(0.023 * RATE)
    for i in range(len(samples) - 1, d - 1, -1):
        samples[i] += samples[i - d] * 0.18
    peak = max(abs(s) for s in samples) or 1
    return [s / peak * 0.707 for s in samples]


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


if __name__ == "__main__":
    out = sys.argv[1]
    for intent_i, intent in enumerate(INTENTS):
        for speaker in range(3):
            seed = 1000 * intent_i + 17 * speaker + 3
            write(os.path.join(out, f"{intent}_{speaker + 1}.wav"), line(speaker, intent, seed))
