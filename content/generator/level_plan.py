# The level plan: 60 classic and 60 time levels on the road graph of the town.
#
# Levels 1-3 of each mode are the hand-made ones of levels.py; the rest are drawn here, with a
# fixed seed, from the road graph (content/world/roads.json, written from town.py by
# gen_roads.py before the levels), so that regenerating after a change of the town keeps every
# ride on a road. The difficulty curve is the CHAPTERS table: each chapter of ten levels has a
# character of its own (where its rides are, how long they are, how many passengers), and the
# targets, the fares, the slider's speed and the time mode's TimeForRide follow the level number.
import json
import math
import os
import random

import gen_traffic

HERE = os.path.dirname(os.path.abspath(__file__))
ROADS = os.path.join(HERE, "..", "world", "roads.json")

LEVELS_PER_MODE = 60
HAND_MADE = 3  # levels.py holds levels 1..3 of each mode

# Where the rides of a chapter are: road kinds of the pick-up and of the drop-off, the route
# length (metres) at the chapter's first and last level, rides per level and passengers per
# ride (first, last), and the share of the best takings the target asks for (first, last).
CHAPTERS = [
    dict(name="First fares", pick=["street"], drop=["street"], length=(70, 180),
         rides=(2, 2), pax=(1, 2), share=(0.70, 0.80)),
    dict(name="Market streets", pick=["street"], drop=["street", "ring"], length=(150, 300),
         rides=(2, 3), pax=(1, 2), share=(0.75, 0.85)),
    dict(name="The ring road", pick=["ring"], drop=["ring", "street"], length=(200, 400),
         rides=(2, 3), pax=(1, 3), share=(0.78, 0.88)),
    dict(name="The farms", pick=["farm", "track"], drop=["farm", "track"], length=(200, 500),
         rides=(2, 3), pax=(1, 3), share=(0.80, 0.90)),
    dict(name="Town and country", pick=["street", "ring"], drop=["farm", "track"],
         length=(350, 700), rides=(3, 3), pax=(2, 3), share=(0.82, 0.92)),
    dict(name="Long hauls", pick=["farm", "ring", "street", "track"],
         drop=["farm", "ring", "street", "track"], length=(600, 1100), rides=(3, 3),
         pax=(2, 3), share=(0.85, 0.95)),
]

# The time mode's countdown: TimeForRide = route / (share of top speed) + boarding + spare.
# The share grows from the first level to the last, so the countdown gets tighter; at 70 % of
# the top speed the content check draws the line no level may cross.
TOP_SPEED_KMH = 30.0
TIME_SPEED_SHARE = (0.42, 0.60)
TIME_SPARE_S = 6
# Seconds from the offer to the release: passenger i walks in i + 2 s (RideManager).
def boarding_s(pax):
    return pax + 2

# Fares: the most a ride pays grows with its length; the least is half of it.
def max_fare(length, level):
    return int(round((35 + 0.22 * length + 1.5 * level) / 5) * 5)

# The slider sweeps faster later on.
SLIDER_SPEED = (2.0, 1.3)
CURVES = ["linear", "easeInOut"]
BIGBAZAAR, FARM, HOSPITAL, MINIBAZAAR, MOSQUE, SCHOOL, TREE = range(7)
TOWN_DESTINATIONS = [BIGBAZAAR, HOSPITAL, MINIBAZAAR, MOSQUE, SCHOOL]
COUNTRY_DESTINATIONS = [FARM, TREE]


def lerp(a, b, t):
    return a + (b - a) * t


class Graph:
    def __init__(self, path=ROADS):
        with open(path) as f:
            d = json.load(f)["roads"]
        self.nodes = [(n["position"][0], n["position"][2]) for n in d["nodes"]]
        self.edges = []
        for e in d["edges"]:
            line = [self.nodes[e["from"]]] + [(p[0], p[2]) for p in e.get("points", [])] + \
                   [self.nodes[e["to"]]]
            cum = [0.0]
            for a, b in zip(line, line[1:]):
                cum.append(cum[-1] + math.dist(a, b))
            self.edges.append(dict(name=e["name"], kind=e["kind"], a=e["from"], b=e["to"],
                                   width=e["width"], line=line, cum=cum, length=cum[-1],
                                   oneway=e.get("lanesBackward", 1) == 0))
        self.adj = {i: [] for i in range(len(self.nodes))}
        for i, e in enumerate(self.edges):
            self.adj[e["a"]].append((e["b"], e["length"], i))
            if not e["oneway"]:
                self.adj[e["b"]].append((e["a"], e["length"], i))

    def point(self, ei, s):
        e = self.edges[ei]
        s = max(0.0, min(e["length"], s))
        for k in range(len(e["line"]) - 1):
            if s <= e["cum"][k + 1] or k == len(e["line"]) - 2:
                a, b = e["line"][k], e["line"][k + 1]
                seg = max(e["cum"][k + 1] - e["cum"][k], 1e-6)
                t = (s - e["cum"][k]) / seg
                p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
                yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360
                return p, yaw

    def sub_line(self, ei, s0, s1):
        # Points of edge ei from s0 to s1 (either way round).
        e = self.edges[ei]
        if s0 <= s1:
            pts = [self.point(ei, s0)[0]] + [e["line"][k] for k in range(len(e["line"]))
                                             if s0 < e["cum"][k] < s1] + [self.point(ei, s1)[0]]
        else:
            pts = [self.point(ei, s0)[0]] + [e["line"][k] for k in reversed(range(len(e["line"])))
                                             if s1 < e["cum"][k] < s0] + [self.point(ei, s1)[0]]
        return pts

    def dijkstra(self, src):
        dist = {src: 0.0}
        prev = {}
        todo = {src}
        done = set()
        while todo:
            u = min(todo, key=lambda n: dist[n])
            todo.remove(u)
            done.add(u)
            for v, w, ei in self.adj[u]:
                nd = dist[u] + w
                if v not in done and nd < dist.get(v, 1e18):
                    dist[v] = nd
                    prev[v] = (u, ei)
                    todo.add(v)
        return dist, prev

    def route(self, pa, pb):
        # Shortest drive from road point pa = (edge, s) to pb: (length, polyline).
        (ea, sa), (eb, sb) = pa, pb
        best = (1e18, None)
        if ea == eb:
            best = (abs(sa - sb), self.sub_line(ea, sa, sb))
        A, B = self.edges[ea], self.edges[eb]
        for na, la in ((A["a"], sa), (A["b"], A["length"] - sa)):
            if A["oneway"] and na == A["a"]:
                continue
            dist, prev = self.dijkstra(na)
            for nb, lb in ((B["a"], sb), (B["b"], B["length"] - sb)):
                if nb not in dist or (B["oneway"] and nb == B["b"]):
                    continue
                total = la + dist[nb] + lb
                if total < best[0]:
                    nodes, edges_used = [nb], []
                    while nodes[-1] != na:
                        u, ei = prev[nodes[-1]]
                        edges_used.append((ei, nodes[-1]))
                        nodes.append(u)
                    line = self.sub_line(ea, sa, 0 if na == A["a"] else A["length"])
                    for ei, to in reversed(edges_used):
                        e = self.edges[ei]
                        pts = e["line"] if to == e["b"] else list(reversed(e["line"]))
                        line += pts[1:]
                    end = self.sub_line(eb, 0 if nb == B["a"] else B["length"], sb)
                    line += end[1:]
                    best = (total, line)
        return best


def heading(a, b):
    return math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360


def clean(line):
    out = [line[0]]
    for p in line[1:]:
        if math.dist(p, out[-1]) > 0.5:
            out.append(p)
    return [(round(x, 2), round(z, 2)) for x, z in out]


def road_points(g, kinds, rng, margin=18.0):
    cands = [i for i, e in enumerate(g.edges) if e["kind"] in kinds and e["length"] > 2 * margin]
    ei = rng.choice(cands)
    e = g.edges[ei]
    s = rng.uniform(margin, e["length"] - margin)
    return ei, round(s, 1)


def lane(g, ei):
    return g.edges[ei]["width"] / 4.0


def spawn_for(g, pick, pick_yaw, back_m=40):
    # On the first ride's road, `back_m` back along it, facing the pick-up.
    back = math.radians(pick_yaw)
    sx = pick[0] - back_m * math.sin(back)
    sz = pick[1] - back_m * math.cos(back)
    return snap_spawn(g, ((round(sx, 2), round(sz, 2)), pick_yaw))


# A spawn this close to a ride's start point (its trigger is 9 x 12 m) would start that ride on
# the first physics step: --validate wants 5 m between the spawn and the trigger.
SPAWN_CLEAR_M = 15


def clear_spawn(g, rides, car_starts):
    """The spawn 40 m behind the first pick-up, or, where another ride's start point lies there,
    the nearest distance back (or ahead of it) that is clear of every start point and of where
    the traffic starts."""
    first = rides[0]
    for back_m in (40, 25, 55, 70, 85, 100):
        spawn = spawn_for(g, first["pick"], first["pick_yaw"], back_m)
        if all(math.dist(spawn[0], r["pick"]) >= SPAWN_CLEAR_M for r in rides) and \
                (back_m == 40 or all(math.dist(spawn[0], c) >= 30 for c in car_starts)):
            return spawn
    raise RuntimeError("no clear spawn behind the first pick-up")


def make_level(g, mode, level, rng, seen, car_starts):
    chapter = CHAPTERS[(level - 1) // 10]
    t = ((level - 1) % 10) / 9.0
    tt = (level - 1) / (LEVELS_PER_MODE - 1)
    lo, hi = chapter["length"]
    want_len = lerp(lo, hi, t)
    n_rides = int(round(lerp(*chapter["rides"], t)))
    pax_lo, pax_hi = chapter["pax"]
    rides, used = [], []
    tries = 0
    while len(rides) < n_rides:
        tries += 1
        if tries > 5000:
            raise RuntimeError(f"{mode}_{level}: no rides fit the plan")
        pa = road_points(g, chapter["pick"], rng)
        pb = road_points(g, chapter["drop"], rng)
        length, line = g.route(pa, pb)
        if line is None or not (want_len * 0.7 <= length <= want_len * 1.3):
            continue
        line = clean(line)
        if len(line) < 2:
            continue
        pick, drop = line[0], line[-1]
        # Rides of one level keep apart, so that each start point is its own.
        if any(math.dist(pick, q) < 35 or math.dist(drop, q) < 35 for q in used):
            continue
        if math.dist(pick, drop) < 40:
            continue
        key = (round(pick[0]), round(pick[1]), round(drop[0]), round(drop[1]))
        if key in seen:
            continue
        # The player starts behind the first pick-up, clear of where the traffic starts.
        if not rides and any(math.dist(spawn_for(g, pick, heading(line[0], line[1]))[0], c) < 30
                             for c in car_starts):
            continue
        seen.add(key)
        used += [pick, drop]
        pax = rng.randint(pax_lo, pax_hi) if level > 3 else 1
        mf = max_fare(length, level)
        country = g.edges[pb[0]]["kind"] in ("farm", "track")
        dest = rng.choice(COUNTRY_DESTINATIONS if country else TOWN_DESTINATIONS)
        speed = round(lerp(SLIDER_SPEED[0], SLIDER_SPEED[1], tt), 2)
        share = lerp(*TIME_SPEED_SHARE, tt)
        time_for_ride = math.ceil(length / (TOP_SPEED_KMH / 3.6 * share) + boarding_s(pax) +
                                  TIME_SPARE_S)
        rides.append(dict(pick=pick, pick_yaw=round(heading(line[0], line[1]), 2), drop=drop,
                          drop_yaw=round(heading(line[-2], line[-1]), 2), route=line, pax=pax,
                          dest=dest, fares=(mf // 2, mf), time=min(time_for_ride, 500),
                          speed=speed, curve=CURVES[rng.randrange(2)] if level > 10 else "linear",
                          side=-1, length=round(length, 1),
                          arrowSpacing=20.0 if length < 300 else 40.0))
    spawn = clear_spawn(g, rides, car_starts)
    best = sum(r["fares"][0] + 0.9 * (r["fares"][1] - r["fares"][0]) for r in rides)
    share = lerp(*chapter["share"], t)
    target = int(round(best * share / 5) * 5)
    return dict(target=target, spawn=spawn, rides=rides, chapter=chapter["name"])


def snap_spawn(g, spawn):
    # The spawn on the nearest road, on the lane of its heading.
    (x, z), yaw = spawn
    best = None
    for ei, e in enumerate(g.edges):
        for k in range(len(e["line"]) - 1):
            a, b = e["line"][k], e["line"][k + 1]
            dx, dz = b[0] - a[0], b[1] - a[1]
            L2 = dx * dx + dz * dz
            u = max(0, min(1, ((x - a[0]) * dx + (z - a[1]) * dz) / L2)) if L2 else 0
            p = (a[0] + dx * u, a[1] + dz * u)
            d = math.dist(p, (x, z))
            if best is None or d < best[0]:
                best = (d, p)
    return (round(best[1][0], 2), round(best[1][1], 2)), yaw


def more_levels(hand_made):
    g = Graph()
    out = {}
    # Where the cars start (gen_traffic.py keeps them clear of the hand-made levels).
    keep = []
    for lv in hand_made.values():
        keep.append(lv["spawn"][0])
        for r in lv["rides"]:
            keep += [r["pick"], r["drop"]]
    starts = [pts[0] for _, pts in gen_traffic.car_starts(keep)]
    for mode, seed in (("classic", 11), ("time", 23)):
        rng = random.Random(seed)
        seen = set()
        for name, lv in hand_made.items():
            if name.startswith(mode):
                for r in lv["rides"]:
                    seen.add((round(r["pick"][0]), round(r["pick"][1]), round(r["drop"][0]),
                              round(r["drop"][1])))
        last_target = max(lv["target"] for name, lv in hand_made.items() if name.startswith(mode))
        for level in range(HAND_MADE + 1, LEVELS_PER_MODE + 1):
            lv = make_level(g, mode, level, rng, seen, starts)
            # Targets only grow: a level that asks less than the one before asks a little more,
            # and its fares grow to match, so that the target stays within reach.
            if lv["target"] <= last_target:
                need = last_target + 5
                scale = need / max(lv["target"], 1)
                for r in lv["rides"]:
                    lo, hi = r["fares"]
                    r["fares"] = (int(math.ceil(lo * scale)), int(math.ceil(hi * scale)))
                lv["target"] = need
            last_target = lv["target"]
            out[f"{mode}_{level}"] = lv
    return out
