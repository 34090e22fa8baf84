import sys
from common import *
from vehicles import VEHICLES, canopy_wind, canopy_simple
from models import model
from gen_traffic import PLAYER_LAYER, TRAFFIC_LAYER, ANIMAL_LAYER

OUT = sys.argv[1]
T = "./TukTuk"

tuktuk = obj("TukTuk", tag="Player", pos=(0, 0.6, 0), comps=[
    comp("Rigidbody", mass=400, centerOfMass=[0, 0.25, 0], angularDrag=0.5),
    # Driving feel: coasts from 30 km/h to a stop in about 3.5 s, a turning circle of about 9 m
    # at a crawl, less lock with speed (also in reverse).
    comp("VehicleController", topSpeed=30, engineClip="engine", crashClip="crash",
         engineLayerClips=["engine_mid", "engine_high"],
         minCollisionForce=3, reverseSpeed=15, maxSteerAngle=25, highSpeedSteerAngle=12,
         rollingResistance=0.03, airDrag=0.9, engineBraking=700,
         minEnginePitch=0.8, maxEnginePitch=1.8),
    comp("CarManager",
         PlayerMoneyParticles=[T + "/MoneyParticles/Burst_Left", T + "/MoneyParticles/Burst_Right"],
         PlayerRigidBody=T + "#Rigidbody",
         Vehicle_Materials=[v["body"] for v in VEHICLES],
         Vehicle_TopWindMaterials=[canopy_wind(v) for v in VEHICLES],
         Vehicle_TopSimpleMaterials=[canopy_simple(v) for v in VEHICLES],
         Vehicle_TrimMaterials=[v["trim"] for v in VEHICLES],
         Vehicle_CanopyModels=[v["canopy_model"] for v in VEHICLES],
         Trim_MeshRenderers=[T + "/Body/" + n + "#MeshRenderer" for n in
                             ("Nose", "Trim", "Pillar_FL", "Pillar_FR", "Pillar_RL", "Pillar_RR")],
         TopMaterialWind="Top_Wind", TopMaterialSimple="Top_Simple",
         TukTuk_Top=T + "/Body/Canopy#MeshRenderer",
         Truck_MeshRenderer=T + "/Body/Shell#MeshRenderer"),
    comp("BrakeFlares", controller=T + "#VehicleController", Flares=T + "/BrakeFlares"),
    # The canopy flaps harder above 40 km/h (its material is the one CarManager dresses).
    comp("WindCloth", WindCloth_Material="Top_Wind", vehicle_Controller=T + "#VehicleController",
         minSpeedOutputValue=1, maxSpeedOutputValue=3.5, minHeightOutputValue=0.015,
         maxHeightOutputValue=0.05),
    comp("TruckSmokeParticle", truckController=T + "#VehicleController",
         ps=T + "/Exhaust#ParticleSystem", s=T + "/Exhaust#ParticleSystem"),
    comp("HornSound", HornAudioSource=T + "/Horn#AudioSource"),
    comp("SetCamera", chase_Camera="./ChaseRig#ChaseCamera", car_Controller=T + "#VehicleController"),
], children=[
    # The body's collision box; tagged so that trigger volumes recognise the player.
    # On layer 8, which traffic looks out for (the ground and the ride volumes stay on 0).
    obj("Hull", tag="Player", layer=8, pos=(0, 0.95, 0),
        comps=[comp("BoxCollider", size=[1.3, 1.3, 2.6])]),
    # Models whose "Paint" parts take their renderer's material: the body panels (the body
    # material), the trim, nose and pillars (the trim material), and the canopy.
    obj("Body", children=[
        model("Shell", "tuktuk_body", "Body_Green"),
        model("Nose", "tuktuk_nose", "Chrome"),
        model("Trim", "tuktuk_trim", "Chrome"),
        model("Canopy", "canopy_green", "Top_Simple"),
        model("Pillar_FL", "tuktuk_pillar", "Chrome", pos=(-0.6, 1.35, 0.93)),
        model("Pillar_FR", "tuktuk_pillar", "Chrome", pos=(0.6, 1.35, 0.93)),
        model("Pillar_RL", "tuktuk_pillar", "Chrome", pos=(-0.6, 1.35, -1.18)),
        model("Pillar_RR", "tuktuk_pillar", "Chrome", pos=(0.6, 1.35, -1.18)),
    ]),
    obj("PassengerSittingPositionParent", children=[
        # On the bench: a seated figure's hips come 0.36 m above its seat's point.
        obj("Seat_0", pos=(-0.38, 0.5, -0.55)),
        obj("Seat_1", pos=(0.0, 0.5, -0.55)),
        obj("Seat_2", pos=(0.38, 0.5, -0.55)),
    ]),
    obj("Driver", pos=(0, 0.78, 0.45), comps=[
        comp("Driver", vehicle_Controller=T + "#VehicleController",
             Right_Rig=T + "/Driver/Rig_Right#Rig", Left_Rig=T + "/Driver/Rig_Left#Rig",
             Center_Rig=T + "/Driver/Rig_Center#Rig", SteeringWheel=T + "/SteeringWheel",
             targetEulerAngles_Right=[-30, 0, -35], targetEulerAngles_Left=[-30, 0, 35],
             targetEulerAngles_Center=[-30, 0, 0]),
        comp("Animator", parameters=["isDriving"],
             states=[{"name": "Drive", "when": "isDriving", "clip": "sit"}], defaultState="Sit"),
    ], children=[
        model("Body", "driver", "Cloth_Blue"),
        # The hand poses on the wheel, blended over the seated figure by their weights.
        obj("Rig_Right", comps=[comp("Rig", weight=0, clip="drive_right")]),
        obj("Rig_Left", comps=[comp("Rig", weight=0, clip="drive_left")]),
        obj("Rig_Center", comps=[comp("Rig", weight=1, clip="drive_center")]),
    ]),
    obj("SteeringWheel", pos=(0, 1.25, 0.85), euler=(-30, 0, 0), comps=[
        comp("MeshRenderer", model="steering_wheel")]),
    obj("BrakeFlares", shown=False, children=[
        mesh("Light_Left", "box", "BrakeLight", (-0.5, 0.8, -1.16), (0.18, 0.1, 0.04), shadows=False),
        mesh("Light_Right", "box", "BrakeLight", (0.5, 0.8, -1.16), (0.18, 0.1, 0.04), shadows=False),
    ]),
    obj("Exhaust", pos=(0.45, 0.3, -1.25), comps=[
        # Small, light and short-lived puffs: they stay behind the tuk-tuk instead of drifting
        # up into the middle of the chase view when it pulls away.
        comp("ParticleSystem", rateOverTime=15, speedMultiplier=1, startLifetime=0.6,
             startSpeed=0.4, startSize=0.12, startColor=[0.82, 0.82, 0.82, 0.3])]),
    obj("MoneyParticles", pos=(0, 1.6, 0), children=[
        obj("Burst_Left", pos=(-0.8, 0, 0), comps=[
            comp("ParticleSystem", looping=False, duration=1, burstCount=25, rateOverTime=0,
                 startLifetime=1.2, startSpeed=3, startSize=0.18, startColor=[0.25, 0.75, 0.37, 1])]),
        obj("Burst_Right", pos=(0.8, 0, 0), comps=[
            comp("ParticleSystem", looping=False, duration=1, burstCount=25, rateOverTime=0,
                 startLifetime=1.2, startSpeed=3, startSize=0.18, startColor=[0.25, 0.75, 0.37, 1])]),
    ]),
    obj("Horn", pos=(0, 0.9, 1.2), comps=[comp("AudioSource", clip="horn")]),
])

rig = obj("ChaseRig", comps=[
    # The camera keeps a clear line past walls, houses and trunks, but not past what moves: a
    # car that waits behind the tuk-tuk when it stops in the lane, or an animal, would otherwise
    # pull it into the cab. Traffic close behind lifts it instead, to look down over the car
    # behind at the tuk-tuk and the road ahead.
    comp("ChaseCamera", target=T, camera="./ChaseRig/MainCamera#Camera", distance=9, height=2.4,
         lookHeight=1.0,
         collisionLayers=~((1 << PLAYER_LAYER) | (1 << TRAFFIC_LAYER) | (1 << ANIMAL_LAYER)),
         behindLayers=(1 << TRAFFIC_LAYER))],
    children=[obj("MainCamera", comps=[
        comp("Camera", isMain=True, fieldOfView=60, farClipPlane=2000, nearClipPlane=0.3),
        # Small props (layer 9) are not drawn beyond 120 m.
        comp("CullingDistance")])])

doc = {"comment": "The player's tuk-tuk: the vehicle (root of its own physics body) and its chase "
                  "camera rig, which must not sit under the vehicle.",
       "object": obj("Player", children=[tuktuk, rig])}
dump(f"{OUT}/tuktuk.json", doc)
print("tuktuk written")
