# Traffic for the gameplay scene: closed routes along the lanes of the road network (town.py)
# and the cars that loop them.
#
# Each car comes before the TrafficManager in the scene and has a route of its own: the loop it
# drives, started at a different point, so that no two cars start on the same spot (a car is
# put on its route's first waypoint when it first becomes active, and two cars on one spot
# would stop for each other for ever). The manager then gives every car its cruising speed
# (car i: i + 5 m/s); an already-active car keeps the route it built.
import math
from common import *
from town import NET
from models import model

TRAFFIC_LAYER = 10
PLAYER_LAYER = 8
ANIMAL_LAYER = 11
LAYERMASK = (1 << PLAYER_LAYER) | (1 << TRAFFIC_LAYER) | (1 << ANIMAL_LAYER)
LANE = 2.0       # lane centre to the left of the road's centre line (traffic keeps left)
FILLET = 4.5     # radius of the turns at junctions (inside the corner of two farm roads)

# Closed loops through the junctions, each named by the nodes it passes, in driving order.
LOOPS = {
    "RingClockwise": [(-50, 160), (0, 160), (50, 160), (100, 0), (50, -160), (0, -160),
                      (-50, -160), (-100, 0)],
    "RingAnticlockwise": [(-100, 0), (-50, -160), (0, -160), (50, -160), (100, 0), (50, 160),
                          (0, 160), (-50, 160)],
    "MainStreetAndWestSide": [(0, -160), (0, 0), (0, 160), (-50, 160), (-50, 0), (-50, -160)],
    "EastBlock": [(0, 0), (50, 0), (50, 160), (0, 160)],
    "CountryLane": [(0, 360), (300, 0), (0, -360), (-300, 0)],
    "NorthFarms": [(0, 160), (0, 260), (0, 360), (-300, 0), (-100, 0), (-50, 160)],
    "SouthFarms": [(0, -160), (0, -260), (0, -360), (-300, 0), (-100, 0), (-50, -160)],
}

# (kind, loop, start fraction along the loop); the order sets the cruising speeds, so the
# slow vehicles come first.
CARS = [
    ("Bus", "RingClockwise", 0.0), ("Truck", "CountryLane", 0.0),
    ("TukTuk", "MainStreetAndWestSide", 0.0), ("TukTuk", "EastBlock", 0.0),
    ("TukTuk", "RingAnticlockwise", 0.0), ("TukTuk", "NorthFarms", 0.0),
    ("Pickup", "SouthFarms", 0.0), ("Car", "RingClockwise", 0.5),
    ("Car", "RingAnticlockwise", 0.5), ("Car", "CountryLane", 0.5),
    ("Car", "MainStreetAndWestSide", 0.5), ("Car", "EastBlock", 0.5),
    ("Pickup", "NorthFarms", 0.5), ("Car", "SouthFarms", 0.5),
    ("Car", "RingClockwise", 0.25), ("Car", "RingAnticlockwise", 0.25),
    ("Car", "CountryLane", 0.25), ("Car", "CountryLane", 0.75),
    ("Car", "RingClockwise", 0.75), ("Car", "RingAnticlockwise", 0.75),
    ("Car", "NorthFarms", 0.25), ("Car", "SouthFarms", 0.25),
]

# Body sizes (width, height, length), paint, and the model (content/models) drawn for it; the
# model's paint takes the renderer's material.
KINDS = {
    "Car": ((1.75, 1.3, 4.05), ["Car_Red", "Car_White", "Car_Silver", "Car_Blue", "Car_Black"], "car_red"),
    "Pickup": ((1.75, 1.3, 4.05), ["Car_White", "Truck_Orange"], "car_white"),
    "Bus": ((2.55, 3.1, 10.05), ["Bus_Yellow"], "bus"),
    "Truck": ((2.4, 3.1, 7.05), ["Truck_Orange"], "truck"),
    "TukTuk": ((1.35, 1.9, 2.8), ["Body_Yellow", "Body_Blue", "Body_Green"], "traffic_tuktuk"),
}


def edge_between(a, b):
    for i, e in enumerate(NET.edges):
        na, nb = NET.nodes[e["a"]], NET.nodes[e["b"]]
        if math.dist(na, a) < 0.01 and math.dist(nb, b) < 0.01:
            return NET.line(i)
        if math.dist(na, b) < 0.01 and math.dist(nb, a) < 0.01:
            return list(reversed(NET.line(i)))
    raise KeyError(f"no road from {a} to {b}")


def centre_loop(nodes):
    pts = []
    for a, b in zip(nodes, nodes[1:] + nodes[:1]):
        line = edge_between(a, b)
        pts += line[:-1]
    return pts


def offset_loop(pts, off):
    # moves a closed polyline `off` metres to the right of travel (negative: left), mitred
    n = len(pts)
    out = []
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        d0 = _unit(p0, p1); d1 = _unit(p1, p2)
        n0 = (d0[1], -d0[0]); n1 = (d1[1], -d1[0])
        nx, nz = n0[0] + n1[0], n0[1] + n1[1]
        L = math.hypot(nx, nz)
        nx, nz = nx / L, nz / L
        c = nx * n0[0] + nz * n0[1]
        k = off / max(c, 0.3)
        out.append((p1[0] + nx * k, p1[1] + nz * k))
    return out


def _unit(a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    L = math.hypot(dx, dz)
    return (dx / L, dz / L)


def fillet_loop(pts, radius):
    # rounds the corners sharper than 20 degrees with a few points on a curve
    n = len(pts)
    out = []
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        d0 = _unit(p0, p1); d1 = _unit(p1, p2)
        turn = math.degrees(math.acos(max(-1, min(1, d0[0] * d1[0] + d0[1] * d1[1]))))
        if turn < 20:
            out.append(p1)
            continue
        t = min(radius * math.tan(math.radians(turn) / 2),
                0.45 * math.dist(p0, p1), 0.45 * math.dist(p1, p2))
        a = (p1[0] - d0[0] * t, p1[1] - d0[1] * t)
        b = (p1[0] + d1[0] * t, p1[1] + d1[1] * t)
        for k in range(5):
            s = k / 4
            # quadratic curve a -> p1 -> b
            x = (1 - s) ** 2 * a[0] + 2 * (1 - s) * s * p1[0] + s * s * b[0]
            z = (1 - s) ** 2 * a[1] + 2 * (1 - s) * s * p1[1] + s * s * b[1]
            out.append((x, z))
    # Long straights get a waypoint every 40 m, so that a car never steers at a far point.
    dense = []
    for i in range(len(out)):
        a, b = out[i], out[(i + 1) % len(out)]
        dense.append(a)
        L = math.dist(a, b)
        k = int(L // 40)
        for j in range(1, k + 1):
            s = j / (k + 1)
            dense.append((a[0] + (b[0] - a[0]) * s, a[1] + (b[1] - a[1]) * s))
    clean = []
    for p in dense:
        if not clean or math.dist(clean[-1], p) > 1.0:
            clean.append(p)
    if math.dist(clean[0], clean[-1]) < 1.0:
        clean.pop()
    return clean


def lane_loop(name):
    return fillet_loop(offset_loop(centre_loop(LOOPS[name]), -LANE), FILLET)


def rotated(points, frac):
    # the same loop, started at the waypoint nearest `frac` of the way round
    if frac <= 0:
        return points
    total = sum(math.dist(a, b) for a, b in zip(points, points[1:] + points[:1]))
    acc, k = 0.0, 0
    for i, (a, b) in enumerate(zip(points, points[1:] + points[:1])):
        if acc >= frac * total:
            k = i
            break
        acc += math.dist(a, b)
    return points[k:] + points[:k]


def hand_made_points():
    """The spawn and ride points of the hand-made levels (levels.py), which the cars start
    clear of; the planned levels keep their spawns clear of the cars' starts instead
    (level_plan.py), so that the traffic does not move when a planned level changes."""
    from levels import HAND_MADE_LEVELS
    keep = []
    for lv in HAND_MADE_LEVELS.values():
        keep.append(lv["spawn"][0])
        for r in lv["rides"]:
            keep += [r["pick"], r["drop"]]
    return keep


def clear_start(points, keep):
    """Turns the loop so that it starts well away from the points to keep clear (a car appears
    on its first waypoint, turning there from its scene heading)."""
    for k in range(len(points)):
        if all(math.dist(points[k], q) > 30 for q in keep):
            return points[k:] + points[:k]
    return points


def car_starts(keep):
    """Each car's route, as (route name, points from its start on): each starts clear of the
    points to keep and of the cars before it."""
    loops = {name: lane_loop(name) for name in LOOPS}
    out, taken = [], []
    for i, (kind, loop, frac) in enumerate(CARS):
        pts = clear_start(rotated(loops[loop], frac), keep + taken)
        taken.append(pts[0])
        out.append((f"{loop}_{i}", pts))
    return out


def route_obj(name, points):
    return obj(name, comps=[comp("WaypointGroup")], children=[
        obj(f"Waypoint_{i}", pos=(x, 0, z), comps=[comp("Waypoint")])
        for i, (x, z) in enumerate(points)])


def vehicle_body(kind, paint):
    (w, h, L), _, model_name = KINDS[kind]
    # The car's node is its front bumper at road level: the obstacle sphere round it looks
    # ahead, so a car stops for what is in front of it and not for a car close behind. The
    # models are centred on their own origin, so they sit half a length back.
    body = obj("Body", layer=TRAFFIC_LAYER, comps=[
        comp("BoxCollider", size=[w, h, L], center=[0, h / 2, -L / 2])])
    return [body, model("Model", model_name, material=paint, pos=(0, 0, -L / 2))]


def traffic():
    routes, cars, car_refs = [], [], []
    loops = {name: lane_loop(name) for name in LOOPS}
    starts = car_starts(hand_made_points())
    for i, (kind, loop, frac) in enumerate(CARS):
        rname, pts = starts[i]
        routes.append(route_obj(rname, pts))
        heading = math.degrees(math.atan2(pts[1][0] - pts[0][0], pts[1][1] - pts[0][1]))
        _, paints, _ = KINDS[kind]
        paint = paints[i % len(paints)]
        name = f"{kind}_{i}"
        cars.append(obj(name, pos=(pts[0][0], 0, pts[0][1]), euler=(0, heading, 0), comps=[comp(
            "TrafficCar", WarpointGroup=f"/World/Traffic/Routes/{rname}", minDistance=3.0,
            detectionRadius=1.4, turnRadius=0.5, layermask=LAYERMASK)],
            children=vehicle_body(kind, paint)))
        car_refs.append(f"/World/Traffic/Cars/{name}#TrafficCar")
    # The loops themselves are the manager's routes to choose from.
    base = [route_obj(name, pts) for name, pts in loops.items()]
    manager = obj("Manager", comps=[comp(
        "TrafficManager", TrafficCars=car_refs,
        waypoints=[f"/World/Traffic/Loops/{name}#WaypointGroup" for name in LOOPS])])
    return obj("Traffic", children=[
        obj("Routes", children=routes), obj("Loops", children=base),
        obj("Cars", children=cars), manager])
