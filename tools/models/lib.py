"""Shared helpers for the model scripts: build low-poly meshes in game coordinates
(x right, y up, z forward, metres), skeletons with clips, and export glTF binary.

Blender is right-handed and Z-up; the game is left-handed and Y-up. Everything here is written
in game coordinates and turned into Blender's at the end (x -> -x, y -> z, z -> -y), so the
exporter's own Y-up conversion followed by the game loader's x mirror gives back exactly the
numbers written here.
"""
import math
import os

import bmesh
import bpy
from mathutils import Matrix, Quaternion, Vector

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "models")

# game -> Blender
C3 = Matrix(((-1, 0, 0), (0, 0, -1), (0, 1, 0)))
C4 = C3.to_4x4()


def to_b(p):
    return C3 @ Vector(p)


def rot_b(q):
    """A rotation in game space as the same rotation in Blender space."""
    m = C3 @ q.to_matrix() @ C3.inverted()
    return m.to_quaternion()


def euler_q(e):
    """Game Euler degrees (pitch x, yaw y, roll z) applied roll, then pitch, then yaw."""
    rx = Quaternion((1, 0, 0), math.radians(e[0]))
    ry = Quaternion((0, 1, 0), math.radians(e[1]))
    rz = Quaternion((0, 0, 1), math.radians(e[2]))
    return ry @ rx @ rz


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    for a in list(bpy.data.actions):
        bpy.data.actions.remove(a)


_materials = {}


def material(name, color):
    """A named material with a base colour (r, g, b) or '#rrggbb'. Materials named "Paint"
    take the colour of the game's material on the renderer that draws the model."""
    if isinstance(color, str):
        h = color.lstrip("#")
        color = tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))
    key = name
    m = bpy.data.materials.get(key)
    if m is None:
        m = bpy.data.materials.new(key)
        m.use_nodes = True
        bsdf = m.node_tree.nodes.get("Principled BSDF")
        lin = [srgb_to_linear(c) for c in color]
        bsdf.inputs["Base Color"].default_value = (lin[0], lin[1], lin[2], 1)
        bsdf.inputs["Roughness"].default_value = 0.8
        m.diffuse_color = (lin[0], lin[1], lin[2], 1)
    return m


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


class Builder:
    """Accumulates parts of one mesh. Each part names its material and, for skinned meshes,
    the bone it follows."""

    def __init__(self, name):
        self.name = name
        self.bm = bmesh.new()
        self.mats = []  # material objects in slot order
        self.groups = []  # bone names in group order
        self.deform = self.bm.verts.layers.deform.verify()

    def _slot(self, mat):
        if mat not in self.mats:
            self.mats.append(mat)
        return self.mats.index(mat)

    def _finish(self, verts, mat, m, bone):
        bmesh.ops.transform(self.bm, matrix=m, verts=verts)
        faces = set()
        for v in verts:
            faces.update(v.link_faces)
        idx = self._slot(mat)
        for f in faces:
            f.material_index = idx
            f.smooth = False
        if bone is not None:
            if bone not in self.groups:
                self.groups.append(bone)
            g = self.groups.index(bone)
            for v in verts:
                v[self.deform][g] = 1.0
        return verts

    @staticmethod
    def _m(center, size, euler=(0, 0, 0), rot=None):
        q = rot if rot is not None else euler_q(euler)
        return Matrix.Translation(Vector(center)) @ q.to_matrix().to_4x4() @ Matrix.Diagonal(
            (size[0], size[1], size[2], 1))

    def box(self, center, size, mat, euler=(0, 0, 0), bone=None, rot=None):
        r = bmesh.ops.create_cube(self.bm, size=1.0)
        return self._finish(r["verts"], mat, self._m(center, size, euler, rot), bone)

    def cyl(self, center, size, mat, euler=(0, 0, 0), segments=10, bone=None, rot=None, top=None):
        """A cylinder along y, size = (diameter x, height, diameter z); `top` scales the top
        radius (a cone or frustum)."""
        r = bmesh.ops.create_cone(self.bm, cap_ends=True, segments=segments, radius1=0.5,
                                  radius2=0.5 * (1 if top is None else top), depth=1.0)
        # create_cone builds along z: stand it up along y first
        bmesh.ops.rotate(self.bm, verts=r["verts"], matrix=Matrix.Rotation(math.radians(-90), 3, "X"))
        return self._finish(r["verts"], mat, self._m(center, size, euler, rot), bone)

    def sphere(self, center, size, mat, euler=(0, 0, 0), segs=(10, 6), bone=None, rot=None):
        r = bmesh.ops.create_uvsphere(self.bm, u_segments=segs[0], v_segments=segs[1], radius=0.5)
        return self._finish(r["verts"], mat, self._m(center, size, euler, rot), bone)

    def wedge(self, center, size, mat, euler=(0, 0, 0), bone=None, rot=None):
        """A ramp in the unit cube: full height at -z, sloping down to +z."""
        r = bmesh.ops.create_cube(self.bm, size=1.0)
        for v in r["verts"]:
            if v.co.z > 0 and v.co.y > 0:
                v.co.y = -0.5
        bmesh.ops.remove_doubles(self.bm, verts=r["verts"], dist=1e-5)
        verts = [v for v in r["verts"] if v.is_valid]
        return self._finish(verts, mat, self._m(center, size, euler, rot), bone)

    def torus(self, center, radius, thick, mat, euler=(0, 0, 0), segments=14, bone=None, rot=None):
        """A ring in the x-y plane (facing z)."""
        verts = []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            c = Vector((math.cos(a) * radius, math.sin(a) * radius, 0))
            q = Quaternion((0, 0, 1), a)
            verts += self.box(tuple(c), (thick, 2 * math.pi * radius / segments * 1.15, thick), mat,
                              rot=q, bone=bone)
        q = rot if rot is not None else euler_q(euler)
        bmesh.ops.transform(self.bm, matrix=Matrix.Translation(Vector(center)) @ q.to_matrix().to_4x4(),
                            verts=verts)
        return verts

    def surface(self, verts, faces, mat_of, weights_of, smooth=True):
        """Adds a ready mesh (game coordinates): mat_of(face centre) gives each face's material,
        weights_of(vertex) its bone weights as {bone: weight}."""
        made = []
        for co in verts:
            v = self.bm.verts.new(Vector(co))
            for bone, w in weights_of(Vector(co)).items():
                if bone not in self.groups:
                    self.groups.append(bone)
                v[self.deform][self.groups.index(bone)] = w
            made.append(v)
        for f in faces:
            face = self.bm.faces.new([made[i] for i in f])
            c = sum((Vector(verts[i]) for i in f), Vector()) / len(f)
            face.material_index = self._slot(mat_of(c))
            face.smooth = smooth
        return made

    def build(self):
        """Turns the parts into a Blender mesh object in Blender coordinates."""
        bmesh.ops.transform(self.bm, matrix=C4, verts=self.bm.verts)
        # The axis change is a mirror: turn the faces back outwards.
        bmesh.ops.reverse_faces(self.bm, faces=self.bm.faces)
        me = bpy.data.meshes.new(self.name)
        self.bm.to_mesh(me)
        self.bm.free()
        for m in self.mats:
            me.materials.append(m)
        ob = bpy.data.objects.new(self.name, me)
        bpy.context.scene.collection.objects.link(ob)
        for g in self.groups:
            ob.vertex_groups.new(name=g)
        return ob


def skin_surface(nodes, edges, subdiv=1):
    """A continuous closed surface round a graph of points, by Blender's skin modifier and one
    level of subdivision: nodes = [(position, radius)] in game coordinates, edges = [(i, j)],
    node 0 the root. Returns (vertex positions, faces as index lists), in game coordinates."""
    me = bpy.data.meshes.new("skin_src")
    me.from_pydata([tuple(p) for p, _ in nodes], list(edges), [])
    ob = bpy.data.objects.new("skin_src", me)
    bpy.context.scene.collection.objects.link(ob)
    mod = ob.modifiers.new("Skin", "SKIN")
    mod.branch_smoothing = 0.3
    layer = me.skin_vertices[0].data
    for i, (_, r) in enumerate(nodes):
        layer[i].radius = (r, r) if not isinstance(r, tuple) else r
        layer[i].use_root = i == 0
    sub = ob.modifiers.new("Subdivide", "SUBSURF")
    sub.levels = subdiv
    sub.render_levels = subdiv
    ev = ob.evaluated_get(bpy.context.evaluated_depsgraph_get())
    out = bpy.data.meshes.new_from_object(ev)
    verts = [tuple(v.co) for v in out.vertices]
    faces = [list(p.vertices) for p in out.polygons]
    bpy.data.objects.remove(ob)
    bpy.data.meshes.remove(me)
    bpy.data.meshes.remove(out)
    return verts, faces


def segment_distance(p, a, b):
    ab = b - a
    t = 0.0 if ab.length_squared < 1e-12 else max(0.0, min(1.0, (p - a).dot(ab) / ab.length_squared))
    return (a + ab * t - p).length


def export(name, objects):
    os.makedirs(OUT_DIR, exist_ok=True)
    bpy.ops.object.select_all(action="DESELECT")
    for o in objects:
        o.select_set(True)
    path = os.path.join(OUT_DIR, name + ".glb")
    kw = dict(filepath=path, export_format="GLB", use_selection=True, export_apply=True,
              export_yup=True, export_texcoords=True, export_normals=True,
              export_colors=False, export_cameras=False, export_lights=False)
    skinned = any(o.type == "ARMATURE" for o in objects)
    kw.update(export_animations=skinned, export_skins=skinned)
    if skinned:
        kw.update(export_nla_strips=True, export_force_sampling=False, export_frame_step=1,
                  export_def_bones=True)
    bpy.ops.export_scene.gltf(**kw)
    return path


def wanted(name):
    """TT_MODELS_ONLY=a,b builds only the models named (rebuilding a whole group rewrites its
    other files by float noise)."""
    only = os.environ.get("TT_MODELS_ONLY")
    return not only or name in only.split(",")


def static_model(name, build_fn):
    """Builds and exports a model without bones: build_fn(Builder) adds the parts."""
    if not wanted(name):
        return
    reset()
    b = Builder(name)
    build_fn(b)
    ob = b.build()
    export(name, [ob])
    print("model", name)


class Skeleton:
    """Joints in game coordinates: name -> (parent, rest head position). Poses are given per
    joint as a rotation relative to its parent's posed frame (world-aligned at rest, so a pose
    of identity everywhere is the rest pose), plus an offset of the root."""

    def __init__(self, joints):
        self.joints = joints  # ordered list of (name, parent or None, (x, y, z))
        self.rest = {n: Vector(p) for n, _, p in joints}
        self.parent = {n: par for n, par, _ in joints}
        self.children = {n: [c for c, par, _ in joints if par == n] for n, _, _ in joints}

    def posed(self, pose, root_offset=(0, 0, 0)):
        """World rotation and head position of every joint under a pose."""
        rot, head = {}, {}
        for n, par, _ in self.joints:
            local = pose.get(n, Quaternion())
            if par is None:
                rot[n] = local
                head[n] = self.rest[n] + Vector(root_offset)
            else:
                rot[n] = rot[par] @ local
                head[n] = head[par] + rot[par] @ (self.rest[n] - self.rest[par])
        return rot, head

    def tail(self, n):
        kids = self.children[n]
        if kids:
            return self.rest[kids[0]]
        par = self.parent[n]
        d = (self.rest[n] - self.rest[par]) if par else Vector((0, 0.1, 0))
        if d.length < 1e-4:
            d = Vector((0, 0.1, 0))
        return self.rest[n] + d.normalized() * 0.08

    def build_armature(self, name):
        arm = bpy.data.armatures.new(name + "_rig")
        ob = bpy.data.objects.new(name + "_rig", arm)
        bpy.context.scene.collection.objects.link(ob)
        bpy.context.view_layer.objects.active = ob
        bpy.ops.object.mode_set(mode="EDIT")
        for n, par, _ in self.joints:
            eb = arm.edit_bones.new(n)
            eb.head = to_b(self.rest[n])
            t = self.tail(n)
            if (t - self.rest[n]).length < 1e-3:
                t = self.rest[n] + Vector((0, 0.08, 0))
            eb.tail = to_b(t)
            if par:
                eb.parent = arm.edit_bones[par]
                eb.use_connect = False
        bpy.ops.object.mode_set(mode="OBJECT")
        return ob

    def key_pose(self, rig, pose, frame, root_offset=(0, 0, 0), only=None):
        """Keys the bones of `rig` (all, or those in `only`) at `frame` so that they take the
        given pose."""
        rot, head = self.posed(pose, root_offset)
        pose_m = {}
        for n, par, _ in self.joints:
            bone = rig.data.bones[n]
            rest = bone.matrix_local
            rest_rot = rest.to_3x3().normalized().to_4x4()
            pm = Matrix.Translation(to_b(head[n])) @ rot_b(rot[n]).to_matrix().to_4x4() @ rest_rot
            pose_m[n] = pm
            if par is None:
                basis = rest.inverted() @ pm
            else:
                prest = rig.data.bones[par].matrix_local
                basis = (prest.inverted() @ rest).inverted() @ pose_m[par].inverted() @ pm
            if only is not None and n not in only:
                continue
            pb = rig.pose.bones[n]
            pb.rotation_mode = "QUATERNION"
            loc, q, _ = basis.decompose()
            pb.location = loc
            pb.rotation_quaternion = q
            pb.keyframe_insert("location", frame=frame)
            pb.keyframe_insert("rotation_quaternion", frame=frame)


def clip(rig, skeleton, name, keys, fps=24, only=None):
    """One animation clip: keys = [(time seconds, pose dict, root offset)]. Each clip becomes
    an NLA track of its own, exported as a glTF animation of that name."""
    act = bpy.data.actions.new(name)
    rig.animation_data_create()
    rig.animation_data.action = act
    for t, pose, off in keys:
        skeleton.key_pose(rig, pose, round(t * fps), off, only)
    for fc in act.fcurves:
        for kp in fc.keyframe_points:
            kp.interpolation = "LINEAR"
    rig.animation_data.action = None
    track = rig.animation_data.nla_tracks.new()
    track.name = name
    strip = track.strips.new(name, int(act.frame_range[0]), act)
    strip.name = name
    track.mute = False
    return act


def skinned_model(name, skeleton, build_fn, clips_fn):
    """Builds a skinned model: build_fn(Builder) adds parts with bone=..., clips_fn(rig) adds
    the clips."""
    if not wanted(name):
        return
    reset()
    bpy.context.scene.render.fps = 24
    rig = skeleton.build_armature(name)
    b = Builder(name)
    build_fn(b)
    ob = b.build()
    ob.parent = rig
    mod = ob.modifiers.new("Armature", "ARMATURE")
    mod.object = rig
    clips_fn(rig)
    export(name, [rig, ob])
    print("model", name)
