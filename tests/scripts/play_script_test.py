#!/usr/bin/env python3
"""scripts/play itself, with a stand-in for the game (a build folder whose
"cubeclient" records how it was started and plays until told to stop): a
second scripts/play on a data folder in use is refused before it writes
anything there, and the command line it prints for a second game reaches the
running local world with the run's SDK configuration on a folder of its own."""

import fcntl
import json
import os
import re
import shlex
import socket
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PLAY = os.path.join(ROOT, "scripts", "play")

# Writes its arguments, its SDK configuration and its open descriptors to
# $GAME_RECORD.<n> (n: the how-many-th start), then plays until
# $GAME_RECORD.stop exists.
GAME = r"""#!/usr/bin/env bash
n=1; while [ -e "$GAME_RECORD.$n" ]; do n=$((n + 1)); done
{ printf '%s\n' "$*"; printf '%s\n' "${CUBECLIENT_SDK_CONFIG:-}"; ls /proc/$$/fd | tr '\n' ' '; echo; } > "$GAME_RECORD.$n.tmp"
mv "$GAME_RECORD.$n.tmp" "$GAME_RECORD.$n"
for _ in $(seq 1 2400); do [ -e "$GAME_RECORD.stop" ] && exit 0; sleep 0.05; done
exit 3
"""


def wait_for(what, check, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("no " + what + " in %d s" % seconds)


class Play(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A build folder that scripts/play builds in no time: its two targets do nothing.
        cls.tmp = tempfile.TemporaryDirectory()
        src, cls.build = os.path.join(cls.tmp.name, "src"), os.path.join(cls.tmp.name, "build")
        os.makedirs(src)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.16)\nproject(stand_in NONE)\n"
                    "add_custom_target(cubeclient)\nadd_custom_target(resources)\n")
        subprocess.run(["cmake", "-S", src, "-B", cls.build, "-G", "Ninja"], check=True, capture_output=True)
        game = os.path.join(cls.build, "cubeclient")
        with open(game, "w") as f:
            f.write(GAME)
        os.chmod(game, 0o755)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.dir.name, "data")
        self.record = os.path.join(self.dir.name, "game")
        self.env = dict(os.environ, BUILD_DIR=self.build, GAME_RECORD=self.record)
        self.first = None

    def tearDown(self):
        open(self.record + ".stop", "w").close()
        if self.first and self.first.poll() is None:
            try:
                self.first.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.first.kill()
                self.first.wait()
        if self.first:
            self.out.close()
        self.dir.cleanup()

    def started(self, n):
        path = "%s.%d" % (self.record, n)
        if not os.path.exists(path):
            return None
        with open(path) as f:
            args, config, fds = f.read().split("\n")[:3]
        return {"args": args.split(), "config": config, "fds": fds.split()}

    def play(self, *args):
        """A second scripts/play, run to its end: (status, what it printed)."""
        r = subprocess.run([PLAY, *args], cwd=ROOT, env=self.env, capture_output=True, timeout=300)
        return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace")

    def start_first(self):
        self.out = open(os.path.join(self.dir.name, "first.out"), "w+b")
        self.first = subprocess.Popen([PLAY, "--data", self.data], cwd=ROOT, env=self.env, stdout=self.out,
                                      stderr=subprocess.STDOUT)
        return wait_for("first game", lambda: self.started(1))

    def log(self):
        with open(os.path.join(self.data, "local_world.log"), "rb") as f:
            return f.read()

    def test_a_second_play_on_a_folder_in_use_is_refused_before_it_touches_it(self):
        game = self.start_first()
        self.assertNotIn("9", game["fds"], "the game took the local world's lock along")
        wait_for("the local world's log", self.log)
        # The running world writes its new file a second after its start: that
        # file is its own, not the second play's doing.
        wait_for("the local world's file", lambda: os.path.exists(os.path.join(self.data, "local_world.json")))
        before, files = self.log(), sorted(os.listdir(self.data))
        status, said = self.play("--data", self.data)
        self.assertEqual(1, status, said)
        self.assertIn("a local world already plays on the data folder '%s'" % self.data, said)
        self.assertTrue(self.log().startswith(before), "the running world's log was emptied")
        self.assertEqual(files, sorted(os.listdir(self.data)))
        self.assertIsNone(self.started(2), "a second game started")
        self.assertEqual(1, self.log().count(b'"listening"'), "a second local world started")

        open(self.record + ".stop", "w").close()
        self.assertEqual(0, self.first.wait(timeout=60))
        # A game that runs on the folder by itself (it holds the folder) keeps
        # scripts/play off it too; once it ends, scripts/play plays there.
        os.remove(self.record + ".stop")
        fd = os.open(self.data, os.O_RDONLY)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            status, said = self.play("--data", self.data)
        finally:
            os.close(fd)
        self.assertEqual(1, status, said)
        self.assertIn("a cubeclient is running on the data folder '%s'" % self.data, said)

    def test_the_second_game_command_line_reaches_the_local_world_on_a_folder_of_its_own(self):
        self.start_first()
        def printed_line():
            with open(self.out.name, "rb") as f:
                return re.search(rb"play: a second game on this local world.*\n  (.+)\n", f.read())
        printed = wait_for("the second game's command line", printed_line)
        line = printed.group(1).decode()
        self.assertIn("--data ANOTHER_FOLDER", line)
        other = os.path.join(self.dir.name, "second")
        self.play_line(line.replace("ANOTHER_FOLDER", shlex.quote(other)))
        second = wait_for("second game", lambda: self.started(2))
        first = self.started(1)
        self.assertEqual(first["config"], second["config"], "the run's SDK configuration")
        with open(second["config"]) as f:
            config = json.load(f)
        self.assertEqual(["--center", first["args"][1], "--announcement", first["args"][3], "--data", other],
                         second["args"])
        # The addresses are the running world's: its central server and its publisher take connections.
        port = int(first["args"][1].rsplit(":", 1)[1])
        socket.create_connection(("127.0.0.1", port), timeout=10).close()
        api = re.match(r"http://127\.0\.0\.1:(\d+)/", config["APITestURL"])
        socket.create_connection(("127.0.0.1", int(api.group(1))), timeout=10).close()

    def play_line(self, line):
        """Runs a printed command line in the project's folder, as a player would."""
        p = subprocess.Popen(["bash", "-c", line], cwd=ROOT, env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.addCleanup(p.wait, 60)


if __name__ == "__main__":
    unittest.main()
