#!/usr/bin/env python3
"""The resource tree's sync (cmake/SyncResources.cmake) writes a file of the
tree only when its source's bytes changed: a build with nothing changed leaves
every file as it was.

    sync_resources_test.py CMAKE"""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "SyncResources.cmake")
CMAKE = "cmake"


class SyncResources(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.src = os.path.join(self.dir.name, "src")
        self.dst = os.path.join(self.dir.name, "dst")
        os.makedirs(os.path.join(self.src, "config", "local"))
        self.write(os.path.join(self.src, "config", "local", "cn.xml"), "<set><a>一</a></set>")
        self.write(os.path.join(self.src, "global.txt"), "x")

    def tearDown(self):
        self.dir.cleanup()

    @staticmethod
    def write(path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def sync(self):
        subprocess.run([CMAKE, "-DSRC=" + self.src, "-DDST=" + self.dst, "-DFONT=" + os.path.join(self.dir.name, "none"),
                        "-P", SCRIPT], check=True, capture_output=True)

    def stamps(self):
        out = {}
        for root, _, files in os.walk(self.dst):
            for name in files:
                st = os.stat(os.path.join(root, name))
                out[os.path.relpath(os.path.join(root, name), self.dst)] = (st.st_ino, st.st_ctime_ns)
        return out

    def test_an_unchanged_tree_is_not_written_again_and_a_change_is(self):
        self.sync()
        first = self.stamps()
        self.assertEqual({os.path.join("config", "local", "cn.xml"), "global.txt"}, set(first))
        self.sync()
        self.assertEqual(first, self.stamps(), "a second sync with nothing changed wrote files")

        self.write(os.path.join(self.src, "global.txt"), "y")
        self.sync()
        after = self.stamps()
        self.assertNotEqual(first["global.txt"], after["global.txt"])
        self.assertEqual(first[os.path.join("config", "local", "cn.xml")],
                         after[os.path.join("config", "local", "cn.xml")])
        with open(os.path.join(self.dst, "global.txt"), encoding="utf-8") as f:
            self.assertEqual("y", f.read())


if __name__ == "__main__":
    if len(sys.argv) > 1:
        CMAKE = sys.argv.pop(1)
    unittest.main()
