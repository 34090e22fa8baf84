"""Where each ride's bargaining camera (RideCamera) stands: ahead of the vehicle on the pavement
side, looking back at the vehicle and the waiting passengers, at a spot that frames them in the
20 degree view and sees them past the town's solid scenery (houses, landmarks, tree trunks).

`tuktuk --validate` makes the same checks on the written files (game/rides/ride_camera_check.h);
this module only picks a spot that passes them: the first of a short list of candidates, from
the preferred view outwards."""
import math

from common import add, mul, fwd, look_euler

FIELD_OF_VIEW = 20.0   # vertical, degrees: the bargaining view
ASPECT = 4.0 / 3.0     # checked at the narrowest usual window shape
NEAR = 0.3
MARGIN = 1.0           # degrees kept inside the edge of the view
# The tuk-tuk's box in its own frame (x right, y up, z ahead), roof included.
VEHICLE_CENTRE = (0.0, 1.05, 0.05)
VEHICLE_HALF = (0.75, 1.05, 1.45)
PASSENGER_HEIGHT = 1.7
CHASE_DISTANCE, CHASE_HEIGHT = 9.0, 2.4

# Candidates: (ahead, out to the pavement side, up) from the vehicle, metres; the aim is 2 m out
# (between the vehicle and the passengers) just above the ground.
AIM_OUT, AIM_UP = 2.0, 0.2
CANDIDATES = [(17.0, 6.0, 5.2), (15.0, 6.0, 5.2), (19.0, 6.0, 5.2), (17.0, 4.0, 5.2),
              (17.0, 6.0, 7.0), (14.0, 3.0, 6.0), (20.0, 4.0, 6.5), (13.0, 6.0, 6.0),
              (17.0, 2.0, 6.0), (22.0, 6.0, 7.5), (-17.0, 6.0, 5.2), (-15.0, 4.0, 6.0)]

_SKIP = {"Traffic", "Animals", "Barriers", "Regions"}  # moving things and trigger volumes


def _rot(euler):
    """The rotation matrix (rows) of Euler degrees (pitch X, yaw Y; roll is not used here)."""
    p, y = math.radians(euler[0]), math.radians(euler[1])
    cp, sp, cy, sy = math.cos(p), math.sin(p), math.cos(y), math.sin(y)
    # yaw after pitch: columns are the images of x, y and z
    return ((cy, sy * sp, sy * cp), (0.0, cp, -sp), (-sy, cy * sp, cy * cp))


def _apply(m, v):
    return tuple(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] for i in range(3))


def _mat(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def _t(m):
    return tuple(tuple(m[j][i] for j in range(3)) for i in range(3))


def solids(world_root):
    """The solid colliders of the world tree: ("box", centre, rotation, half, path) and
    ("capsule", a, b, radius, path)."""
    out = []

    def walk(o, pos, rot, scale, path):
        if o.get("shown") is False or o["name"] in _SKIP:
            return
        p = path + "/" + o["name"]
        lp = o.get("position", [0, 0, 0])
        here = add(pos, _apply(rot, (lp[0] * scale[0], lp[1] * scale[1], lp[2] * scale[2])))
        r = _mat(rot, _rot(o.get("euler", [0, 0, 0])))
        s = o.get("scale", [1, 1, 1])
        sc = (scale[0] * s[0], scale[1] * s[1], scale[2] * s[2])
        for c in o.get("components", []):
            f = c.get("fields", {})
            if f.get("isTrigger"):
                continue
            ctr = f.get("center", [0, 0, 0])
            at = add(here, _apply(r, (ctr[0] * sc[0], ctr[1] * sc[1], ctr[2] * sc[2])))
            if c["type"] == "BoxCollider":
                size = f.get("size", [1, 1, 1])
                out.append(("box", at, r, (size[0] * sc[0] / 2, size[1] * sc[1] / 2,
                                           size[2] * sc[2] / 2), p))
            elif c["type"] == "CapsuleCollider":
                rad = f.get("radius", 0.5) * max(sc[0], sc[2])
                half = max(f.get("height", 2) * sc[1] / 2 - rad, 0)
                axis = _apply(r, (0, half, 0))
                out.append(("capsule", add(at, mul(axis, -1)), add(at, axis), rad, p))
            elif c["type"] == "SphereCollider":
                rad = f.get("radius", 0.5) * max(sc)
                out.append(("capsule", at, at, rad, p))
        for ch in o.get("children", []):
            walk(ch, here, r, sc, p)

    walk(world_root, (0, 0, 0), _rot((0, 0, 0)), (1, 1, 1), "")
    return out


def _seg_box(p, q, centre, rot, half, grow=0.0):
    rt = _t(rot)
    a = _apply(rt, tuple(p[i] - centre[i] for i in range(3)))
    b = _apply(rt, tuple(q[i] - centre[i] for i in range(3)))
    t0, t1 = 0.0, 1.0
    for i in range(3):
        h = half[i] + grow
        d = b[i] - a[i]
        if abs(d) < 1e-9:
            if a[i] < -h or a[i] > h:
                return False
            continue
        u, v = (-h - a[i]) / d, (h - a[i]) / d
        if u > v:
            u, v = v, u
        t0, t1 = max(t0, u), min(t1, v)
        if t0 > t1:
            return False
    return True


def _seg_seg(p1, q1, p2, q2):
    """The least distance between two segments."""
    d1 = tuple(q1[i] - p1[i] for i in range(3))
    d2 = tuple(q2[i] - p2[i] for i in range(3))
    r = tuple(p1[i] - p2[i] for i in range(3))
    dot = lambda x, y: sum(x[i] * y[i] for i in range(3))
    a, e, f = dot(d1, d1), dot(d2, d2), dot(d2, r)
    if a < 1e-12 and e < 1e-12:
        return math.sqrt(dot(r, r))
    if a < 1e-12:
        s, t = 0.0, min(max(f / e, 0.0), 1.0)
    else:
        c = dot(d1, r)
        if e < 1e-12:
            t, s = 0.0, min(max(-c / a, 0.0), 1.0)
        else:
            b = dot(d1, d2)
            den = a * e - b * b
            s = min(max((b * f - c * e) / den, 0.0), 1.0) if den > 1e-12 else 0.0
            t = (b * s + f) / e
            if t < 0:
                t, s = 0.0, min(max(-c / a, 0.0), 1.0)
            elif t > 1:
                t, s = 1.0, min(max((b - c) / a, 0.0), 1.0)
    c1 = tuple(p1[i] + d1[i] * s for i in range(3))
    c2 = tuple(p2[i] + d2[i] * t for i in range(3))
    return math.dist(c1, c2)


def _hits(solid, p, q, grow=0.0):
    if solid[0] == "box":
        return _seg_box(p, q, solid[1], solid[2], solid[3], grow)
    return _seg_seg(p, q, solid[1], solid[2]) <= solid[3] + grow


def _near(solids_, p, q, grow=0.0):
    lo = [min(p[i], q[i]) - 40 for i in range(3)]
    hi = [max(p[i], q[i]) + 40 for i in range(3)]
    for s in solids_:
        c = s[1]
        if all(lo[i] <= c[i] <= hi[i] for i in (0, 2)) and _hits(s, p, q, grow):
            return s[-1]
    return None


def _outside(cam, euler, pts):
    """Degrees by which the farthest point lies outside the view (negative when all are in)."""
    m = _rot(euler)
    ty = math.tan(math.radians(FIELD_OF_VIEW / 2))
    tx = ty * ASPECT
    worst = -90.0
    for p in pts:
        l = _apply(_t(m), tuple(p[i] - cam[i] for i in range(3)))
        if l[2] < NEAR:
            return 90.0
        ax = math.degrees(math.atan(abs(l[0]) / l[2]) - math.atan(tx))
        ay = math.degrees(math.atan(abs(l[1]) / l[2]) - math.atan(ty))
        worst = max(worst, ax, ay)
    return worst


def _in_vehicle(t_start, yaw, p, grow):
    m = _rot((0, yaw, 0))
    l = _apply(_t(m), tuple(p[i] - t_start[i] for i in range(3)))
    l = tuple(l[i] - VEHICLE_CENTRE[i] for i in range(3))
    return all(abs(l[i]) < VEHICLE_HALF[i] + grow for i in range(3))


def bargaining_view(solids_, t_start, yaw, out_dir, waiting):
    """(camera position, camera euler) for a vehicle at `t_start` facing `yaw`, the pavement
    side along `out_dir` (unit), passengers waiting at `waiting` (feet)."""
    m = _rot((0, yaw, 0))
    corners = [add(t_start, _apply(m, add(VEHICLE_CENTRE, (sx * VEHICLE_HALF[0],
                                                           sy * VEHICLE_HALF[1],
                                                           sz * VEHICLE_HALF[2]))))
               for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    pts = corners + [p for w in waiting for p in (w, add(w, (0, PASSENGER_HEIGHT, 0)))]
    centre = add(t_start, _apply(m, VEHICLE_CENTRE))
    roof = add(centre, (0, VEHICLE_HALF[1], 0))
    sights = [centre, roof] + [add(w, (0, PASSENGER_HEIGHT * 0.7, 0)) for w in waiting]
    look = add(t_start, mul(out_dir, AIM_OUT), (0, AIM_UP, 0))
    chase = add(t_start, mul(fwd(yaw), -CHASE_DISTANCE), (0, CHASE_HEIGHT, 0))
    first = None
    for ahead, out, up in CANDIDATES:
        cam = add(t_start, mul(fwd(yaw), ahead), mul(out_dir, out), (0, up, 0))
        euler = look_euler(cam, look)
        first = first or (cam, euler)
        if _outside(cam, euler, pts) > -MARGIN:
            continue
        if any(_in_vehicle(t_start, yaw, add(chase, mul(tuple(cam[i] - chase[i] for i in range(3)),
                                                         k / 32)), NEAR + 0.2)
               for k in range(1, 33)):
            continue
        if _near(solids_, cam, cam, NEAR + 0.5):
            continue
        if any(_near(solids_, cam, s) for s in sights):
            continue
        return cam, euler
    return first  # nothing passes: --validate names the ride
