"""The short musical effects, written as MIDI for the General MIDI soundfont.

usage: jingles.py OUT_DIR   writes chime.mid (a purchase) and fanfare.mid (an unlock, a level
cleared) into OUT_DIR; tools/make_sounds.sh renders them with fluidsynth.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi import Song  # noqa: E402

CELESTA, GLOCKENSPIEL, TRUMPET, BRASS, TIMPANI, SITAR = 8, 9, 56, 61, 47, 104
# Drum-kit keys.
CRASH, TAMBOURINE, HI_BONGO, LOW_CONGA, LOW_TOM = 49, 54, 60, 64, 45


def chime(path):
    # A bright rising G major arpeggio on celesta over a glockenspiel sparkle: coins spent well.
    s = Song(bpm=150)
    cel = s.part("celesta", 0, CELESTA, volume=110, reverb=50)
    glo = s.part("glockenspiel", 1, GLOCKENSPIEL, volume=80, pan=80, reverb=60)
    for i, p in enumerate((79, 83, 86, 91)):
        cel.note(i * 0.25, 1.5 - i * 0.2, p, 100 + i * 6)
    glo.note(0.75, 1.2, 98, 90)
    glo.note(1.0, 1.2, 103, 80)
    s.write(path, end_beat=3.2)


def fanfare(path):
    # Two pick-up triplets and a held major chord: trumpets over a brass section, timpani roll,
    # a crash and a tambourine on the last chord.
    s = Song(bpm=132)
    tpt = s.part("trumpet", 0, TRUMPET, volume=112, pan=56, reverb=45)
    brs = s.part("brass", 1, BRASS, volume=96, pan=72, reverb=45)
    tim = s.part("timpani", 2, TIMPANI, volume=100, reverb=40)
    sit = s.part("sitar", 3, SITAR, volume=70, pan=40, reverb=50)
    drm = s.part("drums", 9, None, volume=90, reverb=40)
    t = 1 / 3
    line = [(0, t, 67), (t, t, 67), (2 * t, t, 67), (1, 0.5, 72), (1.5, 0.5, 76),
            (2, t, 74), (2 + t, t, 76), (2 + 2 * t, t, 77), (3, 3, 79)]
    for start, length, p in line:
        tpt.note(start, length * 0.95, p, 110 if length >= 1 else 96)
    for p in (60, 64, 67, 72):
        brs.note(1, 0.9, p - 12 if p < 64 else p - 12, 88)
        brs.note(3, 3, p, 96)
    for i in range(8):  # a roll into the last chord
        tim.note(2 + i / 8, 1 / 8, 43, 60 + i * 6)
    tim.note(3, 1.5, 36, 115)
    for i, p in enumerate((72, 76, 79, 84)):
        sit.note(3 + i * 0.125, 2, p, 80)
    drm.note(3, 2, CRASH, 100)
    drm.note(3, 0.5, LOW_TOM, 90)
    for i in range(6):
        drm.note(3 + i * 0.25, 0.2, TAMBOURINE, 70 - i * 6)
    s.write(path, end_beat=7.5)


if __name__ == "__main__":
    out = sys.argv[1]
    chime(os.path.join(out, "chime.mid"))
    fanfare(os.path.join(out, "fanfare.mid"))
