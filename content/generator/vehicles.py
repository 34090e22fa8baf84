"""The tuk-tuks of the garage: one table for the garage stage (content/scenes/menu.json) and the
player's vehicle in gameplay (CarManager's material lists in content/prefabs/tuktuk.json).
Vehicle n is entry n - 1. Materials live in content/assets/materials.json; every vehicle has a
body colour, a canopy (a wind-animated and a plain material of the same look, and the shape:
a model from content/models) and trim.
"""

VEHICLES = [
    dict(name="CLASSIC GREEN", canopy_model="canopy_green", body="Body_Green", canopy="Top", trim="Chrome", price=0),
    dict(name="SUNNY YELLOW", canopy_model="canopy_yellow", body="Body_Yellow", canopy="Top_Green", trim="Trim_Black", price=1500),
    dict(name="ROYAL BLUE", canopy_model="canopy_blue", body="Body_Blue", canopy="Top_White", trim="Trim_Gold", price=3000),
    dict(name="CHILLI RED", canopy_model="canopy_red", body="Body_Red", canopy="Top_Stripes", trim="Chrome", price=5000),
    dict(name="CANDY PINK", canopy_model="canopy_pink", body="Body_Pink", canopy="Top_Teal", trim="Trim_White", price=8000),
    dict(name="MIDNIGHT", canopy_model="canopy_yellow", body="Body_Night", canopy="Top_Red", trim="Trim_Gold", price=12000),
]

def canopy_wind(v):
    return "Top_Wind" if v["canopy"] == "Top" else v["canopy"] + "_Wind"

def canopy_simple(v):
    return "Top_Simple" if v["canopy"] == "Top" else v["canopy"]
