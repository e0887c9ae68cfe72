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


if __name__ == "__main__":
    unittest.main()
