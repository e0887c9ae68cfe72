#!/usr/bin/env python3
"""The local world of scripts/play played end to end: the real cubeclient
against the test peer with its roles (its world kept in a file), in the X
display of $DISPLAY (1280 x 720 window), driven with injected X input
(xdotool). The player arrives in the safe zone without a word, and a few
steps out of it show "您已经离开安全区". An arrow (kind 0) picked on the
hotbar is no item in the hand: the hand looks as with an empty cell. The
apples, which start in the bag, go to the hotbar in the inventory (their cell,
then an empty cell of the bottom row). A furnace is placed and opened with
clicks (the SDK's floating button stands aside while it is open); its list's
sand and planks go into its cells, the peer smelts, and the
glass comes back into the bag with a click on the output cell; the cell
clicked last is the only one lit. The newbie guide's sapling grows into a
tree, which finishes the guide's first step, kept by the game in its data
folder; after the game and the local world start again the guide goes on at
its second step. The player arrives on a fence post that stands in the
clearing: Space and the HUD's jump button each lift it and it lands on the
post again; after a new start it arrives on a closed door and jumps from it
the same way. W pressed in the game and let go while the keyboard was with
another X window (given to it, or under the pointer): the walk ends, and a
press and release of W in the game walks and ends. A screenshot of each
stage is kept in the output folder.

    local_world_e2e.py --program BIN --resources DIR --out DIR --part items|guide|body

Exit status 0 on success, 1 on a failed stage, 77 when the world cannot start
in this build (the program has no fight module)."""

import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from play_e2e import (PEER, QUICK_LOGIN_AREA, QUICK_ORANGE, SKIP, START, Events, Failure,  # noqa: E402
                      Screen, bounding_box, near, seed_options, served, server_list_check, settled, wait_for,
                      write_sdk_config)
from hud_e2e import FLOAT_BUTTON_AREA, enter_world, guide_card_shown, hotbar, key, orange_button  # noqa: E402

FURNACE, SAPLING, ARROW, PLANKS, APPLE, SAND, GLASS = 4002, 6, 6301, 5, 6101, 12, 20
# Hotbar: the furnace, the sapling, the arrow, the planks; the bag: apples and sand.
BAG = "[[0, %d, 1], [1, %d, 2], [2, %d, 5], [3, %d, 20], [9, %d, 3], [10, %d, 5]]" % (
    FURNACE, SAPLING, ARROW, PLANKS, APPLE, SAND)


def cell_x(i, slid=False):
    """The middle of the i-th hotbar cell at 1280 x 720: the bar shows four
    cells and a half, the first four whole at rest, the next four whole after
    one tap on the forward arrow (four cells on)."""
    return 476 + 94 * i - (376 if slid else 0)


HOTBAR_Y = 660
# The hotbar's slide arrows at 1280 x 720, beside its ends.
HOTBAR_FORWARD = (888, 658)
HOTBAR_BACK = (391, 658)
# The tip strip: three fifths down the window, in the middle, red words on dark.
TIP = (340, 422, 600, 60)


def reddish(p):
    return p[0] > 150 and p[0] > p[1] + 60 and p[0] > p[2] + 60


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "sleep", "0.2", "click", "1"], check=True)


def hold(k, seconds):
    subprocess.run(["xdotool", "keydown", k, "sleep", str(seconds), "keyup", k], check=True)


def start_peer(run, tag, procs, safe_zone, locate=START):
    events_path = os.path.join(run, "events%s.jsonl" % tag)
    with open(events_path, "wb") as ev_out:
        peer = subprocess.Popen([sys.executable, PEER, "--serve", "--central", "--web", "--publisher",
                                 "--middleware", "--no-stdin", "--bag", BAG, "--cooking", "--natural",
                                 "--quests", "102", "--keep", os.path.join(run, "world.json"),
                                 "--log", os.path.join(run, "peer%s.log" % tag), "--world", "1000", "--bounds",
                                 "--map-type", "0", "--locate", *map(str, locate), "--safe-zone", str(safe_zone),
                                 "--announcement", ""],
                                stdout=ev_out, stderr=subprocess.DEVNULL)
    procs.append(peer)
    events = Events(events_path)
    listening = wait_for("the peer", lambda: events.find(lambda e: e.get("ev") == "listening"), 30)[0]
    sdk_config = os.path.join(run, "sdk_config%s.json" % tag)
    write_sdk_config(sdk_config, listening["publisher"], listening["middleware"])
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", CUBECLIENT_SDK_CONFIG=sdk_config)
    return peer, events, env


def safe_zone(screen, events, alive):
    """No word on arrival inside the safe zone; a few steps out of it tell the leaving."""
    wait_for("the safe zone", lambda: alive() or events.find(served("safe zone")), 30)
    # A check that nothing shows: a short settle, as the client checks where
    # the player stands once a second.
    time.sleep(3)
    shot = screen.shot("1_arrived")
    screen.keep()
    if shot.count(TIP, reddish) > 60:
        raise Failure("a tip shows on arrival in the safe zone")

    def tip():
        alive()
        shot = screen.shot("1_left_the_safe_zone")
        return shot.count(TIP, reddish) > 60 and shot
    for attempt in range(4):
        hold("w", 0.8)
        try:
            wait_for("the notice of leaving the safe zone", tip, 6)
            break
        except Failure:
            if attempt == 3:
                raise
    screen.keep()
    print("stage: the safe zone")


def turn_down():
    drag = ["mousemove", "1000", "150", "mousedown", "1"]
    for y in range(170, 191, 20):
        drag += ["mousemove", "1000", str(y), "sleep", "0.03"]
    subprocess.run(["xdotool", *drag, "mouseup", "1"], check=True)


def turn_aside():
    """A sideways drag: what stood in the middle of the view leaves it."""
    drag = ["mousemove", "900", "150", "mousedown", "1"]
    for x in range(940, 1181, 40):
        drag += ["mousemove", str(x), "150", "sleep", "0.03"]
    subprocess.run(["xdotool", *drag, "mouseup", "1"], check=True)


def place_ahead(screen, events, item, what):
    """Turns the view down until a click on the middle places the held item.
    A click that hit a station placed before opens its window rather than
    placing: Esc closes it, and the view turns aside before the next try."""
    seen = len(events.find(lambda e: e.get("id") == 12 and "fields" in e))
    for attempt in range(10):
        turn_down()
        stations = len(events.find(served("station")))
        click(640, 500)
        try:
            return wait_for(what, lambda: [e for e in events.find(lambda e: e.get("id") == 12 and "fields" in e)
                                           [seen:] if e["fields"].get("type") == item], 8)[-1]
        except Failure:
            if attempt == 9:
                raise
            if len(events.find(served("station"))) > stations:
                key("Escape")
                wait_for("Esc to close the station's window", lambda: hotbar(screen.shot("3_station_closed")) > 4000,
                         30)
                turn_aside()


def picked(e):
    """The game's message of a hotbar cell picked."""
    return e.get("id") == 21 and (e.get("fields") or {}).get("cmdType") == "使用道具"


def arrow(screen, events, alive):
    """The arrow's cell picked: the hand is as with an empty cell."""
    hand = (880, 380, 400, 280)

    def pick(cell, name, slid=False):
        """A hotbar cell clicked: the game tells the local world the pick,
        and the hand is drawn still."""
        picks = len(events.find(picked))
        click(cell_x(cell, slid), HOTBAR_Y)
        wait_for("the pick of hotbar cell %d" % cell, lambda: alive() or len(events.find(picked)) > picks, 30)
        return settled(screen, name, hand, alive, "the hand drawn after picking hotbar cell %d" % cell)
    # An empty cell, past the four shown at rest: the bare hand.
    click(*HOTBAR_FORWARD)
    bare = pick(5, "2_empty_cell", slid=True).pixels(*hand)
    click(*HOTBAR_BACK)
    shot = pick(2, "2_arrow")
    screen.keep()
    held = shot.pixels(*hand)
    changed = sum(1 for a, b in zip(bare, held) if max(abs(p - q) for p, q in zip(a, b)) > 40)
    if changed > len(bare) // 50:
        raise Failure("the arrow (kind 0) shows in the hand: %d pixels differ from the bare hand" % changed)
    print("stage: the arrow is an empty hand")


# The inventory's grid at 1280 x 720: the bag's first cell (the apples) and
# the fifth cell of the bottom row, the hotbar's.
BAG_FIRST = (338, 158)
HOTBAR_ROW_FIFTH = (642, 402)


def bag_to_hotbar(screen, events, alive):
    """E, the apples' cell, an empty cell of the bottom row: the apples move
    from the bag into the hotbar; E closes the inventory."""
    def shown():
        alive()
        shot = screen.shot("3_inventory")
        return shot.count((300, 120, 690, 320), near((0x13, 0x1A, 0x24), 12)) > 40000 and shot
    key("e")
    wait_for("the inventory", shown, 30)
    screen.keep()
    click(*BAG_FIRST)
    time.sleep(0.5)  # two clicks, not a double click
    click(*HOTBAR_ROW_FIFTH)
    wait_for("the apples moved into the hotbar", lambda: alive() or events.find(
        lambda e: served("move")(e) and e["from"][:2] == [0, 9] and e["to"][:2] == [0, 4]), 30)
    settled(screen, "3_apples_in_the_hotbar", (300, 120, 690, 320), alive, "the inventory after the move")
    screen.keep()
    key("e")
    print("stage: the apples from the bag into the hotbar")


# The furnace window at 1280 x 720: its list (planks, then sand), the material
# cell above, the fuel cell below and the output cell to the right.
FURNACE_LIST = {PLANKS: (339, 188), SAND: (419, 188)}
OUTPUT_CELL = (948, 250)
FURNACE_LIST_AREA = (300, 150, 330, 80)
OUTPUT_AREA = (898, 200, 100, 100)
frame = near((242, 178, 51), 30)  # the amber selection frame of a picked cell


def moved(events, seen, frm=None, to=None):
    """The peer's station moves after the first `seen`, from or to these kinds and slots."""
    def match(e):
        return (served("station move")(e) and (frm is None or e["from"][:len(frm)] == frm) and
                (to is None or e["to"][:len(to)] == to))
    return [e for e in events.find(served("station move"))[seen:] if match(e)]


def furnace(screen, events, alive):
    """A furnace placed and opened with clicks: sand and planks from its list
    go into its cells, the local world smelts, and a click on the output cell
    takes the glass into the bag; Esc closes the window."""
    click(cell_x(0), HOTBAR_Y)
    echoes = len(events.find(served("insert echo")))
    place_ahead(screen, events, FURNACE, "the furnace placed")
    # The local world's answer, then the furnace drawn where the click opens it.
    wait_for("the local world to place the furnace",
             lambda: alive() or len(events.find(served("insert echo"))) > echoes, 30)
    settled(screen, "3_furnace_placed", (560, 440, 160, 120), alive, "the placed furnace drawn")
    click(640, 500)
    wait_for("the furnace opened at the local world", lambda: alive() or events.find(served("station")), 30)
    # The SDK's floating button stands aside while the inventory's window is
    # open: at the right edge it would lie over a cell.
    wait_for("the floating button to stand aside over the furnace",
             lambda: alive() or not orange_button(screen, "3_furnace_open", FLOAT_BUTTON_AREA, alive)(), 30)
    seen = len(events.find(served("station move")))
    click(*FURNACE_LIST[SAND])
    wait_for("the sand moved into the furnace", lambda: alive() or moved(events, seen, [0], [1, 0]), 30)
    click(*FURNACE_LIST[PLANKS])
    wait_for("the planks moved into the furnace", lambda: alive() or moved(events, seen, [0], [1, 1]), 30)
    wait_for("the local world to smelt", lambda: alive() or events.find(
        lambda e: served("cook")(e) and e.get("recipe") == GLASS), 30)
    refused = events.find(lambda e: e.get("ev") == "refused")
    if refused:
        raise Failure("the local world refused: %r" % refused)
    settled(screen, "3_furnace_smelted", OUTPUT_AREA, alive, "the furnace's output cell")
    screen.keep()
    click(*OUTPUT_CELL)
    wait_for("the glass taken into the bag", lambda: alive() or moved(events, seen, [1, 2], [0]), 30)
    # The cell clicked last alone shows its amber selection frame: the output
    # cell, not the list's planks clicked before it.
    lit = {}

    def output_alone():
        alive()
        shot = screen.shot("3_furnace_output_picked")
        lit["list"], lit["output"] = shot.count(FURNACE_LIST_AREA, frame), shot.count(OUTPUT_AREA, frame)
        return lit["output"] >= 200 and lit["list"] <= 50
    try:
        wait_for("the output cell alone lit", output_alone, 30)
    except Failure:
        raise Failure("the picked cell is not the only one lit: output %d, list %d" % (lit["output"], lit["list"]))
    finally:
        screen.keep()
    key("Escape")

    def closed():
        alive()
        shot = screen.shot("3_furnace_closed")
        return hotbar(shot) > 4000 and shot
    wait_for("Esc to close the furnace and give back the HUD", closed, 30)
    print("stage: the furnace")


# The inside of the newbie guide's card at 1280 x 720 (no world around it):
# the card stands right of the task line, which grows when the guide is done,
# so this is the part inside the card at either width of that line.
GUIDE_CARD = (290, 30, 180, 160)


def distance(a, b):
    """How many pixels of two equal rectangles differ clearly."""
    return sum(1 for p, q in zip(a, b) if max(abs(x - y) for x, y in zip(p, q)) > 40)


# The list's first row, which enter_world chooses: the local world's own
# game server, under the name the central server lists it by.
FIRST_SERVER = "本地世界"


def kept_guide_steps(data):
    """The guide's steps the game keeps in its data folder for the first row's
    server, one per account ("<account> @<server's name> <step>")."""
    try:
        with open(os.path.join(data, "newbie_guide.txt"), encoding="utf-8") as f:
            return [words[2] for words in (line.split() for line in f)
                    if len(words) == 3 and words[1] == "@" + FIRST_SERVER]
    except OSError:
        return []


def guide_first_step(screen, events, alive, data):
    """The sapling planted grows into a tree: the guide's first step is done,
    its card shows the second, and the game keeps the step in its data folder
    (the local world hears nothing of it). Gives the pictures of the two
    steps' card."""
    # The card at its first step: shown, and the same over three shots.
    still = []

    def first_step():
        alive()
        shot = screen.shot("4_guide_step1")
        if not guide_card_shown(shot):
            still.clear()
            return None
        card = shot.pixels(*GUIDE_CARD)
        if still and distance(still[-1], card) >= len(card) // 50:
            still.clear()
        still.append(card)
        return len(still) >= 3 and shot
    first = wait_for("the guide's card at its first step", first_step, 60, step=1.0)
    screen.keep()
    step1 = first.pixels(*GUIDE_CARD)
    click(cell_x(1), HOTBAR_Y)
    place_ahead(screen, events, SAPLING, "the sapling planted")
    wait_for("the tree to grow and the guide's step kept in the data folder",
             lambda: alive() or kept_guide_steps(data) == ["2"], 150)

    # The card changes with a short animation: its second step is the picture
    # that differs from the first and stays the same over three shots.
    seen = []

    def second():
        alive()
        shot = screen.shot("4_guide_step2")
        card = shot.pixels(*GUIDE_CARD)
        if distance(step1, card) <= len(step1) // 10:
            seen.clear()
            return None
        if seen and distance(seen[-1], card) >= len(card) // 50:
            seen.clear()
        seen.append(card)
        return len(seen) >= 3 and shot
    step2 = wait_for("the guide's card at its second step", second, 30, step=1.0).pixels(*GUIDE_CARD)
    screen.keep()
    print("stage: the guide's first step done")
    return step1, step2


def sign_in_again(args, run, screen, events, env, data, procs):
    """The game started again on the same data folder: the returning player's
    "进入游戏", the server list's first row, and the world."""
    client_out = open(os.path.join(run, "client2.out"), "wb")
    listening = events.find(lambda e: e.get("ev") == "listening")[0]
    client = subprocess.Popen([args.program, "--center", "127.0.0.1:%d" % listening["central"],
                               "--announcement", "127.0.0.1:%d" % listening["web"],
                               "--resources", args.resources, "--data", data],
                              stdout=client_out, stderr=subprocess.STDOUT, env=env)
    procs.append(client)

    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    def returning():
        alive()
        box = bounding_box(screen.shot("5_returning"), QUICK_LOGIN_AREA, near(QUICK_ORANGE, 30))
        return box if box and box[2] > 100 and box[3] > 20 else None
    box = wait_for("the returning player's screen", returning, 120)
    click(box[0] + box[2] // 2, box[1] + box[3] // 2)

    wait_for("the server list", server_list_check(screen, "5_server_list", alive, rows=False), 60)
    subprocess.run(["xdotool", "mousemove", "600", "123", "click", "1", "sleep", "0.3",
                    "mousemove", "638", "664", "click", "1"], check=True)
    wait_for("the map entry", lambda: alive() or events.find(served("task")), 120)
    return client, alive


# The body's part: a fence post and a closed door stand in the clearing, as
# the world keeps cubes placed there (cube units: x, height, z, kind). The
# player arrives over the middle of one of them.
FENCE_POST, DOOR_LOWER, DOOR_UPPER = 1007, 1000, 1001
COLUMN = (START[0] // 100, START[2] // 100)
GROUND = 63  # the clearing's top cube
FOOTINGS = {
    "fence post": ((COLUMN[0] + 6, COLUMN[1]), [(GROUND + 1, FENCE_POST)]),
    "door": ((COLUMN[0], COLUMN[1]), [(GROUND + 1, DOOR_LOWER), (GROUND + 2, DOOR_UPPER)]),
}
# The HUD's jump button at 1280 x 720 (lower right).
JUMP_BUTTON = (1160, 600)


def write_footings(path):
    edits = [[x, y, z, kind] for (x, z), cubes in FOOTINGS.values() for y, kind in cubes]
    with open(path, "w") as f:
        json.dump({"version": 1, "edits": edits}, f)


def arrival(what):
    """Where the player arrives for a footing: over its middle, above it."""
    (x, z), _ = FOOTINGS[what]
    return (x * 100 + 50, START[1], z * 100 + 50)


class OtherWindow:
    """A plain X window of another client beside the game's (lower right, over
    the game's corner): the keyboard can be given to it, and the pointer
    moved over it."""

    def __init__(self):
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display for a second window")
        root = x11.XDefaultRootWindow(self.display)
        self.rect = (1180, 620, 90, 90)
        self.window = x11.XCreateSimpleWindow(self.display, root, *self.rect, 0, 0, 0x3050A0)
        x11.XMapRaised(self.display, self.window)
        x11.XSync(self.display, 0)

    def middle(self):
        return self.rect[0] + self.rect[2] // 2, self.rect[1] + self.rect[3] // 2

    def take_keyboard(self):
        """The keyboard goes to this window, wherever the pointer is."""
        revert_to_parent = 2
        self.x11.XSetInputFocus(self.display, self.window, revert_to_parent, 0)
        self.x11.XSync(self.display, 0)

    def keyboard_follows_pointer(self):
        """As the X server starts: the keyboard is the pointer's window's."""
        pointer_root = 1
        self.x11.XSetInputFocus(self.display, pointer_root, pointer_root, 0)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.keyboard_follows_pointer()
        self.x11.XDestroyWindow(self.display, self.window)
        self.x11.XCloseDisplay(self.display)


def reports(events):
    """The positions the client reported (message 7): (x, y, z) in engine units."""
    return [tuple(e["fields"]["ints"][2:5]) for e in events.find(lambda e: e.get("id") == 7 and "fields" in e)]


def resting(events, alive, what, deadline=30):
    """Waits until the client's position holds still (no report for a second,
    or the same one): gives it."""
    last = {"n": -1, "at": time.monotonic()}

    def still():
        alive()
        seen = reports(events)
        if len(seen) != last["n"]:
            last["n"], last["at"] = len(seen), time.monotonic()
            return None
        return seen and time.monotonic() - last["at"] > 1.5 and seen[-1]
    return wait_for(what, still, deadline, step=0.3)


def jumps(screen, events, alive, what):
    """On the footing `what`: Space lifts the body, and so does the HUD's
    jump button, each time back onto the footing."""
    (x, z), cubes = FOOTINGS[what]
    top = (GROUND + 1 + len(cubes)) * 100  # the mesh's top, within 20 units
    rest = resting(events, alive, "the player to stand on the " + what)
    if not (x * 100 <= rest[0] < x * 100 + 100 and z * 100 <= rest[2] < z * 100 + 100 and
            top + 100 < rest[1] < top + 250):
        raise Failure("the player stands at %s, not on the %s (its top near %d)" % (rest, what, top))
    screen.shot("8_on_the_" + what.replace(" ", "_"))
    screen.keep()
    for road in ("Space", "the jump button"):
        seen = len(reports(events))

        def press():
            if road == "Space":
                subprocess.run(["xdotool", "mousemove", "640", "300", "keydown", "space", "sleep", "0.2",
                                "keyup", "space"], check=True)
            else:
                click(*JUMP_BUTTON)

        # A jump's height follows the frame rate (its speed is given per
        # frame): some 30 units at 10 frames a second, a few at the 6 of a
        # loaded machine, none at 4. At rest the body reports no position at
        # all: the press is made again until a jump shows.
        def lifted():
            alive()
            if any(p[1] >= rest[1] + 3 for p in reports(events)[seen:]):
                return True
            press()
            return False
        try:
            wait_for("a jump from the %s by %s" % (what, road), lifted, 30, step=1.0)
        except Failure:
            screen.shot("8_no_jump_from_the_" + what.replace(" ", "_"))
            screen.keep()
            raise
        back = resting(events, alive, "the player back on the " + what)
        if abs(back[1] - rest[1]) > 15:  # it may rest a few units over what holds it
            raise Failure("after the jump by %s the player stands at %s, not on the %s (%s)" %
                          (road, back, what, rest))
        rest = back
    print("stage: jumps from the", what)


def walking(events, seconds):
    """The distinct positions the client reports in the next seconds."""
    seen = len(reports(events))
    time.sleep(seconds)  # a span of reports to count, not a wait for the client
    return len(set(reports(events)[seen:]))


def keys_elsewhere(screen, events, alive):
    """W let go while another window has the keyboard (given to it, or under
    the pointer): the walk ends all the same; a press and release of W in the
    game then walks and ends."""
    other = OtherWindow()
    try:
        for road in ("the keyboard given to another window", "the pointer over another window"):
            resting(events, alive, "the player standing before W")
            subprocess.run(["xdotool", "mousemove", "640", "300", "keydown", "w", "sleep", "0.3"], check=True)
            if road.startswith("the keyboard"):
                other.take_keyboard()
                subprocess.run(["xdotool", "keyup", "w"], check=True)
            else:
                subprocess.run(["xdotool", "mousemove", *map(str, other.middle()), "sleep", "0.1", "keyup", "w",
                                "sleep", "0.1", "mousemove", "640", "300"], check=True)
            alive()
            resting(events, alive, "the walk to end after W was let go (%s)" % road, 10)
            screen.shot("9_w_let_go_elsewhere")
            moves = walking(events, 3)
            if moves > 1:
                raise Failure("the player walks on (%d positions in 3 s) after W was let go with %s" %
                              (moves, road))
            other.keyboard_follows_pointer()
            # A press and release of W in the game: a walk, and its end.
            seen = len(reports(events))
            subprocess.run(["xdotool", "mousemove", "640", "300", "keydown", "w", "sleep", "0.5", "keyup", "w"],
                           check=True)
            if len(set(reports(events)[seen:])) < 2:
                wait_for("the walk of W held in the game", lambda: alive() or len(set(reports(events)[seen:])) > 1,
                         10)
            resting(events, alive, "the walk to end after W was let go in the game", 10)
            moves = walking(events, 3)
            if moves > 1:
                raise Failure("the player walks on (%d positions in 3 s) after W was pressed and let go in the game"
                              % moves)
        screen.shot("9_w_in_the_game")
        screen.keep()
    finally:
        other.close()
    print("stage: keys let go elsewhere")


# The stages in parts that run apart, each its own ctest entry with its own
# peer, data folder and screenshots folder (local_world_e2e_<part>): items (the
# safe zone, the arrow, the bag to the hotbar, the furnace), guide (its
# first step, then the new start that goes on from what the game kept) and
# body (jumps from a fence post, then from a door after a new start over it;
# W let go while another window had the keyboard).
PARTS = ("items", "guide", "body")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--resources", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--part", required=True, choices=PARTS)
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("local_world_e2e: no DISPLAY (run it under xvfb-run)")
        return 1
    out = os.path.join(args.out, "local_world_e2e_" + args.part)
    os.makedirs(out, exist_ok=True)
    symbols = subprocess.run(["nm", "-C", "--defined-only", args.program], capture_output=True).stdout
    if b"FightBase::" not in symbols:
        print("SKIP: this build has no fight module, so the world does not start")
        return SKIP
    run = tempfile.mkdtemp(prefix="cubeclient-local-")
    data = os.path.join(run, "data")
    os.makedirs(data)
    procs = []
    screen = Screen(out)
    try:
        seed_options(args.resources, data)
        # The guide's part plays without the safe zone, where the sapling
        # could not be planted before a walk out of it.
        zone = 1 if args.part == "items" else 0
        if args.part == "body":
            write_footings(os.path.join(run, "world.json"))
            peer, events, env = start_peer(run, "", procs, zone, arrival("fence post"))
            client, alive, shot = enter_world(args, run, screen, events, env, data)
            procs.append(client)
            jumps(screen, events, alive, "fence post")
            keys_elsewhere(screen, events, alive)
            # The game and the local world start again, the player over the door.
            client.terminate()
            client.wait(timeout=60)
            peer.terminate()
            peer.wait(timeout=60)
            peer, events, env = start_peer(run, "2", procs, zone, arrival("door"))
            client, alive = sign_in_again(args, run, screen, events, env, data, procs)
            jumps(screen, events, alive, "door")
            shutil.rmtree(run, ignore_errors=True)
            return 0
        peer, events, env = start_peer(run, "", procs, zone)
        client, alive, shot = enter_world(args, run, screen, events, env, data)
        procs.append(client)
        if args.part == "items":
            safe_zone(screen, events, alive)
            arrow(screen, events, alive)
            bag_to_hotbar(screen, events, alive)
            furnace(screen, events, alive)
            shutil.rmtree(run, ignore_errors=True)
            return 0
        step1, step2 = guide_first_step(screen, events, alive, data)

        # The game and the local world end and start again.
        client.terminate()
        client.wait(timeout=60)
        peer.terminate()
        peer.wait(timeout=60)
        peer, events, env = start_peer(run, "2", procs, zone)
        wait_for("the kept world", lambda: events.find(lambda e: e.get("ev") == "kept" and
                                                          e.get("what") == "restored"), 30)
        client, alive = sign_in_again(args, run, screen, events, env, data, procs)

        def resumed():
            alive()
            shot = screen.shot("6_guide_resumed")
            card = shot.pixels(*GUIDE_CARD)
            return distance(card, step2) < len(card) // 20 and distance(card, step1) > len(card) // 10 and shot
        wait_for("the guide's card at the second step after the new start", resumed, 120)
        screen.keep()
        print("stage: the guide goes on from its step after a new start")
        # Kept only when a stage fails, for its files.
        shutil.rmtree(run, ignore_errors=True)
        return 0
    except Failure as e:
        print("FAILED:", e)
        screen.keep()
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
