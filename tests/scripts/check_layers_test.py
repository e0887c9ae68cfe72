#!/usr/bin/env python3
"""scripts/check-layers on small made-up trees: each include against the rule
is reported with its file, line and rule, and an allowed one passes."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")


def run_on(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKER, "--root", root],
                              capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout


# Targets every case may include.
TARGETS = {
    "base/Pos.h": "#pragma once\n",
    "core/plug/Plug.h": "#pragma once\n",
    "engine/I_gEngine.h": "#pragma once\n",
    "engine/gEngine.h": "#pragma once\n",
    "world/Map.h": "#pragma once\n",
    "contracts/I_UI.h": "#pragma once\n",
    "ui/I_HudPanel.h": "#pragma once\n",
    "ui/UI.h": "#pragma once\n",
    "app/xClient.h": "#pragma once\n",
}


class CheckLayers(unittest.TestCase):
    def test_allowed_includes_pass(self):
        files = dict(TARGETS)
        files["engine/render/Render.cpp"] = (
            '#include "engine/gEngine.h"\n'    # own folder
            '#include "../I_gEngine.h"\n'      # own folder, relative
            '#include "base/Pos.h"\n'          # lower layers
            '#include "core/plug/Plug.h"\n'
            '#include <vector>\n'              # not ours
            '#include "irrlicht.h"\n')
        files["player/Player.cpp"] = '#include "contracts/I_UI.h"\n#include "world/Map.h"\n'
        files["app/main.cpp"] = '#include "ui/UI.h"\n#include "app/xClient.h"\n'
        code, out = run_on(files)
        self.assertEqual((code, out), (0, ""))

    def test_each_include_against_the_rule_is_named(self):
        cases = [
            # (including file, its text, expected words of the one report line)
            ("core/Late.cpp", '#include <vector>\n#include "engine/I_gEngine.h"\n',
             ["src/core/Late.cpp:2:", "engine/I_gEngine.h", "core (layer 1) may not include engine (layer 3)"]),
            ("base/Cube.h", '#include "app/xClient.h"\n',
             ["src/base/Cube.h:1:", "base (layer 0) may not include app (layer 7)"]),
            ("net/Sender.cpp", '#include "engine/I_gEngine.h"\n',
             ["src/net/Sender.cpp:1:", "net and engine share layer 3 and may not include each other"]),
            ("player/Player.cpp", '#include "ui/UI.h"\n',
             ["src/player/Player.cpp:1:", "ui/UI.h", "player and ui share layer 6 and may not include each other"]),
            # An interface header of a sideways folder is no exception: the
            # gameplay folders meet in contracts.
            ("player/Hud.cpp", '#include "ui/I_HudPanel.h"\n',
             ["src/player/Hud.cpp:1:", "ui/I_HudPanel.h", "player and ui share layer 6"]),
            ("contracts/I_Knapsack.h", '#include "ui/UI.h"\n',
             ["src/contracts/I_Knapsack.h:1:", "contracts (layer 5) may not include ui (layer 6)"]),
            ("engine/render/Mesher.cpp", '#include "../../world/Map.h"\n',
             ["src/engine/render/Mesher.cpp:1:", "world/Map.h", "engine (layer 3) may not include world (layer 4)"]),
            ("gadgets/Gadget.cpp", '#include "base/Pos.h"\n',
             ["src/gadgets/Gadget.cpp:1:", "src/gadgets has no layer"]),
        ]
        for rel, text, words in cases:
            with self.subTest(rel=rel):
                files = dict(TARGETS)
                files[rel] = text
                code, out = run_on(files)
                self.assertEqual(code, 1)
                lines = out.splitlines()
                self.assertEqual(len(lines), 1, out)
                for w in words:
                    self.assertIn(w, lines[0])


if __name__ == "__main__":
    unittest.main()
