#!/usr/bin/env python3
"""The game played end to end: the real cubeclient against the local test peer
in the X display of $DISPLAY (1280 x 720 window), driven with injected X input
(xdotool): start screen, the SDK's quick-login screen (a click on its button
signs in at the peer's publisher web API and middleware, and the peer's
central server checks the session), server list, loading, the world with the HUD and the
hotbar, the choice of the control scheme, a turn of the view with the mouse,
a placement of the held planks (a click) and its dig (left button held), the
dug cube gathered into the bag, a few steps forward over the textured ground
of the local world's natural terrain, a chat line typed into the chat window
(opened with the side bar's chat button) and sent back by the peer into the
window's list, Esc closing the chat window, two Escs opening and closing the exit
dialog with the side bar kept, the store opened with P, a purchase by its buy
button and the popup's confirm (the peer takes the coins and fills the bag),
and P closing it; then the peer stopped under the playing client (its
reconnecting notice shows) and the quit through its quit button with exit
status 0 and no crash report. Then the returning player: the peer starts
again from its world file, the game starts again with the same data folder,
offers the stored account ("欢迎回来") and its "进入游戏" signs in with the
stored token up to the server list. A last run into the world with a fresh
data folder ends, once its peer has stopped too, by the window's close button
as cleanly; before it, over that run's first choice of the control scheme,
Esc opens the exit dialog, whose 继续游戏 gives the choice back and whose
退出游戏 ends the program with status 0; over the choice the whole HUD is hidden and the exit dialog dims
it, and after 继续游戏 and the choice the whole HUD comes back. A chat or store opened from the side bar
under the exit dialog takes its place: one Esc closes it alone. First the window's close button ends
the program with status 0 on the start screen that cannot reach a central server and on the SDK's
sign-in screen, and so does Esc on the server list. The game starts with its
stored property lists damaged (a NUL in a text, another kind of value at the
top, a file cut short, random bytes): each is moved aside as ".bad" with a
message on the terminal, and the game goes on. A
screenshot of each stage is kept in the output folder and checked for what
must be on it; the peer must see the placement (12) and the dig (13).

    play_e2e.py --program BIN --resources DIR --out DIR --part world|store|choice

The stages run in parts, each with its own peer, data folder and game
(PARTS below).

Exit status 0 on success, 1 on a failed stage, 77 when the world cannot start
in this build (the program has no fight module): the stages before the world
have then passed."""

import argparse
import ctypes
import ctypes.util
import json
import math
import os
import re
import socket
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "..", "peer", "peer.py")
SKIP = 77
# The player starts in the middle of the peer's 1000 x 1000 chunk world.
START = (800000, 7000, 800000)


# The exit dialog's lower button (退出游戏) at 1280 x 720: 315 x 129 in the
# middle, a button's height below the centre line.
EXIT_QUIT = (482, 424, 315, 129)
# The reconnecting notice at 1280 x 720: its message inside its board
# (340 x 130 to 940 x 510), and its quit button (the exit dialog's picture,
# 220 x 90) at the board's foot.
NOTICE_TEXT = (364, 154, 552, 100)
NOTICE_QUIT = (530, 396, 220, 90)
# The chat at 1280 x 720: the side bar's chat button (top row, second from the
# right); the window (776 x 601 in the middle) with its text field (brown) and,
# over its dialog, the list of the chosen channel, the first line at its top.
CHAT_BUTTON = (1134, 46)
# The side bar's store button (商城), the top row's fourth from the right.
SHOP_BUTTON = (946, 46)
CHAT_FIELD = (405, 119, 401, 44)
CHAT_FIRST_LINE = (400, 188, 585, 20)
# The lower left box of the HUD that shows the chat lines while the window is closed.
CHAT_HUD_FIRST_LINE = (8, 626, 150, 20)
CHAT_LINE = "hello world 42"


class Failure(Exception):
    pass



class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_windows():
    """Asks every top-level window of the display to close, as a window
    manager's close button does (WM_DELETE_WINDOW); the number asked."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display to close the window")
    try:
        root = x11.XDefaultRootWindow(display)
        protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        root_ret, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x11.XQueryTree(display, root, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children),
                       ctypes.byref(count))
        windows = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        for window in windows:
            event = _ClientMessage(type=33, send_event=1, display=display, window=window, message_type=protocols,
                                   format=32)
            event.data[0] = delete
            x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        return len(windows)
    finally:
        x11.XCloseDisplay(display)


def check_clean_exit(client, out_path, how):
    """The program ended with status 0 and without a crash or sanitizer report."""
    with open(out_path, "rb") as f:
        printed = f.read().decode("utf-8", "replace")
    crashed = [line for line in printed.splitlines()
               if any(mark in line for mark in ("ERROR: AddressSanitizer", "runtime error:", "SUMMARY:",
                                                "Segmentation fault", "terminate called", "Aborted"))]
    if client.returncode != 0 or crashed:
        raise Failure("%s: exit status %s, printed:\n%s" % (how, client.returncode, printed[-4000:]))


def close_on_failed_central(program, resources, run, env, screen):
    """With no central server to reach the start screen says so; the window's
    close button then ends the program with status 0."""
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()  # nothing listens there now
    data = os.path.join(run, "data-unreachable")
    os.makedirs(data)
    out = os.path.join(run, "client-unreachable.out")
    with open(out, "wb") as client_out:
        client = subprocess.Popen([program, "--center", "127.0.0.1:%d" % port, "--announcement",
                                   "127.0.0.1:%d" % port, "--resources", resources, "--data", data],
                                  stdout=client_out, stderr=subprocess.STDOUT, env=env)
    try:
        # The status line: white letters on a dark band over the bottom of the splash.
        def refused():
            if client.poll() is not None:
                raise Failure("the client ended with status %s before its window closed" % client.returncode)
            shot = screen.shot("0_central_unreachable")
            return (shot.count((390, 664, 500, 20), white) > 150 and
                    shot.count((390, 664, 500, 20), near((0x30, 0x28, 0x20), 40)) > 2000) and shot
        wait_for("the central server's failure on the start screen", refused, 90)
        screen.keep()
        close_windows()
        wait_for("the program to end after its window closed", lambda: client.poll() is not None, 60)
        check_clean_exit(client, out, "closing the window on the failed central server's screen")
    finally:
        if client.poll() is None:
            client.kill()
            client.wait()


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


def settled(screen, name, rect, alive, what, deadline=30.0):
    """Polls screenshots until `rect` stays the same over three of them (a
    third of a second apart): what an input changed there has been drawn.
    Gives the last screenshot."""
    seen = []

    def check():
        alive()
        shot = screen.shot(name)
        part = shot.pixels(*rect)
        if seen and sum(1 for a, b in zip(seen[-1], part) if max(abs(p - q) for p, q in zip(a, b)) > 40) > \
                len(part) // 200:
            seen.clear()
        seen.append(part)
        return len(seen) >= 3 and shot
    return wait_for(what, check, deadline)


class Picture:
    """A screenshot of the root window: its RGB pixels in memory."""

    def __init__(self, ppm):
        # Binary PPM: "P6", width, height, maximum, each after white space, then the pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos)
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise Failure("unexpected screenshot format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.ppm = ppm
        self.data = ppm[pos + 1:]

    def pixels(self, x, y, w, h):
        """RGB triples of a rectangle, row by row."""
        out = []
        for row in range(y, min(y + h, self.height)):
            start = (row * self.width + x) * 3
            line = self.data[start:start + min(w, self.width - x) * 3]
            out.extend(tuple(line[i:i + 3]) for i in range(0, len(line) - 2, 3))
        return out

    def count(self, rect, match):
        return sum(1 for p in self.pixels(*rect) if match(p))


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixel layout.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class RootGrabber:
    """Reads the root window's pixels straight from the X server: the screen
    is polled many times a second while the game runs, and a tool started
    for each picture costs the machine more than the game does."""

    def __init__(self):
        x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display to take screenshots")
        number = x11.XDefaultScreen(self.display)
        self.width = x11.XDisplayWidth(self.display, number)
        self.height = x11.XDisplayHeight(self.display, number)
        self.root = x11.XDefaultRootWindow(self.display)

    def ppm(self):
        """The root window as a binary PPM."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x11.XGetImage(self.display, self.root, 0, 0, self.width, self.height, all_planes, z_pixmap)
        if not image:
            raise Failure("the X server gave no picture of the screen")
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != 0:
                raise Failure("unexpected screen format: %d bits a pixel, byte order %d" %
                              (im.bits_per_pixel, im.byte_order))
            w, h, stride = im.width, im.height, im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * h)
            shifts = [(mask & -mask).bit_length() - 1 for mask in (im.red_mask, im.green_mask, im.blue_mask)]
        finally:
            self.x11.XDestroyImage(image)
        if stride != w * 4:
            raw = b"".join(raw[row * stride:row * stride + w * 4] for row in range(h))
        # Pixels are 32-bit words, least significant byte first: each colour
        # is the byte its mask's lowest bit falls in.
        rgb = bytearray(w * h * 3)
        for i, shift in enumerate(shifts):
            rgb[i::3] = raw[shift // 8::4]
        return b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb)


class Screen:
    """Takes screenshots; the last one of each stage is kept as a PNG."""

    def __init__(self, out):
        self.out = out
        self.last = None
        self.grabber = RootGrabber()

    def shot(self, name):
        self.last = (name, Picture(self.grabber.ppm()))
        return self.last[1]

    def keep(self):
        """Writes the last picture taken to the output folder, under its name."""
        if self.last is None:
            return
        name, picture = self.last
        subprocess.run(["convert", "ppm:-", os.path.join(self.out, name + ".png")], input=picture.ppm,
                       check=True, capture_output=True)


def near(colour, tol=40):
    return lambda p: all(abs(a - b) <= tol for a, b in zip(p, colour))


def white(p):
    return min(p) >= 225


# The server list's green title band.
SERVER_LIST_BAND = (380, 30, 520, 36)
SERVER_LIST_GREEN = (0x3F, 0x7F, 0x28)


def server_list_band(shot):
    """How many pixels of the server list's title band show its green."""
    return shot.count(SERVER_LIST_BAND, near(SERVER_LIST_GREEN, 30))


def server_list_check(screen, name, alive, rows=True):
    """A check for `wait_for`: the server list shows (its title band and, with
    `rows`, the white names of its rows) on a screenshot kept as `name`."""
    def check():
        alive()
        shot = screen.shot(name)
        if server_list_band(shot) <= 8000:
            return None
        return (not rows or shot.count((440, 100, 300, 45), white) > 100) and shot
    return check


def coloured(p):
    return max(p) - min(p) > 40


def planks(p):
    """The held planks cube's wood: its colour's proportions, whatever the shade."""
    r, g, b = p
    return r >= 60 and 0.75 <= g / r <= 0.83 and 0.4 <= b / r <= 0.56


def textured(picture, rect):
    """The world drawn with its pictures, not in one flat colour (untextured or
    lost in fog): coloured pixels (grass, earth) and many different colours."""
    pixels = picture.pixels(*rect)
    share = sum(1 for p in pixels if coloured(p)) / max(1, len(pixels))
    colours = len({(r // 16, g // 16, b // 16) for r, g, b in pixels})
    return share >= 0.1 and colours >= 12


def body_bars_full(picture):
    """The status panel's hit-point, hunger and thirst bars (red, amber, blue)
    each filled over most of their width."""
    # The numbers sit over the middle of each bar: its two ends are measured.
    fills = [picture.count((x, y, 22, 6), near(colour, 50))
             for y, colour in ((26, (0xE0, 0x5A, 0x47)), (46, (0xF2, 0xB2, 0x33)), (66, (0x3C, 0x8D, 0xDA)))
             for x in (86, 148)]
    return all(n > 60 for n in fills)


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


# The view speed the placement is played at, at the least: a turn's offsets
# grow with it, and clicks right after a turn must still place.
VIEW_SPEED = 8


# The quick-login screen at 1280 x 720: the SDK's panel in the middle, its
# orange "快速游戏" button in its upper half.
QUICK_LOGIN_AREA = (340, 140, 600, 440)
QUICK_ORANGE = (255, 128, 0)


def bounding_box(picture, rect, match):
    """(x, y, w, h) of the matching pixels of the rectangle, or None."""
    x0, y0, w, h = rect
    xs, ys = [], []
    for i, p in enumerate(picture.pixels(x0, y0, w, h)):
        if match(p):
            xs.append(x0 + i % w)
            ys.append(y0 + i // w)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def write_sdk_config(path, publisher, middleware):
    """The SDK pointed at the peer's publisher web API and middleware, with the peer's test keys."""
    api = "http://127.0.0.1:%d/" % publisher
    config = {"SDK_Debug": False, "APPID": "10086", "APPKEY": "peer-app-key", "GAMEID": "7001",
              "GAMEKEY": "peer-game-key", "IsJailBreak": False, "LOGURL": api + "payrecord", "APITestURL": api,
              "APIURLs": [api, api, api], "MiddlewareURL": "http://127.0.0.1:%d/" % middleware,
              "LandingURL": "http://127.0.0.1:47231/", "AccountURL": api + "account"}
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(config, f)


def seed_options(resources, data):
    """The shipped user options, with the view speed raised to VIEW_SPEED when
    it ships lower; the program keeps a user options file it finds."""
    with open(os.path.join(resources, "config", "user_option.xml"), encoding="utf-8") as f:
        text = f.read()
    key = "视角速度"
    match = re.search("<%s>(\\d+)</%s>" % (key, key), text)
    if not match:
        raise Failure("the shipped user options have no view speed")
    speed = max(int(match.group(1)), VIEW_SPEED)
    text = text[:match.start(1)] + str(speed) + text[match.end(1):]
    with open(os.path.join(data, "user_option.xml"), "w", encoding="utf-8") as f:
        f.write(text)
    print("view speed", speed)


def damage_property_lists(data):
    """Stored property lists of the program, each damaged another way; the
    paths, for the check that each was set aside and named on the terminal."""
    def plist(entries):
        # A binary property list of one dictionary whose values are encoded objects.
        objs = [b"\xd0"]
        body = b""
        refs_keys, refs_vals = [], []
        for key, value in entries:
            refs_keys.append(len(objs))
            objs.append(bytes([0x50 | len(key)]) + key)
            refs_vals.append(len(objs))
            objs.append(value)
        objs[0] = bytes([0xD0 | len(entries)]) + bytes(refs_keys + refs_vals)
        offsets = []
        for o in objs:
            offsets.append(8 + len(body))
            body += o
        return (b"bplist00" + body + bytes(offsets) + bytes(6) + b"\x01\x01" +
                (len(objs)).to_bytes(8, "big") + bytes(8) + (8 + len(body)).to_bytes(8, "big"))

    text = "x\0y\u4e2d".encode("utf-16-be")
    whole = plist([(b"vz_accountname", b"\x52ab")])
    keychain = data + "-keychain"
    os.makedirs(os.path.join(data, "Preferences"), mode=0o700, exist_ok=True)
    os.makedirs(keychain, mode=0o700, exist_ok=True)
    rng = __import__("random").Random(71)
    damaged = {
        # A text holding a NUL: libplist stopped the program on it.
        os.path.join(data, "userData.plist"): plist([(b"a", bytes([0x60 | len(text) // 2]) + text)]),
        os.path.join(data, "Preferences", "quenrix-userinfo.plist"):
            b'<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>',
        os.path.join(keychain, "cubeclient.device.plist"): whole[:len(whole) // 2],
        os.path.join(keychain, "cubeclient.sdk.accounts.plist"): bytes(rng.randrange(256) for _ in range(300)),
    }
    for path, content in damaged.items():
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(content)
    return sorted(damaged)


def check_set_aside(paths, out_path):
    """Each damaged file moved to "<file>.bad" and named on the terminal."""
    with open(out_path, "rb") as f:
        printed = f.read().decode("utf-8", "replace")
    for path in paths:
        if not os.path.exists(path + ".bad"):
            raise Failure("%s was not set aside; printed:\n%s" % (path, printed[-4000:]))
        said = "property list %s is damaged" % path
        if said not in printed or "moved to %s.bad" % path not in printed:
            raise Failure("no word of %s on the terminal; printed:\n%s" % (path, printed[-4000:]))


# The store's goods: sticks, 8 a batch for 10 coins, of the player's 100.
GOODS = "[[6001, 8, 10, 0, 2, 1]]"
COINS = 100
# The store at 1280 x 720 (its panel at 15, 46): the green buy button of the
# first goods, and the confirm button of the purchase popup (its picture over
# the middle of the goods).
STORE_BUY = (178, 367, 86, 49)
BUY_GREEN = (92, 168, 60)
STORE_POPUP = (414, 214, 452, 397)
POPUP_CONFIRM = (474, 514, 110, 60)
# The fourth hotbar cell (bag slot 3, the first free one, where a purchase goes).
HOTBAR_FOURTH = (728, 630, 60, 58)


def start_peer(run, tag, procs, world="world.json"):
    """The test peer with every role the play needs; its events, its ports and
    the client's environment (the SDK pointed at the peer)."""
    events_path = os.path.join(run, "events%s.jsonl" % tag)
    with open(events_path, "wb") as ev_out:
        peer = subprocess.Popen([sys.executable, PEER, "--serve", "--central", "--web", "--publisher",
                                 "--middleware", "--no-stdin", "--keep", os.path.join(run, world),
                                 "--bag", "--store", GOODS, "--coins", str(COINS), "--natural",
                                 "--log", os.path.join(run, "peer%s.log" % tag), "--world", "1000",
                                 "--bounds", "--map-type", "0", "--locate", *map(str, START), "--announcement", ""],
                                stdout=ev_out, stderr=subprocess.DEVNULL)
    procs.append(peer)
    events = Events(events_path)
    listening = wait_for("the peer", lambda: events.find(lambda e: e.get("ev") == "listening"), 30)[0]
    sdk_config = os.path.join(run, "sdk_config%s.json" % tag)
    write_sdk_config(sdk_config, listening["publisher"], listening["middleware"])
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", CUBECLIENT_SDK_CONFIG=sdk_config)
    return peer, events, listening, env


def start_client(args, run, data, listening, env, tag, procs):
    """The program pointed at the peer; its process and the file of what it printed."""
    out_path = os.path.join(run, "client%s.out" % tag)
    with open(out_path, "wb") as client_out:
        client = subprocess.Popen([args.program, "--center", "127.0.0.1:%d" % listening["central"],
                                   "--announcement", "127.0.0.1:%d" % listening["web"],
                                   "--resources", args.resources, "--data", data],
                                  stdout=client_out, stderr=subprocess.STDOUT, env=env)
    procs.append(client)
    return client, out_path


def centre(rect):
    return str(rect[0] + rect[2] // 2), str(rect[1] + rect[3] // 2)


def red_text(p):
    return p[0] > 180 and p[1] < 120 and p[2] < 120


def lose_the_server(peer, client, screen, name):
    """Stops the peer under the playing client and waits for the reconnecting
    notice: its red message in its board, then the board (the green band at its
    top) half a second later, with its red quit button."""
    peer.terminate()
    peer.wait(timeout=30)

    def notice():
        if client.poll() is not None:
            raise Failure("the client ended with status %s when its server went" % client.returncode)
        shot = screen.shot(name)
        return (shot.count(NOTICE_TEXT, red_text) > 100 and
                shot.count((360, 136, 560, 18), near((0x3F, 0x7F, 0x28), 30)) > 4000 and
                shot.count(NOTICE_QUIT, red_text) * 3 > NOTICE_QUIT[2] * NOTICE_QUIT[3] and shot)
    wait_for("the reconnecting notice after the server went", notice, 60)
    screen.keep()


def reach_world(args, screen, client, events):
    """From the start screen through the quick login, the server list and the
    loading into the world with its HUD (the control scheme chosen on the way);
    SKIP when this build cannot start the world."""
    if reach_choice(args, screen, client, events) == SKIP:
        return SKIP
    choose_scheme(screen, client)
    return None


def reach_choice(args, screen, client, events):
    """From the start screen to the first entry's choice of the control scheme
    over the world; SKIP when this build cannot start the world."""
    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    reach_server_list(screen, client, events)
    return enter_from_list(args, screen, client, events, alive)


def reach_quick_login(screen, client):
    """The start screen, then the SDK's quick-login screen over it: the box
    of its orange button."""
    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    # 1. The start screen: the title in white over the dark splash.
    def splash():
        alive()
        shot = screen.shot("1_start_screen")
        return shot.count((460, 480, 360, 80), white) > 1500 and shot
    wait_for("the start screen", splash, 60, step=0.05)
    screen.keep()
    print("stage: start screen")

    # The SDK's quick-login screen over the start screen: its orange
    # button; a click on it signs in, and the central server accepts the
    # session the middleware made.
    def quick_button():
        alive()
        shot = screen.shot("1_quick_login")
        box = bounding_box(shot, QUICK_LOGIN_AREA, near(QUICK_ORANGE, 30))
        return box if box and box[2] > 100 and box[3] > 20 else None
    box = wait_for("the quick-login screen", quick_button, 90)
    screen.keep()
    print("stage: quick-login screen")
    return box


def reach_server_list(screen, client, events):
    """From the start screen through the quick login to the server list."""
    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    box = reach_quick_login(screen, client)
    subprocess.run(["xdotool", "mousemove", str(box[0] + box[2] // 2), str(box[1] + box[3] // 2), "click", "1"],
                   check=True)
    session = wait_for("the central server's check of the session",
                       lambda: events.find(lambda e: e.get("ev") == "central session"), 60)[0]
    if not session.get("valid"):
        raise Failure("the central server refused the session of the quick login")
    print("stage: signed in through quick login")

    # The server list: the green title band and the white names of the rows.
    wait_for("the server list request", lambda: events.find(served("server list")), 60)

    wait_for("the server list", server_list_check(screen, "2_server_list", alive), 60)
    screen.keep()
    print("stage: server list")


def enter_from_list(args, screen, client, events, alive):
    """A row of the server list entered, the loading, the world and its
    first choice of the control scheme; SKIP when this build cannot start
    the world."""
    # 3. A double click on the first row enters its server: the loading bar.
    subprocess.run(["xdotool", "mousemove", "600", "123", "click", "--repeat", "2", "--delay", "150", "1"],
                   check=True)

    def loading():
        alive()
        shot = screen.shot("3_loading")
        band = server_list_band(shot)
        tip = shot.count((200, 620, 880, 40), white)
        return band < 500 and tip > 200 and shot
    try:
        wait_for("the loading bar", loading, 20)
    except Failure:
        # On a loaded machine the two clicks may come too far apart for a
        # double click: the row is then selected, and OK enters it.
        subprocess.run(["xdotool", "mousemove", "638", "664", "click", "1"], check=True)
        wait_for("the loading bar", loading, 60)
    screen.keep()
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

    # The first time in the game the player picks how to move: the choice
    # (dark panel, green OK button) lies over the world, the HUD hidden
    # under it, until it is confirmed. The keys scheme (right), then OK.
    def choice():
        alive()
        shot = screen.shot("4_scheme_choice")
        return scheme_choice(shot) and shot
    wait_for("the choice of the control scheme", choice, 60)
    screen.keep()
    return None


def scheme_choice(shot):
    """The choice of the control scheme: its dark panel and its green OK button."""
    panel = shot.count((360, 150, 70, 200), near((48, 63, 78), 12))
    ok = shot.count((600, 525, 80, 36), near((93, 170, 60), 20))
    return panel > 10000 and ok > 1500


def choose_scheme(screen, client):
    """The keys scheme (right) chosen on the open choice, then OK; the world
    with its HUD and its full bars."""
    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    subprocess.run(["xdotool", "mousemove", "760", "452", "click", "1", "sleep", "0.3",
                    "mousemove", "638", "543", "click", "1"], check=True)

    def chosen():
        alive()
        shot = screen.shot("4_scheme_chosen")
        return shot.count((360, 150, 70, 200), near((48, 63, 78), 12)) < 1000 and shot
    wait_for("the choice to close", chosen, 60)
    screen.keep()
    print("stage: control scheme chosen")

    def world():
        alive()
        shot = screen.shot("4_world_hud")
        strip = shot.count((440, 625, 400, 70), near((0x2B, 0x3A, 0x4A), 30))
        cells = shot.count((440, 625, 400, 70), near((0x4E, 0x6A, 0x86), 30))
        exp = shot.count((428, 700, 423, 17), near((0x12, 0x1A, 0x22), 30))
        return strip > 4000 and cells > 300 and exp > 1000 and shot
    wait_for("the HUD and hotbar over the world", world, 120)
    screen.keep()

    # The status panel's hit-point, hunger and thirst bars (upper left)
    # filled with the values the server gives as the player arrives.
    def bars():
        alive()
        shot = screen.shot("4_world_hud")
        return body_bars_full(shot) and shot
    wait_for("full hit-point, hunger and thirst bars", bars, 60)
    screen.keep()
    print("stage: world with HUD and hotbar")


# The exit dialog's upper button (继续游戏) at 1280 x 720.
EXIT_CONTINUE = (482, 166, 315, 129)


def status_panel(shot):
    """The status panel's red hit-point bar (upper left), at both its ends."""
    return min(shot.count((x, 26, 22, 6), near((0xE0, 0x5A, 0x47), 50)) for x in (86, 148))


def jump_button(shot):
    """The white arrow of the side bar's jump button (lower right)."""
    return shot.count((1110, 550, 100, 100), white)


def hud_hidden(shot):
    """Neither the status panel nor the jump button shows."""
    return status_panel(shot) < 20 and jump_button(shot) < 300


def exit_over_choice(screen, client, client_out):
    """Esc over the open choice of the control scheme (over the whole HUD
    hidden): the exit dialog over it, without the side bar, the choice dimmed
    under it; 继续游戏 gives the choice back over the hidden HUD; Esc again,
    and 退出游戏 ends the program with status 0."""
    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    shot = settled(screen, "12_choice_alone", (0, 0, 1280, 720), alive, "the choice over the world")
    if not hud_hidden(shot):
        raise Failure("the HUD shows around the choice of the control scheme: status panel %d, jump button %d"
                      % (status_panel(shot), jump_button(shot)))

    def dialog(name):
        def check():
            alive()
            shot = screen.shot(name)
            quit_red = shot.count(EXIT_QUIT, red_text)
            go_on = shot.count(EXIT_CONTINUE, near((92, 168, 60), 30))
            # The side bar's rows right of the choice's panel.
            side_bar = shot.count((945, 15, 320, 140), near((0x2E, 0x3E, 0x51), 12))
            # The choice dimmed: its slate panel and, below 退出游戏, its green 确定.
            choice_slate = shot.count((360, 150, 70, 200), near((48, 63, 78), 12))
            choice_ok = shot.count((600, 556, 80, 14), near((93, 170, 60), 20))
            return (quit_red > 8000 and go_on > 8000 and side_bar < 500 and choice_slate < 1000 and
                    choice_ok < 50 and hud_hidden(shot) and shot)
        return check

    def choice_again():
        alive()
        shot = screen.shot("12_choice_again")
        return scheme_choice(shot) and shot.count(EXIT_QUIT, red_text) < 500 and hud_hidden(shot) and shot

    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the exit dialog over the choice", dialog("12_exit_over_choice"), 60)
    screen.keep()
    subprocess.run(["xdotool", "mousemove", *centre(EXIT_CONTINUE), "click", "1"], check=True)
    wait_for("继续游戏 to give the choice back", choice_again, 60)
    screen.keep()
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the exit dialog over the choice again", dialog("12_exit_over_choice_again"), 60)
    subprocess.run(["xdotool", "mousemove", *centre(EXIT_QUIT), "click", "1"], check=True)
    wait_for("退出游戏 over the choice to end the program", lambda: client.poll() is not None, 60)
    check_clean_exit(client, client_out, "quitting through the exit dialog over the choice")


def place_dig_walk(screen, events, alive):
    """A placement, its dig, the dug cube gathered and a few steps over the ground."""
    # 5. A placement. A drag with the left button turns the view down, to
    # the ground before the player; a click on the middle of the view puts
    # the held cube (planks, the first hotbar cell) against the aimed face.
    # The player stands where the server placed them, so the ground before
    # them is known; should it be out of reach (five cubes) nothing is
    # placed, so the view turns further down and the click is tried again.
    def turn_down():
        drag = ["mousemove", "1000", "150", "mousedown", "1"]
        for y in range(170, 191, 20):
            drag += ["mousemove", "1000", str(y), "sleep", "0.03"]
        subprocess.run(["xdotool", *drag, "mouseup", "1"], check=True)
    # Around the aimed cube: 160 x 120 pixels about the pointer. The new
    # cube lies against whichever face was aimed at, so it covers a part
    # of them, not always the pixels under the pointer (a cube within
    # reach is over 100 pixels wide).
    aim = (560, 440, 160, 120)
    # A few small turns: looking too steeply down aims at the cube under the
    # player's own feet, where nothing may be placed.
    for attempt in range(10):
        turn_down()
        before = screen.shot("5_before_placing")
        screen.keep()
        subprocess.run(["xdotool", "mousemove", "640", "500", "sleep", "0.5", "click", "1"], check=True)
        try:
            wait_for("a placement", lambda: events.find(served("insert echo")), 8)
            break
        except Failure:
            if attempt == 9:
                raise
    ground = before
    inserts = events.find(lambda e: e.get("id") == 12 and "fields" in e)
    if not inserts or inserts[-1]["fields"].get("type") != 5:
        raise Failure("the peer saw no placement message (12) of the held planks: %r" % inserts)
    if before.count(aim, planks) > len(before.pixels(*aim)) // 10:
        raise Failure("wood at the aim before the placement")

    def placed():
        alive()
        shot = screen.shot("5_placed")
        return shot.count(aim, planks) >= len(shot.pixels(*aim)) // 4 and shot
    wait_for("the placed planks on screen", placed, 60)
    screen.keep()
    print("stage: placed")

    # 6. A dig: the left button held on the placed cube until it breaks.
    # A hold that breaks nothing is let go and tried again, as a player would.
    for attempt in range(4):
        subprocess.run(["xdotool", "mousemove", "640", "500", "mousedown", "1"], check=True)
        try:
            wait_for("a dig", lambda: events.find(served("dig echo")), 25)
            break
        except Failure:
            if attempt == 3:
                raise
        finally:
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
    digs = events.find(lambda e: e.get("id") == 13 and "fields" in e)
    spot = {k: inserts[-1]["fields"][k] for k in "xyz"}
    if not digs or {k: digs[-1]["fields"][k] for k in "xyz"} != spot:
        raise Failure("the peer saw no dig message (13) of the placed cube %r: %r" % (spot, digs))

    def dug():
        alive()
        shot = screen.shot("6_dug")
        return shot.count(aim, planks) <= len(shot.pixels(*aim)) // 10 and shot
    wait_for("the dug cube to leave the screen", dug, 60)
    screen.keep()
    print("stage: dug")

    # 6b. Digging gathers: the peer drops what the cube gives, and the
    # client asks to pick it up when the player stops (a released key):
    # a short step towards it until the peer puts the item in the bag.
    wait_for("the dug cube's drop", lambda: events.find(served("dig drop")), 60)

    # The drop lies where the cube was; the pickup reaches 300 units from
    # the eye, so the player must stand almost on it. On a loaded machine
    # one step can go past it: a step that leaves it farther away turns
    # the next steps round (forward, back).
    def states():
        return [e["fields"]["ints"] for e in events.find(lambda e: e.get("id") == 7 and "fields" in e)]
    drop_at = (spot["x"] * 100 + 50, spot["z"] * 100 + 50)
    steps = {"key": "w", "last": None}

    def gathered():
        alive()
        if events.find(served("gathered")):
            return True
        seen = states()
        if seen:
            away = math.hypot(seen[-1][2] - drop_at[0], seen[-1][4] - drop_at[1])
            if steps["last"] is not None and away > steps["last"] + 1:
                steps["key"] = "s" if steps["key"] == "w" else "w"
            steps["last"] = away
        key = steps["key"]
        subprocess.run(["xdotool", "keydown", key, "sleep", "0.1", "keyup", key], check=True)
        return False
    wait_for("the dug cube to reach the bag", gathered, 90, step=1.0)
    print("stage: gathered")
    # 7. A few steps forward: the position the client reports moves.
    before = wait_for("a position report", states, 60)[-1]
    subprocess.run(["xdotool", "mousemove", "640", "300", "keydown", "w"], check=True)
    time.sleep(1.5)  # how long the key is held, not a wait for the client
    subprocess.run(["xdotool", "keyup", "w"], check=True)
    # ints: state, action, x, y, z (engine units); walking moves x or z.
    wait_for("a report of a new position",
             lambda: any((s[2], s[4]) != (before[2], before[4]) for s in states()), 60)
    walked = screen.shot("7_walked")
    screen.keep()
    # The player waits at the placed position until the ground has loaded and
    # then stands on it: the ground lies 60 to 67 cubes high (6000 to 6700
    # units), so no report may come from far below it.
    lowest = min(s[3] for s in states())
    if lowest < 5000:
        raise Failure("the player fell through the ground (y down to %d)" % lowest)
    # The start screen's loading bar (its dark track and green fill, left of
    # the hotbar) is gone once the game has started.
    bar = walked.count((205, 664, 215, 14),
                       lambda p: near((0x0E, 0x15, 0x1C), 12)(p) or near((0x8F, 0xD1, 0x6A), 20)(p))
    if bar > 500:
        raise Failure("the loading bar is still on screen in the world")
    # A minute in the world makes the player a little hungry and thirsty:
    # the bars stay nearly full.
    if not body_bars_full(walked):
        raise Failure("the hit-point, hunger or thirst bar emptied while playing")
    # The ground right of the direction pad and above the hotbar, seen from
    # where the player stood before placing (the walk may end facing a wall).
    if not textured(ground, (420, 250, 860, 360)):
        raise Failure("the world is drawn in one flat colour")
    print("stage: walked")


def chat_esc_store(screen, events, alive):
    """The chat window, Esc twice and the store."""
    # 8. Chat: the side bar's chat button opens the chat window; a click
    # on its field, a typed line and Return send the line; the peer sends
    # it to every player in range, the sender included, and it shows in
    # the window's list. Esc closes the window and gives the HUD back,
    # where the line stays in the chat box.
    field_brown = near((155, 126, 108), 16)

    def side_rows(shot):
        """The slate of the side bar's first and second rows of buttons (upper right)."""
        slate = near((0x2E, 0x3E, 0x51), 12)
        return shot.count((625, 15, 640, 60), slate), shot.count((625, 98, 640, 60), slate)

    def dark_letters(shot):
        return shot.count(CHAT_FIELD, lambda p: max(p) < 70)

    def chat_open():
        alive()
        shot = screen.shot("8_chat_window")
        return shot.count(CHAT_FIELD, field_brown) > 10000 and shot
    subprocess.run(["xdotool", "mousemove", str(CHAT_BUTTON[0]), str(CHAT_BUTTON[1]), "click", "1"], check=True)
    opened = wait_for("the chat window", chat_open, 60)
    screen.keep()
    if opened.count(CHAT_FIRST_LINE, white) > 20:
        raise Failure("a line in the chat window before one was sent")
    field_x, field_y = CHAT_FIELD[0] + CHAT_FIELD[2] // 2, CHAT_FIELD[1] + CHAT_FIELD[3] // 2
    subprocess.run(["xdotool", "mousemove", str(field_x), str(field_y), "click", "1"], check=True)

    # The field takes the keys once the click has reached it: the typed
    # text shows in dark letters on its brown (beyond its dark edges).
    empty_field = dark_letters(opened)

    def typed():
        alive()
        shot = screen.shot("8_chat_typed")
        return dark_letters(shot) > empty_field + 100 and shot
    subprocess.run(["xdotool", "sleep", "0.5", "type", "--delay", "60", CHAT_LINE], check=True)
    wait_for("the typed line in the chat field", typed, 60)
    screen.keep()
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_for("the peer to send the chat line back",
             lambda: alive() or events.find(lambda e: served("chat")(e) and e.get("text") == CHAT_LINE), 60)

    def echoed():
        alive()
        shot = screen.shot("8_chat_echo")
        return shot.count(CHAT_FIRST_LINE, white) > 80 and shot
    wait_for("the chat line in the chat window", echoed, 60)
    screen.keep()
    subprocess.run(["xdotool", "key", "Escape"], check=True)

    def chat_closed():
        alive()
        shot = screen.shot("8_chat_closed")
        return (shot.count(CHAT_FIELD, field_brown) < 500 and side_rows(shot)[0] > 15000 and
                shot.count(CHAT_HUD_FIRST_LINE, white) > 40 and shot)
    wait_for("the chat window to close on Esc with the side bar back and the line in the chat box",
             chat_closed, 60)
    screen.keep()
    print("stage: chat")

    # 9. Esc opens the exit dialog with the side bar's second row, a second
    # Esc closes it and gives back the HUD as it was: the side bar's first
    # row (slate buttons, upper right) stays, the second row goes.
    first_before, _ = side_rows(screen.shot("9_before_esc"))
    if first_before < 3000:
        raise Failure("no side bar before Esc")
    subprocess.run(["xdotool", "mousemove", "640", "300", "key", "Escape"], check=True)
    wait_for("the exit dialog and the side bar's second row",
             lambda: alive() or side_rows(screen.shot("9_exit_dialog"))[1] > 3000, 60)
    subprocess.run(["xdotool", "key", "Escape"], check=True)

    def hud_back():
        alive()
        shot = screen.shot("9_exit_closed")
        first, second = side_rows(shot)
        return second < 500 and first > first_before * 0.8 and shot
    wait_for("the exit dialog to close with the side bar kept", hud_back, 60)
    screen.keep()
    print("stage: Esc twice")

    # 9a. A window opened from the side bar under the exit dialog takes the
    # dialog's place: 聊天 (a click) and 商城 (a click) each open their
    # window and the dialog goes; one Esc then closes that window alone, and
    # the dialog does not come back.
    def no_exit_dialog(shot):
        return shot.count(EXIT_QUIT, red_text) < 500 and shot.count(EXIT_CONTINUE, near((92, 168, 60), 30)) < 500

    for name, button, opened in (("chat", CHAT_BUTTON, lambda shot: shot.count(CHAT_FIELD, field_brown) > 10000),
                                 ("store", SHOP_BUTTON, lambda shot: shot.count(STORE_BUY, near(BUY_GREEN, 30)) > 1500)):
        subprocess.run(["xdotool", "mousemove", "640", "300", "key", "Escape"], check=True)
        wait_for("the exit dialog before the side bar's %s button" % name,
                 lambda: alive() or screen.shot("9a_exit_for_" + name).count(EXIT_QUIT, red_text) > 8000, 60)
        subprocess.run(["xdotool", "mousemove", str(button[0]), str(button[1]), "click", "1"], check=True)

        def window_for_dialog(name=name, opened=opened):
            alive()
            shot = screen.shot("9a_%s_from_exit_dialog" % name)
            return opened(shot) and no_exit_dialog(shot) and shot
        wait_for("the %s in the exit dialog's place" % name, window_for_dialog, 60)
        screen.keep()
        subprocess.run(["xdotool", "mousemove", "640", "300", "key", "Escape"], check=True)

        def closed_alone(name=name, opened=opened):
            alive()
            shot = screen.shot("9a_%s_closed_by_esc" % name)
            return not opened(shot) and side_rows(shot)[0] > first_before * 0.8 and shot
        shot = wait_for("Esc to close the %s" % name, closed_alone, 60)
        # A dialog that came back would show on the frames after the window went.
        shot = settled(screen, "9a_%s_closed_by_esc" % name, EXIT_QUIT, alive, "the screen after the %s" % name)
        screen.keep()
        if not no_exit_dialog(shot):
            raise Failure("the exit dialog came back when Esc closed the %s opened from under it" % name)
    print("stage: windows from under the exit dialog")

    # 9b. The store: P opens it over the hidden HUD; the first goods' buy
    # button opens the purchase popup, whose confirm buys one batch: the
    # peer takes the coins and puts the sticks into the bag. P closes it.
    hotbar_before = screen.shot("9b_before_store").pixels(*HOTBAR_FOURTH)
    subprocess.run(["xdotool", "mousemove", "640", "300", "key", "p"], check=True)

    def store_with_goods():
        alive()
        shot = screen.shot("9b_store")
        return shot.count(STORE_BUY, near(BUY_GREEN, 30)) > 1500 and shot
    store_open = wait_for("the store with the goods' buy button", store_with_goods, 60)
    screen.keep()
    # Only the slot with goods offers a buy button.
    if store_open.count((STORE_BUY[0] + 203, STORE_BUY[1], STORE_BUY[2], STORE_BUY[3]), near(BUY_GREEN, 30)) > 100:
        raise Failure("an empty slot of the store shows a buy button")
    subprocess.run(["xdotool", "mousemove", *centre(STORE_BUY), "click", "1"], check=True)

    def popup():
        alive()
        shot = screen.shot("9b_purchase_popup")
        before, now = store_open.pixels(*STORE_POPUP), shot.pixels(*STORE_POPUP)
        changed = sum(1 for a, b in zip(before, now) if max(abs(x - y) for x, y in zip(a, b)) > 40)
        return changed > len(now) // 4 and shot
    wait_for("the purchase popup", popup, 60)
    screen.keep()
    subprocess.run(["xdotool", "mousemove", *centre(POPUP_CONFIRM), "click", "1"], check=True)
    bought = wait_for("the purchase", lambda: alive() or events.find(served("purchase")), 60)[0]
    if bought.get("item") != 6001 or bought.get("count") != 8 or bought.get("coins") != COINS - 10:
        raise Failure("the purchase was not the batch of sticks for 10 coins: %r" % bought)
    if len(events.find(served("purchase"))) != 1:
        raise Failure("one confirm bought more than once")
    subprocess.run(["xdotool", "key", "p"], check=True)
    wait_for("the store to close with the side bar back",
             lambda: alive() or side_rows(screen.shot("9b_store_closed"))[0] > first_before * 0.8, 60)
    screen.keep()

    # The client's bag took the batch: the fourth hotbar cell, empty before,
    # shows the sticks.
    def sticks_in_hotbar():
        alive()
        now = screen.shot("9b_sticks_in_hotbar").pixels(*HOTBAR_FOURTH)
        changed = sum(1 for a, b in zip(hotbar_before, now) if max(abs(x - y) for x, y in zip(a, b)) > 40)
        return changed > len(now) // 10
    wait_for("the bought sticks in the hotbar", sticks_in_hotbar, 60)
    screen.keep()
    print("stage: store")


def quit_and_return(args, run, data, screen, peer, client, client_out, procs):
    """The server gone under the playing client, the quit through its notice,
    and the returning player on the same data folder."""
    # 10. The server goes away: the reconnecting notice shows, with its
    # own quit button (Esc opens no exit dialog over it). Quitting through
    # it ends the program with status 0 and nothing on the terminal,
    # though a reconnection is pending.
    lose_the_server(peer, client, screen, "10_link_lost")
    x, y = NOTICE_QUIT[0] + NOTICE_QUIT[2] // 2, NOTICE_QUIT[1] + NOTICE_QUIT[3] // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
    wait_for("the program to end", lambda: client.poll() is not None, 60)
    check_clean_exit(client, client_out, "quitting through the reconnecting notice with the server gone")
    print("stage: quit through the reconnecting notice with the server gone")

    # 11. The returning player: the local world starts again from its world
    # file; the game, started again with the same data folder,
    # offers the stored account ("欢迎回来": the account in a white field
    # above the orange "进入游戏"), whose token still signs in.
    peer, events, listening, env = start_peer(run, "2", procs)
    if not events.find(lambda e: e.get("ev") == "kept" and e.get("what") == "restored"):
        wait_for("the local world to read its world file",
                 lambda: events.find(lambda e: e.get("ev") == "kept" and e.get("what") == "restored"), 30)
    client, client_out = start_client(args, run, data, listening, env, "2", procs)

    def alive():
        if client.poll() is not None:
            raise Failure("the client ended with status %s" % client.returncode)

    def token_sign_in():
        return events.find(lambda e: e.get("ev") == "publisher request" and
                           e.get("path", "").endswith("VerifyToken.ashx"))

    def returning_screen():
        alive()
        shot = screen.shot("11_returning_player")
        box = bounding_box(shot, QUICK_LOGIN_AREA, near(QUICK_ORANGE, 30))
        if not box or box[2] < 100 or box[3] < 20:
            return None
        account = shot.count((box[0], max(0, box[1] - 60), box[2], 50), lambda p: min(p) >= 252)
        return box if account > box[2] * 20 else None
    box = wait_for("the returning player's screen", returning_screen, 90)
    screen.keep()
    subprocess.run(["xdotool", "mousemove", str(box[0] + box[2] // 2), str(box[1] + box[3] // 2), "click", "1"],
                   check=True)
    verified = wait_for("the stored token's sign-in", lambda: alive() or token_sign_in(), 60)
    if verified[0].get("code") != 1:
        raise Failure("the local world refused the stored token: %r" % verified)
    session = wait_for("the central server's check of the session",
                       lambda: alive() or events.find(lambda e: e.get("ev") == "central session"), 60)[0]
    if not session.get("valid"):
        raise Failure("the central server refused the returning player's session")

    wait_for("the server list", server_list_check(screen, "11_server_list", alive), 60)
    screen.keep()
    close_windows()
    wait_for("the program to end after its window closed", lambda: client.poll() is not None, 60)
    check_clean_exit(client, client_out, "closing the window on the server list")
    peer.terminate()
    peer.wait(timeout=60)
    print("stage: returning player")


def leave_before_the_world(args, run, screen, listening, env, events, procs):
    """The ways out before the world: the window's close button on the SDK's
    sign-in screen, and Esc on the server list (which has no button for
    leaving); each ends the program with status 0."""
    for tag, how in (("-signin", "closing the window on the sign-in screen"),
                     ("-list", "Esc on the server list")):
        data = os.path.join(run, "data" + tag)
        os.makedirs(data)
        seed_options(args.resources, data)
        client, client_out = start_client(args, run, data, listening, env, tag, procs)
        if tag == "-signin":
            reach_quick_login(screen, client)
            close_windows()
        else:
            reach_server_list(screen, client, events)
            subprocess.run(["xdotool", "mousemove", "640", "300", "key", "Escape"], check=True)
        wait_for("the program to end after " + how, lambda: client.poll() is not None, 60)
        check_clean_exit(client, client_out, how)
        print("stage: " + how)


def exit_over_choice_and_close(args, run, screen, procs):
    """A fresh data folder into the world: the exit dialog over the first
    choice of the control scheme, then the window closed with the server gone."""
    # 12. Again into the world with a fresh data folder. Over the first
    # entry's choice of the control scheme Esc opens the exit dialog (the
    # side bar stays hidden with the HUD), whose 继续游戏 leaves the choice
    # as it was and whose 退出游戏 ends the program with status 0.
    data2 = os.path.join(run, "data2")
    os.makedirs(data2)
    seed_options(args.resources, data2)
    peer, events, listening, env = start_peer(run, "3", procs, world="world3.json")
    client, client_out = start_client(args, run, data2, listening, env, "3", procs)
    if reach_choice(args, screen, client, events) == SKIP:
        return SKIP
    exit_over_choice(screen, client, client_out)
    print("stage: the exit dialog over the choice of the control scheme")
    # The server goes away and the window's close button ends the program as
    # cleanly. Before it, 继续游戏 over the choice, which then is made: the
    # whole HUD comes back, the jump button with it.
    client, client_out = start_client(args, run, data2, listening, env, "4", procs)
    reach_choice(args, screen, client, events)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the exit dialog over the choice", lambda: screen.shot("12_exit_again").count(EXIT_QUIT, red_text) > 8000,
             60)
    subprocess.run(["xdotool", "mousemove", *centre(EXIT_CONTINUE), "click", "1"], check=True)
    wait_for("the choice back", lambda: scheme_choice(screen.shot("12_choice_back")), 60)
    choose_scheme(screen, client)
    wait_for("the jump button with the HUD after the choice",
             lambda: jump_button(screen.shot("12_hud_after_choice")) > 1000 and status_panel(screen.shot(
                 "12_hud_after_choice")) > 60, 60)
    screen.keep()
    print("stage: the whole HUD after 继续游戏 and the choice")
    lose_the_server(peer, client, screen, "12_link_lost")
    close_windows()
    wait_for("the program to end after its window closed", lambda: client.poll() is not None, 60)
    check_clean_exit(client, client_out, "closing the window with the server gone")
    print("stage: window closed with the server gone")
    return None


# The stages in parts that run apart, each its own ctest entry with its own
# peer, data folder and screenshots folder (play_e2e_<part>): each part costs
# a game start, and no part is left as long as the whole once was.
PARTS = ("world", "store", "choice")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--resources", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--part", required=True, choices=PARTS)
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("play_e2e: no DISPLAY (run it under xvfb-run)")
        return 1
    out = os.path.join(args.out, "play_e2e_" + args.part)
    os.makedirs(out, exist_ok=True)
    run = tempfile.mkdtemp(prefix="cubeclient-e2e-")
    data = os.path.join(run, "data")
    os.makedirs(data)
    procs = []
    screen = None
    try:
        seed_options(args.resources, data)
        if args.part == "choice":
            # The window closed on the start screen that cannot reach a
            # central server, then the exit dialog over the first choice of
            # the control scheme and the window closed with the server gone.
            peer, events, listening, env = start_peer(run, "", procs)
            screen = Screen(out)
            close_on_failed_central(args.program, args.resources, run, env, screen)
            print("stage: window closed on the failed central server's screen")
            leave_before_the_world(args, run, screen, listening, env, events, procs)
            if exit_over_choice_and_close(args, run, screen, procs) == SKIP:
                return SKIP
        else:
            # world: the damaged property lists set aside, a placement, its
            # dig, the gathering and the walk. store: the chat, Esc twice,
            # the store, the quit with the server gone and the returning
            # player on the data folder that run kept.
            damaged = damage_property_lists(data) if args.part == "world" else None
            peer, events, listening, env = start_peer(run, "", procs)
            screen = Screen(out)
            client, client_out = start_client(args, run, data, listening, env, "", procs)

            def alive():
                if client.poll() is not None:
                    raise Failure("the client ended with status %s" % client.returncode)

            if reach_world(args, screen, client, events) == SKIP:
                return SKIP
            if args.part == "world":
                check_set_aside(damaged, client_out)
                print("stage: damaged property lists set aside")
                place_dig_walk(screen, events, alive)
            else:
                chat_esc_store(screen, events, alive)
                quit_and_return(args, run, data, screen, peer, client, client_out, procs)
        # Kept only when a stage fails, for its files.
        shutil.rmtree(run, ignore_errors=True)
        return 0
    except Failure as e:
        print("FAILED:", e)
        if screen is not None:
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
