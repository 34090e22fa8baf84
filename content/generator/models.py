"""Renderers that draw models from content/models (made by tools/models)."""
from common import obj, comp

# The garage's five looks, by vehicle number - 1: the body and its canopy.
TUKTUK_LOOKS = ["green", "yellow", "blue", "red", "pink"]
PASSENGER_MODELS = ["passenger_a", "passenger_b", "passenger_c", "passenger_d", "passenger_e"]


def model(name, model_name, material=None, pos=None, euler=None, scale=None, shadows=True,
          tag=None, layer=None):
    f = {"model": model_name}
    if material is not None:
        f["material"] = material
    if not shadows:
        f["castShadows"] = False
    return obj(name, pos=pos, euler=euler, scale=scale, tag=tag, layer=layer,
               comps=[comp("MeshRenderer", **f)])
