# The countryside's moving parts and the scenery switches: farm animals walking loops in the
# fields (with their bump sounds), barrier arms at the level crossing and the farmyard gate,
# the regions that switch town and countryside detail as the player drives out or in, and the
# fields, fences and haystacks themselves.
import math, random
from common import *
from models import model
from town import NET, RAIL_X, RING_X, RING_Z, OUTER_X, OUTER_Z, centre_dist, road_dist

ANIMAL_LAYER = 11
PROP_LAYER = 9      # small props: not drawn beyond 120 m (CullingDistance)
TRIGGER_LAYER = 2   # trigger volumes nobody looks for with an overlap query

# Bump sounds: indices into the gameplay SoundManager's effect table.
SOUND_MOO, SOUND_BLEAT, SOUND_CLUCK = 8, 9, 10

ANIMALS = {
    # kind: (speed, detection radius, sound, collider size, parts)
    "Cow": (1.1, 1.0, SOUND_MOO, (1.0, 1.4, 2.2)),
    "Goat": (1.5, 0.8, SOUND_BLEAT, (0.5, 0.8, 1.0)),
    "Hen": (0.9, 0.5, SOUND_CLUCK, (0.35, 0.45, 0.4)),
    "Buffalo": (0.9, 1.0, SOUND_MOO, (1.2, 1.5, 2.4)),
}


# Each kind's model and the colour its hide takes; the models walk (their "walk" clip, the
# animator's only state) as the animals always do.
ANIMAL_LOOKS = {"Cow": ("cow", "Cow_Hide"), "Buffalo": ("cow", "Buffalo_Hide"),
                "Goat": ("goat", "Goat_Hair"), "Hen": ("chicken", "Hen_Feathers")}


def animal_model(kind):
    name, paint = ANIMAL_LOOKS[kind]
    m = model("Model", name, material=paint)
    m["components"].append(comp("Animator", defaultState="Walk",
                                states=[{"name": "Walk", "clip": "walk"}]))
    return [m]


# Loops in the fields, as (centre, radius, points, kind, how many). Some cross a farm road,
# so that the player meets them on the way.
HERDS = [
    ((40, 230), 14, 6, "Cow", 2), ((-45, 215), 12, 5, "Buffalo", 2),
    ((0, 300), 16, 6, "Goat", 2),            # across the north farm road
    ((140, 230), 8, 5, "Hen", 3),            # round the north farmyard
    ((-140, -230), 8, 5, "Hen", 2),          # round the south farmyard
    ((-60, -230), 14, 6, "Cow", 2),
    ((60, -300), 12, 5, "Goat", 2),
    ((-230, 60), 12, 6, "Buffalo", 1),
    ((-300, -150), 12, 6, "Cow", 2),         # across the country lane's west side
    ((230, -120), 10, 5, "Goat", 2),
]


def animals():
    herds, k = [], 0
    for h, (c, r, n, kind, count) in enumerate(HERDS):
        pts = [(c[0] + r * math.sin(2 * math.pi * i / n), c[1] + r * math.cos(2 * math.pi * i / n))
               for i in range(n)]
        path = obj("Path", children=[obj(f"P{i}", pos=(x, 0, z)) for i, (x, z) in enumerate(pts)])
        members = []
        speed, radius, sound, (w, hgt, L) = ANIMALS[kind]
        for j in range(count):
            start = (j * n) // count
            order = list(range(start, n)) + list(range(0, start))
            x, z = pts[start]
            name = f"{kind}_{k}"
            refs = [f"/World/Animals/Herd_{h}/Path/P{i}" for i in order]
            members.append(obj(name, pos=(x, 0, z), layer=ANIMAL_LAYER, comps=[
                comp("FarmAnimal", pathPoints=refs[1:] + refs[:1], speed=speed,
                     detectionRadius=radius),
                comp("MovingObjectCollider", soundIndex=sound),
                comp("BoxCollider", size=[w, hgt, L], center=[0, hgt / 2, 0])],
                children=animal_model(kind)))
            k += 1
        herds.append(obj(f"Herd_{h}", children=[path] + members))
    return obj("Animals", children=herds), k


def barrier(name, at, yaw, road_w, trigger_len=26):
    """A gate of two arms, one each side of the road, lifting while the player is inside the
    trigger volume round it. `yaw` is the road's heading."""
    a = math.radians(yaw)
    rx, rz = math.cos(a), -math.sin(a)       # across the road
    arms, comps = [], []
    for i, side in enumerate((-1, 1)):
        px, pz = at[0] + rx * side * (road_w / 2 + 0.6), at[1] + rz * side * (road_w / 2 + 0.6)
        arm_len = road_w / 2 + 0.3
        # The arm's pivot is on its post; lowered it lies across its half of the road.
        # The arm model lies along +x from its pivot, 6 m long: turned round for the far post
        # and shortened to half the road.
        arm = obj("Arm", pos=(0, 1.0, 0), euler=(0, 0, 0), children=[
            model("Pole", "barrier_arm", pos=(0, 0, 0), euler=(0, 0 if side < 0 else 180, 0),
                  scale=(arm_len / 6.0, 1, 1))])
        post = obj(f"Post_{i}", pos=(px, 0, pz), euler=(0, yaw, 0), children=[
            model("Stand", "barrier_post"),
            mesh("Light", "sphere", "BrakeLight", (0, 1.25, 0), (0.2, 0.2, 0.2), shadows=False),
            arm])
        arms.append(post)
        comps.append(comp("MovingBarrier", Moving_Stand=f"/World/Barriers/{name}/Post_{i}/Arm",
                          up_Vector=[0, 0, -side * 80], up_Time=1.2,
                          down_Vector=[0, 0, 0], down_Time=1.5))
    trig = obj("Trigger", pos=(at[0], 1.5, at[1]), euler=(0, yaw, 0), layer=TRIGGER_LAYER,
               comps=[comp("BoxCollider", isTrigger=True, size=[road_w + 2, 3, trigger_len])] + comps)
    return obj(name, children=arms + [trig])


def railway():
    # The railway along z east of the town: sleepers, two rails, buffer stops at its ends.
    z0, z1 = -OUTER_Z + 30, OUTER_Z - 30
    parts = [mesh("Bed", "box", "Rail_Ballast", (RAIL_X, 0.05, 0), (4.0, 0.1, z1 - z0)),
             mesh("Rail_W", "box", "Chrome", (RAIL_X - 0.75, 0.2, 0), (0.1, 0.15, z1 - z0)),
             mesh("Rail_E", "box", "Chrome", (RAIL_X + 0.75, 0.2, 0), (0.1, 0.15, z1 - z0)),
             mesh("Buffer_N", "box", "Cloth_Red", (RAIL_X, 0.6, z1), (2.2, 1.2, 0.6)),
             mesh("Buffer_S", "box", "Cloth_Red", (RAIL_X, 0.6, z0), (2.2, 1.2, 0.6))]
    sleepers = []
    z = z0 + 1
    while z < z1:
        if abs(z) > 5:   # the road's crossing boards instead
            sleepers.append(mesh(f"Sleeper_{len(sleepers)}", "box", "Fence_Wood",
                                 (RAIL_X, 0.12, z), (2.6, 0.1, 0.3), shadows=False))
        z += 3.0
    parts.append(mesh("CrossingBoards", "box", "Fence_Wood", (RAIL_X, 0.03, 0), (3.2, 0.04, 7.0), shadows=False))
    return obj("Railway", children=parts + [obj("Sleepers", layer=PROP_LAYER, children=sleepers)])


def fields_and_fences(rnd):
    """Ploughed and green fields in the countryside, with fences and haystacks (small props on
    the culled layer)."""
    fields, props = [], []
    mats = ["Field_Soil", "Field_Green", "Field_Wheat"]
    k = 0
    for x in range(-260, 261, 60):
        for z in range(-320, 321, 60):
            if abs(x) < RING_X + 40 and abs(z) < RING_Z + 40:
                continue
            # The biggest field that keeps clear of the roads and the railway.
            base = rnd.uniform(0.9, 1.0)
            for size in (46, 38, 30, 22):
                w, d = size * base, size * rnd.uniform(0.85, 1.0)
                half = max(w, d) / 2
                if centre_dist((x, z)) >= half * 1.42 + 5 and abs(x - RAIL_X) >= half + 4:
                    break
            else:
                continue
            # Ploughed soil lies flat; green crops and wheat stand (0.35 m and 0.7 m).
            h = (0.04, 0.35, 0.7)[k % 3]
            fields.append(mesh(f"Field_{k}", "box", mats[k % 3], (x, h / 2, z), (w, h, d),
                               shadows=False))
            # A fence along the field's south side (4 m segments); hay bales on wheat.
            n = max(1, int(w // 4))
            for i in range(n):
                px = x - w / 2 + (i + 0.5) * w / n
                props.append(model(f"Fence_{len(props)}", "fence", pos=(px, 0, z - d / 2 - 1),
                                   euler=(0, 90, 0), scale=(1, 1, w / n / 4)))
            if k % 3 == 2:
                for i in range(3):
                    props.append(model(f"HayBale_{len(props)}", "hay_bale",
                                       pos=(x + rnd.uniform(-w / 3, w / 3), 0.7, z + rnd.uniform(-d / 3, d / 3)),
                                       euler=(0, rnd.uniform(0, 180), 0)))
            k += 1
    # Farmyards at the ends of the farm tracks: a barn, a house, a well.
    yards = []
    for i, (x, z) in enumerate([(172, 260), (-172, -260)]):
        s = 1 if x > 0 else -1
        yards.append(obj(f"Farmyard_{i}", pos=(x, 0, z), children=[
            mesh("Barn", "box", "Wall_Rose", (s * 12, 3.5, 10), (10, 7, 12)),
            mesh("BarnRoof", "wedge", "Roof_Grey", (s * 12, 7.6, 10), (10.4, 2.4, 12.4), euler=(0, 90, 0)),
            mesh("House", "box", "Wall_White", (s * 12, 2.5, -12), (8, 5, 7)),
            mesh("HouseRoof", "box", "Roof_Terracotta", (s * 12, 5.3, -12), (8.6, 0.6, 7.6)),
            obj("BarnCollider", pos=(s * 12, 3.5, 10), comps=[comp("BoxCollider", size=[10, 7, 12])]),
            obj("HouseCollider", pos=(s * 12, 2.5, -12), comps=[comp("BoxCollider", size=[8, 5, 7])]),
            mesh("Well", "cylinder", "Pavement", (s * 4, 0.5, 12), (1.6, 1.0, 1.6))]))
    return fields, props, yards


def regions():
    """Crossing the edge of the town switches the detail: driving out shows the countryside's
    small props and hides the town's; driving in does the opposite. Two volumes on each farm
    road out of the ring: the outer one (30 m out) for the countryside, the inner one (12 m)
    for the town. Each also crossfades the music to its side's: the town's or the countryside's."""
    out = []
    town, country = "/World/TownDetail", "/World/CountryDetail"
    spokes = [("N", (0, RING_Z), (0, 1)), ("S", (0, -RING_Z), (0, -1)),
              ("E", (RING_X, 0), (1, 0)), ("W", (-RING_X, 0), (-1, 0))]
    music = "/GameManagers/SoundManager/SoundAndMusic/Music#AudioSource"
    for name, (x, z), (dx, dz) in spokes:
        yaw = math.degrees(math.atan2(dx, dz))
        for kind, dist, show, hide, tune in (("ToTown", 12, town, country, "music_gameplay"),
                                             ("ToCountry", 30, country, town, "music_country")):
            out.append(obj(f"{kind}_{name}", pos=(x + dx * dist, 2, z + dz * dist), euler=(0, yaw, 0),
                           layer=TRIGGER_LAYER, comps=[
                               comp("BoxCollider", isTrigger=True, size=[14, 4, 2]),
                               comp("Region", Enter_EnableObjects=[show], Enter_DisableObjects=[hide]),
                               comp("RegionMusic", Music=music, Enter_Music=tune, crossfadeSeconds=3)]))
    return obj("Regions", children=out)


def countryside():
    rnd = random.Random(11)
    fields, props, yards = fields_and_fences(rnd)
    animal_root, count = animals()
    barriers = obj("Barriers", children=[
        barrier("LevelCrossing", (RAIL_X, 0), 90, 6.5),
        barrier("FarmyardGate", (150, 260), 90, 5.5, trigger_len=18),
    ])
    return dict(fields=obj("Fields", children=fields), yards=obj("Farmyards", children=yards),
                props=props, animals=animal_root, barriers=barriers, railway=railway(),
                regions=regions(), animal_count=count)
