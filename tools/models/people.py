"""Passengers and the driver: skinned figures, each one continuous body surface weighted
smoothly to the skeleton (the weights blend across every joint), with their clips."""
import math

import bmesh
from mathutils import Matrix, Quaternion, Vector

import lib
from lib import material

JOINTS = [
    ("hips", None, (0, 0.95, 0)),
    ("spine", "hips", (0, 1.05, 0)),
    ("chest", "spine", (0, 1.28, 0)),
    ("neck", "chest", (0, 1.44, 0)),
    ("head", "neck", (0, 1.52, 0)),
    ("upper_arm_l", "chest", (-0.21, 1.40, 0)),
    ("forearm_l", "upper_arm_l", (-0.23, 1.13, 0)),
    ("hand_l", "forearm_l", (-0.24, 0.89, 0)),
    ("upper_arm_r", "chest", (0.21, 1.40, 0)),
    ("forearm_r", "upper_arm_r", (0.23, 1.13, 0)),
    ("hand_r", "forearm_r", (0.24, 0.89, 0)),
    ("thigh_l", "hips", (-0.1, 0.92, 0)),
    ("shin_l", "thigh_l", (-0.1, 0.51, 0)),
    ("foot_l", "shin_l", (-0.1, 0.1, 0)),
    ("thigh_r", "hips", (0.1, 0.92, 0)),
    ("shin_r", "thigh_r", (0.1, 0.51, 0)),
    ("foot_r", "shin_r", (0.1, 0.1, 0)),
]
SK = lib.Skeleton(JOINTS)
ARM_JOINTS = ["upper_arm_l", "forearm_l", "hand_l", "upper_arm_r", "forearm_r", "hand_r"]


def rx(d):
    return Quaternion((1, 0, 0), math.radians(d))


def ry(d):
    return Quaternion((0, 1, 0), math.radians(d))


def rz(d):
    return Quaternion((0, 0, 1), math.radians(d))


# -- the body: one continuous skinned surface ---------------------------------------------

def bone_segment(n):
    return SK.rest[n], SK.tail(n)


SEGMENTS = {n: bone_segment(n) for n, _, _ in JOINTS}
# The chest ends at the collar: the neck above it bends with the neck and head.
SEGMENTS["chest"] = (SK.rest["chest"], Vector((0, 1.40, 0)))


def side_of(n):
    return n[-1] if n.endswith(("_l", "_r")) else None


# How thick the body is round each bone: distances to a bone are measured in these, so the side
# of the chest belongs to the chest and not to the arm hanging beside it.
THICKNESS = {"hips": 0.15, "spine": 0.135, "chest": 0.16, "neck": 0.11, "head": 0.11,
             "upper_arm": 0.05, "forearm": 0.04, "hand": 0.04, "thigh": 0.085, "shin": 0.055,
             "foot": 0.045}


def thickness(n):
    return THICKNESS[n[:-2] if side_of(n) else n]


def bone_weights(p, allowed=None, power=4, limit=4):
    """Smooth weights for a rest-pose point: the nearest bone and those joined to it (its
    parent and children) share the point by inverse distance (in each bone's thickness), so
    the skin bends smoothly across each joint instead of following one bone."""
    dist = {n: lib.segment_distance(p, a, b) / thickness(n) for n, (a, b) in SEGMENTS.items()
            if allowed is None or n in allowed}
    primary = min(dist, key=dist.get)
    near = {primary, SK.parent[primary]} | set(SK.children[primary])
    near.discard(None)
    if allowed is not None:
        near &= set(allowed)
    # never the other side's limb (a hand hangs near a thigh)
    own = side_of(primary)
    near = {n for n in near if side_of(n) in (None, own)}
    w = {n: 1.0 / (dist[n] ** 2 + 1e-3) ** (power / 2) for n in near}
    top = sorted(w, key=w.get, reverse=True)[:limit]
    total = sum(w[n] for n in top)
    w = {n: w[n] / total for n in top}
    w = {n: v for n, v in w.items() if v >= 0.02}
    total = sum(w.values())
    return {n: v / total for n, v in w.items()}


def nearest_bone(p):
    return min(SEGMENTS, key=lambda n: lib.segment_distance(p, *SEGMENTS[n]) / thickness(n))


def smoothstep(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def body_graph(look):
    """The figure as points and radii: torso, neck, arms to the hands, legs to the toes."""
    g = look.get("girth", 1.0)
    nodes = [
        ((0, 0.93, 0), 0.150 * g),   # 0 pelvis (root)
        ((0, 1.08, 0), 0.135 * g),   # 1 waist
        ((0, 1.27, 0), 0.160 * g),   # 2 chest
        ((0, 1.41, 0), 0.075),       # 3 neck base
        ((0, 1.52, 0), 0.052),       # 4 neck top (inside the head)
    ]
    edges = [(0, 1), (1, 2), (2, 3), (3, 4)]
    for x in (-1, 1):
        k = len(nodes)
        nodes += [
            ((x * 0.20, 1.385, 0), 0.056),         # shoulder
            ((x * 0.225, 1.13, 0), 0.045),         # elbow
            ((x * 0.238, 0.90, 0.0), 0.036),       # wrist
            ((x * 0.243, 0.80, 0.01), 0.042),      # hand
        ]
        edges += [(2, k), (k, k + 1), (k + 1, k + 2), (k + 2, k + 3)]
        k = len(nodes)
        nodes += [
            ((x * 0.098, 0.86, 0), 0.088 * g),     # hip
            ((x * 0.1, 0.51, 0.005), 0.062),       # knee
            ((x * 0.1, 0.10, -0.01), 0.046),       # ankle
            ((x * 0.1, 0.05, 0.15), 0.045),        # toes
        ]
        edges += [(0, k), (k, k + 1), (k + 1, k + 2), (k + 2, k + 3)]
    return nodes, edges


TORSO = ("hips", "spine", "chest")


def body(b, look):
    """Adds one figure: a continuous body (smooth weights at the joints, clothes painted on by
    region), and rigid pieces on the head bone (hair or hat, face) and hips (a bag)."""
    skin = material("Skin_" + look["name"], look["skin"])
    top = material("Paint", look["top"])  # the renderer's material paints the shirt
    bottom = material("Bottom_" + look["name"], look["bottom"])
    shoes = material("Shoes", "#3b2a20")
    hair = material("Hair_" + look["name"], look.get("hair", "#1d1612"))
    eye = material("Eyes", "#141414")
    sleeve_end = {"long": 0.93, "half": 1.08, "short": 1.22}[look.get("sleeves", "short")]
    hem = 0.62 if look.get("kurta") else 0.9  # where the shirt ends
    cuff = 0.45 if look.get("shorts") else 0.13  # where the trousers end

    def cloth(c):
        n = nearest_bone(c)
        if n in ("head", "neck"):
            return top if n == "neck" and c.y < 1.43 else skin
        if n.startswith(("upper_arm", "forearm")):
            return top if c.y > sleeve_end else skin
        if n.startswith("hand"):
            return skin
        if n.startswith("foot") or c.y < 0.13:
            return shoes
        if n in ("spine", "chest"):
            return top
        if c.y > hem:
            return top
        return bottom if c.y > cuff else skin

    verts, faces = lib.skin_surface(*body_graph(look))
    # The torso is deeper than wide only in a toy: flatten it front to back.
    flat = look.get("depth", 0.74)
    shaped = []
    for co in verts:
        v = Vector(co)
        k = smoothstep(0.74, 0.9, v.y) * (1 - smoothstep(1.36, 1.46, v.y)) * (
            1 - smoothstep(0.165, 0.2, abs(v.x)))
        v.z *= 1 - (1 - flat) * k
        shaped.append(tuple(v))
    b.surface(shaped, faces, cloth, bone_weights)

    # The head: a smooth egg on the head bone, the neck's top inside it.
    hv = b.sphere((0, 1.625, 0.005), (0.2, 0.235, 0.215), skin, bone="head", segs=(14, 10))
    for f in {f for v in hv for f in v.link_faces}:
        f.smooth = True
    b.box((0, 1.6, 0.11), (0.03, 0.05, 0.04), skin, bone="head")  # nose
    b.box((-0.045, 1.645, 0.098), (0.03, 0.022, 0.02), eye, bone="head")
    b.box((0.045, 1.645, 0.098), (0.03, 0.022, 0.02), eye, bone="head")
    hat = look.get("hat")
    if hat == "cap":  # round prayer cap
        b.cyl((0, 1.73, -0.005), (0.2, 0.07, 0.2), material("Cap_" + look["name"], look["hat_color"]),
              bone="head", segments=12)
    elif hat == "turban":
        t = material("Turban_" + look["name"], look["hat_color"])
        b.cyl((0, 1.72, -0.01), (0.25, 0.11, 0.25), t, bone="head", segments=12)
        b.sphere((0, 1.77, -0.01), (0.2, 0.08, 0.2), t, bone="head", segs=(10, 4))
    elif hat == "scarf":  # head scarf down the back
        s = material("Scarf_" + look["name"], look["hat_color"])
        b.sphere((0, 1.645, -0.015), (0.225, 0.255, 0.23), s, bone="head", segs=(12, 8))
        b.box((0, 1.5, -0.1), (0.22, 0.18, 0.05), s, bone="head")
    else:
        b.sphere((0, 1.67, -0.02), (0.21, 0.17, 0.215), hair, bone="head", segs=(12, 6))
    if look.get("beard"):
        b.box((0, 1.54, 0.07), (0.15, 0.08, 0.08), material("Beard", "#d8d4cc"), bone="head")
    if look.get("skirt"):
        # A long skirt over the legs, weighted to the hips and both thighs so that it folds
        # over the lap when the figure sits.
        r = bmesh.ops.create_cone(b.bm, cap_ends=False, segments=14, radius1=0.5, radius2=0.5,
                                  depth=1.0)
        bm_verts = r["verts"]
        b.bm.verts.ensure_lookup_table()
        for v in bm_verts:
            t = v.co.z + 0.5  # 0 at the hem, 1 at the waist
            rad = (0.2 + 0.05 * (1 - t)) * look.get("girth", 1.0)
            a = math.atan2(v.co.y, v.co.x)
            v.co = Vector((math.cos(a) * rad, 0.5 + 0.45 * t, math.sin(a) * rad * 0.8))
        bmesh.ops.reverse_faces(b.bm, faces=list({f for v in bm_verts for f in v.link_faces}))
        b._finish(bm_verts, bottom, Matrix.Identity(4), None)
        for v in bm_verts:
            for bone, w in bone_weights(v.co, allowed=("hips", "thigh_l", "thigh_r")).items():
                if bone not in b.groups:
                    b.groups.append(bone)
                v[b.deform][b.groups.index(bone)] = w
    if look.get("bag"):
        b.box((0.2, 1.0, -0.07), (0.05, 0.22, 0.18), material("Bag", look["bag"]), bone="hips")


# -- poses -------------------------------------------------------------------------------

def standing(breath=0.0, turn=0.0):
    return {"chest": rx(breath), "head": ry(turn), "upper_arm_l": rz(-4), "upper_arm_r": rz(4)}


def wave(phase):
    p = standing()
    p["upper_arm_r"] = rz(150)
    p["forearm_r"] = rz(-15 + 30 * phase)
    p["head"] = rx(-5)
    return p


def walk(phase):
    """phase 0..1 over one stride of both legs."""
    s = math.sin(phase * 2 * math.pi)
    c = math.cos(phase * 2 * math.pi)
    p = {
        "thigh_l": rx(-28 * s), "thigh_r": rx(28 * s),
        "shin_l": rx(max(0.0, 35 * -c) + 5), "shin_r": rx(max(0.0, 35 * c) + 5),
        "upper_arm_l": rx(22 * s) @ rz(-5), "upper_arm_r": rx(-22 * s) @ rz(5),
        "forearm_l": rx(-15), "forearm_r": rx(-15),
        "chest": ry(4 * s),
    }
    bob = 0.025 * abs(c)
    return p, (0, -0.03 + bob, 0)


SEAT_HIPS = (0, 0.36 - 0.95, -0.15)  # the hip joint 0.36 m above the seat origin, set back


def sitting(breath=0.0):
    return {
        "hips": rx(-4),
        "chest": rx(4 + breath),
        "thigh_l": rx(-88), "thigh_r": rx(-88),
        "shin_l": rx(62), "shin_r": rx(62),
        "foot_l": rx(26), "foot_r": rx(26),
        "upper_arm_l": rx(-28) @ rz(-6), "upper_arm_r": rx(-28) @ rz(6),
        "forearm_l": rx(-50), "forearm_r": rx(-50),
    }


# Stepping up into the vehicle: knees bent, the body bowed forward and low, the head down, so
# that the head passes under the canopy's edge; the hips come down this far.
BOARD_HIPS = (0, -0.47, 0.05)


def boarding():
    return {
        "hips": rx(38),
        "spine": rx(6), "chest": rx(6),
        "neck": rx(-14), "head": rx(-10),
        "thigh_l": rx(-38 - 62), "thigh_r": rx(-38 - 40),
        "shin_l": rx(100), "shin_r": rx(85),
        "foot_l": rx(10), "foot_r": rx(5),
        "upper_arm_l": rx(-50) @ rz(-10), "upper_arm_r": rx(-60) @ rz(10),
        "forearm_l": rx(-30), "forearm_r": rx(-30),
    }


def pay(phase):
    p = standing()
    reach = 0.5 - 0.5 * math.cos(phase * 2 * math.pi)
    p["upper_arm_r"] = rx(-40 - 35 * reach) @ rz(8)
    p["forearm_r"] = rx(-40 + 25 * reach)
    p["head"] = rx(8)
    return p


def person_clips(rig):
    Z = (0, 0, 0)
    lib.clip(rig, SK, "idle", [(0, standing(), Z), (1.25, standing(2, 6), Z), (2.5, standing(), Z)])
    lib.clip(rig, SK, "wave", [(t / 4, wave(abs(math.sin(t / 4 * 2 * math.pi))), Z)
                              for t in range(5)])
    lib.clip(rig, SK, "walk", [(t / 8 * 0.9, *walk(t / 8)) for t in range(9)])
    lib.clip(rig, SK, "sit", [(0, sitting(), SEAT_HIPS), (1.5, sitting(2), SEAT_HIPS),
                             (3, sitting(), SEAT_HIPS)])
    lib.clip(rig, SK, "pay", [(t / 4 * 1.2, pay(t / 4)) + (Z,) for t in range(5)])
    lib.clip(rig, SK, "board", [(0, boarding(), BOARD_HIPS), (0.5, boarding(), BOARD_HIPS)])


# Five passengers of different build and dress: kurta and cap; long skirt, head scarf and bag;
# T-shirt and shorts; heavy, turban, beard and kurta; slim, long sleeves, skirt and scarf.
LOOKS = [
    dict(name="a", skin="#c58c5e", top="#c0392b", bottom="#3b3f4a", hat="cap", hat_color="#f2f0e8",
         kurta=True, sleeves="long"),
    dict(name="b", skin="#9a6a45", top="#2e6fbf", bottom="#6a4e3b", hat="scarf", hat_color="#d9487a",
         skirt=True, bag="#7a4a25", sleeves="half", girth=0.94),
    dict(name="c", skin="#e0ac82", top="#f0a202", bottom="#2c2c2c", hair="#2a1b12", shorts=True,
         girth=1.04),
    dict(name="d", skin="#8d5a3b", top="#f4f4f0", bottom="#8a8f80", hat="turban",
         hat_color="#e67e22", beard=True, kurta=True, sleeves="long", girth=1.18, depth=0.86),
    dict(name="e", skin="#b57a50", top="#6c3483", bottom="#1e4d6b", hat="scarf", hat_color="#27ae60",
         skirt=True, sleeves="long", girth=0.9),
]


def build_passengers():
    for look in LOOKS:
        lib.skinned_model("passenger_" + look["name"], SK, lambda b, l=look: body(b, l), person_clips)


# -- the driver ------------------------------------------------------------------------------

# Where the steering wheel's centre is, from the driver's origin (the seat), and how it is
# tilted: the prefab puts the wheel at (0, 1.25, 0.85) and the driver at (0, 0.78, 0.45) in
# the vehicle, the wheel pitched -30 degrees and turned +-35 degrees of roll at full lock.
WHEEL_CENTRE = Vector((0, 0.47, 0.40))
WHEEL_PITCH = -30
WHEEL_ROLL = {"drive_center": 0, "drive_right": -35, "drive_left": 35}
WHEEL_RADIUS = 0.18
DRIVER_HIPS = (0, 0.10 - 0.95, -0.02)


def driver_sitting():
    p = sitting()
    p["hips"] = Quaternion()
    p["chest"] = rx(6)
    p["shin_l"] = rx(70)
    p["shin_r"] = rx(70)
    return p


def rim_point(angle_deg, roll):
    q = lib.euler_q((WHEEL_PITCH, 0, roll))
    a = math.radians(angle_deg)
    return WHEEL_CENTRE + q @ Vector((WHEEL_RADIUS * math.cos(a), WHEEL_RADIUS * math.sin(a), -0.02))


def two_bone(shoulder, target, l1, l2, pole):
    """Elbow position for a two-bone reach from shoulder to target, bending toward pole."""
    d = target - shoulder
    dist = min(d.length, l1 + l2 - 1e-4)
    dn = d.normalized()
    a = (l1 * l1 - l2 * l2 + dist * dist) / (2 * dist)
    h = math.sqrt(max(0.0, l1 * l1 - a * a))
    side = (pole - dn * pole.dot(dn)).normalized()
    return shoulder + dn * a + side * h, shoulder + dn * dist


def aim(parent_rot, rest_dir, want_dir):
    """Local rotation (under parent_rot) that turns rest_dir to want_dir."""
    world = Vector(rest_dir).rotation_difference(want_dir)
    return parent_rot.inverted() @ world


def driving(clip_name):
    roll = WHEEL_ROLL[clip_name]
    pose = driver_sitting()
    rot, head = SK.posed(pose, DRIVER_HIPS)
    grips = {"r": rim_point(25, roll), "l": rim_point(155, roll)}
    for s, x in (("l", -1), ("r", 1)):
        ua, fa, hd = "upper_arm_" + s, "forearm_" + s, "hand_" + s
        l1 = (SK.rest[fa] - SK.rest[ua]).length
        l2 = (SK.rest[hd] - SK.rest[fa]).length
        # target: the wrist sits a hand's length short of the grip
        target = grips[s] - Vector((0, 0.0, 0.05))
        shoulder = head[ua]
        elbow, wrist = two_bone(shoulder, target, l1, l2, Vector((x * 0.8, -1.0, -0.2)))
        pose[ua] = aim(rot["chest"], SK.rest[fa] - SK.rest[ua], elbow - shoulder)
        ua_rot = rot["chest"] @ pose[ua]
        pose[fa] = aim(ua_rot, SK.rest[hd] - SK.rest[fa], wrist - elbow)
        pose[hd] = rx(-20)
    return pose


def driver_clips(rig):
    lib.clip(rig, SK, "sit", [(0, driver_sitting(), DRIVER_HIPS), (2, driver_sitting(), DRIVER_HIPS)])
    for name in ("drive_center", "drive_left", "drive_right"):
        p = driving(name)
        lib.clip(rig, SK, name, [(0, p, DRIVER_HIPS), (1, p, DRIVER_HIPS)], only=ARM_JOINTS)


DRIVER_LOOK = dict(name="driver", skin="#a8744d", top="#5d6d7e", bottom="#2f3640", hat="cap",
                   hat_color="#34495e", sleeves="half")


def build_driver():
    lib.skinned_model("driver", SK, lambda b: body(b, DRIVER_LOOK), driver_clips)


def build():
    build_passengers()
    build_driver()
