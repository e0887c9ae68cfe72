#!/usr/bin/env python3
"""Writes the game's animated figures: the six creatures, the player avatar,
the avatar's equipment pieces, a held tool, the cube held in the hand and the
bare hand of the first-person view.

Every figure is made of boxes, each weighted fully to one joint, written in
DirectX text format (".X", which the engine loads with joints and animation)
with a flat-colour texture (the avatar's: a face, hair, shirt, hands, trousers
and shoes). Every joint of a creature and of the avatar keeps its place by
animation keys of its own. A creature and the avatar come twice: the full
model and a reduced one ("<name>2.X", the body and head only, same joints and
frames). Beside each model its description "<name>.xml" names the frame ranges.
Output is deterministic.
"""
import math
import os
import struct
import sys
import zlib

TEX = 64  # texture edge in pixels; four 32 x 32 cells


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# Cells of every texture: 0 body, 1 head, 2 limbs, 3 face/detail.
CELL_UV = [(0, 0, 32, 32), (32, 0, 64, 32), (0, 32, 32, 64), (32, 32, 64, 64)]
# What a box face may show: one of the cells, or the whole picture (the held
# cube wears the held item's icon whole).
FACE_UV = CELL_UV + [(0, 0, TEX, TEX)]
WHOLE = len(CELL_UV)


def palette_pixel(colours):
    def pixel(x, y):
        for index, (u0, v0, u1, v1) in enumerate(CELL_UV):
            if u0 <= x < u1 and v0 <= y < v1:
                c = colours[index]
                if x in (u0, u1 - 1) or y in (v0, v1 - 1):  # a darker frame keeps the edges readable
                    return bytes((int(c[0] * 0.7), int(c[1] * 0.7), int(c[2] * 0.7), 255))
                return bytes((c[0], c[1], c[2], 255))
        return bytes((0, 0, 0, 255))
    return pixel


FACES = [
    ((0, 0, -1), [(0, 1, 0), (1, 1, 0), (1, 0, 0), (0, 0, 0)]),
    ((0, 0, 1), [(1, 1, 1), (0, 1, 1), (0, 0, 1), (1, 0, 1)]),
    ((-1, 0, 0), [(0, 1, 1), (0, 1, 0), (0, 0, 0), (0, 0, 1)]),
    ((1, 0, 0), [(1, 1, 0), (1, 1, 1), (1, 0, 1), (1, 0, 0)]),
    ((0, 1, 0), [(0, 1, 1), (1, 1, 1), (1, 1, 0), (0, 1, 0)]),
    ((0, -1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),
]


def box(lo, hi, cell, offset, face_cell=None, face_cells=None, uv=None):
    """24 vertices (x, y, z, nx, ny, nz, u, v) and 12 triangles; face 0 (-z) may take another cell,
    or face_cells names the cell of each face in the order of FACES; uv: the cells' rectangles
    (FACE_UV unless given)."""
    verts, tris = [], []
    uv = uv or FACE_UV
    for index, (normal, corners) in enumerate(FACES):
        chosen = face_cell if (face_cell is not None and index == 0) else cell
        u0, v0, u1, v1 = uv[face_cells[index] if face_cells else chosen]
        base = len(verts)
        for (cx, cy, cz), (u, v) in zip(corners, [(u0, v0), (u1, v0), (u1, v1), (u0, v1)]):
            p = [(lo, hi)[c][axis] + offset[axis] for axis, c in enumerate((cx, cy, cz))]
            verts.append((*p, *normal, u / TEX, v / TEX))
        tris += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return verts, tris


def fmt(v):
    return "%.6f" % v


def matrix(tx, ty, tz):
    return ",".join(fmt(v) for v in [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1]) + ";;"


def mesh_block(name, verts, tris, texture, weights, joint_pos):
    out = [f"Mesh {name} {{", f" {len(verts)};"]
    out.append(",\n".join(f" {fmt(v[0])};{fmt(v[1])};{fmt(v[2])};" for v in verts) + ";")
    out.append(f" {len(tris)};")
    out.append(",\n".join(f" 3;{a},{b},{c};" for a, b, c in tris) + ";")
    out.append(" MeshNormals {")
    out.append(f"  {len(verts)};")
    out.append(",\n".join(f"  {fmt(v[3])};{fmt(v[4])};{fmt(v[5])};" for v in verts) + ";")
    out.append(f"  {len(tris)};")
    out.append(",\n".join(f"  3;{a},{b},{c};" for a, b, c in tris) + ";")
    out.append(" }")
    out.append(" MeshTextureCoords {")
    out.append(f"  {len(verts)};")
    out.append(",\n".join(f"  {fmt(v[6])};{fmt(v[7])};" for v in verts) + ";")
    out.append(" }")
    out.append(" MeshVertexColors {")
    out.append(f"  {len(verts)};")
    out.append(",\n".join(f"  {i};1.000000;1.000000;1.000000;1.000000;;" for i in range(len(verts))) + ";")
    out.append(" }")
    out.append(" MeshMaterialList {")
    out.append(f"  1;\n  {len(tris)};")
    out.append(",\n".join("  0" for _ in tris) + ";")
    out.append("  Material {")
    out.append("   1.000000;1.000000;1.000000;1.000000;;\n   0.000000;")
    out.append("   0.000000;0.000000;0.000000;;\n   0.000000;0.000000;0.000000;;")
    out.append(f'   TextureFilename {{ "{texture}"; }}')
    out.append("  }")
    out.append(" }")
    for joint, indices in weights:
        gx, gy, gz = joint_pos[joint]
        out.append(" SkinWeights {")
        out.append(f'  "{joint}";')
        out.append(f"  {len(indices)};")
        out.append("  " + ",".join(str(i) for i in indices) + ";")
        out.append("  " + ",".join("1.000000" for _ in indices) + ";")
        out.append(f"  {matrix(-gx, -gy, -gz)}")
        out.append(" }")
    out.append("}")
    return "\n".join(out)


def quat_key(frame, axis, degrees):
    half = math.radians(degrees) / 2.0
    s = math.sin(half)
    return f"{frame};4;{fmt(math.cos(half))},{fmt(axis[0] * s)},{fmt(axis[1] * s)},{fmt(axis[2] * s)};;"


def figure_x(joints, parts, animation, texture, last_frame, uv=None, hold_joints=False):
    """joints: [(name, parent, offset)]; parts: [(joint, lo, hi, cell, face_cell)], or with a
    sixth item, the cell of each face (order of FACES); animation: joint -> [(frame, axis,
    degrees)]; uv: the texture's cells (FACE_UV unless given); hold_joints: each joint also
    keeps its place by keys of its own (the engine's animation otherwise puts a joint with turns
    and no moves at its parent's place)."""
    joint_pos = {}
    for name, parent, off in joints:
        px, py, pz = joint_pos[parent] if parent else (0.0, 0.0, 0.0)
        joint_pos[name] = (px + off[0], py + off[1], pz + off[2])
    verts, tris, weights = [], [], []
    for joint, lo, hi, cell, face, *faces in parts:
        v, t = box(lo, hi, cell, joint_pos[joint], face, faces[0] if faces else None, uv)
        base = len(verts)
        verts += v
        tris += [(a + base, b + base, c + base) for a, b, c in t]
        weights.append((joint, list(range(base, base + len(v)))))

    def frame(name, depth):
        pad = " " * depth
        off = next(o for j, _, o in joints if j == name)
        lines = [f"{pad}Frame {name} {{", f"{pad} FrameTransformMatrix {{ {matrix(*off)} }}"]
        for child, parent, _ in joints:
            if parent == name:
                lines.append(frame(child, depth + 1))
        if parent_of(name) is None:  # the skin sits in the root frame, which stays at the origin
            lines.append(mesh_block("body", verts, tris, texture, weights, joint_pos))
        lines.append(f"{pad}}}")
        return "\n".join(lines)

    def parent_of(name):
        return next(p for j, p, _ in joints if j == name)

    root = joints[0][0]
    out = ["xof 0303txt 0032", "", frame(root, 0), "", "AnimationSet act {"]
    for joint, _, _ in joints:
        keys = animation.get(joint, [])
        keys = sorted([(0, (1, 0, 0), 0)] + keys + [(last_frame, (1, 0, 0), 0)], key=lambda k: k[0])
        dedup = []
        for k in keys:
            if dedup and dedup[-1][0] == k[0]:
                dedup[-1] = k
            else:
                dedup.append(k)
        out += [" Animation {", f"  {{{joint}}}", "  AnimationKey {", "   0;", f"   {len(dedup)};",
                ",\n".join("   " + quat_key(f, a, d) for f, a, d in dedup) + ";", "  }"]
        if hold_joints:
            off = next(o for j, _, o in joints if j == joint)
            place = ",".join(fmt(v) for v in off)
            out += ["  AnimationKey {", "   2;", "   2;", f"   0;3;{place};;,", f"   {last_frame};3;{place};;;", "  }"]
        out.append(" }")
    out.append("}")
    return "\n".join(out) + "\n"


def swing(joint_keys, start, end, degrees, axis=(1, 0, 0), phase=1):
    """Keys of a swing from start to end: out, back, the other way, back."""
    q = (end - start) / 4.0
    return [(start, axis, 0), (int(start + q), axis, degrees * phase), (int(start + 2 * q), axis, 0),
            (int(start + 3 * q), axis, -degrees * phase), (end, axis, 0)]


# The frame ranges every creature shares: name, start, end, frames per second.
CREATURE_ANIMS = [("站", 0, 10, 8), ("站住", 0, 10, 8), ("走", 10, 20, 16), ("跑", 20, 30, 24),
                  ("跳", 30, 40, 16), ("死亡", 40, 50, 12), ("被打", 50, 55, 12), ("攻击", 55, 65, 16),
                  ("游", 10, 20, 12)]
CREATURE_LAST = 65


def quadruped(length, height, leg, head, colours):
    """Body on four legs with a head in front (toward -z)."""
    half_w = length * 0.22
    joints = [("shen", None, (0.0, 0.0, 0.0)),
              ("tou", "shen", (0.0, leg + height * 0.8, -length / 2)),
              ("qian_zuo", "shen", (half_w, leg, -length / 2 + 8)), ("qian_you", "shen", (-half_w, leg, -length / 2 + 8)),
              ("hou_zuo", "shen", (half_w, leg, length / 2 - 8)), ("hou_you", "shen", (-half_w, leg, length / 2 - 8))]
    body = ("shen", (-half_w - 4, leg, -length / 2), (half_w + 4, leg + height, length / 2), 0, None)
    headbox = ("tou", (-head / 2, -head / 3, -head), (head / 2, head * 2 / 3, 0), 1, 3)
    legs = [(j, (-5.0, -leg, -5.0), (5.0, 0.0, 5.0), 2, None) for j in ("qian_zuo", "qian_you", "hou_zuo", "hou_you")]
    anim = {
        "tou": [(2, (1, 0, 0), 0), (5, (1, 0, 0), 10), (8, (1, 0, 0), 0), (55, (1, 0, 0), 0), (60, (1, 0, 0), 30),
                (65, (1, 0, 0), 0)],
        "shen": [(40, (0, 0, 1), 0), (48, (0, 0, 1), 90), (50, (0, 0, 1), 90), (51, (0, 0, 1), 0),
                 (52, (0, 1, 0), 8), (54, (0, 1, 0), -8), (55, (0, 1, 0), 0)],
    }
    for j, phase in (("qian_zuo", 1), ("hou_you", 1), ("qian_you", -1), ("hou_zuo", -1)):
        anim[j] = swing(j, 10, 20, 25, phase=phase) + swing(j, 20, 30, 40, phase=phase)[1:] + \
            [(33, (1, 0, 0), -30 * phase), (40, (1, 0, 0), 0)]
    return joints, [body, headbox] + legs, [body, headbox], anim, colours


def biped(height, head, arm, colours, savage=False):
    leg = height * 0.45
    torso = height * 0.4
    joints = [("shen", None, (0.0, 0.0, 0.0)), ("tou", "shen", (0.0, leg + torso, 0.0)),
              ("you_shou", "shen", (-torso * 0.35 - 6, leg + torso * 0.95, 0.0)),
              ("zuo_shou", "shen", (torso * 0.35 + 6, leg + torso * 0.95, 0.0)),
              ("you_tui", "shen", (-torso * 0.15, leg, 0.0)), ("zuo_tui", "shen", (torso * 0.15, leg, 0.0))]
    w = torso * 0.35
    body = ("shen", (-w, leg, -w * 0.5), (w, leg + torso, w * 0.5), 0, None)
    headbox = ("tou", (-head / 2, 0.0, -head / 2), (head / 2, head, head / 2), 1, 3)
    arms = [(j, (-5.0, -arm, -5.0), (5.0, 0.0, 5.0), 2, None) for j in ("you_shou", "zuo_shou")]
    legs = [(j, (-w * 0.45, -leg, -6.0), (w * 0.45, 0.0, 6.0), 2, None) for j in ("you_tui", "zuo_tui")]
    anim = {"tou": [(2, (1, 0, 0), 0), (5, (1, 0, 0), 12), (8, (1, 0, 0), 0)]}
    for j, phase in (("you_shou", 1), ("zuo_tui", 1), ("zuo_shou", -1), ("you_tui", -1)):
        anim[j] = swing(j, 10, 20, 30, phase=phase) + swing(j, 20, 30, 50, phase=phase)[1:]
    anim["shen"] = [(40, (1, 0, 0), 0), (48, (1, 0, 0), -90), (50, (1, 0, 0), -90), (51, (1, 0, 0), 0),
                    (52, (0, 1, 0), 8), (54, (0, 1, 0), -8), (55, (0, 1, 0), 0)]
    anim["you_shou"] += [(55, (1, 0, 0), 0), (60, (1, 0, 0), 120 if savage else 80), (65, (1, 0, 0), 0)]
    return joints, [body, headbox] + arms + legs, [body, headbox], anim, colours


CREATURES = [
    # name, builder
    ("黄鸡", lambda: biped(45, 16, 12, [(230, 200, 40), (240, 220, 90), (220, 120, 20), (200, 60, 20)])),
    ("狼", lambda: quadruped(110, 40, 35, 28, [(120, 120, 130), (150, 150, 160), (90, 90, 100), (40, 40, 40)])),
    ("猪", lambda: quadruped(100, 45, 22, 32, [(240, 160, 170), (245, 180, 190), (220, 130, 140), (160, 70, 80)])),
    ("羊", lambda: quadruped(95, 50, 35, 26, [(235, 235, 225), (200, 190, 170), (180, 170, 150), (80, 70, 60)])),
    ("牛", lambda: quadruped(140, 60, 40, 36, [(90, 60, 40), (230, 230, 220), (70, 50, 30), (30, 30, 30)])),
    ("野人", lambda: biped(170, 34, 60, [(120, 80, 40), (200, 150, 110), (150, 100, 60), (50, 30, 20)], True)),
]

AVATAR_ANIMS = [("站", 0, 10, 8), ("走", 10, 20, 16), ("挖", 20, 30, 20), ("躺", 30, 40, 8),
                ("坐", 40, 50, 8), ("跑", 50, 60, 24), ("跳", 60, 70, 16)]
AVATAR_LAST = 70

# The avatar's origin lies 95 above its feet: the game places another player's
# model 80 below the eyes the server tells, and a standing player's eyes are
# 175 above the ground. Its name plate floats 45 above those eyes, over the head.
AVATAR_FEET = -95.0
AVATAR_LEG, AVATAR_TORSO, AVATAR_HEAD = 78.0, 70.0, 34.0
AVATAR_HALF_W, AVATAR_HALF_D = 24.0, 12.0

# The avatar's texture: 16 x 16 cells on the 64 x 64 picture, four to a row.
AV_CELL = 16
AVATAR_UV = [(AV_CELL * (i % 4) + 0.5, AV_CELL * (i // 4) + 0.5, AV_CELL * (i % 4 + 1) - 0.5,
              AV_CELL * (i // 4 + 1) - 0.5) for i in range(16)]
(AV_FACE, AV_HEAD_SIDE, AV_HEAD_BACK, AV_HAIR, AV_SHIRT_FRONT, AV_SHIRT, AV_SHIRT_TOP, AV_SKIN,
 AV_ARM, AV_LEG, AV_LEG_FRONT, AV_SOLE, AV_TROUSERS) = range(13)


def avatar():
    """A person facing -z: a head with a face, a body, two arms and two legs,
    each limb on its joint (the hips carry the body, the neck the head, the
    shoulders the arms)."""
    leg, torso, head, w, d = AVATAR_LEG, AVATAR_TORSO, AVATAR_HEAD, AVATAR_HALF_W, AVATAR_HALF_D
    joints = [("shen", None, (0.0, AVATAR_FEET + leg, 0.0)), ("tou", "shen", (0.0, torso, 0.0)),
              ("you_shou", "shen", (-(w + 6.0), torso - 4.0, 0.0)), ("zuo_shou", "shen", (w + 6.0, torso - 4.0, 0.0)),
              ("you_tui", "shen", (-w / 2, 0.0, 0.0)), ("zuo_tui", "shen", (w / 2, 0.0, 0.0))]
    # Faces in the order of FACES: front (-z), back, right (-x), left (+x), top, bottom.
    body = ("shen", (-w, 0.0, -d), (w, torso, d), AV_SHIRT, None,
            [AV_SHIRT_FRONT, AV_SHIRT, AV_SHIRT, AV_SHIRT, AV_SHIRT_TOP, AV_TROUSERS])
    headbox = ("tou", (-head / 2, 0.0, -head / 2), (head / 2, head, head / 2), AV_HEAD_SIDE, None,
               [AV_FACE, AV_HEAD_BACK, AV_HEAD_SIDE, AV_HEAD_SIDE, AV_HAIR, AV_SKIN])
    arms = [(j, (-6.0, -62.0, -6.0), (6.0, 4.0, 6.0), AV_ARM, None,
             [AV_ARM, AV_ARM, AV_ARM, AV_ARM, AV_SHIRT_TOP, AV_SKIN]) for j in ("you_shou", "zuo_shou")]
    legs = [(j, (-w / 2 + 0.5, -leg, -d + 3.0), (w / 2 - 0.5, 0.0, d - 3.0), AV_LEG, None,
             [AV_LEG_FRONT, AV_LEG, AV_LEG, AV_LEG, AV_TROUSERS, AV_SOLE]) for j in ("you_tui", "zuo_tui")]
    anim = {"tou": [(2, (1, 0, 0), 0), (5, (1, 0, 0), 10), (8, (1, 0, 0), 0)]}
    for j, phase in (("you_shou", 1), ("zuo_tui", 1), ("zuo_shou", -1), ("you_tui", -1)):
        anim[j] = swing(j, 10, 20, 30, phase=phase) + swing(j, 50, 60, 55, phase=phase)
    anim["you_shou"] += [(20, (1, 0, 0), 0), (24, (1, 0, 0), 100), (28, (1, 0, 0), 20), (30, (1, 0, 0), 0),
                         (60, (1, 0, 0), 0), (64, (1, 0, 0), 150), (70, (1, 0, 0), 0)]
    anim["zuo_shou"] += [(60, (1, 0, 0), 0), (64, (1, 0, 0), 150), (70, (1, 0, 0), 0)]
    anim["shen"] = [(30, (1, 0, 0), 0), (31, (1, 0, 0), -90), (40, (1, 0, 0), -90), (41, (1, 0, 0), 0)]
    for j in ("you_tui", "zuo_tui"):
        anim[j] += [(40, (1, 0, 0), 0), (41, (1, 0, 0), 90), (50, (1, 0, 0), 90), (51, (1, 0, 0), 0)]
    return joints, [body, headbox] + arms + legs, [body, headbox], anim


def avatar_pixel(skin, hair, shirt, trousers, shoes, long_hair=False):
    """The avatar's picture: a face (hair, brows, eyes, nose, mouth) on the
    head's front, hair around and over it, a shirt with a collar and a belt,
    sleeves over bare hands, trousers over shoes."""
    eye_white, pupil, mouth, belt = (245, 245, 240), (25, 25, 30), (150, 60, 50), (70, 45, 25)

    def shade(c, f):
        return tuple(max(0, min(255, int(v * f))) for v in c)

    def cell_colour(cell, x, y):
        if cell == AV_FACE:
            if y < 4 or (y < 6 and (x < 2 or x > 13)) or (long_hair and (x < 2 or x > 13)):
                return hair
            if y == 5 and (3 <= x <= 5 or 10 <= x <= 12):
                return shade(hair, 0.8)  # brows
            if 7 <= y <= 8 and (3 <= x <= 5 or 10 <= x <= 12):
                return pupil if (x in (4, 5, 10, 11)) else eye_white
            if 9 <= y <= 10 and 7 <= x <= 8:
                return shade(skin, 0.85)  # nose
            if y == 12 and 5 <= x <= 10:
                return mouth
            return skin
        if cell == AV_HEAD_SIDE:
            if y < 6 or (long_hair and y < 13) or x < 4:
                return hair
            if 8 <= y <= 10 and 8 <= x <= 9:
                return shade(skin, 0.85)  # ear
            return skin
        if cell == AV_HEAD_BACK:
            return hair if y < (16 if long_hair else 13) else skin
        if cell == AV_HAIR:
            return hair
        if cell == AV_SHIRT_FRONT:
            if y >= 14:
                return belt
            if y < 4 and abs(2 * x - 15) <= 7 - 2 * y:
                return skin  # the collar's opening
            if x in (7, 8) and y in (6, 9, 12):
                return shade(shirt, 0.6)  # buttons
            return shirt
        if cell == AV_SHIRT:
            return belt if y >= 14 else shirt
        if cell == AV_SHIRT_TOP:
            return shirt
        if cell == AV_ARM:
            return shirt if y < 6 else (shade(shirt, 0.8) if y == 6 else skin)
        if cell in (AV_LEG, AV_LEG_FRONT):
            if y >= 13:
                return shoes
            return shade(trousers, 0.8) if (cell == AV_LEG and x in (0, 15)) else trousers
        if cell == AV_SOLE:
            return shade(shoes, 0.7)
        if cell == AV_TROUSERS:
            return trousers
        return skin

    def pixel(x, y):
        c = cell_colour((y // AV_CELL) * 4 + x // AV_CELL, x % AV_CELL, y % AV_CELL)
        return bytes((c[0], c[1], c[2], 255))
    return pixel


# Frames of the first-person hand: rest 0, "Wave" 1..10 (a swing down and
# back), "Eat" 11..30 (up to the mouth, then chewing from frame 14 on), "Error"
# 31..39 (a shake to the sides). Tools.jml gives the same numbers.
HAND_LAST = 40


def first_person_hand():
    joints = [("zhou", None, (0.0, 0.0, 0.0))]
    parts = [("zhou", (-4.0, -4.0, 0.0), (4.0, 4.0, 36.0), 0, None)]
    down, up, side = (1, 0, 0), (-1, 0, 0), (0, 1, 0)
    keys = [(1, down, 0), (5, down, 45), (10, down, 0),
            (11, up, 0), (14, up, 50), (18, up, 40), (22, up, 50), (26, up, 40), (30, up, 0),
            (31, side, 0), (33, side, 20), (35, side, -20), (37, side, 20), (39, side, 0)]
    return joints, parts, {"zhou": keys}


def description(anims, offset_up=0):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<m>", "  <x_3ds>0</x_3ds>", "  <y_3ds>0</y_3ds>",
             f"  <z_3ds>{offset_up}</z_3ds>"]
    for n, (name, start, end, fps) in enumerate(anims, 1):
        lines.append(f"  <animat_{n}><name>{name}</name><start>{start}</start><end>{end}</end>"
                     f"<fps>{fps}</fps></animat_{n}>")
    lines.append("</m>")
    return "\n".join(lines) + "\n"


def piece_pixel(colours):
    """An equipment piece's picture: cells 0 to 3 in their colours, each with a
    darker frame; the front cell (3) with a collar and a row of buttons."""
    plain = palette_pixel(colours)
    u0, v0, u1, v1 = CELL_UV[3]

    def pixel(x, y):
        if u0 + 1 <= x < u1 - 1 and v0 + 1 <= y < v1 - 1:
            c, cx, cy = colours[3], x - u0, y - v0
            if cy < 10 and abs(2 * cx - 31) <= 2 * (10 - cy) and abs(2 * cx - 31) >= 2 * (8 - cy):
                return bytes((min(255, c[0] + 60), min(255, c[1] + 60), min(255, c[2] + 60), 255))  # collar
            if cx in (15, 16) and cy in (13, 19, 25):
                return bytes((c[0] // 2, c[1] // 2, c[2] // 2, 255))  # buttons
        return plain(x, y)
    return pixel


def simple_x(name, lo, hi, texture, face_cell=None, cell=0, face_cells=None):
    """A static mesh of one box in a frame of its own (equipment pieces, tools, the cube)."""
    verts, tris = box(lo, hi, cell, (0.0, 0.0, 0.0), face_cell, face_cells)
    body = mesh_block(name, verts, tris, texture, [], {})
    return ("xof 0303txt 0032\n\nFrame " + name + " {\n FrameTransformMatrix { " + matrix(0, 0, 0) + " }\n"
            + body + "\n}\n")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    out = sys.argv[1]
    obj = os.path.join(out, "media", "obj")
    for name, build in CREATURES:
        joints, parts, reduced, anim, colours = build()
        folder = os.path.join(obj, name)
        write(os.path.join(folder, name + ".X"),
              figure_x(joints, parts, anim, name + ".png", CREATURE_LAST, hold_joints=True))
        write(os.path.join(folder, name + "2.X"),
              figure_x(joints, reduced, anim, name + ".png", CREATURE_LAST, hold_joints=True))
        write(os.path.join(folder, name + ".xml"), description(CREATURE_ANIMS))
        write_png(os.path.join(folder, name + ".png"), TEX, TEX, palette_pixel(colours))

    joints, parts, reduced, anim = avatar()
    folder = os.path.join(obj, "renwu")
    write(os.path.join(folder, "renwu.X"), figure_x(joints, parts, anim, "renwu.png", AVATAR_LAST, AVATAR_UV, True))
    write(os.path.join(folder, "renwu2.X"), figure_x(joints, reduced, anim, "renwu.png", AVATAR_LAST, AVATAR_UV, True))
    write(os.path.join(folder, "renwu.xml"), description(AVATAR_ANIMS))
    write_png(os.path.join(folder, "renwu.png"), TEX, TEX,
              avatar_pixel(skin=(232, 190, 150), hair=(80, 50, 28), shirt=(40, 90, 170), trousers=(55, 60, 85),
                           shoes=(60, 40, 25)))
    write_png(os.path.join(folder, "renwu_nv.png"), TEX, TEX,
              avatar_pixel(skin=(236, 200, 168), hair=(110, 50, 25), shirt=(190, 50, 90), trousers=(70, 50, 90),
                           shoes=(90, 40, 30), long_hair=True))

    # Equipment pieces (match.xml names them relative to "media/obj/tools/装备/"), each a box
    # around its joint's part of the avatar: the hat and the helmet over the top of the head
    # (the face stays free), the shirt and the chest plate around the body (the arms stay
    # free), the trousers and leg guards down each leg to the shoes. Their cells: 0 the
    # shirt (its front, 3, with a collar and buttons), 1 the head's pieces, 2 the legs'.
    gear = os.path.join(obj, "tools", "装备", "人装备")
    pieces = {
        "帽子": ((-18.5, 24.0, -18.5), (18.5, 38.0, 18.5), 1, None),       # on "tou"
        "衣服": ((-25.5, -1.0, -13.5), (25.5, 71.0, 13.5), 0, 3),         # on "shen", the body
        "裤子": ((-12.0, -62.0, -9.5), (12.0, 0.5, 9.5), 2, None),         # on each leg
        "头盔": ((-19.5, 20.0, -19.5), (19.5, 39.0, 19.5), 1, None),
        "胸甲": ((-26.5, -2.0, -14.5), (26.5, 72.0, 14.5), 0, 3),
        "护腿": ((-12.5, -64.0, -10.0), (12.5, 1.0, 10.0), 2, None),
    }
    colours = {"帽子": (200, 60, 40), "衣服": (40, 140, 90), "裤子": (60, 60, 140),
               "头盔": (200, 200, 210), "胸甲": (190, 190, 200), "护腿": (170, 170, 180)}
    for name, (lo, hi, cell, front) in pieces.items():
        write(os.path.join(gear, name + ".X"), simple_x("piece", lo, hi, name + ".png", front, cell))
        c = colours[name]
        write_png(os.path.join(gear, name + ".png"), TEX, TEX, piece_pixel([c, c, c, c]))
    # A female avatar's plain clothes all wear this one picture.
    write_png(os.path.join(gear, "renwu_nv.png"), TEX, TEX,
              piece_pixel([(190, 50, 90), (235, 120, 150), (70, 50, 90), (190, 50, 90)]))

    # A held tool (a hoe) and the cube any placeable item is held as.
    hoe = os.path.join(obj, "tools", "锄")
    stick = box((-2.5, -30.0, -2.5), (2.5, 30.0, 2.5), 2, (0.0, 0.0, 0.0))
    blade = box((-2.5, 22.0, -14.0), (2.5, 30.0, 2.5), 0, (0.0, 0.0, 0.0))
    verts = stick[0] + blade[0]
    tris = stick[1] + [(a + 24, b + 24, c + 24) for a, b, c in blade[1]]
    write(os.path.join(hoe, "锄.X"), "xof 0303txt 0032\n\nFrame hoe {\n FrameTransformMatrix { " + matrix(0, 0, 0)
          + " }\n" + mesh_block("hoe", verts, tris, "锄.png", [], {}) + "\n}\n")
    write_png(os.path.join(hoe, "锄.png"), TEX, TEX,
              palette_pixel([(150, 150, 160), (150, 150, 160), (140, 95, 50), (140, 95, 50)]))
    # The bare hand in the first-person view: a forearm reaching forward from
    # the elbow joint, with the frames of the hand actions (see HAND_FRAMES).
    hand = os.path.join(obj, "tools", "shou")
    write(os.path.join(hand, "shou.X"), figure_x(*first_person_hand(), "shou.png", HAND_LAST))
    skin = (230, 190, 150)
    write_png(os.path.join(hand, "shou.png"), TEX, TEX, palette_pixel([skin, skin, (200, 160, 125), skin]))
    cube = os.path.join(obj, "tools", "fangkuai")
    write(os.path.join(cube, "Cube.X"),
          simple_x("cube", (-10.0, -10.0, -10.0), (10.0, 10.0, 10.0), "Cube.png", cell=WHOLE))
    # The same cube wearing a sheet of a cube's sides (tools/itemart: front, side, top, bottom in the
    # quarters): the front (-z, towards the player holding it) alone shows the front.
    write(os.path.join(cube, "CubeSides.X"),
          simple_x("cube", (-10.0, -10.0, -10.0), (10.0, 10.0, 10.0), "Cube.png", face_cells=[0, 1, 1, 1, 2, 3]))
    grey = (128, 128, 128)
    write_png(os.path.join(cube, "Cube.png"), TEX, TEX, palette_pixel([grey] * 4))


if __name__ == "__main__":
    main()
