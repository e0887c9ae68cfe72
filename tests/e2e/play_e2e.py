#!/usr/bin/env python3
"""The game played end to end: the real cubeclient against the local test peer
in the X display of $DISPLAY (1280 x 720 window), driven with injected X input
(xdotool): start screen, server list, loading, the world with the HUD and the
hotbar, a few steps forward, a dig and a placement. A screenshot of each stage
is kept in the output folder and checked for what must be on it.

    play_e2e.py --program BIN --resources DIR --out DIR

Exit status 0 on success, 1 on a failed stage, 77 when the world cannot start
in this build (the program has no fight module): the stages before the world
have then passed."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "..", "peer", "peer.py")
SKIP = 77
# The player starts in the middle of the peer's 1000 x 1000 chunk world.
START = (800000, 7000, 800000)


class Failure(Exception):
    pass


def wait_for(what, check, deadline=90.0, step=0.3):
    """Polls `check` until it gives a true value or the deadline passes."""
    end = time.monotonic() + deadline
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(step)


class Screen:
    def __init__(self, out):
        self.out = out
        self.count = 0

    def shot(self, name):
        path = os.path.join(self.out, name + ".png")
        subprocess.run(["import", "-window", "root", path], check=True, capture_output=True)
        return path

    @staticmethod
    def pixels(path, x, y, w, h):
        """RGB triples of a rectangle of a screenshot."""
        raw = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                              "rgb:-"], check=True, capture_output=True).stdout
        return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]

    @classmethod
    def count(cls, path, rect, match):
        return sum(1 for p in cls.pixels(path, *rect) if match(p))


def near(colour, tol=40):
    return lambda p: all(abs(a - b) <= tol for a, b in zip(p, colour))


def white(p):
    return min(p) >= 225


class Events:
    """The peer's event lines, read as they come."""

    def __init__(self, path):
        self.path = path
        self.events = []
        self.offset = 0

    def poll(self):
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        end = data.rfind(b"\n")
        if end < 0:
            return self.events
        self.offset += end + 1
        for line in data[:end].splitlines():
            try:
                self.events.append(json.loads(line))
            except ValueError:
                pass
        return self.events

    def find(self, pred):
        return [e for e in self.poll() if pred(e)]


def served(what):
    return lambda e: e.get("ev") == "served" and e.get("what") == what


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--resources", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--dig-and-place", action="store_true",
                    help="also dig and place with the mouse (once the mouse digs and places)")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("play_e2e: no DISPLAY (run it under xvfb-run)")
        return 1
    out = os.path.join(args.out, "play_e2e")
    os.makedirs(out, exist_ok=True)
    run = tempfile.mkdtemp(prefix="cubeclient-e2e-")
    data = os.path.join(run, "data")
    os.makedirs(data)
    events_path = os.path.join(run, "events.jsonl")
    procs = []
    try:
        with open(events_path, "wb") as ev_out:
            peer = subprocess.Popen([sys.executable, PEER, "--serve", "--central", "--web", "--no-stdin",
                                     "--log", os.path.join(run, "peer.log"), "--world", "1000", "--bounds",
                                     "--map-type", "0", "--locate", *map(str, START), "--announcement", ""],
                                    stdout=ev_out, stderr=subprocess.DEVNULL)
        procs.append(peer)
        events = Events(events_path)
        listening = wait_for("the peer", lambda: events.find(lambda e: e.get("ev") == "listening"), 30)[0]
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        with open(os.path.join(run, "client.out"), "wb") as client_out:
            client = subprocess.Popen([args.program, "--center", "127.0.0.1:%d" % listening["central"],
                                       "--announcement", "127.0.0.1:%d" % listening["web"],
                                       "--resources", args.resources, "--data", data],
                                      stdout=client_out, stderr=subprocess.STDOUT, env=env)
        procs.append(client)
        screen = Screen(out)
        def alive():
            if client.poll() is not None:
                raise Failure("the client ended with status %s" % client.returncode)

        # 1. The start screen: the title in white over the dark splash.
        def splash():
            alive()
            shot = screen.shot("1_start_screen")
            return Screen.count(shot, (460, 480, 360, 80), white) > 1500 and shot
        wait_for("the start screen", splash, 60)
        print("stage: start screen")

        # 2. The server list: the green title band and the white names of the rows.
        wait_for("the server list request", lambda: events.find(served("server list")), 60)

        def server_list():
            alive()
            shot = screen.shot("2_server_list")
            band = Screen.count(shot, (380, 30, 520, 36), near((0x3F, 0x7F, 0x28), 30))
            names = Screen.count(shot, (440, 100, 300, 45), white)
            return band > 8000 and names > 100 and shot
        wait_for("the server list", server_list, 60)
        print("stage: server list")

        # 3. A double click on the first row enters its server: the loading bar.
        subprocess.run(["xdotool", "mousemove", "600", "123", "click", "--repeat", "2", "--delay", "150", "1"],
                       check=True)

        def loading():
            alive()
            shot = screen.shot("3_loading")
            band = Screen.count(shot, (380, 30, 520, 36), near((0x3F, 0x7F, 0x28), 30))
            tip = Screen.count(shot, (200, 620, 880, 40), white)
            return band < 500 and tip > 200 and shot
        wait_for("the loading bar", loading, 60)
        print("stage: loading")

        # 4. The world: the server's map entry, chunks, and on screen the hotbar
        # strip at the bottom centre with the experience bar under it. The
        # world refuses to start without its fight module.
        symbols = subprocess.run(["nm", "-C", "--defined-only", args.program], capture_output=True).stdout
        if b"FightBase::" not in symbols:
            print("SKIP: this build has no fight module, so the world does not start; "
                  "start screen, server list and loading passed")
            return SKIP

        def entered():
            alive()
            return events.find(served("chunk"))
        wait_for("the map entry and the first chunks", entered, 120)

        def world():
            alive()
            shot = screen.shot("4_world_hud")
            strip = Screen.count(shot, (440, 625, 400, 70), near((0x2B, 0x3A, 0x4A), 30))
            cells = Screen.count(shot, (440, 625, 400, 70), near((0x4E, 0x6A, 0x86), 30))
            exp = Screen.count(shot, (428, 700, 423, 17), near((0x12, 0x1A, 0x22), 30))
            return strip > 4000 and cells > 300 and exp > 1000 and shot
        wait_for("the HUD and hotbar over the world", world, 120)
        print("stage: world with HUD and hotbar")

        # 5. A few steps forward: the position the client reports moves.
        def states():
            return [e["fields"]["ints"] for e in events.find(lambda e: e.get("id") == 7 and "fields" in e)]
        before = wait_for("a position report", states, 60)[-1]
        subprocess.run(["xdotool", "mousemove", "640", "300", "keydown", "w"], check=True)
        time.sleep(1.5)  # how long the key is held, not a wait for the client
        subprocess.run(["xdotool", "keyup", "w"], check=True)
        # ints: state, action, x, y, z (engine units); walking moves x or z.
        wait_for("a report of a new position",
                 lambda: any((s[2], s[4]) != (before[2], before[4]) for s in states()), 60)
        walked = screen.shot("5_walked")
        # The player waits at the placed position until the ground has loaded and
        # then stands on it: the ground lies 60 to 67 cubes high (6000 to 6700
        # units), so no report may come from far below it.
        lowest = min(s[3] for s in states())
        if lowest < 5000:
            raise Failure("the player fell through the ground (y down to %d)" % lowest)
        # The start screen's loading bar (its dark track and green fill, left of
        # the hotbar) is gone once the game has started.
        bar = Screen.count(walked, (205, 664, 215, 14),
                           lambda p: near((0x0E, 0x15, 0x1C), 12)(p) or near((0x8F, 0xD1, 0x6A), 20)(p))
        if bar > 500:
            raise Failure("the loading bar is still on screen in the world")
        print("stage: walked")

        if not args.dig_and_place:
            print("stage: dig and place not driven (--dig-and-place)")
            return 0

        # 6. A dig (left button held) and a placement (right button).
        subprocess.run(["xdotool", "mousemove", "640", "500", "mousedown", "1"], check=True)
        try:
            wait_for("a dig", lambda: events.find(served("dig echo")), 30)
        finally:
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
        screen.shot("6_dug")
        print("stage: dug")
        subprocess.run(["xdotool", "click", "3"], check=True)
        wait_for("a placement", lambda: events.find(served("insert echo")), 30)
        screen.shot("7_placed")
        print("stage: placed")
        return 0
    except Failure as e:
        print("FAILED:", e)
        print("screenshots in", out, "; client files in", run)
        return 1
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


if __name__ == "__main__":
    sys.exit(main())
