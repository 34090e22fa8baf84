"""Writing music in text: melodies in scale degrees, chords by name, drum patterns as strings.

A melody is a string of tokens, one eighth note each unless a length follows:
    "5 6 5 3 2:2 1:4 . 3"
    digits 1-7   scale degree of the track's mode; ' raises an octave, , lowers one (5' 1,)
    b / #        flatten or sharpen the degree by a semitone (b7, #4)
    :N           length in eighths (1:4 is a half note); "-" holds the previous note an eighth
    .            an eighth of rest
A drum pattern is one character per sixteenth: X loud, x normal, o soft, . nothing.
"""

MODES = {
    "major": (0, 2, 4, 5, 7, 9, 11),       # Bilawal
    "mixolydian": (0, 2, 4, 5, 7, 9, 10),  # Khamaj
    "dorian": (0, 2, 3, 5, 7, 9, 10),      # Kafi
}


class Key:
    def __init__(self, root, mode):
        self.root = root  # MIDI note of degree 1 in the melody's middle octave
        self.steps = MODES[mode]

    def pitch(self, degree, octave=0, accidental=0):
        d = degree - 1
        return self.root + 12 * (octave + d // 7) + self.steps[d % 7] + accidental

    def chord(self, degree, octave=-1, seventh=False):
        """The triad (or seventh chord) built on `degree` from the mode's own notes."""
        out = [self.pitch(degree + i, octave) for i in (0, 2, 4)]
        if seventh:
            out.append(self.pitch(degree + 6, octave))
        return out


def parse(melody):
    """[(start_eighth, length_eighths, degree, octave, accidental)] with None for rests."""
    notes = []
    t = 0
    for tok in melody.replace("|", " | ").split():
        if tok == "|":
            if t % 8:
                raise ValueError(f"bar {int(t // 8) + 1} of \"{melody[:30]}...\" is not 8 eighths")
            continue
        if tok == "-":
            if notes and notes[-1] is not None and notes[-1][0] + notes[-1][1] == t:
                s, n, d, o, a = notes[-1]
                notes[-1] = (s, n + 1, d, o, a)
            t += 1
            continue
        length = 1
        if ":" in tok:
            tok, n = tok.split(":")
            length = float(n)
        if tok == ".":
            t += length
            continue
        acc = 0
        while tok and tok[0] in "b#":
            acc += -1 if tok[0] == "b" else 1
            tok = tok[1:]
        octave = tok.count("'") - tok.count(",")
        degree = int(tok.strip("',"))
        notes.append((t, length, degree, octave, acc))
        t += length
    return [n for n in notes if n is not None], t


def bars(melody, first, last):
    """Bars `first` to `last` (from 0, `last` excluded) of a melody written with bar lines."""
    return "|".join([b for b in melody.split("|") if b.strip()][first:last]) + "|"


def play_melody(part, key, melody, start_beat, velocity=92, octave=0, slides=False,
                legato=0.92, accent_every=8):
    """Writes a parsed melody; returns its length in beats. With `slides` a long note after a
    leap starts a little flat and bends up to pitch, the way a sitar or shehnai slides."""
    notes, length = parse(melody)
    prev = None
    for s, n, d, o, a in notes:
        beat = start_beat + s / 2
        pitch = key.pitch(d, o + octave, a)
        v = velocity + (8 if s % accent_every == 0 else 0) - (6 if n < 1 else 0)
        if slides and prev is not None and n >= 2 and abs(pitch - prev) >= 2:
            part.bend(beat, -1.0 if pitch > prev else 1.0)
            part.bend(beat + 0.12, -0.5 if pitch > prev else 0.5)
            part.bend(beat + 0.22, 0.0)
        part.note(beat, n / 2 * legato, pitch, v)
        prev = pitch
    if slides:
        part.bend(start_beat + length / 2, 0.0)
    return length / 2


def drums(part, start_beat, bars, patterns, velocity=(110, 90, 62), beats_per_bar=4):
    """patterns: {drum key: pattern string of sixteenths}, repeated over `bars` bars."""
    loud, normal, soft = velocity
    for key, pattern in patterns.items():
        steps = len(pattern)
        per_bar = beats_per_bar * 4
        for bar in range(bars):
            for i in range(per_bar):
                c = pattern[(bar * per_bar + i) % steps]
                if c == ".":
                    continue
                v = {"X": loud, "x": normal, "o": soft}[c]
                part.note(start_beat + bar * beats_per_bar + i / 4, 0.24, key, v)
