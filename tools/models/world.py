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
    build_animals()
