# The road network of the town and its countryside, as one graph: junctions (nodes) and roads
# (edges) with their centre lines, widths and lanes. The road meshes, lane markings and
# pavements (gen_world.py), the traffic routes (gen_traffic.py) and content/world/roads.json
# (gen_roads.py) are all made from this one description.
import math

DRIVES_ON = "left"
TOWN_W = 8.0      # town streets and the ring road: one lane each way
FARM_W = 6.5      # farm roads
RING_X, RING_Z, RING_R = 100.0, 160.0, 30.0     # the ring road round the town centre
OUTER_X, OUTER_Z, OUTER_R = 300.0, 360.0, 40.0  # the country lane round the farms
STREET_X = (-50.0, 50.0)                        # side streets along z inside the ring
RAIL_X = 200.0                                  # the railway along z, east of the town


def arc(cx, cz, r, a0, a1, n=6):
    # points on a circle; angles are headings in degrees (0 = +Z, 90 = +X)
    return [(cx + r * math.sin(math.radians(a0 + (a1 - a0) * i / n)),
             cz + r * math.cos(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


class Network:
    def __init__(self):
        self.nodes = []   # (x, z)
        self.edges = []   # dict(name, kind, a, b, points, width, fwd, bwd)

    def node(self, p):
        for i, q in enumerate(self.nodes):
            if math.dist(p, q) < 0.01:
                return i
        self.nodes.append((float(p[0]), float(p[1])))
        return len(self.nodes) - 1

    def road(self, name, kind, line, width, fwd=1, bwd=1):
        # line: the centre line from one junction to the next (both ends included)
        a, b = self.node(line[0]), self.node(line[-1])
        self.edges.append(dict(name=name, kind=kind, a=a, b=b,
                               points=[(float(x), float(z)) for x, z in line[1:-1]],
                               width=width, fwd=fwd, bwd=bwd))
        return len(self.edges) - 1

    def line(self, e):
        ed = self.edges[e]
        return [self.nodes[ed["a"]]] + ed["points"] + [self.nodes[ed["b"]]]

    def find(self, name):
        for i, e in enumerate(self.edges):
            if e["name"] == name:
                return i
        raise KeyError(name)

    def degree(self, n):
        return sum((e["a"] == n) + (e["b"] == n) for e in self.edges)

    def to_json(self):
        return {"roads": {
            "drivesOn": DRIVES_ON,
            "nodes": [{"position": [round(x, 3), 0.0, round(z, 3)]} for x, z in self.nodes],
            "edges": [{"name": e["name"], "kind": e["kind"], "from": e["a"], "to": e["b"],
                       "width": e["width"], "lanesForward": e["fwd"], "lanesBackward": e["bwd"],
                       "points": [[round(x, 3), 0.0, round(z, 3)] for x, z in e["points"]]}
                      for e in self.edges]}}


def corner_loop(net, prefix, kind, X, Z, R, width, stops):
    """A rounded rectangle |x| = X, |z| = Z with corner radius R, split into roads at the
    junction points `stops` (which lie on its straight sides). Clockwise from the north side's
    west end."""
    # The loop as a fine polyline, clockwise seen from above, starting at (-X + R, Z).
    pts = []
    pts += [(-X + R, Z)]
    pts += arc(X - R, Z - R, R, 0, 90)          # NE corner: (X-R, Z) -> (X, Z-R)
    pts += arc(X - R, -Z + R, R, 90, 180)       # SE
    pts += arc(-X + R, -Z + R, R, 180, 270)     # SW
    pts += arc(-X + R, Z - R, R, 270, 360)      # NW, back to (-X + R, Z)
    clean = []
    for p in pts:
        if not clean or math.dist(clean[-1], p) > 0.01:
            clean.append(p)
    # Insert the stops into the polyline where they fall on a straight piece.
    def param(p):
        s = 0.0
        for i in range(len(clean) - 1):
            a, b = clean[i], clean[i + 1]
            L = math.dist(a, b)
            dx, dz = b[0] - a[0], b[1] - a[1]
            t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / (L * L)
            q = (a[0] + dx * t, a[1] + dz * t)
            if -1e-6 <= t <= 1 + 1e-6 and math.dist(p, q) < 0.01:
                return s + t * L
            s += L
        raise ValueError(f"{p} is not on the loop")
    total = sum(math.dist(a, b) for a, b in zip(clean, clean[1:]))
    cuts = sorted(param(p) for p in stops)
    # Walk the loop from the first cut round to it again, cutting at every stop.
    def point_at(s):
        s %= total
        acc = 0.0
        for i in range(len(clean) - 1):
            L = math.dist(clean[i], clean[i + 1])
            if acc + L >= s:
                t = (s - acc) / L
                return (clean[i][0] + (clean[i + 1][0] - clean[i][0]) * t,
                        clean[i][1] + (clean[i + 1][1] - clean[i][1]) * t)
            acc += L
        return clean[-1]
    verts = []  # (s, point) of the polyline's own vertices
    acc = 0.0
    for i in range(len(clean) - 1):
        verts.append((acc, clean[i]))
        acc += math.dist(clean[i], clean[i + 1])
    edges = []
    for k, c0 in enumerate(cuts):
        c1 = cuts[(k + 1) % len(cuts)] + (total if k + 1 == len(cuts) else 0)
        line = [point_at(c0)]
        for s, p in verts + [(s + total, p) for s, p in verts]:
            if c0 + 0.01 < s < c1 - 0.01:
                line.append(p)
        line.append(point_at(c1))
        edges.append(net.road(f"{prefix}_{k}", kind, line, width))
    return edges


def build():
    net = Network()
    # The ring road round the centre; junctions where the streets and farm roads meet it.
    ring_stops = [(0, RING_Z), (STREET_X[0], RING_Z), (STREET_X[1], RING_Z),
                  (0, -RING_Z), (STREET_X[0], -RING_Z), (STREET_X[1], -RING_Z),
                  (RING_X, 0), (-RING_X, 0)]
    corner_loop(net, "Ring", "ring", RING_X, RING_Z, RING_R, TOWN_W, ring_stops)
    # Streets inside the ring: the main street along z, the cross street along x, two side
    # streets along z; they meet at four-way junctions on the cross street.
    net.road("MainStreet_S", "street", [(0, -RING_Z), (0, 0)], TOWN_W)
    net.road("MainStreet_N", "street", [(0, 0), (0, RING_Z)], TOWN_W)
    xs = [-RING_X, STREET_X[0], 0.0, STREET_X[1], RING_X]
    for i, (a, b) in enumerate(zip(xs, xs[1:])):
        net.road(f"CrossStreet_{i}", "street", [(a, 0), (b, 0)], TOWN_W)
    for x, side in zip(STREET_X, "WE"):
        net.road(f"SideStreet{side}_S", "street", [(x, -RING_Z), (x, 0)], TOWN_W)
        net.road(f"SideStreet{side}_N", "street", [(x, 0), (x, RING_Z)], TOWN_W)
    # Farm roads: four out from the ring to the country lane round the farms, and farm tracks
    # off them that end at farmyards.
    net.road("FarmRoad_N", "farm", [(0, RING_Z), (0, 260), (0, OUTER_Z)], FARM_W)
    net.road("FarmRoad_S", "farm", [(0, -RING_Z), (0, -260), (0, -OUTER_Z)], FARM_W)
    net.road("FarmRoad_E0", "farm", [(RING_X, 0), (RAIL_X, 0)], FARM_W)
    net.road("FarmRoad_E1", "farm", [(RAIL_X, 0), (OUTER_X, 0)], FARM_W)
    net.road("FarmRoad_W", "farm", [(-RING_X, 0), (-OUTER_X, 0)], FARM_W)
    # Split the two north/south farm roads at their farm-track junctions.
    for name, z, track_end in (("FarmRoad_N", 260.0, (160.0, 260.0)),
                               ("FarmRoad_S", -260.0, (-160.0, -260.0))):
        e = net.find(name)
        ed = net.edges.pop(e)
        a, b = net.nodes[ed["a"]], net.nodes[ed["b"]]
        net.road(name + "0", "farm", [a, (0, z)], FARM_W)
        net.road(name + "1", "farm", [(0, z), b], FARM_W)
        net.road("FarmTrack" + name[-1], "track", [(0, z), track_end], FARM_W - 1)
    outer_stops = [(0, OUTER_Z), (0, -OUTER_Z), (OUTER_X, 0), (-OUTER_X, 0)]
    corner_loop(net, "CountryLane", "farm", OUTER_X, OUTER_Z, OUTER_R, FARM_W, outer_stops)
    return net


NET = build()


def edge_lines():
    """(edge index, centre line, width, kind) for every road."""
    return [(i, NET.line(i), e["width"], e["kind"]) for i, e in enumerate(NET.edges)]


def seg_dist(p, a, b):
    ax, az = a; bx, bz = b; px, pz = p
    dx, dz = bx - ax, bz - az
    L2 = dx * dx + dz * dz
    t = max(0, min(1, ((px - ax) * dx + (pz - az) * dz) / L2)) if L2 else 0
    return math.hypot(px - (ax + t * dx), pz - (az + t * dz))


def segments():
    out = []
    for i, line, w, kind in edge_lines():
        for a, b in zip(line, line[1:]):
            out.append((a, b, w, i))
    return out


_SEGS = None


def road_dist(p, skip_edge=None):
    """Distance over the ground from p to the nearest road's edge (negative on a road)."""
    global _SEGS
    if _SEGS is None:
        _SEGS = segments()
    best = 1e9
    for a, b, w, i in _SEGS:
        if i == skip_edge:
            continue
        best = min(best, seg_dist(p, a, b) - w / 2)
    return best


def centre_dist(p, skip_edge=None):
    global _SEGS
    if _SEGS is None:
        _SEGS = segments()
    return min([seg_dist(p, a, b) for a, b, w, i in _SEGS if i != skip_edge] + [1e9])


def nearest_point(p):
    """The nearest point on any road's centre line to p."""
    global _SEGS
    if _SEGS is None:
        _SEGS = segments()
    best, bq = 1e18, None
    for a, b, w, i in _SEGS:
        dx, dz = b[0] - a[0], b[1] - a[1]
        L2 = dx * dx + dz * dz
        t = max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / L2)) if L2 else 0
        q = (a[0] + t * dx, a[1] + t * dz)
        d = math.dist(p, q)
        if d < best:
            best, bq = d, q
    return bq
