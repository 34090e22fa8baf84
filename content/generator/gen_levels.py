import math, sys
from common import *
from models import model, PASSENGER_MODELS
from levels import LEVELS, route_length
from gen_world import level_landmarks, world
from shots import bargaining_view, solids

OUT = sys.argv[1]
VOICES = [("call_1", "bargain_1", "complain_1", "thanks_1"),
          ("call_2", "bargain_2", "complain_2", "thanks_2"),
          ("call_3", "bargain_3", "complain_3", "thanks_3")]
SKINS = ["Skin_1", "Skin_2", "Skin_3"]
CLOTHES = ["Cloth_Red", "Cloth_Blue", "Cloth_Saffron", "Cloth_White", "Cloth_Purple"]
VEHICLE_Y = 0.12  # where the body settles on flat ground

def v3(p2, y=0.0):
    return (p2[0], y, p2[1])

def passenger(level_root, ride_path, i, seed):
    p = f"{ride_path}/Characters/Passenger_{i}"
    ref = "./" + p
    skin = SKINS[(seed + i) % len(SKINS)]
    cloth = CLOTHES[(seed * 2 + i) % len(CLOTHES)]
    return obj(f"Passenger_{i}", comps=[
        comp("Character", ride="./" + ride_path, animator=ref + "#Animator",
             SphereCollider=ref + "#SphereCollider", mesh=ref + "/Body#MeshRenderer"),
        # "isBoarding": the steps onto the seat and off it, bowed low under the canopy.
        comp("Animator", parameters=["isWaving", "isWalking", "isSitting", "isPaying",
                                     "isBoarding"],
             states=[{"name": "Board", "when": "isBoarding"}, {"name": "Pay", "when": "isPaying"},
                     {"name": "Sit", "when": "isSitting"},
                     {"name": "Walk", "when": "isWalking"}, {"name": "Wave", "when": "isWaving"}],
             defaultState="Idle"),
        comp("SphereCollider", isTrigger=True, radius=8.64),
    ], children=[
        # The figure: its shirt takes the cloth material; five figures of different dress.
        model("Body", PASSENGER_MODELS[(seed * 3 + i) % len(PASSENGER_MODELS)], cloth),
    ])

def ride_object(level_name, index, r, seed, scenery):
    name = f"Ride_{index + 1}"
    path = f"Rides/{name}"
    ref = "./" + path
    n = r["pax"]
    py, dy = r["pick_yaw"], r["drop_yaw"]
    # The kerb the vehicle pulls over to: its right (1) or, on a drive-on-left road, its left
    # (-1), so that it waits in its own lane.
    side = r.get("side", 1)
    def rt(yaw):
        return mul(right(yaw), side)
    face = 90 * side
    pick = v3(r["pick"])
    drop = v3(r["drop"])
    # The vehicle pulls over to the kerb on its right; passengers wait on the pavement.
    t_start = add(pick, mul(rt(py), 2.0), (0, VEHICLE_Y, 0))
    t_end = add(drop, mul(rt(dy), 2.0), (0, VEHICLE_Y, 0))
    start_poses, end_poses, gates, waiting = [], [], [], []
    for i in range(n):
        off = (i - (n - 1) / 2) * 1.1
        sp = add(pick, mul(rt(py), 6.0), mul(fwd(py), off))
        waiting.append(sp)
        start_poses.append(obj(f"Pose_{i}", pos=sp, euler=(0, (py - face) % 360, 0)))
        ep = add(drop, mul(rt(dy), 7.5), mul(fwd(dy), off * 1.3))
        end_poses.append(obj(f"Pose_{i}", pos=ep, euler=(0, (dy + face) % 360, 0)))
        gp = add(t_start, mul(rt(py), 1.2), mul(fwd(py), -0.3 - 0.55 * i), (0, -VEHICLE_Y, 0))
        gates.append(obj(f"Gate_{i}", pos=gp, euler=(0, (py - face) % 360, 0)))
    # Bargaining view: from ahead on the pavement side (17 m ahead, 8 m from the road's centre,
    # 5.3 m up), looking back at the vehicle and the passengers, aimed between them just above
    # the ground so that they sit in the upper half of the picture, above the fare slider; a
    # spot nearby when houses, landmarks or trees are in the way (shots.py).
    cam_pos, cam_euler = bargaining_view(scenery, t_start, py, rt(py), waiting)
    # Route arrows every 20 m along the way, pointing along the road.
    arrows = []
    route = r["route"]
    dist_acc, k = 8.0, 0
    # A level may space its arrows further apart on long drives.
    spacing = r.get("arrowSpacing", 20.0)
    for a, b in zip(route, route[1:]):
        seg = math.dist(a, b)
        yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1])) % 360
        d = dist_acc
        while d < seg:
            t = d / seg
            p = (a[0] + (b[0] - a[0]) * t, 0.12, a[1] + (b[1] - a[1]) * t)
            arrows.append(obj(f"Arrow_{k}", pos=p, euler=(0, (yaw + 180) % 360, 0),
                              scale=(1.0, 0.12, 1.6),
                              comps=[comp("MeshRenderer", mesh="wedge", material="Arrow",
                                          castShadows=False)]))
            k += 1
            d += spacing
        dist_acc = d - seg
    sv = VOICES[seed % len(VOICES)]
    curve = r["curve"]
    fields = dict(
        RideAudioSource=ref + "/Voice#AudioSource",
        CallForRakshawDialouge=sv[0], BargainingDialouge=sv[1],
        WarnForCollidingDialouge=sv[2], EndRideDialouge=sv[3],
        animationCurve=curve, destination=r["dest"], TimeForRide=r["time"],
        FareSliderSpeed=r["speed"],
        RideStartCharacterPositions=[f"{ref}/StartPoses/Pose_{i}" for i in range(n)],
        RideEndCharacterPositions=[f"{ref}/EndPoses/Pose_{i}" for i in range(n)],
        CharactersParent=ref + "/Characters",
        RideCamera=ref + "/RideCamera",
        RideDirections=ref + "/RideDirections",
        TukTukStartPosition=ref + "/TukTukStartPosition",
        TukTukEndPosition=ref + "/TukTukEndPosition",
        PassengerGatePositionParent=ref + "/GatePoses",
        PassengerCollider=ref + "/StartPoint#RideStartPoint",
        PassengerEndPoint=ref + "/EndPoint#RideEndPoint",
        MinFare=r["fares"][0], MaxFare=r["fares"][1])
    # Just past the waiting passengers: the caller notices the vehicle (and calls) first.
    start_center = add(pick, mul(fwd(py), 2.0))
    # The voices sit on a child of their own so that switching the sound off (which hides the
    # audio objects) leaves the ride in play.
    return obj(name, comps=[comp("Ride", **fields)], children=[
        obj("Voice", comps=[comp("AudioSource", spatialBlend=0.0)]),
        obj("Characters", children=[passenger(level_name, path, i, seed) for i in range(n)]),
        obj("StartPoses", children=start_poses),
        obj("EndPoses", children=end_poses),
        obj("GatePoses", children=gates),
        obj("TukTukStartPosition", pos=t_start, euler=(0, py, 0)),
        obj("TukTukEndPosition", pos=t_end, euler=(0, dy, 0)),
        obj("StartPoint", pos=start_center, euler=(0, py, 0), comps=[
            comp("BoxCollider", isTrigger=True, size=[9, 4, 12], center=[0, 2, 0]),
            comp("RideStartPoint", Ride=ref + "#Ride")]),
        obj("EndPoint", pos=drop, euler=(0, dy, 0), shown=False, comps=[
            comp("BoxCollider", isTrigger=True, size=[9, 4, 12], center=[0, 2, 0]),
            comp("RideEndPoint", minimap_Item=ref + "/EndPoint/Marker#MinimapMarker")],
            children=[
                obj("Marker", comps=[comp("MinimapMarker", icon="destination")]),
                mesh("Beacon", "cylinder", "Beacon", (0, 6, 0), (2.5, 12, 2.5), shadows=False)]),
        obj("RideCamera", pos=cam_pos, euler=cam_euler),
        obj("RideDirections", children=arrows),
    ])

landmarks = level_landmarks()
# The town's solid scenery, for the bargaining views; each level adds its own landmarks.
TOWN = solids(world())
for name, level in LEVELS.items():
    spawn, yaw = level["spawn"]
    scenery = TOWN + solids(obj("Landmarks", children=[o for o, _ in landmarks[name]]))
    rides = [ride_object(name, i, r, seed=sum(map(ord, name)) % 7 + i, scenery=scenery)
             for i, r in enumerate(level["rides"])]
    doc = {"comment": f"Level {name}: target {level['target']}. Ride roots sit at the origin and "
                      "their poses are in world coordinates.",
           "object": obj(name.capitalize(), children=[
               obj("SpawnPoint", pos=(spawn[0], 0.6, spawn[1]), euler=(0, yaw, 0)),
               obj("Rides", children=rides),
               obj("Landmarks", children=[o for o, _ in landmarks[name]])])}
    dump(f"{OUT}/{name}.json", doc)
print("levels written")
