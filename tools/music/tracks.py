"""The game's three music tracks, each a full piece that loops: the menu, the town and the
countryside. Folk-pop of a sunny small town: sitar, shehnai and bansuri-like flute leads over a
harmonium-like reed organ, santoor-like dulcimer arpeggios, a bass and a tabla-and-dhol kit
played on the General MIDI drum keys.

usage: tracks.py OUT_DIR [NAME...]   writes NAME.mid for each track (all by default) and
NAME.loop, the loop's length in seconds. Each file holds the piece three times over, so the
render can take the middle pass, whose start carries the ring of the pass before it: the cut is
seamless (tools/make_music.sh). Tempos are chosen so a beat is a whole number of 64-sample
blocks at 48 kHz, so every pass is rendered alike.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi import Song  # noqa: E402
from score import Key, bars, drums, play_melody  # noqa: E402

# General MIDI programs.
DULCIMER, REED_ORGAN, ACCORDION, NYLON_GUITAR, STEEL_GUITAR = 15, 20, 21, 24, 25
ACOUSTIC_BASS, FINGER_BASS, PIZZICATO, STRINGS, SLOW_STRINGS = 32, 33, 45, 48, 49
FLUTE, PAN_FLUTE, SITAR, SHANAI, KALIMBA, MARIMBA = 73, 75, 104, 111, 108, 12
# General MIDI drum keys used as a tabla, a dhol and small hand percussion.
KICK, SIDE_STICK, CLAP, LOW_TOM, MID_TOM = 36, 37, 39, 45, 47
TAMBOURINE, HI_BONGO, LOW_BONGO, MUTE_CONGA, OPEN_CONGA, LOW_CONGA = 54, 60, 61, 62, 63, 64
CABASA, MARACAS, MUTE_TRIANGLE, OPEN_TRIANGLE, SHAKER, JINGLE_BELL = 69, 70, 80, 81, 82, 83

# Keherwa, the eight-beat tabla cycle (dha ge na tin | na ka dhi na), two cycles a bar.
KEHERWA = {LOW_CONGA: "X...o...x...o...", HI_BONGO: "..x.x.x...x.x.x.",
           MUTE_CONGA: "....o.......o..o", LOW_BONGO: "......o.......o."}
KEHERWA_LIGHT = {LOW_CONGA: "x.......o.......", HI_BONGO: "..o.o.o...o.o.o."}
# A bhangra-like dhol: the heavy dagga on the kick and low tom, the light tilli on a side stick.
DHOL = {KICK: "X.....x.X.....x.", LOW_TOM: "...x......x..x..", SIDE_STICK: "..x...x...x...xx",
        CLAP: "....X.......X...", TAMBOURINE: "o...o.o.o...o.o."}
FILL = {HI_BONGO: "xxoxxoxXxxoxXxXx", LOW_CONGA: "X.......x...x.x."}


class Arranger:
    """Lays sections end to end: chords a bar each, melodies, bass, pads and drums."""

    def __init__(self, song, key, seed):
        self.song, self.key = song, key
        self.rand = random.Random(seed)
        self.bar = 0  # next bar to write
        self.parts = {}

    def p(self, name):
        return self.parts[name]

    def pad(self, part, chords, velocity=58, octave=-1):
        for i, c in enumerate(chords):
            for pitch in self.key.chord(c, octave):
                part.note((self.bar + i) * 4, 3.96, pitch, velocity)

    def bass(self, part, chords, style, velocity=92):
        for i, c in enumerate(chords):
            root = self.key.pitch(c, -2)
            fifth = self.key.pitch(c + 4, -2)
            b = (self.bar + i) * 4
            if style == "drone":
                part.note(b, 3.9, root, velocity - 10)
            elif style == "walk":  # root, fifth, root, a step towards the next chord
                nxt = self.key.pitch(chords[(i + 1) % len(chords)], -2)
                step = nxt + (1 if nxt < root else -1) if nxt != root else fifth
                for beat, pitch in ((0, root), (1, fifth), (2, root + 12), (3, step)):
                    part.note(b + beat, 0.9, pitch, velocity - (0 if beat == 0 else 10))
            else:  # "bounce": syncopated root and fifth of folk-pop
                for beat, length, pitch in ((0, 1.4, root), (1.5, 0.5, fifth), (2, 1, root),
                                            (3, 0.5, root + 12), (3.5, 0.5, fifth)):
                    part.note(b + beat, length * 0.9, pitch, velocity - (0 if beat == 0 else 12))

    def arpeggio(self, part, chords, pattern=(0, 1, 2, 3, 2, 1, 2, 1), velocity=72, octave=0,
                 step=0.5):
        for i, c in enumerate(chords):
            tones = self.key.chord(c, octave) + [self.key.pitch(c + 7, octave)]
            for j in range(int(4 / step)):
                v = velocity + (10 if j == 0 else 0) + self.rand.randint(-6, 6)
                part.note((self.bar + i) * 4 + j * step, step * 1.6,
                          tones[pattern[j % len(pattern)]], v)

    def drums(self, patterns, bars, fill=True, velocity=(108, 88, 60)):
        part = self.p("drums")
        if fill and bars > 1:
            drums(part, self.bar * 4, bars - 1, patterns, velocity)
            last = dict(patterns)
            # The fill takes over the last bar's second half, a little different each time.
            roll = "".join(c if self.rand.random() < 0.8 else "." for c in FILL[HI_BONGO])
            for key in list(last):
                last[key] = patterns[key][:8] + "........"
            drums(part, (self.bar + bars - 1) * 4, 1, last, velocity)
            drums(part, (self.bar + bars - 1) * 4 + 2, 1,
                  {HI_BONGO: roll[8:] + "." * 8, LOW_CONGA: FILL[LOW_CONGA][8:] + "." * 8},
                  velocity)
        else:
            drums(part, self.bar * 4, bars, patterns, velocity)

    def melody(self, part, text, velocity=92, octave=0, slides=False, offset_bars=0):
        return play_melody(part, self.key, text, (self.bar + offset_bars) * 4, velocity, octave,
                           slides)

    def next(self, bars):
        self.bar += bars


# ---------------------------------------------------------------------------------------------
# The menu: "Chai at the crossing", D in Khamaj (major with a flat seventh), an easy keherwa.

MENU_A = ("5, 1 2 3 5:2 3 2 | 3:3 2 1:4 | 7, 1 2 3 2:2 1 7, | 1:6 . 5, |"
          "4 5 6 1' 6:2 5 4 | 6:3 5 4:2 3 2 | 5 6 5 3 2 3 7, 2 | 1:8 |")
MENU_A_END = ("1' 7 6 5 6:2 1' 2' | 3':3 2' 1':2 6 5 | 6 5 3 5 2:2 3 2 | 1:6 . . |")
MENU_B = ("1' . 6 5 6 1' 2' 1' | 6:4 5 3 5:2 | 4 6 1' 6 5:2 4 3 | 2:4 . 5 3 2 |"
          "4:2 5 6 1':2 6 5 | 5:3 3 5:4 | 7 1' 7 5 2:2 3 2 | 1:4 . 3 5 6 |")
MENU_C = ("1':4 6 1' 2' 1' | 6:6 5 4 | 5:4 3 5 6 5 | 3:6 . . |"
          "7:4 1' 7 6 5 | 2':6 1' 7 | 1':4 6 5 3 2 | 5:6 . . |")
MENU_C_ANSWER = (". . . . . 5 6 1' | 2' 1' 6 5 . . . . | . . . . . 3 5 6 | 5 3 2 3 . . . . |"
                 ". . . . . 2 3 5 | 6 5 3 2 . . . . | . . . . . 1' 7 6 | 5 6 7 1' 2':4 |")


def menu(song):
    k = Key(62, "mixolydian")
    a = Arranger(song, k, seed=11)
    a.parts = {
        "sitar": song.part("sitar", 0, SITAR, volume=96, pan=50, reverb=55),
        "shanai": song.part("shanai", 1, SHANAI, volume=84, pan=76, reverb=60),
        "flute": song.part("flute", 2, FLUTE, volume=92, pan=70, reverb=65),
        "organ": song.part("organ", 3, REED_ORGAN, volume=62, pan=64, reverb=50),
        "santoor": song.part("santoor", 4, DULCIMER, volume=74, pan=40, reverb=55),
        "bass": song.part("bass", 5, ACOUSTIC_BASS, volume=100, pan=64, reverb=20),
        "accordion": song.part("accordion", 6, ACCORDION, volume=76, pan=84, reverb=50),
        "drums": song.part("drums", 9, None, volume=92, reverb=35),
    }
    verse = [1, 1, 7, 1, 4, 4, 5, 1]
    # Intro: a drone and the santoor alone.
    a.bass(a.p("bass"), [1, 1, 7, 1], "drone", 80)
    a.pad(a.p("organ"), [1, 1, 7, 1], 50)
    a.arpeggio(a.p("santoor"), [1, 1, 7, 1], velocity=66)
    a.drums({OPEN_TRIANGLE: "x" + "." * 31, MUTE_TRIANGLE: "........o......."}, 4, fill=False)
    a.next(4)
    # A: the sitar's tune.
    a.melody(a.p("sitar"), MENU_A, slides=True)
    a.bass(a.p("bass"), verse, "walk")
    a.pad(a.p("organ"), verse)
    a.drums(KEHERWA_LIGHT, 8)
    a.next(8)
    # B: the flute answers over the fourth; santoor keeps moving.
    a.melody(a.p("flute"), MENU_B, velocity=88)
    chords = [4, 1, 4, 5, 4, 1, 7, 1]
    a.bass(a.p("bass"), chords, "bounce")
    a.pad(a.p("organ"), chords)
    a.arpeggio(a.p("santoor"), chords, pattern=(0, 2, 1, 3, 2, 1, 0, 2), velocity=60)
    a.drums({**KEHERWA, SHAKER: "o.o.o.o.o.o.o.o."}, 8)
    a.next(8)
    # A again on the shehnai, with a higher second half.
    a.melody(a.p("shanai"), bars(MENU_A, 0, 4) + MENU_A_END, slides=True)
    a.melody(a.p("santoor"), MENU_A, velocity=50, octave=1)
    a.bass(a.p("bass"), verse, "bounce")
    a.pad(a.p("organ"), verse)
    a.drums({**KEHERWA, TAMBOURINE: "....x.......x..."}, 8)
    a.next(8)
    # C: a bridge, the accordion's long notes and the sitar's answers; the drums ease off.
    chords = [4, 4, 1, 1, 7, 7, 5, 5]
    a.melody(a.p("accordion"), MENU_C, velocity=84)
    a.melody(a.p("sitar"), MENU_C_ANSWER, velocity=86, slides=True)
    a.bass(a.p("bass"), chords, "walk", 86)
    a.arpeggio(a.p("santoor"), chords, pattern=(0, 1, 2, 1), velocity=56, step=1)
    a.drums(KEHERWA_LIGHT, 8)
    a.next(8)
    # A for everyone: sitar and flute an octave apart, full kit.
    a.melody(a.p("sitar"), MENU_A, slides=True, velocity=96)
    a.melody(a.p("flute"), MENU_A, octave=1, velocity=78)
    a.bass(a.p("bass"), verse, "bounce", 96)
    a.pad(a.p("organ"), verse, 62)
    a.arpeggio(a.p("santoor"), verse, velocity=58)
    a.drums({**KEHERWA, SHAKER: "o.o.o.o.o.o.o.o.", CLAP: "....x.......x..."}, 8)
    a.next(8)
    # Outro: the drone and santoor lead back to the top.
    a.bass(a.p("bass"), [4, 7, 5, 1], "drone", 80)
    a.pad(a.p("organ"), [4, 7, 5, 1], 50)
    a.arpeggio(a.p("santoor"), [4, 7, 5, 1], velocity=64)
    a.melody(a.p("flute"), "5 . 6 5 3:4 | 2 . 3 2 7,:4 | 2 . 3 5 6:4 | 5:8 |", velocity=70)
    a.drums({OPEN_TRIANGLE: "x" + "." * 15, HI_BONGO: "......o.......o."}, 4, fill=False)
    a.next(4)
    return a.bar


# ---------------------------------------------------------------------------------------------
# The town: "Bazaar run", G major, bright and quick, a dhol groove with claps.

TOWN_A = ("3 5 6 5 3 2 1 2 | 3:2 5 3:3 2 1 | 2 3 2 1 6, 1 2:2 | 3:6 . 5, |"
          "1 2 3 5 6 5 3 5 | 6:2 1' 6:3 5 3 | 4 3 2 1 2:2 6, 1 | 1:6 . . |")
TOWN_A_END = ("1 2 3 5 6 5 3 5 | 6:2 1' 2':3 1' 6 | 5 6 1' 6 5:2 3 2 | 1:8 |")
TOWN_B = ("6:2 6 5 6 1' 6 5 | 4:3 3 4 5 4 3 | 1:2 3 5 1':2 7 6 | 5:4 . 5 6 7 |"
          "1':2 7 6 5 6 5 3 | 4:2 6 4 3:2 1 2 | 3 5 3 2 1 2 3 5 | 2:4 . 5, 6, 7, |")
TOWN_C = ("1 . 4 . 6:2 5 4 | 5:3 4 5:2 6 7 | 1' 7 6 5 3:2 5 3 | 6:6 . . |"
          "2 . 4 . 6:2 5 4 | 5:3 6 7 1' 2' 7 | 1':3 7 6 5 3 2 | 1:4 . 1 2 3 |")
TOWN_HOOK = "5' . 5' 6' 5' 3' . 1' | 2' 3' 2' 1' 6:4 |"


def town(song):
    k = Key(67, "major")
    a = Arranger(song, k, seed=23)
    a.parts = {
        "shanai": song.part("shanai", 0, SHANAI, volume=90, pan=58, reverb=45),
        "sitar": song.part("sitar", 1, SITAR, volume=94, pan=44, reverb=45),
        "accordion": song.part("accordion", 2, ACCORDION, volume=72, pan=82, reverb=40),
        "organ": song.part("organ", 3, REED_ORGAN, volume=56, pan=64, reverb=40),
        "santoor": song.part("santoor", 4, DULCIMER, volume=70, pan=30, reverb=45),
        "bass": song.part("bass", 5, FINGER_BASS, volume=104, pan=64, reverb=15),
        "pizz": song.part("pizz", 6, PIZZICATO, volume=80, pan=96, reverb=45),
        "flute": song.part("flute", 7, FLUTE, volume=90, pan=74, reverb=55),
        "guitar": song.part("guitar", 8, STEEL_GUITAR, volume=70, pan=90, reverb=35),
        "drums": song.part("drums", 9, None, volume=100, reverb=30),
    }
    verse = [1, 5, 6, 4, 1, 5, 4, 1]
    chorus = [6, 4, 1, 5, 6, 4, 5, 5]
    bridge = [4, 5, 3, 6, 2, 5, 1, 1]

    def strum(chords, velocity=64):
        for i, c in enumerate(chords):
            for beat in (0, 1.5, 2.5, 3):
                for j, pitch in enumerate(k.chord(c, 0)):
                    a.p("guitar").note((a.bar + i) * 4 + beat + j * 0.02, 0.4, pitch - 12,
                                       velocity + (8 if beat == 0 else 0))

    # Intro: the hook on the sitar over the groove.
    intro = [1, 5, 4, 1]
    a.melody(a.p("sitar"), TOWN_HOOK + TOWN_HOOK.replace("6:4", "1':4"), octave=-1, slides=True)
    a.bass(a.p("bass"), intro, "bounce")
    strum(intro)
    a.drums(DHOL, 4)
    a.next(4)
    # A: the shehnai's tune.
    a.melody(a.p("shanai"), TOWN_A, slides=True)
    a.bass(a.p("bass"), verse, "bounce")
    a.pad(a.p("organ"), verse)
    strum(verse)
    a.drums({**DHOL, HI_BONGO: "x.x..x.xx.x..x.x"}, 8)
    a.next(8)
    # B: the sitar, santoor glittering above.
    a.melody(a.p("sitar"), TOWN_B, slides=True)
    a.bass(a.p("bass"), chorus, "bounce")
    a.arpeggio(a.p("santoor"), chorus, pattern=(0, 1, 2, 3, 2, 1, 2, 3), velocity=62,
               octave=1, step=0.25)
    a.pad(a.p("accordion"), chorus, 52, octave=0)
    a.drums(DHOL, 8)
    a.next(8)
    # A again: accordion and shehnai together, a new ending.
    text = bars(TOWN_A, 0, 4) + TOWN_A_END
    a.melody(a.p("shanai"), text, slides=True)
    a.melody(a.p("accordion"), text, octave=-1, velocity=70)
    a.bass(a.p("bass"), verse, "bounce")
    strum(verse, 70)
    a.arpeggio(a.p("pizz"), verse, pattern=(0, 2, 1, 2), velocity=66, step=1)
    a.drums({**DHOL, SHAKER: "o.o.o.o.o.o.o.o."}, 8)
    a.next(8)
    # Break: drums, bass and claps only, then the hook.
    a.bass(a.p("bass"), [6, 6, 4, 5], "walk")
    a.drums({KICK: "X.....x.X.....x.", CLAP: "....X.......X.X.", LOW_TOM: "..x..x....x..x.."}, 4)
    a.melody(a.p("sitar"), TOWN_HOOK, octave=-1, slides=True, offset_bars=2)
    a.next(4)
    # C: the flute over new chords, pizzicato on the off-beats.
    a.melody(a.p("flute"), TOWN_C)
    a.bass(a.p("bass"), bridge, "walk")
    a.pad(a.p("organ"), bridge, 60)
    for i, c in enumerate(bridge):
        for beat in (0.5, 1.5, 2.5, 3.5):
            for pitch in k.chord(c, 0):
                a.p("pizz").note((a.bar + i) * 4 + beat, 0.3, pitch, 62)
    a.drums({**DHOL, CLAP: "................", TAMBOURINE: "..x...x...x...x."}, 8)
    a.next(8)
    # B again on the shehnai, sitar an octave below, guitar strums.
    a.melody(a.p("shanai"), TOWN_B, slides=True)
    a.melody(a.p("sitar"), TOWN_B, octave=-1, velocity=80)
    a.bass(a.p("bass"), chorus, "bounce")
    strum(chorus, 66)
    a.arpeggio(a.p("santoor"), chorus, velocity=56, octave=1)
    a.drums({**DHOL, HI_BONGO: "x.x..x.xx.x..x.x", SHAKER: "o.o.o.o.o.o.o.o."}, 8)
    a.next(8)
    # A for everyone, ending on the hook's last notes to lead into the intro.
    a.melody(a.p("shanai"), TOWN_A, slides=True, velocity=96)
    a.melody(a.p("flute"), TOWN_A, octave=1, velocity=72)
    a.bass(a.p("bass"), verse, "bounce", 98)
    a.pad(a.p("organ"), verse, 60)
    strum(verse, 70)
    a.arpeggio(a.p("santoor"), verse, velocity=54, octave=1, step=0.25)
    a.drums({**DHOL, HI_BONGO: "x.x..x.xx.x..x.x"}, 8)
    a.next(8)
    return a.bar


# ---------------------------------------------------------------------------------------------
# The countryside: "Mustard fields", A in Kafi (the dorian mode), slow and open: a bansuri-like
# flute, santoor, strings, a light keherwa with ankle bells.

COUNTRY_A = ("5:3 4 3 2 1:2 | 2:2 3 4 5:4 | 6:2 5 4 3:2 2 1 | 2:6 . . |"
             "3:2 4 5 b7 6 5 4 | 5:4 3 2 1:2 | b7, 1 2 3 4:2 3 2 | 1:6 . . |")
COUNTRY_B = ("1' . b7 6 5:4 | 6 5 4 3 4:4 | 5 . 4 3 2:2 3 4 | 5:8 |"
             "1' . 2' 1' b7:2 6 5 | 6:4 b7 6 5 4 | 3 4 5 3 2:2 b7, 2 | 1:8 |")
COUNTRY_C = ("3:4 5 . 6 . | b7:6 6 5 | 4:4 6 . 1' . | 5:8 |"
             "3:4 5 . 1' . | 2':4 1' b7 6 5 | 4 5 6 4 3:2 2 3 | 1:6 . . |")


def country(song):
    k = Key(69, "dorian")
    a = Arranger(song, k, seed=37)
    a.parts = {
        "flute": song.part("flute", 0, FLUTE, volume=96, pan=60, reverb=75),
        "sitar": song.part("sitar", 1, SITAR, volume=90, pan=46, reverb=65),
        "strings": song.part("strings", 2, SLOW_STRINGS, volume=66, pan=64, reverb=70),
        "organ": song.part("organ", 3, REED_ORGAN, volume=48, pan=64, reverb=60),
        "santoor": song.part("santoor", 4, DULCIMER, volume=76, pan=34, reverb=65),
        "bass": song.part("bass", 5, ACOUSTIC_BASS, volume=96, pan=64, reverb=25),
        "panflute": song.part("panflute", 6, PAN_FLUTE, volume=84, pan=80, reverb=75),
        "guitar": song.part("guitar", 7, NYLON_GUITAR, volume=78, pan=92, reverb=50),
        "drums": song.part("drums", 9, None, volume=84, reverb=50),
    }
    verse = [1, 1, 4, 5, 3, 7, 7, 1]
    lift = [4, 4, 1, 5, 4, 4, 7, 1]
    bells = {JINGLE_BELL: "x...o...x...o..."}
    # Intro: santoor over a drone, bells.
    a.bass(a.p("bass"), [1, 1, 7, 1], "drone", 78)
    a.pad(a.p("strings"), [1, 1, 7, 1], 50)
    a.arpeggio(a.p("santoor"), [1, 1, 7, 1], pattern=(0, 1, 2, 3, 2, 1), velocity=64)
    a.drums(bells, 4, fill=False, velocity=(80, 64, 46))
    a.next(4)
    # A: the flute's tune.
    a.melody(a.p("flute"), COUNTRY_A, velocity=88)
    a.bass(a.p("bass"), verse, "walk", 84)
    a.pad(a.p("organ"), verse, 50)
    a.arpeggio(a.p("guitar"), verse, pattern=(0, 1, 2, 1), velocity=58, step=0.5)
    a.drums({**KEHERWA_LIGHT, **bells}, 8, velocity=(96, 78, 54))
    a.next(8)
    # B: the sitar lifts to the fourth, strings swell.
    a.melody(a.p("sitar"), COUNTRY_B, slides=True)
    a.bass(a.p("bass"), lift, "walk", 86)
    a.pad(a.p("strings"), lift, 60)
    a.arpeggio(a.p("santoor"), lift, velocity=56, octave=1)
    a.drums({**KEHERWA, **bells}, 8, velocity=(98, 80, 56))
    a.next(8)
    # A on the pan flute with the santoor doubling, guitar strums.
    a.melody(a.p("panflute"), COUNTRY_A, velocity=86)
    a.melody(a.p("santoor"), COUNTRY_A, velocity=54, octave=1)
    a.bass(a.p("bass"), verse, "bounce", 86)
    a.pad(a.p("organ"), verse, 50)
    a.drums({**KEHERWA, SHAKER: "o.o.o.o.o.o.o.o."}, 8, velocity=(98, 80, 56))
    a.next(8)
    # C: wide open, the flute high over strings; the drums rest but for the bells.
    chords = [3, 7, 4, 5, 3, 7, 4, 1]
    a.melody(a.p("flute"), COUNTRY_C, velocity=90)
    a.melody(a.p("sitar"), ". . . . . . . . | . . . . 5 4 3 2 | . . . . . . . . | "
             ". . . . 2 3 4 5 | . . . . . . . . | . . . . 6 5 4 3 | "
             ". . . . . . . . | . . . . . . . . |", velocity=80, slides=True)
    a.bass(a.p("bass"), chords, "drone", 80)
    a.pad(a.p("strings"), chords, 64)
    a.arpeggio(a.p("guitar"), chords, pattern=(0, 1, 2, 3, 2, 1, 0, 1), velocity=56)
    a.drums(bells, 8, fill=False, velocity=(80, 64, 46))
    a.next(8)
    # Close: the first line once more, softly, back to the top.
    a.melody(a.p("flute"), bars(COUNTRY_A, 0, 4), velocity=80)
    a.bass(a.p("bass"), [1, 1, 4, 5], "walk", 80)
    a.pad(a.p("organ"), [1, 1, 4, 5], 48)
    a.arpeggio(a.p("santoor"), [1, 1, 4, 5], velocity=58)
    a.drums({**KEHERWA_LIGHT, **bells}, 4, velocity=(90, 72, 50))
    a.next(4)
    return a.bar


# name: (composer, microseconds per beat). Beats of 30720, 24960 and 32640 samples at 48 kHz.
TRACKS = {"music_menu": (menu, 640000), "music_gameplay": (town, 520000),
          "music_country": (country, 680000)}


class Offset:
    """A song seen `beats` later: lets a composer write the same piece again further on."""

    def __init__(self, song, beats):
        self.song, self.beats = song, beats

    def part(self, name, channel, program, **kw):
        key = (name, channel)
        if key not in self.song.named:
            self.song.named[key] = self.song.part(name, channel, program, **kw)
        return Shifted(self.song.named[key], self.beats)


class Shifted:
    def __init__(self, part, beats):
        self.part, self.beats = part, beats

    def note(self, start, *a, **kw):
        self.part.note(start + self.beats, *a, **kw)

    def bend(self, start, *a, **kw):
        self.part.bend(start + self.beats, *a, **kw)


def write(name, out):
    compose, tempo = TRACKS[name]
    song = Song(bpm=60_000_000 / tempo)
    song.named = {}
    bars = compose(Offset(song, 0))
    beats = bars * 4
    for i in (1, 2):
        compose(Offset(song, i * beats))
    song.write(os.path.join(out, name + ".mid"), end_beat=3 * beats + 8)
    seconds = beats * tempo / 1e6
    with open(os.path.join(out, name + ".loop"), "w") as f:
        f.write(f"{seconds:.6f}\n")
    return seconds


if __name__ == "__main__":
    out = sys.argv[1]
    for n in sys.argv[2:] or TRACKS:
        print(f"{n}: {write(n, out):.2f} s a loop")
