"""Natural ground for the test peer's local world (--natural): rolling hills of
grass over dirt and stone, lakes with sandy shores, trees of logs and leaves,
caves under the hills, and a level, open clearing where the player arrives.

The chunks keep the peer's format 7 exactly (peer.encode_chunk): the format
byte, the chunk position as three int16, then 5-byte cubes with x outermost,
height next and z innermost. A cube touching a cube that light passes (air,
water, leaves) is listed (0x02); the top cube of each column takes the direct
beam (0x04); air open to the sky carries sky light 15.

Everything is a function of the position and a fixed seed: the same chunk is
the same bytes at every request.
"""

import itertools
import struct

PRESENT, LISTED, DIRECT_BEAM, OPAQUE = 0x01, 0x02, 0x04, 0x10
AIR, STONE, GRASS, DIRT, WATER, GRAVEL, COAL, SAND, LOG, LEAVES = 0, 1, 2, 3, 8, 10, 9, 12, 14, 18
CHUNK_W, CHUNK_H = 16, 160
SEA = 61
CLEARING = 12   # radius of the level clearing around the spawn, in cubes
BLEND = 14      # cubes over which the clearing meets the hills
TREE_CELL = 9   # one tree at most in each 9 x 9 cell
SEE_THROUGH = {AIR, WATER, LEAVES}


def _hash(x, z, seed):
    """A repeatable number in [0, 1) for a grid point."""
    h = (x * 374761393 + z * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) / 4294967296.0


def _noise(x, z, scale, seed):
    """Smooth value noise in [0, 1): corner values eased together."""
    fx, fz = x / scale, z / scale
    ix, iz = int(fx // 1), int(fz // 1)
    tx, tz = fx - ix, fz - iz
    tx, tz = tx * tx * (3 - 2 * tx), tz * tz * (3 - 2 * tz)
    a, b = _hash(ix, iz, seed), _hash(ix + 1, iz, seed)
    c, d = _hash(ix, iz + 1, seed), _hash(ix + 1, iz + 1, seed)
    top, bottom = a + (b - a) * tx, c + (d - c) * tx
    return top + (bottom - top) * tz


class Terrain:
    def __init__(self, spawn_x, spawn_z):
        """spawn_x, spawn_z: the cube column the player arrives at."""
        self.spawn = (spawn_x, spawn_z)
        self.spawn_h = SEA + 2
        self._heights = {}
        self._columns = {}
        self._trees = {}

    # ---- the ground's shape
    def _wild_height(self, x, z):
        n = 0.55 * _noise(x, z, 56, 1) + 0.3 * _noise(x, z, 23, 2) + 0.15 * _noise(x, z, 9, 3)
        return int(52 + n * 28)  # 52 .. 79: lakes below the sea line, hills above

    def _spawn_weight(self, x, z):
        """1 in the clearing, 0 beyond its blend."""
        dx, dz = x - self.spawn[0], z - self.spawn[1]
        d = (dx * dx + dz * dz) ** 0.5
        if d <= CLEARING:
            return 1.0
        if d >= CLEARING + BLEND:
            return 0.0
        t = (d - CLEARING) / BLEND
        return 1.0 - t * t * (3 - 2 * t)

    def height(self, x, z):
        """The top solid cube's height at a column (grass, sand or a lake's floor)."""
        key = (x, z)
        h = self._heights.get(key)
        if h is None:
            w = self._spawn_weight(x, z)
            h = self._wild_height(x, z)
            if w > 0:
                h = int(round(self.spawn_h * w + h * (1 - w)))
            if len(self._heights) > 200000:
                self._heights.clear()
            self._heights[key] = h
        return h

    def tree_at(self, x, z):
        """The trunk's column of the tree of a cell, or None."""
        cx, cz = x // TREE_CELL, z // TREE_CELL
        if _hash(cx, cz, 7) > 0.55:
            return None
        tx = cx * TREE_CELL + 2 + int(_hash(cx, cz, 8) * (TREE_CELL - 4))
        tz = cz * TREE_CELL + 2 + int(_hash(cx, cz, 9) * (TREE_CELL - 4))
        if self._spawn_weight(tx, tz) > 0 or self.height(tx, tz) <= SEA + 1:
            return None
        return tx, tz

    def _cave(self, x, z, h):
        """The air gap of a cave under a column, (bottom, top) or None: winding
        rooms under the hills, away from the clearing and the lakes."""
        if self._spawn_weight(x, z) > 0 or h <= SEA + 2:
            return None
        n = _noise(x, z, 17, 11)
        if abs(n - 0.5) > 0.045:
            return None
        mid = 40 + int(_noise(x, z, 31, 12) * 12)
        half = 1 + int((0.045 - abs(n - 0.5)) * 60)
        return mid - half, min(mid + half + 1, h - 4)

    # ---- one column's cubes, bottom up
    def column(self, x, z):
        key = (x, z)
        kinds = self._columns.get(key)
        if kinds is None:
            kinds = self._make_column(x, z)
            if len(self._columns) > 60000:
                self._columns.clear()
            self._columns[key] = kinds
        return kinds

    def _tree(self, cx, cz):
        key = (cx, cz)
        if key not in self._trees:
            self._trees[key] = self.tree_at(cx * TREE_CELL, cz * TREE_CELL)
        return self._trees[key]

    def _make_column(self, x, z):
        h = self.height(x, z)
        shore = h <= SEA + 1
        soil = SAND if shore else DIRT
        kinds = [STONE] * (h - 3) + [soil] * 3 + [SAND if shore else GRASS]
        if h < SEA:
            kinds += [WATER] * (SEA - h)
        kinds += [AIR] * (CHUNK_H - len(kinds))
        if (x * 31 + z * 17) % 97 == 0 and h > 30:
            kinds[h - 12] = COAL
        cave = self._cave(x, z, h)
        if cave:
            lo, hi = max(1, cave[0]), cave[1]
            if hi > lo:
                kinds[lo:hi] = [AIR] * (hi - lo)
        # Trees: a trunk of 5 logs, leaves around its top two cubes and over it.
        for cx in (x // TREE_CELL - 1, x // TREE_CELL, x // TREE_CELL + 1):
            for cz in (z // TREE_CELL - 1, z // TREE_CELL, z // TREE_CELL + 1):
                tree = self._tree(cx, cz)
                if not tree:
                    continue
                tx, tz = tree
                dx, dz = abs(x - tx), abs(z - tz)
                if dx > 2 or dz > 2:
                    continue
                base = self.height(tx, tz) + 1
                if dx == 0 and dz == 0:
                    kinds[base:base + 5] = [LOG] * 5
                    kinds[base + 5] = LEAVES
                    kinds[base - 1] = DIRT
                else:
                    for y in (base + 3, base + 4):
                        if kinds[y] == AIR and not (dx == 2 and dz == 2):
                            kinds[y] = LEAVES
                    if dx <= 1 and dz <= 1 and kinds[base + 5] == AIR:
                        kinds[base + 5] = LEAVES
        return tuple(kinds)


_cube_cache = {}


def _cube(kind, flags, sky):
    key = (kind, flags, sky)
    b = _cube_cache.get(key)
    if b is None:
        present = kind != AIR
        byte0 = (PRESENT if present else 0) | flags
        b = _cube_cache[key] = struct.pack("<BHH", byte0, kind if present else 0, (sky & 0xF) << 8)
    return b


def _runs(kinds):
    """(kind, first, end) runs of a column."""
    out, y = [], 0
    for kind, group in itertools.groupby(kinds):
        n = sum(1 for _ in group)
        out.append((kind, y, y + n))
        y += n
    return out


_masks = {}


def _opaque_mask(kinds):
    m = _masks.get(kinds)
    if m is None:
        m = 0
        for kind, y0, y1 in _runs(kinds):
            if kind not in SEE_THROUGH:
                m |= ((1 << (y1 - y0)) - 1) << y0
        if len(_masks) > 60000:
            _masks.clear()
        _masks[kinds] = m
    return m


_columns_bytes = {}


def column_bytes(kinds, neighbour_masks):
    """The 160 cubes of a column as bytes; `neighbour_masks` are the opaque
    masks of the four side neighbours."""
    key = (kinds, neighbour_masks)
    cached = _columns_bytes.get(key)
    if cached is not None:
        return cached
    mask = _opaque_mask(kinds)
    covered = mask & (mask << 1 | 1) & (mask >> 1)
    for n in neighbour_masks:
        covered &= n
    exposed = mask & ~covered
    runs = _runs(kinds)
    top = max((y1 - 1 for kind, y0, y1 in runs if kind != AIR), default=-1)
    out = []
    for kind, y0, y1 in runs:
        if kind == AIR:
            out.append(_cube(AIR, 0, 15 if y0 > top else 0) * (y1 - y0))
            continue
        see_through = kind in SEE_THROUGH
        plain = _cube(kind, LISTED if see_through else OPAQUE, 0)
        listed = _cube(kind, LISTED | (0 if see_through else OPAQUE), 0)
        bits = (exposed >> y0) & ((1 << (y1 - y0)) - 1)
        y = y0
        while y < y1:
            if y == top:
                out.append(_cube(kind, LISTED | DIRECT_BEAM | (0 if see_through else OPAQUE), 15))
                y += 1
            elif see_through:
                out.append(plain)
                y += 1
            elif not bits >> (y - y0):
                out.append(plain * (min(y1, top if top >= y else y1) - y))
                y = min(y1, top if top >= y else y1)
            elif (bits >> (y - y0)) & 1:
                out.append(listed)
                y += 1
            else:
                out.append(plain)
                y += 1
    b = b"".join(out)
    if len(_columns_bytes) > 20000:
        _columns_bytes.clear()
    _columns_bytes[key] = b
    return b


def chunk_body(terrain, cx, cz, cube_bytes_len=5):
    """The cubes of a chunk in format 7 order (x outermost, height, z innermost)."""
    x0, z0 = cx * CHUNK_W, cz * CHUNK_W
    kinds = {}
    masks = {}
    for i in range(-1, CHUNK_W + 1):
        for j in range(-1, CHUNK_W + 1):
            if (i in (-1, CHUNK_W)) and (j in (-1, CHUNK_W)):
                continue
            k = terrain.column(x0 + i, z0 + j)
            kinds[(i, j)] = k
            masks[(i, j)] = _opaque_mask(k)
    row = CHUNK_W * cube_bytes_len
    planes = []
    for i in range(CHUNK_W):
        plane = bytearray(CHUNK_H * row)
        for j in range(CHUNK_W):
            col = column_bytes(kinds[(i, j)], (masks[(i - 1, j)], masks[(i + 1, j)], masks[(i, j - 1)],
                                               masks[(i, j + 1)]))
            for k in range(cube_bytes_len):
                plane[j * cube_bytes_len + k::row] = col[k::cube_bytes_len]
        planes.append(bytes(plane))
    return b"".join(planes)


def encode_chunk(terrain, cx, cy, cz, edits=None):
    """Format 7, as peer.encode_chunk: the natural ground with the edits
    (position -> placed type, or 0 for a removed cube) laid over it."""
    body = bytearray(chunk_body(terrain, cx, cz))
    cube = 5
    for (x, y, z), kind in (edits or {}).items():
        if x // CHUNK_W != cx or z // CHUNK_W != cz or not 0 <= y < CHUNK_H:
            continue
        at = (x % CHUNK_W) * CHUNK_H * CHUNK_W * cube + y * CHUNK_W * cube + (z % CHUNK_W) * cube
        body[at:at + cube] = _cube(kind, OPAQUE | LISTED, 0) if kind else _cube(AIR, 0, 15)
        if not kind and y > 0:  # the cube below now touches air
            below = at - CHUNK_W * cube
            if body[below] & PRESENT:
                body[below] |= LISTED
    mark_sky(body, edited_columns(edits, cx, cz))
    return struct.pack("<Bhhh", 7, cx, cy, cz) + bytes(body)


NO_SKY_STOP = 20  # a type that never shuts out the sky


def edited_columns(edits, cx, cz):
    """The (x, z) inside chunk (cx, cz) of the columns that hold an edit."""
    return {(x % CHUNK_W, z % CHUNK_W) for (x, y, z) in (edits or {})
            if x // CHUNK_W == cx and z // CHUNK_W == cz and 0 <= y < CHUNK_H}


def mark_sky(body, columns, cube=5):
    """Open-to-sky marks of the given columns of a format-7 body (without its
    7-byte head), as the ground's columns carry them: the highest cube that
    shuts out the sky takes the direct beam, it and everything above it sky
    light 15, everything below it neither. A column whose cubes were placed
    or dug is served as its edited cubes stand, not as the ground stood."""
    step = CHUNK_W * cube
    for lx, lz in columns:
        first = lx * CHUNK_H * step + lz * cube
        top = -1
        for y in range(CHUNK_H - 1, -1, -1):
            at = first + y * step
            if body[at] & PRESENT and (body[at + 1] | body[at + 2] << 8) != NO_SKY_STOP:
                top = y
                break
        for y in range(CHUNK_H):
            at = first + y * step
            body[at] = (body[at] & ~DIRECT_BEAM & 0xFF) | (DIRECT_BEAM if y == top else 0)
            body[at + 4] = (body[at + 4] & 0xF0) | (15 if y >= top else 0)


def kind_at(terrain, x, y, z, edits=None):
    """The cube at a position: an edit's, else the ground's."""
    if edits and (x, y, z) in edits:
        return edits[(x, y, z)]
    if not 0 <= y < CHUNK_H:
        return AIR
    return terrain.column(x, z)[y]
