import json, math

def r3(v):
    return [round(float(x), 3) + 0.0 for x in v]

def fwd(yaw):
    a = math.radians(yaw)
    return (math.sin(a), 0.0, math.cos(a))

def right(yaw):
    a = math.radians(yaw)
    return (math.cos(a), 0.0, -math.sin(a))

def add(*vs):
    return tuple(sum(c) for c in zip(*vs))

def mul(v, s):
    return tuple(c * s for c in v)

def look_euler(frm, to):
    d = (to[0] - frm[0], to[1] - frm[1], to[2] - frm[2])
    yaw = math.degrees(math.atan2(d[0], d[2]))
    horiz = math.hypot(d[0], d[2])
    pitch = math.degrees(math.atan2(-d[1], horiz))
    return [round(pitch, 2), round(yaw % 360, 2), 0.0]

def obj(name, pos=None, euler=None, scale=None, comps=None, children=None, shown=None, tag=None, layer=None, include=None):
    o = {"name": name}
    if include is not None: o["include"] = include
    if tag is not None: o["tag"] = tag
    if layer is not None: o["layer"] = layer
    if shown is not None: o["shown"] = shown
    if pos is not None: o["position"] = r3(pos)
    if euler is not None: o["euler"] = r3(euler)
    if scale is not None: o["scale"] = r3(scale)
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o

def comp(type_, enabled=None, **fields):
    c = {"type": type_}
    if enabled is not None: c["enabled"] = enabled
    if fields: c["fields"] = fields
    return c

def mesh(name, shape, material, pos, scale, euler=None, shadows=True, tag=None):
    f = {"mesh": shape, "material": material}
    if not shadows: f["castShadows"] = False
    return obj(name, pos=pos, euler=euler, scale=scale, comps=[comp("MeshRenderer", **f)], tag=tag)

def dump(path, doc):
    with open(path, "w") as fh:
        json.dump(doc, fh, indent=1)
        fh.write("\n")

def mark_layers(canvas, layers):
    """Gives the named children of a canvas their input layer ("panel", "popup"): while one is
    shown, it takes the keys, the pad and the pointer from everything in a lower layer, and
    nothing drives under it (a full-screen ad is the only layer above a pop-up)."""
    named = {c["name"]: c for c in canvas["children"]}
    for name, kind in layers.items():
        if name not in named:
            raise SystemExit(f"mark_layers: {canvas['name']} has no child {name}")
        named[name].setdefault("components", []).append(comp("UiLayer", layer=kind))
    return canvas
