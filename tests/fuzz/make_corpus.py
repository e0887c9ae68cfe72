#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into OUT/<target>/.

The network seeds are what the protocol test peer (tests/peer/peer.py) sends:
its own encoders run against a recorder instead of a socket, so the seeds
follow the peer whenever its wire formats change. The option and table seeds
are the shipped files of res/Bin/config plus a few shapes they do not use.

    make_corpus.py OUT [--res RES_CONFIG_DIR]
"""

import argparse
import hashlib
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "peer"))
import peer  # noqa: E402


class Recorder(peer.Peer):
    """The peer, built from its own command line as a test would start it,
    with its sends kept as frame bodies. Its listening socket is closed at
    once: nothing connects, nothing is read."""

    ARGS = ["--serve", "--world", "2", "--place", "800", "6600", "800", "--locate", "800", "6600", "800", "--bag",
            "--stations", "[[5, 64, 5, 4002]]", "--chat", "--no-stdin"]

    def __init__(self, extra=()):
        super().__init__(peer.arg_parser().parse_args(self.ARGS + list(extra)))
        self.listener.close()
        self.bodies = []

    def emit(self, ev):
        pass

    def send_bytes(self, data):
        (length,) = struct.unpack_from("<I", data, 0)
        assert length == len(data) - 4
        self.bodies.append(data[4:])

    def client_frame(self, msg_id, payload):
        """The peer's answer to one client frame."""
        self.answer(peer.decode_body(peer.message_body(msg_id, payload)))


def ins(x, y, z, kind, direction=0, data=0):
    return struct.pack("<4iBBBi", x, y, z, kind, 0, 0, direction, data)


def server_frames():
    """A frame body of every message the server sends."""
    r = Recorder()
    # The handshake, the map entry and placement, chunk answers (zlib and none).
    r.client_frame(5, struct.pack("<i", 104))
    r.client_frame(29, struct.pack("<i", 104))
    r.refuse_version = 7
    r.client_frame(5, struct.pack("<i", 104))
    r.client_frame(21, peer.json_payload("login", "player1"))
    r.client_frame(21, peer.json_payload("EnterMap", "Home"))
    r.client_frame(2, struct.pack("<hhh", 0, 0, 0))
    r.client_frame(2, struct.pack("<hhh", 5, 0, 5))
    # Edit echoes: one placement, one removal, a batch of placements.
    r.client_frame(12, ins(5, 66, 5, 2))
    r.client_frame(13, struct.pack("<3i", 5, 66, 5))
    r.client_frame(15, struct.pack("<i", 3) + ins(1, 70, 1, 1) + ins(2, 70, 1, 3) + ins(15, 70, 16, 2))
    # The peer's scripted scene: cubes, players, creatures, items, chat, named, JSON.
    r.command("script")
    r.command("json 网络协议不匹配！ 103")
    r.command("json synproperty {\"key\":\"hp\",\"val\":\"20\"}")
    r.command("json 视野中其他玩家属性 {\"playerId\":\"7\",\"familyName\":\"f\",\"playerLv\":\"3\"}")
    r.command("json 申请用户ID 12345")
    r.command("json hurtByAnim {\"id1\":\"1\",\"id2\":\"2\"}")
    r.command("cube set 5 64 5 3")
    # The inventory (a chest opened: its box record and contents), a sign's
    # text, creatures and players around, a hit and a death.
    r.client_frame(38, peer.named_payload("打开箱子", struct.pack("<3i", 5, 64, 5)))
    r.command("item 4001 3 2")
    r.command("sign 5 64 5 欢迎")
    r.command("crowd 3 2 50 4 50")
    r.command("crowd move 100")
    r.command("crowd leave")
    r.command("death hurt 3")
    r.command("death kill 2")
    # Messages the peer has no encoder for, from their wire layout.
    msg = r.send_msg
    msg(140, struct.pack("<4i", 5, 64, 5, 1))
    msg(156, struct.pack("<11i", 0, 6600, 0, 100, 6600, 100, 0, 90, 0, 300, 1))
    msg(157, struct.pack("<4i", 1, 20, 15, 0))
    msg(158, struct.pack("<i", 7))
    msg(159, struct.pack("<i", 3))
    msg(162, struct.pack("<i", 2) + struct.pack("<hhiiii", 0, 1, 0, 4001, 3, 0) * 2)
    msg(163, struct.pack("<3i", 7, 1, 4001))
    msg(169, struct.pack("<3i", 800, 6600, 800))
    msg(170, b"\1\0\0\0" + struct.pack("<i3i", 1, 800, 6600, 800) + peer.gbk_field("副本", 64))
    msg(176, struct.pack("<i", 1) + struct.pack("<7i", 1, 0, 0, 0, 31, 159, 31))
    msg(177, struct.pack("<i", 1))
    msg(180, struct.pack("<i", 1) + struct.pack("<7i", 31, 500, 6600, 500, 4001, 1, 0))
    msg(181, struct.pack("<i", 0))
    msg(182, struct.pack("<2i", 9, 5) + bytes(20) + struct.pack("<i", 0))
    msg(184, struct.pack("<i", 7) + peer.gbk_field("visitor", 76) + struct.pack("<i", 1))
    msg(190, struct.pack("<iI", 2, 20))
    msg(191, b"")
    msg(210, struct.pack("<i", 1))
    msg(220, bytes(range(52)))
    msg(230, struct.pack("<6i", 1, 2, 3, 50, 10, 5) + struct.pack("<10i", 4001, 2, *([-1, 0] * 4)) + b"\0")
    msg(231, struct.pack("<i", 2))
    return r.bodies


def chunk_records():
    """Whole chunk records as the map receives them: format 7 from the peer's
    world (with an edit) and the same cubes in the old 4-byte format 6."""
    seven = peer.encode_chunk(1, 0, 2, {(20, 70, 35): 2, (17, 60, 33): 0})
    six = bytearray(struct.pack("<Bhhhh", 6, 0, 1, 0, 2))
    cubes = seven[7:]
    for i in range(0, len(cubes), peer.CUBE_BYTES):
        b0, kind, word = struct.unpack_from("<BHH", cubes, i)
        f = (b0 & 0x01) | ((b0 >> 1) & 1) << 2 | ((b0 >> 2) & 1) << 1 | ((b0 >> 4) & 1) << 3 | ((b0 >> 5) & 7) << 4
        six += struct.pack("<BHB", f, kind, word & 0x0F)
    assert len(seven) == 204807 and len(six) == 163849
    return {"format7": seven, "format6": bytes(six)}


def world_edit_inputs(bodies):
    """Inputs of world_edits_fuzz: a settings byte, then steps of
    (op, u16 length, bytes); ops 0-3 deliver messages 138, 139, 142, 143,
    op 4 lets the timers run for a u16 number of milliseconds."""
    ops = {138: 0, 139: 1, 142: 2, 143: 3}

    def step(op, data):
        return struct.pack("<BH", op, len(data)) + data

    def wait(ms):
        return step(4, struct.pack("<H", ms))

    edits = [b for b in bodies if b[0] in ops]
    seeds = {}
    for n, body in enumerate(edits):
        payload = body[5:]
        seeds["edit%d-%d" % (n, body[0])] = b"\x01" + step(ops[body[0]], payload) + wait(600)
    r = Recorder()
    r.client_frame(12, ins(7, 64, 7, 1))
    r.client_frame(13, struct.pack("<3i", 7, 63, 7))
    r.client_frame(13, struct.pack("<3i", 15, 63, 15))
    r.client_frame(15, struct.pack("<i", 2) + ins(16, 64, 16, 1) + ins(31, 64, 31, 3))
    r.command("cube set 8 63 8 5")
    seq = b"".join(step(ops[b[0]], b[5:]) for b in r.bodies)
    seeds["sequence-threaded"] = b"\x01" + seq + wait(1000) + wait(5000)
    seeds["sequence-held"] = b"\x00" + seq + wait(5100)
    seeds["far-camera"] = b"\x03" + seq + wait(5100)
    return seeds


def inventory_inputs(bodies):
    """Inputs of inventory_messages_fuzz: steps of (op, u16 length, bytes);
    ops 0-3 deliver messages 161, 162, 182, 140; 4 opens a container, 5 asks
    for a bag place, 6 closes the inventory."""
    ops = {161: 0, 162: 1, 182: 2, 140: 3}

    def step(op, data):
        return struct.pack("<BH", op, len(data)) + data

    mine = [b for b in bodies if b[0] in ops]
    seeds = {}
    for n, body in enumerate(mine):
        seeds["msg%d-%d" % (body[0], n)] = step(ops[body[0]], body[5:])
    everything = b"".join(step(ops[b[0]], b[5:]) for b in mine)
    actions = (step(4, struct.pack("<4i", 5, 64, 5, 4003)) + step(5, struct.pack("<iB", 5001, 0)) +
               step(5, struct.pack("<iB", 3, 1)) + step(6, b""))
    seeds["sequence"] = everything + actions + everything
    return seeds


def figures_inputs(bodies):
    """Inputs of figures_messages_fuzz: steps of (op, u16 length, bytes); ops
    0-8 deliver messages 134, 136, 141, 163, 157, 164, 165, 166, 168; op 9
    lets the timers run for a u16 number of milliseconds; ops 10 and 11
    deliver messages 175 and 180."""
    ops = {m: n for n, m in enumerate([134, 136, 141, 163, 157, 164, 165, 166, 168])}
    ops.update({175: 10, 180: 11})

    def step(op, data):
        return struct.pack("<BH", op, len(data)) + data

    mine = [b for b in bodies if b[0] in ops]
    seeds = {}
    for n, body in enumerate(mine):
        seeds["msg%d-%d" % (body[0], n)] = step(ops[body[0]], body[5:])
    wait = step(9, struct.pack("<H", 1500))
    seeds["sequence"] = b"".join(step(ops[b[0]], b[5:]) + wait for b in mine)
    return seeds


def steps_of(bodies, ops):
    """One step (op, u16 length, payload) for each body of the messages in ops."""
    return [struct.pack("<BH", ops[b[0]], len(b) - 5) + b[5:] for b in bodies if b[0] in ops]


def placement_inputs(bodies):
    """Inputs of placement_messages_fuzz: steps of (op, u16 length, bytes);
    op 0 delivers message 132, 1 lets the frame loop run for a u16 number of
    milliseconds, 2 stores a chunk at an i16 offset from the camera's."""
    mine = steps_of(bodies, {132: 0})
    wait = struct.pack("<BHH", 1, 2, 1000)
    near = b"".join(struct.pack("<BHhh", 2, 4, dx, dz) for dx in (-1, 0, 1) for dz in (-1, 0, 1))
    seeds = {"msg132-%d" % n: step + wait for n, step in enumerate(mine)}
    edge = struct.pack("<BHi4s3i", 0, 20, 7, bytes(4), 1599999, 15999, 0)
    seeds["sequence"] = b"".join(mine) + near + wait + edge + near + wait
    return seeds


def arrow_inputs(bodies):
    """Inputs of arrow_messages_fuzz: steps of (op, u16 length, bytes); op 0
    delivers message 156, 1 lets the frame loop run for a u16 number of
    milliseconds, 2 shoots the shipped bow's arrow from three i32 to the camera."""
    mine = steps_of(bodies, {156: 0})
    wait = struct.pack("<BHH", 1, 2, 3000)
    seeds = {"msg156-%d" % n: step + wait for n, step in enumerate(mine)}
    seeds["known"] = struct.pack("<BH3i", 2, 12, 79000, 7100, 80500) + wait
    seeds["sequence"] = b"".join(mine) + seeds["known"] + b"".join(mine) + wait + wait
    return seeds


def sign_inputs(bodies):
    """Inputs of sign_messages_fuzz: steps of (op, u16 length, bytes); op 0
    delivers message 185, 1 puts the camera at three i32 turned by a byte and
    runs the sign pass, 2 writes a GBK text for the sign at three i32."""
    mine = steps_of(bodies, {185: 0})
    seeds = {"msg185-%d" % n: step for n, step in enumerate(mine)}
    look = struct.pack("<BH3iB", 1, 13, 600, 6500, 600, 45)
    text = "告示".encode("gbk")
    write = struct.pack("<BH3i", 2, 12 + len(text), 6, 64, 6) + text
    seeds["sequence"] = b"".join(mine) + look + write + look
    return seeds


def config_inputs(res):
    """Inputs of config_files_fuzz: a mode byte (0 ".xml", 1 ".jml",
    2 option file, 3 "global.txt", 4 "strings.txt"), then the file's text."""
    seeds = {}
    if res and os.path.isdir(res):
        for root, _, files in os.walk(res):
            for name in sorted(files):
                with open(os.path.join(root, name), "rb") as f:
                    text = f.read()
                if len(text) > 4096:
                    continue
                if name.endswith(".txt"):
                    mode = 4 if name.startswith("strings") else 3
                    seeds[name] = bytes([mode]) + text
                elif name.endswith("option.xml"):
                    seeds[name] = b"\x02" + text
                elif name.endswith(".xml"):
                    seeds[name] = (b"\x01" if ".jml." in name else b"\x00") + text
    shapes = [
        '<?xml version="1.0"?><!DOCTYPE t [<!ENTITY e "x">]><t a="1" b=\'2\'><!-- c --><![CDATA[<x>]]><u/></t>',
        "<set><a><b><c>1</c></b></a><a.b>2</a.b><x y='&lt;&amp;'>3</x></set>",
    ]
    for n, s in enumerate(shapes):
        seeds["shape%d" % n] = b"\x00" + s.encode()
        seeds["option%d" % n] = b"\x02" + s.encode()
    seeds["info"] = b"\x03" + b'conf\n{\n  location "en"\n  a { b { c 1 } } ; note\n  d "x\\"y"\n}\n'
    # Close to the nesting bound, so a reader that goes deeper than the check is near.
    deep = 60
    seeds["deep-xml"] = b"\x00" + ("<a k='v'>" * deep + "t" + "</a>" * deep).encode()
    seeds["deep-option"] = b"\x02" + ("<set>" + "<a>" * deep + "1" + "</a>" * deep + "</set>").encode()
    seeds["deep-info"] = b"\x04" + ("1\n" + "{ a\n" * deep + "}\n" * deep).encode()
    return seeds


# Messages the targets are about that the peer must have encoded (a change of
# the peer that drops one shows here, not in a fuzz run much later).
EXPECTED_MESSAGES = {5, 29, 129, 130, 132, 133, 134, 136, 138, 139, 140, 141, 142, 143, 156, 157, 160, 161, 162,
                     163, 164, 165, 166, 168, 173, 175, 182, 183, 185, 190}


def event_inputs():
    """Inputs of event_records_fuzz: the op byte of the record kind, then
    the records as the peer's events server encodes them."""
    import events

    class Keep:
        def __init__(self):
            self.out = {}

        def send_named(self, name, data):
            self.out[name] = data

        def send_msg(self, msg_id, data):
            self.out[msg_id] = data

        def send_json(self, cmd, context):
            pass

        def emit(self, ev):
            pass

    k = Keep()
    e = events.Events(k, None, 25, 25)
    e.send_race()
    e.send_activities()
    e.send_days()
    return {"race": b"\x00" + k.out["全民冲级"], "activities": b"\x01" + k.out["获取所有活动"],
            "days": b"\x02" + k.out["每日签到数据"], "daily": b"\x03" + b"20:30:00",
            "dated": b"\x03" + b"2016-05-01 10:00:00"}


def sdk_reply_inputs():
    """Inputs of sdk_replies_fuzz: the op byte of the road (0 init, 1 quick
    login, 2 login, 3 verify token, 4 middleware login, 5 middleware pay order
    and the currency purchase), then the reply body: the shapes the peer's web
    API and middleware answer with, one nested close to the bound, one far
    deeper, and numbers past the range of the fields they fill."""
    import base64
    import json

    account = {"code": 1, "message": "ok", "accountid": "1001", "realaccountname": "player1", "token": "tok-1001",
               "isbind": 0, "mobile": "", "email": "", "usertype": 0, "isbindemail": 0, "isidverify": 0,
               "hasmsg": 0}
    replies = {
        0: {"code": 1, "regverifylevel": 1, "quickloginverifylevel": 0, "loginverifylevel": "1"},
        1: account,
        2: account,
        3: account,
        4: {"code": 1, "platformid": "p1001", "logintime": "1700000000", "sign": "0" * 32},
        5: {"code": 1, "order": "MW000001", "productprice": 600,
            "productname": base64.b64encode("6元购买".encode()).decode(), "coin": 1000},
    }
    huge = {"coin": -1e300, "productprice": 18446744073709551615, "regverifylevel": 9.3e18,
            "quickloginverifylevel": -9.3e18, "loginverifylevel": 1e19, "accountid": 1e300, "isbind": 1e300,
            "usertype": -9.3e18, "isbindemail": 18446744073709551615, "isidverify": 1.5e300, "hasmsg": 1e300,
            "order": 1e300, "platformid": 18446744073709551615, "logintime": -1e300, "token": 9.3e18}
    seeds = {}
    for op, reply in replies.items():
        text = json.dumps(reply, ensure_ascii=False)
        seeds["reply%d" % op] = bytes([op]) + text.encode()
        seeds["numbers%d" % op] = bytes([op]) + json.dumps(dict(reply, **huge)).encode()
        seeds["code%d" % op] = bytes([op]) + json.dumps(dict(reply, code=1e300)).encode()
        near, deep = 60, 100000
        seeds["nested%d" % op] = bytes([op]) + (text[:-1] + ',"x":' + "[" * near + "]" * near + "}").encode()
        seeds["deep%d" % op] = bytes([op]) + (text[:-1] + ',"x":' + "[" * deep + "]" * deep + "}").encode()
    return seeds


def one_entry_bplist(key, value):
    """A binary property list of one dictionary entry; key and value are
    encoded objects (marker byte and body) of fewer than 256 bytes together."""
    body = b"\xd1\x01\x02" + key + value
    table = bytes([8, 11, 11 + len(key)])
    return (b"bplist00" + body + table + bytes(6) + b"\x01\x01" + struct.pack(">QQQ", 3, 0, 8 + len(body)))


def utf16_object(text):
    units = text.encode("utf-16-be")
    return bytes([0x60 | (len(units) // 2)]) + units


def regressions():
    """Inputs that once crashed a target, kept so that the suite replays them:
    {target: {name: input}}."""
    far, low = 2**31 - 1, -2**31

    def figures(*steps):
        return b"".join(struct.pack("<BH", op, len(data)) + data for op, data in steps)

    def move(cid, speed, start, target):
        return struct.pack("<i", 1) + struct.pack("<4i3i3ii", cid, 0, 1, speed, *start, *target, 0)

    def enter(pid, pos):
        return struct.pack("<i32s10ii3i", pid, b"p", *([0] * 10), 1, *pos)

    def drop(did, pos):
        return struct.pack("<7i", did, *pos, 1, 1, 0)

    plain = b"\x50"  # an empty ASCII text
    return {
        # A text or key holding a NUL stopped the program inside libplist.
        "sdk_text_fuzz": {
            "plist-nul-in-key": b"\x05" + one_entry_bplist(utf16_object("a\0b\u4e2d"), b"\x52xy"),
            "plist-nul-in-text": b"\x05" + one_entry_bplist(b"\x51a", utf16_object("x\0y\u4e2d")),
            "plist-nul-in-plain-text": b"\x05" + one_entry_bplist(b"\x51a", b"\x53x\0y"),
            "plist-empty-text": b"\x05" + one_entry_bplist(b"\x51a", plain),
            # A key that is not UTF-8 was read, and written back as another key.
            "plist-key-not-utf8": b"\x05<plist><dict><key>b\xff\xff</key><string>x</string></dict></plist>",
            # A character past U+10FFFF passed a lenient UTF-8 check and was written back as another text.
            "plist-past-unicode": b"\x05<plist><key>55\x02\xf6\x9d\xb1\xb155</key>",
        },
        # Coordinates at the ends of the int range: offsets and walk times overflowed.
        "figures_messages_fuzz": {
            "creature-walks-off-the-world": figures((5, struct.pack("<5i", 3, 2, 0, 0, 0)),
                                                    (7, move(3, 1, (0, 0, 0), (far, far, far))),
                                                    (7, move(3, 1, (low, low, low), (0, 0, 0))),
                                                    (7, move(3, 1, (0, 0, 0), (1600000, 0, 1600000)))),
            "creature-enters-off-the-world": figures((5, struct.pack("<5i", 4, 2, low, low, low)),
                                                     (9, struct.pack("<H", 2000))),
            "player-off-the-world": figures((0, enter(5, (100, 100, 100))), (0, enter(5, (low, low, low))),
                                            (2, struct.pack("<i", 1) + struct.pack("<8i", 5, 0, low, low, low,
                                                                                    0, low, 0))),
            "drops-off-the-world": figures((10, drop(1, (500, low, 500))), (10, drop(2, (far, far, far))),
                                           (11, struct.pack("<i", 2) + drop(3, (low, 0, 0)) + drop(4, (0, 0, 0))),
                                           (9, struct.pack("<H", 3000))),
        },
        # Numbers of any length in the activity times went to a converter that overflowed.
        "event_records_fuzz": {
            "time-long-hours": b"\x03" + b"99999999999999999999:00",
            "time-long-fraction": b"\x03" + b"0:0:0.65535000000000000",
            "time-signs": b"\x03" + b"-1:-2:-3.-4",
            "dated-long-day": b"\x03" + b"2016-05-99999999999 1:00",
        },
    }


def check(out, bodies):
    targets = sorted(f[:-4] for f in os.listdir(HERE) if f.endswith("_fuzz.cpp"))
    empty = [t for t in targets if not os.path.isdir(os.path.join(out, t)) or not os.listdir(os.path.join(out, t))]
    if empty:
        sys.exit("no seeds for " + ", ".join(empty))
    missing = EXPECTED_MESSAGES - {b[0] for b in bodies}
    if missing:
        sys.exit("the peer sent no message " + ", ".join(str(m) for m in sorted(missing)))
    print("seeds for %d targets, %d server messages" % (len(targets), len(bodies)))


def write(out, target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("--res", help="the shipped config folder (res/Bin/config)")
    ap.add_argument("--check", action="store_true",
                    help="fail unless every target of tests/fuzz has seeds and the peer sent what they read")
    args = ap.parse_args()

    bodies = server_frames()
    records = chunk_records()
    # The chunk answer of the old format, as the server would compress it.
    bodies.append(peer.message_body(129, zlib.compress(records["format6"])))
    for body in bodies:
        digest = hashlib.sha1(body).hexdigest()[:12]
        write(args.out, "netclient_frame_fuzz", "msg%d-%s" % (body[0], digest), body)
    for name, rec in records.items():
        write(args.out, "chunk_deserialize_fuzz", name, rec)
        write(args.out, "map_input_fuzz", name, b"\x00" + rec)
    write(args.out, "map_input_fuzz", "no-chunk", b"\x01" + struct.pack("<hhh", 3, 0, 4))
    write(args.out, "map_input_fuzz", "regions",
          b"\x02" + struct.pack("<i", 2) + struct.pack("<7i", 1, 0, 0, 0, 15, 159, 15) * 2)
    for name, data in world_edit_inputs(bodies).items():
        write(args.out, "world_edits_fuzz", name, data)
    for name, data in figures_inputs(bodies).items():
        write(args.out, "figures_messages_fuzz", name, data)
    for name, data in inventory_inputs(bodies).items():
        write(args.out, "inventory_messages_fuzz", name, data)
    for target, inputs in (("placement_messages_fuzz", placement_inputs), ("arrow_messages_fuzz", arrow_inputs),
                           ("sign_messages_fuzz", sign_inputs)):
        for name, data in inputs(bodies).items():
            write(args.out, target, name, data)
    for name, data in event_inputs().items():
        write(args.out, "event_records_fuzz", name, data)
    for name, data in config_inputs(args.res).items():
        write(args.out, "config_files_fuzz", name, data)
    sdk_seeds = {
        "base64": b"\x00546p5a62 Zm9v\nYg==",
        "reply": b'\x01{"code":1,"message":"ok","nickname":"546p5a62"}<!-- W3 Total Cache: x -->',
        "markup": b"\x02<p>Hello <b>world</b></p>\xe2\x9d\xa4\xef\xb8\x8f1\xe2\x83\xa3",
        "escapes": b"\x03\\u4e2d\\ud83d\\ude00\\r\\n\\101",
        "validators": b"\x0413812345678",
        "plist": b"\x05<plist><dict><key>a</key><integer>-7</integer><key>b</key>"
                 b"<array><string>x</string><data>AAE=</data></array></dict></plist>",
    }
    for name, data in sdk_seeds.items():
        write(args.out, "sdk_text_fuzz", name, data)
    for name, data in sdk_reply_inputs().items():
        write(args.out, "sdk_replies_fuzz", name, data)
    for target, inputs in regressions().items():
        for name, data in inputs.items():
            write(args.out, target, "regression-" + name, data)
    if args.check:
        check(args.out, bodies)
    # A chunk answer inflates to a whole record: keep it checkable here.
    chunk = [b for b in bodies if b[0] == 129][0]
    assert len(zlib.decompress(chunk[5:])) == 204807


if __name__ == "__main__":
    main()
