# Destination pictures for the bargaining display (content/sprites/dest_*.png): small flat
# pictograms drawn shape by shape, written as PNG with the standard library only.
import math
import struct
import sys
import zlib

OUT = sys.argv[1] if len(sys.argv) > 1 else "."
N = 96

def hexc(h, a=255):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)

class Canvas:
    def __init__(self, bg):
        self.px = [[bg] * N for _ in range(N)]
    def put(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.px[y][x] = c
    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(N, y1)):
            for x in range(max(0, x0), min(N, x1)):
                self.px[y][x] = c
    def ellipse(self, cx, cy, rx, ry, c, top_only=False):
        for y in range(N):
            for x in range(N):
                if top_only and y > cy:
                    continue
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1:
                    self.px[y][x] = c
    def triangle(self, a, b, c_, col):
        def side(p, q, r):
            return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        for y in range(N):
            for x in range(N):
                p = (x + 0.5, y + 0.5)
                d1, d2, d3 = side(a, b, p), side(b, c_, p), side(c_, a, p)
                if (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0):
                    self.px[y][x] = col
    def png(self, path):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *c) for c in row) for row in self.px)
        def chunk(t, d):
            return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(data)

SKY = hexc("#bfe3ff")
GROUND = hexc("#6a9a3a")

def scene():
    c = Canvas(SKY)
    c.rect(0, 72, N, N, GROUND)
    return c

def hospital():
    c = Canvas(hexc("#ffffff"))
    c.rect(40, 16, 56, 80, hexc("#d62d20"))
    c.rect(16, 40, 80, 56, hexc("#d62d20"))
    return c

def farm():
    c = scene()
    for i in range(4):
        c.rect(0, 74 + i * 6, N, 77 + i * 6, hexc("#8b6b3e"))
    c.rect(50, 38, 84, 72, hexc("#b83227"))
    c.triangle((46, 40), (88, 40), (67, 22), hexc("#6d6a66"))
    c.rect(62, 54, 72, 72, hexc("#f4f1ea"))
    return c

def bazaar(stalls):
    c = scene()
    w = 80 // stalls
    for i in range(stalls):
        x0 = 8 + i * w
        c.rect(x0 + 2, 44, x0 + w - 2, 72, hexc("#6f9ec9" if i % 2 else "#d98a7e"))
        for k in range(0, w - 4, 6):
            c.rect(x0 + 2 + k, 32, min(x0 + 5 + k, x0 + w - 2), 44, hexc("#e0533d"))
            c.rect(min(x0 + 5 + k, x0 + w - 2), 32, min(x0 + 8 + k, x0 + w - 2), 44, hexc("#ffffff"))
    return c

def mosque():
    c = scene()
    c.rect(20, 46, 68, 72, hexc("#ece6d8"))
    c.ellipse(44, 46, 20, 18, hexc("#2e8b57"), top_only=True)
    c.rect(74, 20, 82, 72, hexc("#ece6d8"))
    c.ellipse(78, 20, 6, 6, hexc("#2e8b57"))
    return c

def school():
    c = scene()
    c.rect(14, 40, 70, 72, hexc("#d9a441"))
    c.rect(10, 34, 74, 40, hexc("#a4462e"))
    for x in (20, 36, 52):
        c.rect(x, 48, x + 10, 58, hexc("#bfe3ff"))
    c.rect(80, 16, 83, 72, hexc("#c8ccd0"))
    c.rect(83, 16, 94, 24, hexc("#2d5d9f"))
    return c

def tree():
    c = scene()
    c.rect(42, 48, 54, 74, hexc("#6b4a2b"))
    c.ellipse(48, 36, 30, 24, hexc("#3f7d2c"))
    return c

SPRITES = {"dest_bigbazaar": lambda: bazaar(4), "dest_farm": farm, "dest_hospital": hospital,
           "dest_minibazaar": lambda: bazaar(2), "dest_mosque": mosque, "dest_school": school,
           "dest_tree": tree}
for name, draw in SPRITES.items():
    draw().png(f"{OUT}/{name}.png")
print("sprites written")
