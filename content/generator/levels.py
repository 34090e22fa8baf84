# Level data: pick-up and drop-off points on the road network, with the route between them.
import math

def arc(cx, cz, r, a0, a1, n=6):
    # points on a circle, angles in degrees measured like headings (0 = +Z, 90 = +X)
    pts = []
    for i in range(n + 1):
        a = math.radians(a0 + (a1 - a0) * i / n)
        pts.append((cx + r * math.sin(a), cz + r * math.cos(a)))
    return pts

# Corner arcs of the ring road, radius 30, centres at (+-70, +-130).
NE = arc(70, 130, 30, 0, 90)        # (70,160) -> (100,130)
NE_rev = list(reversed(NE))
SE = arc(70, -130, 30, 90, 180)     # (100,-130) -> (70,-160)
SE_rev = list(reversed(SE))
SW = arc(-70, -130, 30, 180, 270)   # (-70,-160) -> (-100,-130)
SW_rev = list(reversed(SW))
NW = arc(-70, 130, 30, 270, 360)    # (-100,130) -> (-70,160)
NW_rev = list(reversed(NW))

def ride(pick, pick_yaw, drop, drop_yaw, route, pax, dest, fares, time, speed=2.0, curve="linear"):
    return dict(pick=pick, pick_yaw=pick_yaw, drop=drop, drop_yaw=drop_yaw, route=route,
                pax=pax, dest=dest, fares=fares, time=time, speed=speed, curve=curve)

BIGBAZAAR, FARM, HOSPITAL, MINIBAZAAR, MOSQUE, SCHOOL, TREE = range(7)

LEVELS = {
  "classic_1": dict(target=100, spawn=((0, -140), 0), rides=[
      ride((0, -95), 0, (30, 0), 90, [(0, -95), (0, 0), (30, 0)], 1, HOSPITAL, (30, 70), 60),
      ride((80, 0), 90, (100, 85), 0, [(80, 0), (100, 0), (100, 85)], 2, SCHOOL, (40, 90), 60),
  ]),
  "classic_2": dict(target=180, spawn=((0, 140), 180), rides=[
      ride((0, 95), 180, (-28, 0), 270, [(0, 95), (0, 0), (-28, 0)], 2, BIGBAZAAR, (50, 100), 60),
      ride((-80, 0), 270, (-100, -80), 180, [(-80, 0), (-100, 0), (-100, -80)], 3, MOSQUE,
           (60, 110), 60, speed=1.8, curve="easeInOut"),
      ride((-100, -112), 180, (-20, -160), 90, [(-100, -112)] + SW_rev + [(-20, -160)], 1, FARM,
           (40, 80), 60),
  ]),
  "classic_3": dict(target=260, spawn=((-40, 160), 90), rides=[
      ride((30, 160), 90, (100, 40), 180, [(30, 160)] + NE + [(100, 40)], 2, TREE, (60, 120), 60,
           speed=1.6),
      ride((100, -30), 180, (0, -60), 0, [(100, -30)] + SE + [(0, -160), (0, -60)], 3, MINIBAZAAR,
           (80, 140), 90, speed=1.5, curve="easeInOut"),
      ride((0, -25), 0, (0, 110), 0, [(0, -25), (0, 110)], 1, HOSPITAL, (50, 90), 60, speed=1.4),
  ]),
  "time_1": dict(target=90, spawn=((-100, -100), 0), rides=[
      ride((-100, -55), 0, (-100, 60), 0, [(-100, -55), (-100, 60)], 1, SCHOOL, (30, 60), 300),
      ride((-100, 100), 0, (-20, 160), 90, [(-100, 100)] + NW + [(-20, 160)], 2, BIGBAZAAR,
           (40, 80), 90),
  ]),
  "time_2": dict(target=170, spawn=((60, 0), 270), rides=[
      ride((25, 0), 270, (0, -90), 180, [(25, 0), (0, 0), (0, -90)], 2, MOSQUE, (50, 100), 60),
      ride((0, -125), 180, (60, -160), 90, [(0, -125), (0, -160), (60, -160)], 3, FARM,
           (60, 110), 45, speed=1.8),
  ]),
  "time_3": dict(target=250, spawn=((100, -100), 0), rides=[
      ride((100, -60), 0, (100, 90), 0, [(100, -60), (100, 90)], 3, HOSPITAL, (70, 120), 50,
           speed=1.6),
      ride((100, 122), 0, (20, 160), 270, [(100, 122)] + NE_rev + [(20, 160)], 2, MINIBAZAAR,
           (60, 100), 40, speed=1.5, curve="easeInOut"),
      ride((-30, 160), 270, (-100, 40), 180, [(-30, 160)] + NW_rev + [(-100, 40)], 1, TREE,
           (50, 90), 60, speed=1.4),
  ]),
}

HAND_MADE_LEVELS = dict(LEVELS)

# Levels 4..60 of each mode, drawn from the road graph by level_plan.py.
from level_plan import more_levels
LEVELS.update(more_levels(HAND_MADE_LEVELS))

def route_length(route):
    return sum(math.dist(a, b) for a, b in zip(route, route[1:]))
