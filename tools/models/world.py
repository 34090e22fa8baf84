"""Buildings (the ride destinations and houses), trees, animals and props.

Landmarks and houses stand on their origin with their front (door, sign) towards -z, as the
town places them facing the road."""
import math

from mathutils import Quaternion

import lib
from lib import material


def windows(b, w, d, floors, floor_h, glass, frame, front_only=False, y0=1.2):
    """Rows of windows on the front (-z) and back, and on the sides unless front_only."""
    for f in range(floors):
        y = y0 + f * floor_h + floor_h * 0.35
        n = max(1, int(w / 2.6))
        for i in range(n):
            x = (i - (n - 1) / 2) * (w / n)
            for z, s in ((-d / 2 - 0.02, 1), (d / 2 + 0.02, -1)):
                if front_only and s < 0:
                    continue
                b.box((x, y, z), (1.1, 1.2, 0.06), glass)
                b.box((x, y - 0.65, z - 0.03 * s), (1.3, 0.1, 0.12), frame)
        if not front_only:
            m = max(1, int(d / 2.6))
            for i in range(m):
                z = (i - (m - 1) / 2) * (d / m)
                for x in (-w / 2 - 0.02, w / 2 + 0.02):
                    b.box((x, y, z), (0.06, 1.2, 1.1), glass)


def door(b, x, w, h, d, mat, frame):
    b.box((x, h / 2, -d / 2 - 0.04), (w, h, 0.08), mat)
    b.box((x, h + 0.08, -d / 2 - 0.06), (w + 0.3, 0.16, 0.12), frame)


GLASS = ("Glass", "#8fb8cc")


def hospital(b):
    wall = material("Paint", "#f2f2ee")
    glass = material(*GLASS)
    trim = material("HospitalTrim", "#2e86c1")
    red = material("Cross", "#d62828")
    b.box((0, 6, 0), (14, 12, 10), wall)
    b.box((0, 12.2, 0), (14.4, 0.4, 10.4), trim)
    windows(b, 14, 10, 3, 3.5, glass, trim)
    # entrance with a canopy and the red cross
    door(b, 0, 3.2, 2.6, 10, glass, trim)
    b.box((0, 3.1, -5.9), (6, 0.25, 2), trim)
    for x in (-2.8, 2.8):
        b.cyl((x, 1.5, -6.7), (0.2, 3, 0.2), wall, segments=6)
    b.box((0, 9.8, -5.06), (1.0, 3.2, 0.12), red)
    b.box((0, 9.8, -5.06), (3.2, 1.0, 0.12), red)
    b.box((4.5, 0.05, -7.5), (4, 0.1, 3), material("Asphalt", "#3a3a3a"))
    b.box((6.5, 12.7, 2), (2, 1, 2), material("RoofBox", "#9a9a9a"))


def school(b):
    wall = material("Paint", "#e8b04a")
    glass = material(*GLASS)
    roof = material("Roof", "#b5543c")
    frame = material("Frame", "#f4f1e8")
    b.box((0, 4, 0), (18, 8, 9), wall)
    b.wedge((0, 8.9, -2.5), (19, 1.8, 5), roof, euler=(0, 180, 0))
    b.wedge((0, 8.9, 2.5), (19, 1.8, 5), roof)
    windows(b, 18, 9, 2, 3.6, glass, frame, y0=0.5)
    door(b, 0, 2.4, 2.8, 9, material("Door", "#7a4a25"), frame)
    b.box((0, 6.9, -4.56), (5, 1.0, 0.1), frame)  # name board
    b.cyl((10.5, 5, -5), (0.15, 10, 0.15), material("Pole", "#cfcfcf"), segments=6)
    b.box((11.4, 9.2, -5), (1.6, 1.0, 0.05), material("Flag", "#1e8449"))
    # a low wall round the yard in front
    for x in (-8.5, 8.5):
        b.box((x, 0.5, -7.5), (1.5, 1.0, 0.3), frame)


def mosque(b):
    wall = material("Paint", "#f4f1e8")
    dome = material("Dome", "#1e8449")
    gold = material("Gold", "#d4af37")
    arch = material("Arch", "#5d4037")
    b.box((0, 4, 0), (14, 8, 14), wall)
    b.box((0, 8.3, 0), (14.6, 0.6, 14.6), wall)
    b.cyl((0, 9.2, 0), (8, 1.2, 8), wall, segments=16)
    b.sphere((0, 11.2, 0), (8.4, 7, 8.4), dome, segs=(16, 8))
    b.cyl((0, 15.2, 0), (0.2, 1.6, 0.2), gold, segments=6)
    b.sphere((0, 16.1, 0), (0.6, 0.6, 0.6), gold, segs=(8, 4))
    for x in (-4, 0, 4):
        b.box((x, 2.2, -7.04), (2.2, 4.4, 0.1), arch)
        b.cyl((x, 4.4, -7.05), (2.2, 0.1, 2.2), arch, euler=(90, 0, 0), segments=10)
    for x, z in ((8.5, -6), (-8.5, -6)):
        b.cyl((x, 9, z), (1.6, 18, 1.6), wall, segments=10)
        b.cyl((x, 14, z), (2.2, 0.4, 2.2), wall, segments=10)
        b.sphere((x, 18.6, z), (1.9, 2.2, 1.9), dome, segs=(10, 6))
        b.cyl((x, 20, z), (0.12, 1, 0.12), gold, segments=4)


def bazaar(b, stalls):
    colours = ["#d35400", "#2874a6", "#c0392b", "#7d3c98", "#16a085", "#b7950b"]
    wood = material("Wood", "#8a5a2b")
    goods = [material("Fruit", "#e67e22"), material("Greens", "#58a84a"), material("Cloth", "#c0392b"),
             material("Pots", "#a04000")]
    for i in range(stalls):
        x = (i - (stalls - 1) / 2) * 5.5
        canvas = material("Paint" if i == 0 else "Canvas_%d" % i, colours[i % len(colours)])
        b.box((x, 1.4, 1.0), (5, 2.8, 3.0), material("StallWall", "#e5d3b3"))
        b.box((x, 0.5, -1.0), (4.6, 1.0, 1.2), wood)  # counter
        for j in range(4):
            b.box((x - 1.6 + j * 1.05, 1.1, -1.0), (0.8, 0.25, 0.8), goods[(i + j) % 4])
        for px in (x - 2.3, x + 2.3):
            b.cyl((px, 1.6, -1.9), (0.12, 3.2, 0.12), wood, segments=5)
        b.wedge((x, 3.3, -1.0), (5.4, 0.7, 3.2), canvas, euler=(0, 180, 0))
        b.box((x, 2.9, -2.55), (5.4, 0.3, 0.05), canvas)


def farm(b):
    barn = material("Paint", "#a93226")
    trim = material("BarnTrim", "#f4f1e8")
    roof = material("BarnRoof", "#6e6e6e")
    soil = material("Soil", "#7b5a3a")
    crop = material("Crop", "#6aa84f")
    wood = material("Fence", "#9c7446")
    b.box((8, 3.2, 0), (8, 6.4, 10), barn)
    b.wedge((6, 7.5, 0), (10.4, 2.2, 4.2), roof, euler=(0, -90, 0))
    b.wedge((10, 7.5, 0), (10.4, 2.2, 4.2), roof, euler=(0, 90, 0))
    b.box((8, 2.0, -5.04), (3.6, 4.0, 0.08), material("BarnDoor", "#7b241c"))
    b.box((8, 2.0, -5.09), (3.8, 0.2, 0.05), trim)
    b.box((8, 2.0, -5.09), (0.2, 4.0, 0.05), trim)
    b.cyl((14, 4, 3), (3, 8, 3), material("Silo", "#b3b6b7"), segments=12)
    b.sphere((14, 8, 3), (3, 1.6, 3), roof, segs=(12, 4))
    b.box((-8, 0.05, 0), (16, 0.1, 14), soil)
    for i in range(7):
        b.box((-8, 0.25, -6 + i * 2), (15, 0.3, 0.6), crop)
    for z in (-7.2, 7.2):
        b.box((-8, 0.9, z), (16, 0.12, 0.12), wood)
        b.box((-8, 0.5, z), (16, 0.12, 0.12), wood)
        for i in range(9):
            b.box((-16 + i * 2, 0.6, z), (0.15, 1.2, 0.15), wood)


def big_tree(b):
    bark = material("Bark", "#6b4a2f")
    leaves = material("Paint", "#2e7d32")
    light = material("LeavesLight", "#4caf50")
    stone = material("Stone", "#bdb7a8")
    b.cyl((0, 0.3, 0), (6, 0.6, 6), stone, segments=14)
    b.cyl((0, 4, 0), (1.6, 8, 1.6), bark, segments=10, top=0.7)
    for a in (0, 120, 240):
        r = math.radians(a)
        b.box((math.sin(r) * 1.6, 6.5, math.cos(r) * 1.6), (0.5, 4, 0.5), bark, euler=(35, a, 0))
    b.sphere((0, 10, 0), (11, 6, 11), leaves, segs=(12, 7))
    b.sphere((3, 11.5, 1), (6, 4, 6), light, segs=(10, 6))
    b.sphere((-3, 11, -2), (6, 4.5, 6), leaves, segs=(10, 6))
    b.sphere((0, 13, 0), (6, 3.5, 6), light, segs=(10, 6))


def house(b, kind):
    walls = {"a": "#e8b04a", "b": "#d98880", "c": "#f2f2ee", "d": "#7fb3d5"}[kind]
    wall = material("Paint", walls)
    glass = material(*GLASS)
    frame = material("Frame", "#f4f1e8")
    roof = material("Roof", "#b5543c" if kind in "ac" else "#6e6e6e")
    w, d, h = 9, 9, 6 if kind in "ab" else 9
    b.box((0, h / 2, 0), (w, h, d), wall)
    floors = 1 if h < 7 else 2
    windows(b, w, d, floors, 3.2, glass, frame, y0=0.4)
    door(b, -2 if kind != "c" else 0, 1.4, 2.3, d, material("Door", "#7a4a25"), frame)
    if kind in "ab":
        b.wedge((0, h + 0.9, -2.4), (w + 0.6, 1.8, 4.8), roof, euler=(0, 180, 0))
        b.wedge((0, h + 0.9, 2.4), (w + 0.6, 1.8, 4.8), roof)
    else:
        b.box((0, h + 0.2, 0), (w + 0.4, 0.4, d + 0.4), roof)  # flat roof with a parapet
        b.box((0, h + 0.6, -d / 2), (w + 0.4, 0.6, 0.2), roof)
        b.box((3, h + 1.2, 2), (1.4, 1.6, 1.4), material("Tank", "#1c1c1c"))  # water tank
    if kind == "d":
        b.box((0, 3.3, -d / 2 - 0.8), (4, 0.15, 1.6), frame)  # balcony
        b.box((0, 3.8, -d / 2 - 1.55), (4, 0.9, 0.08), frame)


def tree(b, kind):
    bark = material("Bark", "#6b4a2f")
    leaves = material("Paint", {"round": "#2e7d32", "tall": "#3d8b37", "palm": "#4f9a3a"}[kind])
    if kind == "round":
        b.cyl((0, 1.5, 0), (0.45, 3, 0.45), bark, segments=7, top=0.7)
        b.sphere((0, 4.0, 0), (3.6, 3.2, 3.6), leaves, segs=(10, 6))
        b.sphere((0.7, 4.8, 0.4), (2.2, 2.0, 2.2), leaves, segs=(8, 5))
    elif kind == "tall":
        b.cyl((0, 2, 0), (0.4, 4, 0.4), bark, segments=7, top=0.6)
        b.cyl((0, 3.2, 0), (3.0, 2.6, 3.0), leaves, segments=8, top=0.55)
        b.cyl((0, 5.0, 0), (2.3, 2.4, 2.3), leaves, segments=8, top=0.4)
        b.cyl((0, 6.6, 0), (1.4, 1.8, 1.4), leaves, segments=8, top=0.1)
    else:  # palm
        for i in range(5):
            b.cyl((0.08 * i, 0.55 + i * 1.1, 0), (0.35 - i * 0.02, 1.15, 0.35 - i * 0.02), bark,
                  segments=6, euler=(0, 0, -3 * i))
        for a in range(0, 360, 60):
            b.box((0, 5.9, 0), (0.5, 0.08, 3.2), leaves, rot=Quaternion((0, 1, 0), math.radians(a)) @
                  Quaternion((1, 0, 0), math.radians(-20)) @ Quaternion((0, 0, 1), 0))
        b.sphere((0.4, 5.9, 0), (0.7, 0.6, 0.7), leaves, segs=(6, 4))


def bush(b):
    leaves = material("Paint", "#3d8b37")
    b.sphere((0, 0.45, 0), (1.4, 0.9, 1.3), leaves, segs=(8, 5))
    b.sphere((0.5, 0.6, 0.3), (0.8, 0.7, 0.8), leaves, segs=(6, 4))


def lamp_post(b):
    pole = material("Paint", "#4d5656")
    lamp = material("LampGlass", "#fff6c8")
    b.cyl((0, 0.15, 0), (0.35, 0.3, 0.35), pole, segments=8)
    b.cyl((0, 2.6, 0), (0.14, 5, 0.14), pole, segments=6)
    b.box((0, 5.05, 0.45), (0.1, 0.1, 1.0), pole)
    b.box((0, 4.95, 0.9), (0.35, 0.12, 0.5), pole)
    b.box((0, 4.86, 0.9), (0.28, 0.06, 0.4), lamp)


def bench(b):
    wood = material("Paint", "#9c7446")
    iron = material("Iron", "#2b2b2b")
    for i in range(3):
        b.box((0.1 * i - 0.1, 0.45, 0), (0.12, 0.05, 2.0), wood)
    b.box((-0.27, 0.75, 0), (0.05, 0.35, 2.0), wood, euler=(0, 0, 10))
    for z in (-0.85, 0.85):
        b.box((0, 0.22, z), (0.5, 0.45, 0.06), iron)


def barrier_post(b):
    """The fixed post of a barrier, 0.6 m square; the arm pivots 1 m up at its top."""
    post = material("Post", "#d0d3d4")
    stripe = material("Stripe", "#c0392b")
    b.box((0, 0.5, 0), (0.5, 1.0, 0.5), post)
    b.box((0, 0.85, 0), (0.52, 0.12, 0.52), stripe)
    b.box((0, 1.05, 0), (0.3, 0.1, 0.3), material("Hinge", "#2b2b2b"))


def barrier_arm(b):
    """Lies along +x from its pivot (the origin), 6 m long, striped red and white."""
    white = material("ArmWhite", "#f4f4f4")
    red = material("Paint", "#c0392b")
    for i in range(6):
        b.box((0.5 + i, 0, 0), (1.0, 0.14, 0.12), red if i % 2 else white)
    b.box((-0.4, 0, 0), (0.8, 0.25, 0.2), material("Weight", "#2b2b2b"))
    b.box((6.0, -0.45, 0), (0.06, 0.8, 0.06), white)


def crate(b):
    wood = material("Paint", "#a0744a")
    dark = material("CrateEdge", "#6e4a2a")
    b.box((0, 0.4, 0), (0.8, 0.8, 0.8), wood)
    for y in (0.05, 0.75):
        b.box((0, y, 0), (0.84, 0.1, 0.84), dark)


def hay_bale(b):
    hay = material("Paint", "#d4ac0d")
    b.cyl((0, 0.6, 0), (1.2, 1.4, 1.2), hay, euler=(0, 0, 90), segments=12)
    b.cyl((0, 0.6, 0), (1.22, 0.08, 1.22), material("Twine", "#7e5109"), euler=(0, 0, 90), segments=12)


def fence(b):
    wood = material("Paint", "#9c7446")
    for y in (0.45, 0.85):
        b.box((0, y, 0), (0.08, 0.1, 4.0), wood)
    for z in (-1.9, 0, 1.9):
        b.box((0, 0.55, z), (0.12, 1.1, 0.12), wood)


def road_sign(b):
    pole = material("SignPole", "#9a9a9a")
    face = material("Paint", "#1e8449")
    b.cyl((0, 1.2, 0), (0.08, 2.4, 0.08), pole, segments=6)
    b.box((0, 2.5, -0.04), (1.4, 0.7, 0.05), face)
    b.box((0, 2.5, -0.07), (1.2, 0.08, 0.01), material("SignText", "#f4f4f4"))


# -- the main street: shophouses, stalls, signs ---------------------------------------------

SIGN_COLOURS = ["#c0392b", "#1f618d", "#d68910", "#117a65", "#7d3c98"]
AWNING_COLOURS = [("#e74c3c", "#f6f1e3"), ("#2e86c1", "#f6f1e3"), ("#27ae60", "#f9e79f"),
                  ("#f39c12", "#fdfefe"), ("#8e44ad", "#f6f1e3")]


def striped_awning(b, x, y, z, w, depth, colours, name):
    """A sloping canvas awning over a shop front (-z side), in stripes of two colours, with a
    scalloped valance along its front edge."""
    a = material(name + "_A", colours[0])
    c = material(name + "_B", colours[1])
    n = max(3, int(w / 0.6))
    sw = w / n
    for i in range(n):
        m = a if i % 2 == 0 else c
        xi = x - w / 2 + sw * (i + 0.5)
        b.box((xi, y, z - depth / 2), (sw, 0.06, depth), m, euler=(-18, 0, 0))
        b.box((xi, y - depth * 0.31 - 0.14, z - depth * 0.95), (sw, 0.28, 0.04), m)
    for px in (x - w / 2 + 0.1, x + w / 2 - 0.1):  # thin poles at the outer corners
        b.cyl((px, (y - 0.3) / 2, z - depth * 0.95), (0.06, y - 0.3, 0.06),
              material("AwningPole", "#5d6d7e"), segments=5)


def sign_board(b, x, y, z, w, h, colour, name, letters=5):
    """A painted shop sign: a board with a light border and a row of block 'letters'."""
    board = material(name, colour)
    light = material("SignLetters", "#fdfaf0")
    b.box((x, y, z), (w, h, 0.1), board)
    b.box((x, y + h / 2 - 0.04, z - 0.02), (w, 0.06, 0.1), light)
    b.box((x, y - h / 2 + 0.04, z - 0.02), (w, 0.06, 0.1), light)
    lw = w * 0.7 / letters
    for i in range(letters):
        lx = x - w * 0.35 + lw * (i + 0.5)
        lh = h * (0.42 if i % 3 else 0.55)
        b.box((lx, y, z - 0.06), (lw * 0.62, lh, 0.03), light)


def shutters(b, x, y, z, mat):
    """A pair of wooden shutters folded open beside a window on the front."""
    for s in (-1, 1):
        b.box((x + s * 0.9, y, z - 0.08), (0.45, 1.25, 0.05), mat, euler=(0, s * 25, 0))


def shop(b, kind):
    """A shophouse: an open shop on the ground floor under a striped awning and a painted
    sign, living rooms above with shuttered windows. Front on -z, 8 m wide, 9 m deep."""
    style = "efg".index(kind)
    walls = ["#e59866", "#f7dc6f", "#a9cce3"][style]
    wall = material("Paint", walls)
    glass = material(*GLASS)
    frame = material("Frame", "#f4f1e8")
    wood = material("Shutter", ["#1e8449", "#935116", "#2874a6"][style])
    dark = material("ShopInside", "#3e2c23")
    steel = material("RollerShutter", "#aab7b8")
    w, d = 8.0, 9.0
    h = [7.0, 6.6, 10.2][style]
    floors = 1 if style < 2 else 2
    # The ground floor is set back a little behind its pillars; the upper floors sit on them.
    b.box((0, h / 2 + 1.7, 0.2), (w, h - 3.4, d - 0.4), wall)
    b.box((0, 1.7, 0.6), (w - 0.2, 3.4, d - 1.2), wall)
    for px in (-w / 2 + 0.3, w / 2 - 0.3):
        b.box((px, 1.7, -d / 2 + 0.3), (0.6, 3.4, 0.6), wall)
    b.box((0, 3.45, -d / 2 + 0.15), (w, 0.2, 0.5), frame)  # the floor's edge over the shop
    # The shop front: a dark interior, a roller shutter half raised, a counter with goods.
    b.box((0, 1.4, -d / 2 + 0.7), (w - 1.4, 2.8, 0.1), dark)
    for i in range(5):
        b.box((0, 2.95 - i * 0.14, -d / 2 + 0.62), (w - 1.4, 0.12, 0.06), steel)
    b.box((0, 0.5, -d / 2 + 0.95), (w - 2.0, 1.0, 0.6), material("Counter", "#a0744a"))
    goods = [material("Goods_%d" % i, c) for i, c in
             enumerate(["#e67e22", "#58a84a", "#c0392b", "#f4d03f", "#5dade2"])]
    for i in range(6):
        gx = -w / 2 + 1.5 + i * (w - 3.0) / 5
        b.box((gx, 1.12, -d / 2 + 0.95), (0.7, 0.24, 0.5), goods[(i + style) % len(goods)])
    for i in range(3):  # shelves behind the counter
        b.box((0, 0.9 + i * 0.55, -d / 2 + 1.3), (w - 1.8, 0.06, 0.4), material("Shelf", "#6e4a2a"))
    striped_awning(b, 0, 3.3, -d / 2, w - 0.4, 1.6, AWNING_COLOURS[style * 2 % 5], "Awning")
    sign_board(b, 0, 3.95, -d / 2 - 0.1, w - 1.0, 0.85, SIGN_COLOURS[style], "ShopSign",
               letters=[6, 5, 7][style])
    # Upper floors: shuttered windows, a balcony on the middle one.
    for f in range(floors):
        y = 5.6 + f * 3.2
        for x in (-2.0, 2.0):
            b.box((x, y, -d / 2 + 0.17), (1.1, 1.25, 0.06), glass)
            b.box((x, y - 0.7, -d / 2 + 0.12), (1.3, 0.1, 0.16), frame)
            b.box((x, y + 0.7, -d / 2 + 0.12), (1.3, 0.1, 0.16), frame)
            shutters(b, x, y, -d / 2 + 0.17, wood)
    if style == 2:
        b.box((0, 4.3, -d / 2 - 0.5), (3.6, 0.12, 1.2), frame)  # balcony over the sign
        for i in range(7):
            b.box((-1.7 + i * 0.57, 4.75, -d / 2 - 1.05), (0.06, 0.8, 0.06), frame)
        b.box((0, 5.15, -d / 2 - 1.05), (3.6, 0.08, 0.1), frame)
    # Side windows.
    for f in range(floors):
        for z in (-1.5, 2.0):
            for x in (-w / 2 - 0.02, w / 2 + 0.02):
                b.box((x, 5.6 + f * 3.2, z), (0.06, 1.2, 1.1), glass)
    # Roofs: a tin roof in ribs, a flat roof with a stepped parapet, or a roof garden.
    if style == 0:
        tin = material("TinRoof", "#b03a2e")
        for i in range(9):
            z = -d / 2 + 0.2 + i * (d - 0.4) / 8
            b.box((0, h + 0.25 + 0.05 * (i % 2), z), (w + 0.5, 0.1, (d - 0.4) / 8 + 0.02), tin,
                  euler=(0, 0, 0))
        b.box((0, h + 0.1, 0.2), (w + 0.3, 0.2, d), tin)
    else:
        top = material("Parapet", "#f4f1e8" if style == 1 else "#d5dbdb")
        b.box((0, h + 0.15, 0.2), (w + 0.2, 0.3, d - 0.2), top)
        b.box((0, h + 0.65, -d / 2 + 0.2), (w + 0.2, 0.7, 0.25), top)
        b.box((0, h + 1.2, -d / 2 + 0.2), (w * 0.45, 0.5, 0.25), top)  # the stepped middle
        b.box((2.4, h + 1.1, 2.2), (1.3, 1.5, 1.3), material("Tank", "#1c1c1c"))
        if style == 2:
            for i in range(3):
                b.sphere((-2.5 + i * 1.2, h + 0.6, 2.5), (0.9, 0.7, 0.9),
                         material("RoofPlants", "#3d8b37"), segs=(6, 4))
    # A side door and an air conditioner on the wall, a potted plant at the pillar.
    b.box((w / 2 + 0.02, 1.15, 2.5), (0.08, 2.3, 1.1), material("Door", "#7a4a25"))
    b.box((w / 2 + 0.25, 5.0, 0.5), (0.5, 0.6, 0.9), material("AirCon", "#eaeded"))
    b.cyl((-w / 2 + 0.3, 0.25, -d / 2 - 0.2), (0.5, 0.5, 0.5), material("Pot", "#a04000"), segments=8)
    b.sphere((-w / 2 + 0.3, 0.75, -d / 2 - 0.2), (0.7, 0.7, 0.7), material("Plant", "#2e8b57"),
             segs=(6, 4))


def market_stall(b):
    """A street stall: a canvas roof on four poles over a table of goods, front on -z,
    2.6 m wide."""
    canvas = material("Paint", "#e74c3c")
    wood = material("Wood", "#8a5a2b")
    for x in (-1.2, 1.2):
        for z in (-0.8, 0.8):
            b.cyl((x, 1.15, z), (0.08, 2.3 + (0.3 if z > 0 else 0), 0.08), wood, segments=5)
    b.box((0, 2.45, 0), (2.8, 0.06, 2.0), canvas, euler=(-10, 0, 0))
    b.box((0, 2.18, -1.0), (2.8, 0.3, 0.04), canvas)
    b.box((0, 0.8, -0.3), (2.4, 0.08, 1.1), wood)
    b.box((0, 0.4, -0.3), (2.3, 0.8, 0.05), material("StallCloth", "#f4d03f"))
    fruit = [material("Mango", "#f39c12"), material("Limes", "#7dcea0"),
             material("Tomato", "#e74c3c"), material("Onion", "#af7ac5")]
    for i in range(4):
        x = -0.9 + i * 0.6
        b.cyl((x, 0.9, -0.3), (0.5, 0.12, 0.5), material("Basket", "#b9770e"), segments=8)
        b.sphere((x, 1.02, -0.3), (0.42, 0.2, 0.42), fruit[i], segs=(7, 4))
    b.box((0.8, 0.25, 0.6), (0.5, 0.5, 0.5), material("StallCrate", "#a0744a"))
    b.box((-0.8, 0.2, 0.6), (0.4, 0.4, 0.4), material("StallCrate", "#a0744a"))


def street_sign(b):
    """A street-name post at a corner: two plates at right angles (along x and along z)."""
    pole = material("SignPole", "#4d5656")
    face = material("Paint", "#1a5276")
    text = material("SignText", "#f4f4f4")
    b.cyl((0, 1.4, 0), (0.08, 2.8, 0.08), pole, segments=6)
    b.box((0.55, 2.65, 0), (1.1, 0.3, 0.04), face)
    b.box((0.55, 2.65, -0.025), (0.8, 0.07, 0.01), text)
    b.box((0, 2.3, 0.55), (0.04, 0.3, 1.1), face)
    b.box((-0.025, 2.3, 0.55), (0.01, 0.07, 0.8), text)


def manhole(b):
    b.cyl((0, 0.0, 0), (0.8, 0.02, 0.8), material("Paint", "#2c2e31"), segments=10)
    b.cyl((0, 0.005, 0), (0.6, 0.02, 0.6), material("ManholeRim", "#4a4d52"), segments=10)


# -- the garage workshop ---------------------------------------------------------------------

def garage_workshop(b):
    """The workshop round the menu's turntable, in the stage's own coordinates: the back wall
    at z = 7 (its face at 6.8) from x = -12 to 12, the side wall at x = 8 (face 7.8); the
    open side towards -x is the street."""
    band = material("WallBand", "#2e86ab")
    cream = material("WallCream", "#f1e5c9")
    steel = material("Steel", "#95a5a6")
    red = material("ToolRed", "#c0392b")
    wood = material("Bench", "#9c6b3d")
    dark = material("Rubber", "#1f1f1f")
    yellow = material("SafetyYellow", "#f4c430")
    lamp = material("LampGlow", "#fffbe6")
    # Walls: a painted band along the bottom, cream above, brick pillars between bays.
    b.box((0, 0.9, 6.76), (20, 1.8, 0.06), band)
    b.box((0, 4.9, 6.76), (20, 6.2, 0.04), cream)
    b.box((7.76, 0.9, 0.5), (0.06, 1.8, 12.6), band)
    b.box((7.77, 4.9, 0.5), (0.04, 6.2, 12.6), cream)
    brick = material("Brick", "#a9503c")
    for x in (-9.5, -3.0, 3.5):
        b.box((x, 4, 6.6), (0.7, 8, 0.4), brick)
    b.box((7.6, 4, -5.5), (0.4, 8, 0.7), brick)
    # A beam along the top with hanging lamps over the turntable and the bench.
    b.box((0, 7.6, 6.3), (20, 0.5, 0.6), brick)
    for x, z in ((-1.5, 1.5), (1.5, -1.0), (4.8, 5.2), (-6.0, 5.2)):
        b.cyl((x, 7.0, z), (0.04, 1.2, 0.04), dark, segments=4)
        b.cyl((x, 6.3, z), (0.9, 0.35, 0.9), material("LampShade", "#2e4053"), segments=10, top=0.35)
        b.cyl((x, 6.1, z), (0.6, 0.06, 0.6), lamp, segments=10)
    # The tool bench along the back wall: drawers, a vice, tools, a pegboard above.
    bx = 4.6
    b.box((bx, 0.95, 6.2), (4.6, 0.1, 1.0), wood)
    b.box((bx - 1.6, 0.45, 6.2), (1.2, 0.9, 0.9), red)
    for i in range(3):
        b.box((bx - 1.6, 0.2 + i * 0.3, 5.74), (1.0, 0.04, 0.02), steel)
    for x in (bx + 0.6, bx + 2.2):
        b.box((x, 0.45, 6.2), (0.1, 0.9, 0.9), steel)
    b.box((bx + 1.9, 1.12, 5.95), (0.3, 0.25, 0.35), steel)  # vice
    b.box((bx - 0.4, 1.1, 6.1), (0.9, 0.22, 0.45), red)      # tool box
    b.box((bx + 0.6, 1.02, 5.9), (0.5, 0.04, 0.05), steel)   # a spanner left out
    board = material("Pegboard", "#c8a165")
    b.box((bx, 2.4, 6.72), (4.2, 1.9, 0.05), board)
    for i in range(7):  # spanners, hammers and screwdrivers hung on the board
        x = bx - 1.8 + i * 0.6
        b.box((x, 2.5 - 0.1 * (i % 2), 6.68), (0.07, 0.9 - 0.1 * (i % 3), 0.03), steel)
        b.box((x, 2.95 - 0.1 * (i % 2), 6.66), (0.22 if i % 2 else 0.12, 0.14, 0.04),
              red if i % 3 == 0 else dark)
    # A two-post lift by the side wall, its arms folded in.
    for z in (1.5, 4.7):
        b.box((6.9, 2.2, z), (0.45, 4.4, 0.45), yellow)
        b.box((6.9, 0.05, z), (0.9, 0.1, 0.9), steel)
        b.box((6.35, 1.0, z + (0.5 if z < 3 else -0.5)), (1.2, 0.12, 0.2), steel)
    b.box((6.9, 4.5, 3.1), (0.3, 0.25, 3.6), yellow)
    # Tyres, oil drums and a shelf of cans in the corner.
    for i in range(4):
        b.torus((7.1, 0.2 + i * 0.28, -3.2), 0.34, 0.13, dark, euler=(90, 0, 0))
    for i, z in enumerate((-1.4, -0.6)):
        b.cyl((7.2, 0.5, z), (0.6, 1.0, 0.6), material("Drum", ["#1f618d", "#b03a2e"][i]), segments=10)
    for y in (1.2, 2.0):
        b.box((7.45, y, -4.6), (0.5, 0.05, 1.6), wood)
        for k in range(3):
            b.cyl((7.45, y + 0.18, -5.1 + k * 0.5), (0.22, 0.32, 0.22),
                  material("Can", ["#27ae60", "#f39c12", "#c0392b"][k]), segments=6)
    # Yellow and black safety stripes round the turntable's bay, and a drain.
    for i in range(10):
        b.box((-4.2 + i * 0.9, 0.005, -3.6), (0.45, 0.01, 0.18), yellow if i % 2 else dark,
              euler=(0, 45, 0))
    b.box((3.0, 0.004, 3.6), (1.2, 0.01, 0.3), steel)


# -- animals: four legs (or two), skinned, with idle and walk -------------------------------

def quadruped(length, height, leg, head_fwd, head_up):
    hy = height
    fz, bz = length * 0.38, -length * 0.38
    return lib.Skeleton([
        ("body", None, (0, hy, 0)),
        ("neck", "body", (0, hy + 0.05, fz + 0.05)),
        ("head", "neck", (0, hy + head_up, fz + head_fwd)),
        ("tail", "body", (0, hy + 0.05, bz - 0.05)),
        ("leg_fl", "body", (-0.18 * height, hy - 0.1, fz)),
        ("leg_fr", "body", (0.18 * height, hy - 0.1, fz)),
        ("leg_bl", "body", (-0.18 * height, hy - 0.1, bz)),
        ("leg_br", "body", (0.18 * height, hy - 0.1, bz)),
    ])


def rx(d):
    return Quaternion((1, 0, 0), math.radians(d))


def animal_clips(sk, legs, stride_deg, period, nod=6):
    def walk(phase):
        s = math.sin(phase * 2 * math.pi)
        pose = {"head": rx(nod * s), "tail": Quaternion((0, 1, 0), math.radians(15 * s))}
        if len(legs) == 4:
            pose.update({"leg_fl": rx(stride_deg * s), "leg_br": rx(stride_deg * s),
                         "leg_fr": rx(-stride_deg * s), "leg_bl": rx(-stride_deg * s)})
        else:
            pose.update({legs[0]: rx(stride_deg * s), legs[1]: rx(-stride_deg * s)})
        return pose, (0, 0.02 * abs(math.cos(phase * 2 * math.pi)), 0)

    def idle(phase):
        return {"head": rx(12 + 8 * math.sin(phase * 2 * math.pi))}, (0, 0, 0)

    def clips(rig):
        lib.clip(rig, sk, "walk", [(period * t / 8, *walk(t / 8)) for t in range(9)])
        lib.clip(rig, sk, "idle", [(3 * t / 4, *idle(t / 4)) for t in range(5)])
    return clips


def cow(b, sk, spots):
    hide = material("Paint", "#f2efe6")
    spot = material("Spots", spots)
    horn = material("Horn", "#d9d0b8")
    nose = material("Muzzle", "#d7a9a0")
    b.box((0, 1.15, 0), (0.75, 0.7, 1.7), hide, bone="body")
    b.box((0.38, 1.2, 0.2), (0.02, 0.4, 0.5), spot, bone="body")
    b.box((-0.38, 1.1, -0.4), (0.02, 0.35, 0.55), spot, bone="body")
    b.box((0, 1.52, -0.3), (0.5, 0.02, 0.6), spot, bone="body")
    b.box((0, 1.3, 0.95), (0.4, 0.4, 0.4), hide, bone="neck")
    b.box((0, 1.32, 1.22), (0.38, 0.36, 0.5), hide, bone="head")
    b.box((0, 1.22, 1.5), (0.3, 0.22, 0.12), nose, bone="head")
    for x in (-0.22, 0.22):
        b.box((x, 1.56, 1.12), (0.06, 0.18, 0.06), horn, bone="head", euler=(0, 0, 30 if x > 0 else -30))
        b.box((x * 1.3, 1.42, 1.08), (0.16, 0.06, 0.1), hide, bone="head")
    b.box((0, 1.1, -0.9), (0.05, 0.7, 0.05), hide, bone="tail")
    for n, (x, z) in (("leg_fl", (-0.25, 0.62)), ("leg_fr", (0.25, 0.62)),
                      ("leg_bl", (-0.25, -0.62)), ("leg_br", (0.25, -0.62))):
        b.box((x, 0.45, z), (0.16, 0.9, 0.16), hide, bone=n)
        b.box((x, 0.05, z), (0.17, 0.1, 0.17), material("Hoof", "#3b2a20"), bone=n)


def goat(b, sk):
    fur = material("Paint", "#9c7a56")
    dark = material("GoatDark", "#4a3726")
    horn = material("Horn", "#d9d0b8")
    b.box((0, 0.62, 0), (0.34, 0.34, 0.8), fur, bone="body")
    b.box((0, 0.78, 0.42), (0.18, 0.3, 0.18), fur, bone="neck", euler=(-25, 0, 0))
    b.box((0, 0.92, 0.58), (0.18, 0.18, 0.3), fur, bone="head")
    b.box((0, 0.78, 0.64), (0.06, 0.12, 0.06), dark, bone="head")  # beard
    for x in (-0.06, 0.06):
        b.box((x, 1.06, 0.5), (0.04, 0.16, 0.04), horn, bone="head", euler=(-30, 0, 0))
    b.box((0, 0.72, -0.42), (0.05, 0.14, 0.05), dark, bone="tail", euler=(30, 0, 0))
    for n, (x, z) in (("leg_fl", (-0.11, 0.3)), ("leg_fr", (0.11, 0.3)),
                      ("leg_bl", (-0.11, -0.3)), ("leg_br", (0.11, -0.3))):
        b.box((x, 0.24, z), (0.07, 0.48, 0.07), dark, bone=n)


def chicken(b, sk):
    feathers = material("Paint", "#f4f1e8")
    comb = material("Comb", "#d62828")
    beak = material("Beak", "#f39c12")
    b.sphere((0, 0.3, 0), (0.26, 0.24, 0.34), feathers, bone="body", segs=(8, 5))
    b.box((0, 0.36, -0.18), (0.16, 0.16, 0.1), feathers, bone="tail", euler=(-30, 0, 0))
    b.sphere((0, 0.48, 0.13), (0.13, 0.15, 0.13), feathers, bone="head", segs=(8, 5))
    b.box((0, 0.58, 0.13), (0.03, 0.06, 0.1), comb, bone="head")
    b.box((0, 0.47, 0.22), (0.04, 0.03, 0.06), beak, bone="head")
    for n, x in (("leg_l", -0.05), ("leg_r", 0.05)):
        b.box((x, 0.1, 0), (0.025, 0.2, 0.025), beak, bone=n)
        b.box((x, 0.01, 0.03), (0.06, 0.02, 0.08), beak, bone=n)


def build_animals():
    cow_sk = quadruped(1.7, 1.0, 0.9, 0.3, 0.3)
    lib.skinned_model("cow", cow_sk, lambda b: cow(b, cow_sk, "#3b2a20"),
                      animal_clips(cow_sk, ["leg_fl", "leg_fr", "leg_bl", "leg_br"], 18, 1.2))
    goat_sk = quadruped(0.8, 0.55, 0.48, 0.18, 0.35)
    lib.skinned_model("goat", goat_sk, lambda b: goat(b, goat_sk),
                      animal_clips(goat_sk, ["leg_fl", "leg_fr", "leg_bl", "leg_br"], 22, 0.8))
    hen_sk = lib.Skeleton([
        ("body", None, (0, 0.3, 0)), ("head", "body", (0, 0.42, 0.1)), ("tail", "body", (0, 0.32, -0.15)),
        ("leg_l", "body", (-0.05, 0.2, 0)), ("leg_r", "body", (0.05, 0.2, 0))])
    lib.skinned_model("chicken", hen_sk, lambda b: chicken(b, hen_sk),
                      animal_clips(hen_sk, ["leg_l", "leg_r"], 30, 0.5, nod=20))


def build():
    lib.static_model("hospital", hospital)
    lib.static_model("school", school)
    lib.static_model("mosque", mosque)
    lib.static_model("bazaar_big", lambda b: bazaar(b, 4))
    lib.static_model("bazaar_mini", lambda b: bazaar(b, 2))
    lib.static_model("farm", farm)
    lib.static_model("big_tree", big_tree)
    for k in "abcd":
        lib.static_model("house_" + k, lambda b, k=k: house(b, k))
    for k in ("round", "tall", "palm"):
        lib.static_model("tree_" + k, lambda b, k=k: tree(b, k))
    lib.static_model("bush", bush)
    lib.static_model("lamp_post", lamp_post)
    lib.static_model("bench", bench)
    lib.static_model("barrier_post", barrier_post)
    lib.static_model("barrier_arm", barrier_arm)
    lib.static_model("crate", crate)
    lib.static_model("hay_bale", hay_bale)
    lib.static_model("fence", fence)
    lib.static_model("road_sign", road_sign)
    for k in "efg":
        lib.static_model("shop_" + k, lambda b, k=k: shop(b, k))
    lib.static_model("market_stall", market_stall)
    lib.static_model("street_sign", street_sign)
    lib.static_model("manhole", manhole)
    lib.static_model("garage_workshop", garage_workshop)
    build_animals()
