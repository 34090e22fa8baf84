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

# side -1: the vehicle pulls over to the kerb on its left, in its own lane (traffic keeps left).
def ride(pick, pick_yaw, drop, drop_yaw, route, pax, dest, fares, time, speed=2.0, curve="linear",
         side=-1):
    return dict(pick=pick, pick_yaw=pick_yaw, drop=drop, drop_yaw=drop_yaw, route=route,
                pax=pax, dest=dest, fares=fares, time=time, speed=speed, curve=curve, side=side)

BIGBAZAAR, FARM, HOSPITAL, MINIBAZAAR, MOSQUE, SCHOOL, TREE = range(7)

# Levels 1-3 of each mode teach the game: two short rides of one passenger each, every one a
# straight drive along one road (the next ride waits straight ahead of the last drop-off).
LEVELS = {
  "classic_1": dict(target=100, spawn=((0, -140), 0), rides=[
      ride((0, -95), 0, (0, -30), 0, [(0, -95), (0, -30)], 1, HOSPITAL, (30, 70), 60),
      ride((0, 30), 0, (0, 110), 0, [(0, 30), (0, 110)], 1, SCHOOL, (40, 90), 60),
  ]),
  "classic_2": dict(target=170, spawn=((0, 140), 180), rides=[
      ride((0, 95), 180, (0, 25), 180, [(0, 95), (0, 25)], 1, BIGBAZAAR, (50, 100), 60),
      ride((0, -30), 180, (0, -120), 180, [(0, -30), (0, -120)], 1, MOSQUE, (60, 110), 60,
           speed=1.8),
  ]),
  "classic_3": dict(target=210, spawn=((-100, -125), 0), rides=[
      ride((-100, -90), 0, (-100, -25), 0, [(-100, -90), (-100, -25)], 1, TREE, (70, 130), 60,
           speed=1.6),
      ride((-100, 30), 0, (-100, 115), 0, [(-100, 30), (-100, 115)], 1, MINIBAZAAR, (80, 140),
           60, speed=1.5, curve="easeInOut"),
  ]),
  "time_1": dict(target=90, spawn=((-100, -100), 0), rides=[
      ride((-100, -55), 0, (-100, 45), 0, [(-100, -55), (-100, 45)], 1, SCHOOL, (30, 60), 300),
      ride((-100, 80), 0, (-100, 125), 0, [(-100, 80), (-100, 125)], 1, BIGBAZAAR, (40, 80), 90),
  ]),
  "time_2": dict(target=160, spawn=((100, -125), 0), rides=[
      ride((100, -90), 0, (100, -25), 0, [(100, -90), (100, -25)], 1, MOSQUE, (50, 100), 45),
      ride((100, 30), 0, (100, 115), 0, [(100, 30), (100, 115)], 1, FARM, (60, 110), 40,
           speed=1.8),
  ]),
  "time_3": dict(target=200, spawn=((50, -150), 0), rides=[
      ride((50, -115), 0, (50, -30), 0, [(50, -115), (50, -30)], 1, HOSPITAL, (70, 120), 35,
           speed=1.6),
      ride((50, 30), 0, (50, 125), 0, [(50, 30), (50, 125)], 1, MINIBAZAAR, (80, 140), 35,
           speed=1.5, curve="easeInOut"),
  ]),
}

HAND_MADE_LEVELS = dict(LEVELS)

# Levels 4..60 of each mode, drawn from the road graph by level_plan.py.
from level_plan import more_levels
LEVELS.update(more_levels(HAND_MADE_LEVELS))


def check_distinct(levels):
    """No two levels, of either mode, are the same set of rides (as `--validate` checks)."""
    seen = {}
    for name, lv in levels.items():
        key = frozenset((round(r["pick"][0]), round(r["pick"][1]), round(r["drop"][0]),
                         round(r["drop"][1])) for r in lv["rides"])
        if key in seen:
            raise SystemExit(f"level plan: {name} has the same rides as {seen[key]}")
        seen[key] = name


check_distinct(LEVELS)

def route_length(route):
    return sum(math.dist(a, b) for a, b in zip(route, route[1:]))
