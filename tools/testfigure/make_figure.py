#!/usr/bin/env python3
"""Writes the test figure: a blocky skinned figure in DirectX text format
(".x", which the engine loads with its joints and animation), a small item
mesh, and their flat-colour textures.

Joints: "shen" (body, the root), "tou" (head), "you_shou" (right hand),
"zuo_shou" (left hand). Frames 0..30 at 24 per second:
  0..10  stand: the head nods
  10..20 walk: the arms swing
  20..30 dig: the right arm strikes
Every part is a box weighted fully to its joint. Output is deterministic.
"""
import math
import os
import struct
import sys
import zlib

TEX = 64  # texture edge in pixels


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# Texture cells (u0, v0, u1, v1 in texels) with their flat colours.
CELLS = {
    "body": ((0, 0, 32, 32), (52, 101, 164, 255)),
    "head": ((32, 0, 64, 32), (233, 185, 110, 255)),
    "arm": ((0, 32, 32, 64), (78, 154, 6, 255)),
    "face": ((32, 32, 64, 64), (46, 52, 54, 255)),
}


def figure_pixel(x, y):
    for (u0, v0, u1, v1), colour in CELLS.values():
        if u0 <= x < u1 and v0 <= y < v1:
            # a darker one-texel frame keeps the box edges readable
            if x in (u0, u1 - 1) or y in (v0, v1 - 1):
                return bytes(int(c * 0.7) if i < 3 else c for i, c in enumerate(colour))
            return bytes(colour)
    return bytes((0, 0, 0, 255))


def item_pixel(x, y):
    stripe = (x // 8 + y // 8) % 2
    return bytes((196, 160, 0, 255)) if stripe else bytes((143, 89, 2, 255))


# (name, parent, bind position relative to the parent)
JOINTS = [
    ("shen", None, (0.0, 0.0, 0.0)),
    ("tou", "shen", (0.0, 130.0, 0.0)),
    ("you_shou", "shen", (-28.0, 115.0, 0.0)),
    ("zuo_shou", "shen", (28.0, 115.0, 0.0)),
]


def global_position(name):
    for jname, parent, pos in JOINTS:
        if jname == name:
            if parent is None:
                return pos
            px, py, pz = global_position(parent)
            return (px + pos[0], py + pos[1], pz + pos[2])
    raise KeyError(name)


# (joint, box min, box max in the joint's frame, texture cell)
PARTS = [
    ("shen", (-20.0, 0.0, -10.0), (20.0, 120.0, 10.0), "body"),
    ("tou", (-15.0, 0.0, -15.0), (15.0, 30.0, 15.0), "head"),
    ("you_shou", (-6.0, -60.0, -6.0), (6.0, 0.0, 6.0), "arm"),
    ("zuo_shou", (-6.0, -60.0, -6.0), (6.0, 0.0, 6.0), "arm"),
]

# Faces: normal and the four corners as (x, y, z) picks of min (0) / max (1).
FACES = [
    ((0, 0, -1), [(0, 1, 0), (1, 1, 0), (1, 0, 0), (0, 0, 0)]),
    ((0, 0, 1), [(1, 1, 1), (0, 1, 1), (0, 0, 1), (1, 0, 1)]),
    ((-1, 0, 0), [(0, 1, 1), (0, 1, 0), (0, 0, 0), (0, 0, 1)]),
    ((1, 0, 0), [(1, 1, 0), (1, 1, 1), (1, 0, 1), (1, 0, 0)]),
    ((0, 1, 0), [(0, 1, 1), (1, 1, 1), (1, 1, 0), (0, 1, 0)]),
    ((0, -1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),
]


def box(lo, hi, cell, offset=(0.0, 0.0, 0.0), face_cell=None):
    """24 vertices (x, y, z, nx, ny, nz, u, v) and 12 triangles of a box."""
    verts, tris = [], []
    for index, (normal, corners) in enumerate(FACES):
        name = face_cell if (face_cell and index == 0) else cell
        (u0, v0, u1, v1), _ = CELLS[name]
        uvs = [(u0, v0), (u1, v0), (u1, v1), (u0, v1)]
        base = len(verts)
        for (cx, cy, cz), (u, v) in zip(corners, uvs):
            p = [(lo, hi)[c][axis] + offset[axis] for axis, c in enumerate((cx, cy, cz))]
            verts.append((*p, *normal, u / TEX, v / TEX))
        tris.append((base, base + 1, base + 2))
        tris.append((base, base + 2, base + 3))
    return verts, tris


def fmt(v):
    return "%.6f" % v


def matrix(tx, ty, tz):
    m = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1]
    return ",".join(fmt(v) for v in m) + ";;"


def mesh_block(name, verts, tris, texture, indent, weights=None):
    pad = " " * indent
    out = [f"{pad}Mesh {name} {{", f"{pad} {len(verts)};"]
    out.append(",\n".join(f"{pad} {fmt(v[0])};{fmt(v[1])};{fmt(v[2])};" for v in verts) + ";")
    out.append(f"{pad} {len(tris)};")
    out.append(",\n".join(f"{pad} 3;{a},{b},{c};" for a, b, c in tris) + ";")
    out.append(f"{pad} MeshNormals {{")
    out.append(f"{pad}  {len(verts)};")
    out.append(",\n".join(f"{pad}  {fmt(v[3])};{fmt(v[4])};{fmt(v[5])};" for v in verts) + ";")
    out.append(f"{pad}  {len(tris)};")
    out.append(",\n".join(f"{pad}  3;{a},{b},{c};" for a, b, c in tris) + ";")
    out.append(f"{pad} }}")
    out.append(f"{pad} MeshTextureCoords {{")
    out.append(f"{pad}  {len(verts)};")
    out.append(",\n".join(f"{pad}  {fmt(v[6])};{fmt(v[7])};" for v in verts) + ";")
    out.append(f"{pad} }}")
    out.append(f"{pad} MeshVertexColors {{")
    out.append(f"{pad}  {len(verts)};")
    out.append(",\n".join(f"{pad}  {i};1.000000;1.000000;1.000000;1.000000;;" for i in range(len(verts))) + ";")
    out.append(f"{pad} }}")
    out.append(f"{pad} MeshMaterialList {{")
    out.append(f"{pad}  1;")
    out.append(f"{pad}  {len(tris)};")
    out.append(",\n".join(f"{pad}  0" for _ in tris) + ";")
    out.append(f"{pad}  Material {{")
    out.append(f"{pad}   1.000000;1.000000;1.000000;1.000000;;")
    out.append(f"{pad}   0.000000;")
    out.append(f"{pad}   0.000000;0.000000;0.000000;;")
    out.append(f"{pad}   0.000000;0.000000;0.000000;;")
    out.append(f'{pad}   TextureFilename {{ "{texture}"; }}')
    out.append(f"{pad}  }}")
    out.append(f"{pad} }}")
    for joint, indices in weights or []:
        gx, gy, gz = global_position(joint)
        out.append(f"{pad} SkinWeights {{")
        out.append(f'{pad}  "{joint}";')
        out.append(f"{pad}  {len(indices)};")
        out.append(f"{pad}  " + ",".join(str(i) for i in indices) + ";")
        out.append(f"{pad}  " + ",".join("1.000000" for _ in indices) + ";")
        out.append(f"{pad}  {matrix(-gx, -gy, -gz)}")
        out.append(f"{pad} }}")
    out.append(f"{pad}}}")
    return "\n".join(out)


def quat_key(frame, axis, degrees):
    """A rotation key: .x stores w, x, y, z."""
    half = math.radians(degrees) / 2.0
    s = math.sin(half)
    w, x, y, z = math.cos(half), axis[0] * s, axis[1] * s, axis[2] * s
    return f"{frame};4;{fmt(w)},{fmt(x)},{fmt(y)},{fmt(z)};;"


# joint -> list of (frame, axis, degrees)
ANIMATION = {
    "shen": [(0, (0, 1, 0), 0), (30, (0, 1, 0), 0)],
    "tou": [(0, (1, 0, 0), 0), (5, (1, 0, 0), 20), (10, (1, 0, 0), 0), (30, (1, 0, 0), 0)],
    "you_shou": [(0, (1, 0, 0), 0), (10, (1, 0, 0), 0), (15, (1, 0, 0), 40), (20, (1, 0, 0), 0),
                 (25, (1, 0, 0), 100), (30, (1, 0, 0), 0)],
    "zuo_shou": [(0, (1, 0, 0), 0), (10, (1, 0, 0), 0), (15, (1, 0, 0), -40), (20, (1, 0, 0), 0),
                 (30, (1, 0, 0), 0)],
}


def figure_x():
    verts, tris, weights = [], [], []
    for joint, lo, hi, cell in PARTS:
        offset = global_position(joint)
        v, t = box(lo, hi, cell, offset, face_cell="face" if joint == "tou" else None)
        base = len(verts)
        verts.extend(v)
        tris.extend((a + base, b + base, c + base) for a, b, c in t)
        weights.append((joint, list(range(base, base + len(v)))))

    def frame(name, depth):
        pad = " " * depth
        pos = next(p for j, _, p in JOINTS if j == name)
        lines = [f"{pad}Frame {name} {{", f"{pad} FrameTransformMatrix {{ {matrix(*pos)} }}"]
        for child, parent, _ in JOINTS:
            if parent == name:
                lines.append(frame(child, depth + 1))
        if name == "shen":
            lines.append(mesh_block("figure", verts, tris, "figure.png", depth + 1, weights))
        lines.append(f"{pad}}}")
        return "\n".join(lines)

    out = ["xof 0303txt 0032", "", frame("shen", 0), "",
           "AnimationSet act {"]
    for joint, keys in ANIMATION.items():
        out.append(" Animation {")
        out.append(f"  {{{joint}}}")
        out.append("  AnimationKey {")
        out.append("   0;")
        out.append(f"   {len(keys)};")
        out.append(",\n".join("   " + quat_key(f, a, d) for f, a, d in keys) + ";")
        out.append("  }")
        out.append(" }")
    out.append("}")
    return "\n".join(out) + "\n"


def item_x():
    # A short stick held at its lower end.
    CELLS["item"] = ((0, 0, TEX, TEX), (196, 160, 0, 255))
    verts, tris = box((-3.0, 0.0, -3.0), (3.0, 40.0, 3.0), "item")
    body = mesh_block("item", verts, tris, "item.png", 1)
    return "xof 0303txt 0032\n\nFrame item {\n FrameTransformMatrix { " + matrix(0, 0, 0) + " }\n" + body + "\n}\n"


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "figure.x"), "w", newline="\n") as f:
        f.write(figure_x())
    with open(os.path.join(out_dir, "item.x"), "w", newline="\n") as f:
        f.write(item_x())
    write_png(os.path.join(out_dir, "figure.png"), TEX, TEX, figure_pixel)
    write_png(os.path.join(out_dir, "item.png"), TEX, TEX, item_pixel)


if __name__ == "__main__":
    main()
