"""The tuk-tuks of the garage (body, canopy), the steering wheel, and the traffic."""
import math

import lib
from lib import material

# Five looks: body colour (the "Paint" slot, which the game's body material repaints), trim,
# canopy shape and canopy colours.
TUKTUKS = [
    dict(name="green", body="#2e9e4f", trim="#d9d9d9", seat="#6b3b24", canopy="flat",
         cloth="#1f1f1f", edge="#f1c40f"),
    dict(name="yellow", body="#f2c200", trim="#1c1c1c", seat="#2b2b2b", canopy="arched",
         cloth="#2a6e2a", edge="#1c1c1c"),
    dict(name="blue", body="#2f6fd0", trim="#e8e8e8", seat="#8c1f1f", canopy="striped",
         cloth="#f4f4f4", edge="#c0392b"),
    dict(name="red", body="#c0392b", trim="#d4af37", seat="#3d2314", canopy="fringe",
         cloth="#7b1e1e", edge="#d4af37"),
    dict(name="pink", body="#e84393", trim="#f5f5f5", seat="#ffffff", canopy="rounded",
         cloth="#5b2c6f", edge="#f5f5f5"),
]


def tuktuk_body(b, look, traffic=False, only=None):
    """The whole body, or one of its parts for the game's vehicle, whose renderers paint them
    apart: only="body" (the panels are "Paint"), "trim" (bumpers, stripes, hubs, fork: "Paint"),
    "nose" (the front mudguard and lamp ring: "Paint"), "pillar" (one roof pillar)."""
    if only is not None:
        return tuktuk_part(b, look, only)
    paint = material("Paint", look["body"])
    trim = material("Trim_" + look["name"], look["trim"])
    tuktuk_shapes(b, look, paint, trim, True)
    if traffic:
        canopy(b, look)


def tuktuk_shapes(b, look, paint, trim, pillars):
    seat = material("Seat_" + look["name"], look["seat"])
    tyre = material("Tyre", "#1b1b1b")
    dark = material("Under", "#2b2b2b")
    glass = material("Glass", "#9fc6d6")
    lamp = material("Lamp", "#fff6c8")
    red = material("TailLamp", "#b3121b")
    # floor pan and underside
    b.box((0, 0.45, -0.1), (1.22, 0.06, 2.3), dark)
    b.box((0, 0.33, -0.75), (0.9, 0.2, 0.8), dark)  # engine under the bench
    # the passenger tub: low sides, a tall back
    b.box((-0.62, 0.66, -0.7), (0.06, 0.36, 1.05), paint)
    b.box((0.62, 0.66, -0.7), (0.06, 0.36, 1.05), paint)
    b.box((0, 0.8, -1.22), (1.3, 0.66, 0.06), paint)
    b.box((0, 0.5, -1.26), (1.34, 0.12, 0.1), trim)  # rear bumper
    b.box((-0.45, 0.9, -1.26), (0.16, 0.1, 0.03), red)
    b.box((0.45, 0.9, -1.26), (0.16, 0.1, 0.03), red)
    # rear mudguards over the wheels
    for x in (-0.62, 0.62):
        b.box((x, 0.55, -0.8), (0.24, 0.06, 0.62), paint)
    # the driver's section: sides and a curved front with a windscreen
    b.box((-0.6, 0.68, 0.35), (0.06, 0.4, 0.75), paint)
    b.box((0.6, 0.68, 0.35), (0.06, 0.4, 0.75), paint)
    b.box((0, 0.75, 0.95), (1.2, 0.6, 0.3), paint)
    b.wedge((0, 1.12, 0.98), (1.16, 0.16, 0.34), paint)
    b.box((0, 0.62, 1.2), (0.7, 0.34, 0.3), paint)  # nose over the front wheel
    b.wedge((0, 0.84, 1.2), (0.7, 0.1, 0.3), paint)
    b.box((0, 1.45, 0.92), (1.1, 0.55, 0.03), glass, euler=(-12, 0, 0))
    b.box((0, 1.18, 0.9), (1.14, 0.05, 0.06), trim)
    b.sphere((0, 0.82, 1.37), (0.16, 0.16, 0.08), lamp)
    b.box((-0.3, 0.72, 1.36), (0.08, 0.06, 0.02), lamp)
    b.box((0.3, 0.72, 1.36), (0.08, 0.06, 0.02), lamp)
    # side stripe along the body
    for x in (-0.655, 0.655):
        b.box((x, 0.78, -0.2), (0.015, 0.05, 2.1), trim)
    # pillars to the canopy
    for x in (-0.6, 0.6) if pillars else ():
        for z in (0.93, -1.18):
            b.cyl((x, 1.35, z), (0.05, 0.9, 0.05), trim, segments=6)
    # seats
    b.box((0, 0.72, -0.62), (1.12, 0.12, 0.56), seat)
    b.box((0, 1.02, -1.14), (1.12, 0.5, 0.1), seat, euler=(-8, 0, 0))
    b.box((0, 0.74, 0.42), (0.5, 0.1, 0.42), seat)
    b.box((0, 0.98, 0.2), (0.46, 0.4, 0.08), seat, euler=(-10, 0, 0))
    b.box((0, 0.85, 0.7), (0.12, 0.55, 0.12), dark, euler=(35, 0, 0))  # steering column
    # wheels: tyres and hubs
    for (x, z) in ((0, 1.0), (-0.6, -0.8), (0.6, -0.8)):
        b.cyl((x, 0.25, z), (0.5, 0.16, 0.5), tyre, euler=(0, 0, 90), segments=12)
        b.cyl((x + (0.085 if x >= 0 else -0.085), 0.25, z), (0.24, 0.02, 0.24), trim,
              euler=(0, 0, 90), segments=8)
    b.box((0, 0.5, 1.0), (0.08, 0.5, 0.08), trim, euler=(-15, 0, 0))  # front fork


def tuktuk_part(b, look, only):
    class Only:
        """Passes the parts of one kind to the builder and drops the rest."""

        def __init__(self, keep):
            self.keep = keep

        def __getattr__(self, name):
            fn = getattr(b, name)

            def call(*args, **kw):
                mat = args[2] if len(args) > 2 else kw.get("mat")
                if mat is not None and mat.name in self.keep:
                    return fn(*args, **kw)
                return []
            return call
    # Build the whole body through a filter, with the kind asked for as the "Paint" material.
    names = dict(look)
    if only == "body":
        keep = {"Paint", "Seat_" + look["name"], "Tyre", "Under", "Glass", "Lamp", "TailLamp"}
        tuktuk_body_filtered(Only(keep), names, trim_name="Trim_" + look["name"], pillars=False)
    elif only == "trim":
        tuktuk_body_filtered(Only({"Paint"}), names, trim_name="Paint", body_name="Body_x",
                             pillars=False)
    elif only == "nose":
        b.box((0, 0.62, 1.36), (0.74, 0.2, 0.06), material("Paint", look["trim"]))
        b.cyl((0, 0.82, 1.39), (0.2, 0.03, 0.2), material("Paint", look["trim"]), euler=(90, 0, 0),
              segments=10)
        b.box((0, 0.5, 1.0), (0.08, 0.5, 0.08), material("Paint", look["trim"]), euler=(-15, 0, 0))
    elif only == "pillar":
        b.cyl((0, 0, 0), (0.05, 0.9, 0.05), material("Paint", look["trim"]), segments=6)


def tuktuk_body_filtered(b, look, trim_name, pillars, body_name="Paint"):
    paint = material(body_name, look["body"])
    trim = material(trim_name, look["trim"])
    tuktuk_shapes(b, look, paint, trim, pillars)


def canopy(b, look):
    """The roof, made to be drawn by the canopy renderer: its "Paint" cloth takes the game's
    canopy material; the trim keeps its own colour."""
    cloth = material("Paint", look["cloth"]) if not hasattr(b, "_traffic") else material(
        "Cloth_" + look["name"], look["cloth"])
    edge = material("Edge_" + look["name"], look["edge"])
    kind = look["canopy"]
    y, z0, z1, w = 1.86, -1.28, 1.02, 1.36
    zc, depth = (z0 + z1) / 2, z1 - z0
    if kind in ("flat", "striped", "fringe"):
        b.box((0, y, zc), (w, 0.1, depth), cloth)
        b.box((0, y + 0.02, zc), (w - 0.2, 0.1, depth - 0.2), cloth)
    if kind == "striped":
        for i in range(5):
            x = -0.56 + i * 0.28
            b.box((x, y + 0.075, zc), (0.12, 0.02, depth - 0.2), edge)
    if kind == "arched":
        for i, (ww, hh) in enumerate(((w, 0.08), (w * 0.85, 0.16), (w * 0.6, 0.22))):
            b.box((0, y + hh / 2, zc), (ww, 0.08 + hh / 2, depth), cloth)
        b.box((0, y, z1), (w + 0.02, 0.05, 0.05), edge)
        b.box((0, y, z0), (w + 0.02, 0.05, 0.05), edge)
    if kind == "rounded":
        dome = b.cyl((0, y + 0.02, zc), (w, depth, 0.45), cloth, euler=(90, 0, 0), segments=14)
        # Only the upper half: the lower one would hang into the cab over the passengers' heads.
        for v in dome:
            v.co.y = max(v.co.y, y - 0.04)
        b.box((0, y - 0.06, zc), (w, 0.06, depth), cloth)
        b.box((0, y - 0.02, z1 + 0.01), (w * 0.95, 0.05, 0.04), edge)
    # the rim round the roof
    b.box((-w / 2, y - 0.05, zc), (0.04, 0.06, depth), edge)
    b.box((w / 2, y - 0.05, zc), (0.04, 0.06, depth), edge)
    if kind == "fringe":
        for i in range(12):
            x = -0.62 + i * (1.24 / 11)
            b.box((x, y - 0.1, z1 + 0.01), (0.05, 0.1, 0.02), edge)
            b.box((x, y - 0.1, z0 - 0.01), (0.05, 0.1, 0.02), edge)
        for i in range(10):
            z = z0 + 0.1 + i * (depth - 0.2) / 9
            b.box((-w / 2 - 0.01, y - 0.1, z), (0.02, 0.1, 0.05), edge)
            b.box((w / 2 + 0.01, y - 0.1, z), (0.02, 0.1, 0.05), edge)


def steering_wheel(b):
    """Centred on its hub, the rim facing the driver (-z); the column runs forward (+z)."""
    rim = material("WheelRim", "#1c1c1c")
    chrome = material("Chrome", "#c9c9c9")
    b.torus((0, 0, 0), 0.18, 0.035, rim, segments=16)
    b.cyl((0, 0, 0.01), (0.07, 0.05, 0.07), chrome, euler=(90, 0, 0), segments=8)
    for a in (90, 210, 330):
        r = math.radians(a)
        b.box((math.cos(r) * 0.09, math.sin(r) * 0.09, 0.01), (0.18, 0.025, 0.02), chrome, euler=(0, 0, a))
    b.cyl((0, 0, 0.18), (0.04, 0.34, 0.04), chrome, euler=(90, 0, 0), segments=6)


def car(b, color, name):
    paint = material("Paint", color)
    glass = material("Glass", "#9fc6d6")
    tyre = material("Tyre", "#1b1b1b")
    chrome = material("Chrome", "#c9c9c9")
    lamp = material("Lamp", "#fff6c8")
    red = material("TailLamp", "#b3121b")
    b.box((0, 0.55, 0), (1.7, 0.5, 4.0), paint)
    b.box((0, 0.98, -0.2), (1.5, 0.4, 2.0), paint)
    b.box((0, 0.99, 0.82), (1.42, 0.34, 0.04), glass, euler=(35, 0, 0))
    b.box((0, 0.99, -1.22), (1.42, 0.32, 0.04), glass, euler=(-35, 0, 0))
    b.box((-0.755, 1.0, -0.2), (0.02, 0.3, 1.8), glass)
    b.box((0.755, 1.0, -0.2), (0.02, 0.3, 1.8), glass)
    b.box((0, 0.4, 2.02), (1.72, 0.16, 0.08), chrome)
    b.box((0, 0.4, -2.02), (1.72, 0.16, 0.08), chrome)
    for x in (-0.6, 0.6):
        b.box((x, 0.62, 2.0), (0.3, 0.12, 0.04), lamp)
        b.box((x, 0.66, -2.0), (0.3, 0.12, 0.04), red)
    for x in (-0.8, 0.8):
        for z in (1.3, -1.3):
            b.cyl((x, 0.32, z), (0.64, 0.24, 0.64), tyre, euler=(0, 0, 90), segments=12)
            b.cyl((x * 1.08, 0.32, z), (0.3, 0.02, 0.3), chrome, euler=(0, 0, 90), segments=8)


def bus(b):
    paint = material("Paint", "#e0a800")
    band = material("BusBand", "#1d6fa3")
    glass = material("Glass", "#9fc6d6")
    tyre = material("Tyre", "#1b1b1b")
    chrome = material("Chrome", "#c9c9c9")
    lamp = material("Lamp", "#fff6c8")
    b.box((0, 1.65, 0), (2.5, 2.6, 10.0), paint)
    b.box((0, 1.0, 0), (2.54, 0.35, 10.02), band)
    for i in range(8):
        z = -4.0 + i * 1.1
        b.box((-1.26, 2.15, z), (0.02, 0.9, 0.9), glass)
        b.box((1.26, 2.15, z), (0.02, 0.9, 0.9), glass)
    b.box((0, 2.0, 5.01), (2.2, 1.3, 0.02), glass)
    b.box((0, 2.2, -5.01), (2.0, 0.7, 0.02), glass)
    b.box((0, 0.5, 5.02), (2.5, 0.25, 0.08), chrome)
    b.box((0, 3.0, 4.9), (1.2, 0.25, 0.1), material("BusSign", "#202020"))
    for x in (-0.9, 0.9):
        b.box((x, 0.8, 5.02), (0.35, 0.16, 0.04), lamp)
    for x in (-1.1, 1.1):
        for z in (3.4, -3.2):
            b.cyl((x, 0.5, z), (1.0, 0.3, 1.0), tyre, euler=(0, 0, 90), segments=12)


def truck(b):
    cab = material("Paint", "#b03a2e")
    bed = material("TruckBed", "#2f6d3a")
    wood = material("Wood", "#8a5a2b")
    glass = material("Glass", "#9fc6d6")
    tyre = material("Tyre", "#1b1b1b")
    chrome = material("Chrome", "#c9c9c9")
    lamp = material("Lamp", "#fff6c8")
    b.box((0, 0.75, 0), (2.3, 0.3, 7.0), material("Chassis", "#2b2b2b"))
    b.box((0, 1.75, 2.6), (2.3, 1.9, 1.8), cab)
    b.box((0, 2.2, 3.51), (2.0, 0.8, 0.02), glass)
    b.box((0, 1.0, 3.52), (2.3, 0.3, 0.06), chrome)
    b.box((0, 2.9, 2.8), (2.3, 0.35, 1.2), material("CabTop", "#f1c40f"))
    for x in (-0.8, 0.8):
        b.box((x, 1.35, 3.52), (0.35, 0.2, 0.04), lamp)
    b.box((0, 1.1, -1.0), (2.4, 0.4, 4.8), bed)
    for x in (-1.18, 1.18):
        b.box((x, 1.8, -1.0), (0.06, 1.0, 4.8), wood)
    b.box((0, 1.8, -3.38), (2.4, 1.0, 0.06), wood)
    b.box((0, 1.8, 1.38), (2.4, 1.0, 0.06), wood)
    b.box((0, 2.1, -1.0), (2.2, 0.6, 4.6), material("Load", "#c8a165"))  # sacks
    for x in (-1.05, 1.05):
        for z in (2.6, -0.6, -2.2):
            b.cyl((x, 0.5, z), (1.0, 0.35, 1.0), tyre, euler=(0, 0, 90), segments=12)


def build():
    for look in TUKTUKS:
        lib.static_model("tuktuk_" + look["name"], lambda b, l=look: tuktuk_body(b, l))
        lib.static_model("canopy_" + look["name"], lambda b, l=look: canopy(b, l))
    # The game's vehicle, in parts its renderers paint apart (body, trim, nose, pillars).
    base = TUKTUKS[0]
    for part in ("body", "trim", "nose", "pillar"):
        lib.static_model("tuktuk_" + part, lambda b, p=part: tuktuk_body(b, base, only=p))
    lib.static_model("steering_wheel", steering_wheel)
    # traffic: whole vehicles in one model each
    def traffic_tuktuk(b):
        look = dict(TUKTUKS[1], name="traffic", body="#2e9e4f", canopy="flat", cloth="#f2c200")
        b._traffic = True
        tuktuk_body(b, look, traffic=True)
    lib.static_model("traffic_tuktuk", traffic_tuktuk)
    lib.static_model("car_white", lambda b: car(b, "#ecf0f1", "white"))
    lib.static_model("car_red", lambda b: car(b, "#a93226", "red"))
    lib.static_model("car_blue", lambda b: car(b, "#1f618d", "blue"))
    lib.static_model("bus", bus)
    lib.static_model("truck", truck)
