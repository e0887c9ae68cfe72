#!/usr/bin/env python3
"""The test peer's natural ground (tests/peer/terrain.py): chunks in format 7
of exactly the plain ground's size, the same bytes at every request, a level
clearing where the player arrives, and hills, trees, lakes and caves around."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer"))
import peer  # noqa: E402
import terrain  # noqa: E402


class NaturalGround(unittest.TestCase):
    def setUp(self):
        self.t = terrain.Terrain(8000, 8000)

    def test_chunks_keep_the_wire_format(self):
        plain = peer.encode_chunk(500, 0, 500)
        natural = terrain.encode_chunk(self.t, 500, 0, 500)
        self.assertEqual(len(plain), len(natural))
        self.assertEqual(plain[:7], natural[:7])  # format 7 and the chunk position
        self.assertEqual(natural, terrain.encode_chunk(terrain.Terrain(8000, 8000), 500, 0, 500))

    def test_the_clearing_is_level_and_open(self):
        h = self.t.height(8000, 8000)
        for dx in range(-10, 11, 2):
            for dz in range(-10, 11, 2):
                col = self.t.column(8000 + dx, 8000 + dz)
                self.assertEqual(h, self.t.height(8000 + dx, 8000 + dz))
                self.assertEqual(terrain.GRASS, col[h])
                self.assertTrue(all(k == terrain.AIR for k in col[h + 1:]), (dx, dz))

    def test_hills_trees_lakes_and_caves_around(self):
        kinds, heights = set(), set()
        for x in range(7700, 8300, 3):
            for z in range(7700, 8300, 3):
                col = self.t.column(x, z)
                kinds.update(col)
                heights.add(self.t.height(x, z))
                h = self.t.height(x, z)
                if terrain.AIR in col[1:h - 3]:
                    kinds.add("cave")
        for k in (terrain.WATER, terrain.LOG, terrain.LEAVES, terrain.SAND, "cave"):
            self.assertIn(k, kinds)
        self.assertGreater(max(heights) - min(heights), 10)

    def test_a_dug_cube_is_what_the_ground_holds(self):
        h = self.t.height(8000, 8000)
        self.assertEqual(terrain.GRASS, terrain.kind_at(self.t, 8000, h, 8000))
        self.assertEqual(0, terrain.kind_at(self.t, 8000, h, 8000, {(8000, h, 8000): 0}))


class KeptEditsOpenToTheSky(unittest.TestCase):
    """A chunk served with placed or dug cubes in it carries the open-to-sky
    marks of its columns as they now stand, the way the ground's own columns
    carry them: the beam on the highest cube that shuts out the sky, sky
    light 15 from it up, neither below."""

    def setUp(self):
        self.t = terrain.Terrain(8000, 8000)
        # (name, encode(cx, cz, edits), height of the ground's top cube at (x, z))
        self.grounds = [
            ("plain", lambda cx, cz, e: peer.encode_chunk(cx, 0, cz, e), lambda x, z: peer.ground_height(x, z) - 1),
            ("natural", lambda cx, cz, e: terrain.encode_chunk(self.t, cx, 0, cz, e), self.t.height),
        ]

    @staticmethod
    def column(chunk, x, z):
        """(flags, sky light) of each height of the column (x, z) of a served chunk."""
        first = 7 + (x % 16) * 160 * 80 + (z % 16) * 5
        return [(chunk[first + y * 80], chunk[first + y * 80 + 4] & 0xF) for y in range(160)]

    def assertMarkedFrom(self, col, top, what):
        for y, (flags, sky) in enumerate(col):
            self.assertEqual(y == top, bool(flags & terrain.DIRECT_BEAM), (what, y))
            self.assertEqual(15 if y >= top else 0, sky, (what, y))

    def test_the_ground_is_marked_by_the_same_rule(self):
        for name, encode, _ in self.grounds:
            chunk = encode(500, 500, None)
            body = bytearray(chunk[7:])
            terrain.mark_sky(body, [(x, z) for x in range(16) for z in range(16)])
            self.assertEqual(chunk[7:], bytes(body), name)

    def test_edited_columns_are_marked_as_they_stand(self):
        x, z = 8003, 8005
        for name, encode, top_at in self.grounds:
            top = top_at(x, z)
            cases = [
                ("a tower of five planks", {(x, y, z): 5 for y in range(top + 1, top + 6)}, top + 5),
                ("the top cube dug", {(x, top, z): 0}, top - 1),
                ("a plank over a hole dug under it", {(x, top + 3, z): 5, (x, top, z): 0}, top + 3),
                ("a type that lets the sky through on top", {(x, top + 1, z): 20}, top),
            ]
            for what, edits, want in cases:
                self.assertMarkedFrom(self.column(encode(x // 16, z // 16, edits), x, z), want, (name, what))
            # The column beside keeps the ground's marks.
            beside = self.column(encode(x // 16, z // 16, cases[0][1]), x + 1, z)
            self.assertMarkedFrom(beside, top_at(x + 1, z), (name, "the column beside"))


if __name__ == "__main__":
    unittest.main()
