"""Passengers and the driver: toy-like figures of boxes and spheres, each part following one
bone (rigid skinning), with their clips."""
import math

from mathutils import Quaternion, Vector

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


def body(b, look):
    """Adds the parts of one figure. look: dict of colours and pieces."""
    skin = material("Skin_" + look["name"], look["skin"])
    top = material("Paint", look["top"])  # the renderer's material paints the shirt
    bottom = material("Bottom_" + look["name"], look["bottom"])
    shoes = material("Shoes", "#3b2a20")
    hair = material("Hair_" + look["name"], look.get("hair", "#1d1612"))
    eye = material("Eyes", "#141414")
    # pelvis and torso
    b.box((0, 0.95, 0), (0.32, 0.2, 0.21), bottom, bone="hips")
    b.box((0, 1.16, 0), (0.33, 0.24, 0.21), top, bone="spine")
    b.box((0, 1.34, 0), (0.38, 0.2, 0.23), top, bone="chest")
    if look.get("kurta"):  # a long shirt over the hips
        b.box((0, 0.86, 0), (0.35, 0.22, 0.23), top, bone="hips")
    b.cyl((0, 1.47, 0), (0.09, 0.08, 0.09), skin, bone="neck", segments=6)
    # head
    b.sphere((0, 1.62, 0.0), (0.21, 0.24, 0.22), skin, bone="head", segs=(10, 7))
    b.box((0, 1.6, 0.11), (0.035, 0.05, 0.04), skin, bone="head")  # nose
    b.box((-0.045, 1.64, 0.1), (0.03, 0.025, 0.02), eye, bone="head")
    b.box((0.045, 1.64, 0.1), (0.03, 0.025, 0.02), eye, bone="head")
    hat = look.get("hat")
    if hat == "cap":  # round prayer cap
        b.cyl((0, 1.73, -0.005), (0.2, 0.07, 0.2), material("Cap_" + look["name"], look["hat_color"]),
              bone="head", segments=10)
    elif hat == "turban":
        t = material("Turban_" + look["name"], look["hat_color"])
        b.cyl((0, 1.72, -0.01), (0.25, 0.11, 0.25), t, bone="head", segments=10)
        b.sphere((0, 1.77, -0.01), (0.2, 0.08, 0.2), t, bone="head", segs=(8, 4))
    elif hat == "scarf":  # head scarf down the back
        s = material("Scarf_" + look["name"], look["hat_color"])
        b.sphere((0, 1.645, -0.015), (0.235, 0.26, 0.23), s, bone="head", segs=(10, 7))
        b.box((0, 1.5, -0.1), (0.24, 0.2, 0.06), s, bone="head")
    else:
        b.sphere((0, 1.67, -0.02), (0.215, 0.17, 0.215), hair, bone="head", segs=(10, 5))
    if look.get("beard"):
        b.box((0, 1.54, 0.07), (0.15, 0.08, 0.08), material("Beard", "#d8d4cc"), bone="head")
    # arms: sleeves then skin
    for s, x in (("l", -1), ("r", 1)):
        b.box((x * 0.22, 1.3, 0), (0.1, 0.22, 0.11), top, bone="upper_arm_" + s)
        b.box((x * 0.225, 1.17, 0), (0.085, 0.08, 0.09), skin, bone="upper_arm_" + s)
        b.box((x * 0.235, 1.01, 0), (0.08, 0.24, 0.085), skin, bone="forearm_" + s)
        b.sphere((x * 0.24, 0.85, 0.0), (0.08, 0.1, 0.07), skin, bone="hand_" + s, segs=(6, 4))
        # legs
        b.box((x * 0.1, 0.72, 0), (0.14, 0.42, 0.16), bottom, bone="thigh_" + s)
        b.box((x * 0.1, 0.31, 0), (0.12, 0.42, 0.13), bottom, bone="shin_" + s)
        b.box((x * 0.1, 0.04, 0.04), (0.11, 0.08, 0.23), shoes, bone="foot_" + s)
    if look.get("skirt"):
        b.box((0, 0.8, 0), (0.36, 0.3, 0.24), bottom, bone="hips")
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


LOOKS = [
    dict(name="a", skin="#c58c5e", top="#c0392b", bottom="#3b3f4a", hat="cap", hat_color="#f2f0e8",
         kurta=True),
    dict(name="b", skin="#9a6a45", top="#2e6fbf", bottom="#6a4e3b", hat="scarf", hat_color="#d9487a",
         skirt=True, bag="#7a4a25"),
    dict(name="c", skin="#e0ac82", top="#f0a202", bottom="#2c2c2c", hair="#2a1b12"),
    dict(name="d", skin="#8d5a3b", top="#f4f4f0", bottom="#8a8f80", hat="turban",
         hat_color="#e67e22", beard=True, kurta=True),
    dict(name="e", skin="#b57a50", top="#6c3483", bottom="#1e4d6b", hat="scarf", hat_color="#27ae60",
         skirt=True),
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
                   hat_color="#34495e")


def build_driver():
    lib.skinned_model("driver", SK, lambda b: body(b, DRIVER_LOOK), driver_clips)


def build():
    build_passengers()
    build_driver()
