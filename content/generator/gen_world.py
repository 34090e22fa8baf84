# The town: roads, buildings, trees, landmarks and props.
import math, random
from common import *
from levels import LEVELS, NE, SE, SW, NW

import town
from gen_farm import countryside, PROP_LAYER
from gen_traffic import traffic
from models import model
from town import NET, road_dist as _edge_dist, centre_dist

PAVE_W = 2.5   # pavements beside the town's streets and ring road
PAVE_H = 0.12


def road_dist(p):
    # distance from p to the nearest road's centre line (what the scenery keeps clear of)
    return centre_dist(p)


def road_dist_except(p, skip_edge):
    return centre_dist(p, skip_edge)


def _runs(samples):
    """Groups consecutive kept samples (index, keep) into runs of indices."""
    runs, cur = [], []
    for i, keep in samples:
        if keep:
            cur.append(i)
        elif cur:
            runs.append(cur); cur = []
    if cur:
        runs.append(cur)
    return runs


def _strip(name, a, b, y, width, height, material, extra=0.0, layer=None):
    L = math.dist(a, b)
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
    o = obj(name, pos=(mid[0], y, mid[1]), euler=(0, yaw, 0), scale=(width, height, L + extra),
            comps=[comp("MeshRenderer", mesh="box", material=material, castShadows=False)],
            layer=layer)
    return o


def roads():
    surface, marks, pavements = [], [], []
    for e, line, w, kind in town.edge_lines():
        ed = NET.edges[e]
        for k, (a, b) in enumerate(zip(line, line[1:])):
            L = math.dist(a, b)
            # Curve pieces overlap a little so that the bend has no gaps.
            extra = 1.2 if L < 12 else 0.0
            surface.append(_strip(f"Road_{ed['name']}_{k}", a, b, 0.01, w, 0.02,
                                  "Asphalt" if kind != "track" else "Field_Soil", extra))
            if kind == "track":
                continue
            # Lane markings: a dashed centre line between the two directions, solid edge lines;
            # none where another road crosses.
            d = 3.0
            while d < L - 1.5:
                t = d / L
                p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
                if _edge_dist(p, e) > 1.0:
                    q0 = (p[0] - (b[0] - a[0]) / L * 1.5, p[1] - (b[1] - a[1]) / L * 1.5)
                    q1 = (p[0] + (b[0] - a[0]) / L * 1.5, p[1] + (b[1] - a[1]) / L * 1.5)
                    marks.append(_strip(f"Dash_{len(marks)}", q0, q1, 0.025, 0.18, 0.01,
                                        "RoadLine"))
                d += 9.0 if L > 20 else 4.5
            for side in (-1, 1):
                off = side * (w / 2 - 0.3)
                n = max(1, int(L // 2))
                pts = [(a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n)
                       for i in range(n + 1)]
                keep = [(i, _edge_dist(_off(pts, i, a, b, off), e) > 0.2)
                        for i in range(n + 1)]
                for run in _runs(keep):
                    if len(run) < 2:
                        continue
                    p0 = _off(pts, run[0], a, b, off)
                    p1 = _off(pts, run[-1], a, b, off)
                    marks.append(_strip(f"EdgeLine_{len(marks)}", p0, p1, 0.025, 0.14, 0.01,
                                        "RoadLine", extra))
            if kind not in ("street", "ring"):
                continue
            # Pavements on both sides, broken where another road joins.
            for side in (-1, 1):
                off = side * (w / 2 + PAVE_W / 2)
                n = max(1, int(L // 2))
                pts = [(a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n)
                       for i in range(n + 1)]
                keep = [(i, _edge_dist(_off(pts, i, a, b, off), e) > PAVE_W / 2 + 0.3)
                        for i in range(n + 1)]
                for run in _runs(keep):
                    if len(run) < 2:
                        continue
                    p0 = _off(pts, run[0], a, b, off)
                    p1 = _off(pts, run[-1], a, b, off)
                    pavements.append(_strip(f"Pavement_{len(pavements)}", p0, p1, PAVE_H / 2,
                                            PAVE_W, PAVE_H, "Pavement", extra))
                    # The kerb: a lighter, slightly higher edge of stones along the road.
                    k0 = _off(pts, run[0], a, b, side * (w / 2 + 0.12))
                    k1 = _off(pts, run[-1], a, b, side * (w / 2 + 0.12))
                    pavements.append(_strip(f"Kerb_{len(pavements)}", k0, k1, 0.08, 0.24, 0.16,
                                            "Kerb", extra))
    return surface, marks, pavements


def _off(pts, i, a, b, off):
    dx, dz = b[0] - a[0], b[1] - a[1]
    L = math.hypot(dx, dz)
    return (pts[i][0] + dz / L * off, pts[i][1] - dx / L * off)


LANDMARK_FOR = {0: "BigBazaar", 1: "Farm", 2: "Hospital", 3: "MiniBazaar", 4: "Mosque",
                5: "School", 6: "Tree"}

LANDMARK_MODEL = {"Hospital": "hospital", "School": "school", "Mosque": "mosque",
                  "BigBazaar": "bazaar_big", "MiniBazaar": "bazaar_mini", "Farm": "farm",
                  "Tree": "big_tree"}


def landmark(kind, name, p, yaw):
    # Landmarks face the road: their front is towards -right of the drop-off heading.
    parts = []
    if kind == "Hospital":
        parts = [mesh("Block", "box", "Wall_White", (0, 6, 0), (14, 12, 10)),
                 mesh("Cross_V", "box", "Cloth_Red", (0, 9, -5.05), (1.2, 4, 0.1)),
                 mesh("Cross_H", "box", "Cloth_Red", (0, 9, -5.05), (4, 1.2, 0.1))]
        size = (14, 12, 10)
    elif kind == "School":
        parts = [mesh("Block", "box", "Wall_Ochre", (0, 4, 0), (18, 8, 9)),
                 mesh("Roof", "box", "Roof_Terracotta", (0, 8.4, 0), (19, 0.8, 10)),
                 mesh("Flagpole", "cylinder", "Chrome", (10.5, 5, -5), (0.15, 10, 0.15))]
        size = (19, 9, 10)
    elif kind == "Mosque":
        parts = [mesh("Hall", "box", "Wall_White", (0, 4, 0), (14, 8, 14)),
                 mesh("Dome", "sphere", "Dome_Green", (0, 9, 0), (9, 7, 9)),
                 mesh("Minaret", "cylinder", "Wall_White", (8.5, 9, -6), (1.6, 18, 1.6)),
                 mesh("MinaretTop", "sphere", "Dome_Green", (8.5, 18.5, -6), (2, 2, 2))]
        size = (20, 12, 16)
    elif kind in ("BigBazaar", "MiniBazaar"):
        n = 4 if kind == "BigBazaar" else 2
        for i in range(n):
            x = (i - (n - 1) / 2) * 5.5
            parts += [mesh(f"Stall_{i}", "box", "Wall_Rose" if i % 2 else "Wall_Blue", (x, 1.4, 0), (5, 2.8, 5)),
                      mesh(f"Awning_{i}", "wedge", "Stall_Canvas", (x, 3.2, -1.5), (5.4, 0.8, 3))]
        size = (n * 5.5, 4, 6)
    elif kind == "Farm":
        parts = [mesh("Barn", "box", "Wall_Rose", (8, 3.5, 0), (8, 7, 10)),
                 mesh("BarnRoof", "wedge", "Roof_Grey", (8, 7.6, 0), (8.4, 2.4, 10.4), euler=(0, 90, 0)),
                 mesh("Field", "box", "Field_Soil", (-8, 0.05, 0), (16, 0.1, 14)),
                 mesh("Fence", "box", "Fence_Wood", (-8, 0.6, -7.2), (16, 1.2, 0.2))]
        size = (32, 8, 15)
    elif kind == "Tree":
        parts = [mesh("Trunk", "cylinder", "Tree_Trunk", (0, 4, 0), (1.6, 8, 1.6)),
                 mesh("Crown", "sphere", "Tree_Leaves", (0, 10, 0), (12, 8, 12)),
                 mesh("Platform", "cylinder", "Pavement", (0, 0.3, 0), (6, 0.6, 6))]
        size = (6, 8, 6)
    # The destination's model (its front on -z, like the shapes above, which give its size).
    parts = [model("Model", LANDMARK_MODEL[kind])]
    collider = obj("Collider", pos=(0, size[1] / 2, 0),
                   comps=[comp("BoxCollider", size=[size[0] * 0.9, size[1], size[2] * 0.9])])
    return obj(name, pos=(p[0], 0, p[2]), euler=(0, yaw, 0), children=parts + [collider]), size

def level_landmarks():
    """{level name: [(landmark object, size)]}: the building at each ride's drop-off, 18 m
    off the road on the side the passengers get out (the drop-off's right, or its left for a
    ride that pulls over on the left), facing the road."""
    out = {}
    for lname, level in LEVELS.items():
        seen, objs = set(), []
        for i, r in enumerate(level["rides"]):
            kind = LANDMARK_FOR[r["dest"]]
            drop = (r["drop"][0], 0, r["drop"][1])
            yaw = r["drop_yaw"]
            side = r.get("side", 1)
            p = add(drop, mul(right(yaw), 18.0 * side))
            key = (round(p[0]), round(p[2]))
            if key in seen:
                continue
            seen.add(key)
            objs.append(landmark(kind, f"{kind}_{i + 1}", p, (yaw + 90 * side) % 360))
        out[lname] = objs
    return out


def on_layer(o, layer):
    # puts a generated object and everything below it on `layer`
    o["layer"] = layer
    for c in o.get("children", []):
        on_layer(c, layer)
    return o


SHOP_KINDS = "efg"
SHOP_W, SHOP_D = 8.0, 9.0
SHOP_X = 13.0          # a shop's centre from the main street's centre line


def _near_ride(p, dist):
    return any(math.dist(p, r[k]) < dist for lv in LEVELS.values() for r in lv["rides"]
               for k in ("pick", "drop"))


def main_street_shops(occupied):
    out, k = [], 0
    for side in (-1, 1):
        for z in range(-141, 142, 9):
            p = (side * SHOP_X, float(z))
            if abs(z) < 14 or abs(z) > 128:      # the cross street and the ring's bends
                continue
            if centre_dist(p) < SHOP_D / 2 + 7.5:
                continue
            if any(math.hypot(p[0] - ox, p[1] - oz) < r + SHOP_W / 2 + 1 for ox, oz, r in occupied):
                continue
            occupied.append((p[0], p[1], SHOP_W / 2))
            kind = SHOP_KINDS[k % 3]
            h = {"e": 7.6, "f": 7.9, "g": 11.4}[kind]
            # The shop's front (model -z) faces the street: west side looks east and vice versa.
            yaw = 90 if side < 0 else 270
            out.append(obj(f"Shop_{k}", pos=(p[0], 0, p[1]), euler=(0, yaw, 0), children=[
                model("Model", f"shop_{kind}"),
                obj("Collider", pos=(0, h / 2, 0.2), comps=[comp("BoxCollider", size=[SHOP_W, h, SHOP_D - 0.4])])]))
            k += 1
    return out


def street_life(occupied):
    """Market stalls and parked rickshaws on the verges of the cross street and the side
    streets, and street-name posts at the town's corners."""
    out = []
    cands = [((float(x), side * 9.6), 0 if side < 0 else 180)
             for x in range(-92, 93, 9) for side in (-1, 1)
             if abs(x) >= 14 and min(abs(x - sx) for sx in town.STREET_X) >= 12]
    cands += [((sx + side * 9.6, float(z)), 90 if side < 0 else 270)
              for sx in town.STREET_X for z in range(-140, 141, 11) for side in (-1, 1)
              if 14 <= abs(z) <= 130]
    looks = ["Body_Yellow", "Body_Green", "Body_Blue"]
    canvases = ["Canvas_Red", "Canvas_Blue", "Canvas_Green", "Canvas_Orange"]
    n = 0
    for p, yaw in cands:
        if centre_dist(p) < 8.5 or _near_ride(p, 7):
            continue
        if any(math.hypot(p[0] - ox, p[1] - oz) < r + 2 for ox, oz, r in occupied):
            continue
        occupied.append((p[0], p[1], 1.8))
        if n % 3 == 2:
            # A rickshaw parked on the verge, nose half towards the road.
            out.append(obj(f"ParkedRickshaw_{n}", pos=(p[0], 0, p[1]), euler=(0, yaw + 150, 0),
                           children=[model("Model", "traffic_tuktuk", material=looks[n % 3]),
                                     obj("Collider", pos=(0, 0.9, 0), comps=[
                                         comp("BoxCollider", size=[1.4, 1.8, 2.8])])]))
        else:
            out.append(obj(f"Stall_{n}", pos=(p[0], 0, p[1]), euler=(0, yaw, 0), children=[
                model("Model", "market_stall", material=canvases[n % 4]),
                obj("Collider", pos=(0, 1.2, 0), comps=[comp("BoxCollider", size=[2.6, 2.4, 1.8])])]))
        n += 1
    corners = [(sx + dx * 6.8, sz + dz * 6.8) for sx in (-50.0, 0.0, 50.0) for sz in (0.0,)
               for dx, dz in ((1, 1), (-1, -1))]
    corners += [(dx * 6.8, town.RING_Z - 6.8 * dz) for dx in (-1, 1) for dz in (1,)]
    corners += [(dx * 6.8, -town.RING_Z + 6.8) for dx in (-1, 1)]
    for i, p in enumerate(corners):
        if _near_ride(p, 8) or centre_dist(p) < 5.5:
            continue
        out.append(model(f"StreetSign_{i}", "street_sign", pos=(p[0], 0, p[1]),
                         euler=(0, 45 * (i % 2), 0)))
    return out


def road_wear(rnd):
    """Worn patches, darker where the asphalt was mended, and manhole covers, in the lanes of
    the town's streets (not on the markings)."""
    out = []
    for e, line, w, kind in town.edge_lines():
        if kind not in ("street", "ring"):
            continue
        for a, b in zip(line, line[1:]):
            L = math.dist(a, b)
            if L < 20:
                continue
            n = int(L // 28)
            for i in range(n):
                t = (i + rnd.uniform(0.3, 0.7)) / max(n, 1)
                side = rnd.choice((-1, 1))
                p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
                q = _off([p], 0, a, b, side * 1.9)
                if _edge_dist(q, e) < 2.5:
                    continue
                yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
                if (len(out) % 3) == 2:
                    out.append(model(f"Manhole_{len(out)}", "manhole", pos=(q[0], 0.021, q[1]),
                                     shadows=False))
                else:
                    out.append(obj(f"Patch_{len(out)}", pos=(q[0], 0.0205, q[1]),
                                   euler=(0, yaw + rnd.uniform(-8, 8), 0),
                                   scale=(rnd.uniform(0.7, 1.3), 0.001, rnd.uniform(1.0, 2.4)),
                                   comps=[comp("MeshRenderer", mesh="box",
                                               material="Asphalt_Patch" if len(out) % 2 else "Asphalt_Worn",
                                               castShadows=False)]))
    return out


def world():
    rnd = random.Random(7)
    road_surface, road_marks, road_pavements = roads()
    country = countryside()
    landmarks, occupied = [], []
    for f in country["fields"]["children"]:
        x, _, z = f["position"]
        sx, _, sz = f["scale"]
        occupied.append((x, z, max(sx, sz) / 2))
    for y in country["yards"]["children"]:
        x, _, z = y["position"]
        occupied.append((x, z, 26))
    occupied.append((town.RAIL_X, 0, 0))  # (the railway is kept clear below)
    # Each level's destinations stand in its own file (gen_levels.py); the houses and trees
    # keep clear of every level's.
    for lname, objs in level_landmarks().items():
        for o, size in objs:
            occupied.append((o["position"][0], o["position"][2], max(size[0], size[2]) / 2 + 3))
    buildings, trees = [], []
    walls = ["Wall_Ochre", "Wall_Rose", "Wall_White", "Wall_Blue", "Wall_Green"]
    roofs = ["Roof_Terracotta", "Roof_Grey"]
    # Houses in rows beside the roads, skipping anything too near a road or a landmark.
    k = 0
    for x in range(-150, 151, 21):
        for z in range(-200, 201, 21):
            p = (x + rnd.uniform(-2, 2), z + rnd.uniform(-2, 2))
            kind = "abcd"[k % 4]
            w, d, h = 9.0, 9.0, (6.0 if kind in "ab" else 9.0)
            half = max(w, d) / 2
            rd = road_dist(p)
            if rd < half + 8 or rd > 40:
                continue
            if any(math.hypot(p[0] - ox, p[1] - oz) < r + half + 2 for ox, oz, r in occupied):
                continue
            occupied.append((p[0], p[1], half))
            # The house's front (its door, on the model's -z side) faces the nearest road.
            q = town.nearest_point(p)
            yaw = math.degrees(math.atan2(q[0] - p[0], q[1] - p[1])) + 180
            buildings.append(obj(f"House_{k}", pos=(p[0], 0, p[1]), euler=(0, yaw, 0), children=[
                model("Model", f"house_{kind}"),
                obj("Collider", pos=(0, h / 2, 0), comps=[comp("BoxCollider", size=[w, h, d])])]))
            k += 1
    # The main street's shops: a row of shophouses on both sides, fronts to the street, where
    # no landmark or house stands, clear of the junctions.
    shops = main_street_shops(occupied)
    buildings += shops
    # Trees on the verges and in the open ground.
    t = 0
    for _ in range(1500):
        p = (rnd.uniform(-330, 330), rnd.uniform(-390, 390))
        rd = road_dist(p)
        if rd < 9 or rd > 60 or abs(p[0] - town.RAIL_X) < 6:
            continue
        if any(math.hypot(p[0] - ox, p[1] - oz) < r + 2.5 for ox, oz, r in occupied):
            continue
        occupied.append((p[0], p[1], 1.5))
        # Round trees and tall ones everywhere, palms in the town, bushes between.
        town_area = abs(p[0]) < 130 and abs(p[1]) < 190
        kind = ["tree_round", "tree_tall", "tree_palm" if town_area else "tree_round", "bush"][t % 4]
        s_ = rnd.uniform(0.8, 1.25)
        trees.append(obj(f"Tree_{t}", pos=(p[0], 0, p[1]), euler=(0, rnd.uniform(0, 360), 0), children=[
            model("Model", kind, scale=(s_, s_, s_))] + ([] if kind == "bush" else [
            obj("Collider", pos=(0, 1.5, 0), comps=[comp("CapsuleCollider", radius=0.3, height=3)])])))
        t += 1
        if t >= 220:
            break
    # Props: lamp posts and benches along the main street (dropped on small devices).
    props = []
    j = 0
    for z in range(-150, 151, 30):
        for side in (-1, 1):
            p = (side * 5.6, z + 5)
            if centre_dist(p) < 5:
                continue
            # Keep the bargaining views (from ahead of each pick-up) clear.
            if any(math.dist(p, r["pick"]) < 30 for lv in LEVELS.values() for r in lv["rides"]):
                continue
            # The lamp's arm (+z of the model) reaches over the street.
            props.append(model(f"Lamp_{j}", "lamp_post", pos=(p[0], 0, p[1]),
                               euler=(0, 90 if side < 0 else 270, 0)))
            j += 1
    for i, (x, z) in enumerate([(-6, -60), (6, 60), (-6, 120), (6, -120), (40, 6), (-40, -6)]):
        props.append(model(f"Bench_{i}", "bench", pos=(x, 0, z), euler=(0, 0 if abs(x) < 10 else 90, 0)))
    props += street_life(occupied)
    wear = road_wear(rnd)
    return obj("World", children=[
        obj("Sun", euler=(50, 30, 0), comps=[comp("Light", intensity=1.0, shadows=True)]),
        obj("Ground", comps=[comp("GroundCollider")], children=[
            mesh("Grass", "plane", "Grass", (0, 0, 0), (1000, 1, 1100), shadows=False)]),
        obj("Roads", children=road_surface),
        obj("RoadMarkings", children=road_marks),
        obj("Pavements", children=road_pavements),
        on_layer(obj("RoadWear", children=wear), PROP_LAYER),
        obj("Buildings", children=buildings),
        obj("Trees", children=trees),
        # Small props on the culled layer, switched by the regions at the edge of the town.
        on_layer(obj("TownDetail", children=[obj("Props", children=props)]), PROP_LAYER),
        on_layer(obj("CountryDetail", children=country["props"]), PROP_LAYER),
        country["fields"], country["yards"], country["railway"],
        country["animals"], country["barriers"], country["regions"],
        traffic(),
    ])
