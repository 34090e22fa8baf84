"""A small Standard MIDI File writer for the game's scores (format 1, one track per part).

A score is written in beats: `Part.note(start_beat, length_beats, pitch, velocity)`. The file
carries the tempo, each part's General MIDI program, channel, volume, pan and reverb, so the
render (fluidsynth with the General MIDI soundfont) needs nothing else.
"""

import struct

TICKS = 480  # per beat


def _varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


class Part:
    def __init__(self, name, channel, program=None, volume=100, pan=64, reverb=40, chorus=0):
        self.name = name
        self.channel = channel
        self.events = []  # (tick, order, bytes); order puts note-offs before note-ons at a tick
        if program is not None:
            self._at(0, 0, bytes([0xC0 | channel, program]))
        for cc, value in ((7, volume), (10, pan), (91, reverb), (93, chorus)):
            self._at(0, 0, bytes([0xB0 | channel, cc, max(0, min(127, value))]))

    def _at(self, tick, order, data):
        self.events.append((max(0, int(round(tick))), order, data))

    def note(self, start, length, pitch, velocity=90):
        """A note from `start` for `length` beats (both may be fractions)."""
        if pitch is None:
            return
        pitch = int(pitch)
        if not 0 <= pitch <= 127:
            raise ValueError(f"{self.name}: pitch {pitch} out of range")
        v = max(1, min(127, int(velocity)))
        on = start * TICKS
        off = max(on + 1, (start + length) * TICKS - 1)
        self._at(on, 2, bytes([0x90 | self.channel, pitch, v]))
        self._at(off, 1, bytes([0x80 | self.channel, pitch, 0]))

    def bend(self, start, semitones, span=2.0):
        """Pitch bend at `start` to `semitones` (the default bend range is +-2 semitones)."""
        value = int(8192 + max(-1.0, min(1.0, semitones / span)) * 8191)
        value = max(0, min(16383, value))
        self._at(start * TICKS, 0, bytes([0xE0 | self.channel, value & 0x7F, value >> 7]))

    def control(self, start, cc, value):
        self._at(start * TICKS, 0, bytes([0xB0 | self.channel, cc, max(0, min(127, int(value)))]))

    def program(self, start, program):
        self._at(start * TICKS, 0, bytes([0xC0 | self.channel, program]))


class Song:
    def __init__(self, bpm):
        self.bpm = bpm
        self.parts = []

    def part(self, *args, **kwargs):
        p = Part(*args, **kwargs)
        self.parts.append(p)
        return p

    def seconds(self, beats):
        return beats * 60.0 / self.bpm

    def write(self, path, end_beat):
        """Writes the file; every track ends at `end_beat` so the render runs that long."""
        tempo = int(round(60_000_000 / self.bpm))
        chunks = []
        meta = [(0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
                (0, 0, b"\xff\x58\x04\x04\x02\x18\x08")]
        for events in [meta] + [p.events for p in self.parts]:
            data = bytearray()
            last = 0
            end = int(round(end_beat * TICKS))
            for tick, _, ev in sorted(events, key=lambda e: (e[0], e[1])):
                tick = min(tick, end)
                data += _varlen(tick - last) + ev
                last = tick
            data += _varlen(end - last) + b"\xff\x2f\x00"
            chunks.append(b"MTrk" + struct.pack(">I", len(data)) + bytes(data))
        header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TICKS)
        with open(path, "wb") as f:
            f.write(header + b"".join(chunks))
