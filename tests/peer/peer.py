#!/usr/bin/env python3
"""Protocol test peer: a stand-in game server for end-to-end tests.

Written from the wire formats of the game-server protocol, independently
of the client's code. It listens on a loopback port, accepts the client,
decodes every frame the client sends, and sends whatever frames a test
scripts, well-formed or not.

Driving it: one command per line on standard input; one JSON event per line on
standard output. A readable log of every frame goes to --log (or stderr).

With --serve it plays the game server on its own: it answers the version
(message 5, or refuses it with --refuse-version N), the JSON "login" and
"relogin" with "isLogined", "EnterMap" with the map entry (message 183),
chunk requests with chunks of a small generated world (format 7, zlib) or
with "no chunk" (130) outside it, and the reconnect message 29. It echoes the
client's cube edits (12/35 as 138, 13/18 as 139, 15/36 as 142) and keeps them
in its world, with the cubes the client changes in place (23); with --place it places the player (133) after the map entry,
with --locate it tells the client where its player stands (132). With --bag it
keeps the player's items and answers the inventory's requests (bag.py), and
its crafting and worn equipment (crafting.py), and the food eaten from the
hotbar (178) raises hunger (eating.py). It
decides the chests' codes and judges the codes the client sends (boxes.py; as
strictly as a real server with --strict-boxes).

With --central it also plays the central server on a second loopback port:
it reads the sign-in record (message 3) and answers with the sign-in answer
(66) and the account value (67), or refuses with --central-refuse 66|67, or
never answers with --central-silent; it answers the server-list request (2)
with the list (65) of --servers, whose entries point at its own game server
unless they name a host and port (commands "central servers JSON" and
"central count N|list" change the list and the count it announces; with
--one-game it takes one game at a time: while a game plays, a second game's
link is let go at once, event refused {what: "game"}, and the list names its
own game server full, state 4). The
commands "serve off|on" silence the game server and bring it back;
"publisher down|up" makes the publisher's web API hang up on every request,
"publisher init HEX|empty|ok" answers its "Initialize" with those bytes (or again as
it should); "middleware garbage on|off" makes the middleware answer with no
JSON, "middleware login HEX|ok" its verifications with those bytes. With --web it serves the announcement text
(--announcement, UTF-8) at /download/Announcement.txt on a third port, or
answers with --web-status, or never answers with --web-stall. With
--publisher it serves the publisher's web API on a fourth port (publisher.py), and with
--middleware beside it the game's middleware on a fifth (middleware.py); the
central server then accepts only a sign-in record whose session the middleware
made (event central session {valid, platformid}) and names that player in its
answers, and the game server credits JSON
"increaseSilver" only against an order the middleware confirmed for the
player signed in on the link (its "login"), once each (served silver
{amount, order, silver} / refused silver), or with --credit-every every
"increaseSilver" of a signed-in player, paid for or not, as a server that
keeps no orders does (order: the confirmed order it paired, else ""); "totalSilver" is
answered with the balance as "钱币数量同步" (served total silver {silver}). With
--no-stdin it ignores standard input and runs until it is ended. With --keep
FILE it keeps its accounts, each account's player (bag, coins, values, level,
experience, points, tasks, claims, friends), the middleware's orders, the chests (items and codes)
and the world's edits (the main world's and each home's) in FILE across runs
(keep.py); without it each account still has its own player for the run.

Commands:
  frame HEX        send one frame: length field + the body given in hex
  msg ID HEX       send one message: a frame whose body is id, payload length, payload
  named NAME HEX   send named message 38 with a UTF-8 NAME (sent as GBK) and data
  raw HEX          send the bytes as they are (malformed frames, split frames)
  flood N SIZE     send N frames of SIZE body bytes as fast as the client takes
                   them: the frame index (i32), then SIZE - 4 bytes of index & 255
  stall            stop reading from the client (its send queue fills up)
  resume           read again
  silver stall [AMOUNT]   stop reading at the client's next "increaseSilver"
                   (of AMOUNT silver if given), before it is taken (event
                   stalled {what: "increaseSilver", amount}); a link closed
                   meanwhile never had it read; "resume" reads it
  silver refuse    refuse the client's next "increaseSilver" though its order
                   is paid (the payment's proof not yet in at the server)
  silver give N [quiet]   with --store: the balance changes by N by the server's
                   own doing (a reward, goods bought on another device), and
                   the new count ("钱币数量同步") goes to the client at once;
                   with "quiet" no count goes (the client sees it in the next)
  silver push [N]  the balance as it stands now sent N times (1 if not given)
                   as counts ("钱币数量同步") nobody asked for, as a server
                   pushes it when it likes: while a credit is held, before
                   the server reads it (event served {what: "pushed total",
                   count, silver})
  silver mute on|off   "totalSilver" read and its answer kept back while on
                   (event muted {what: "total silver", silver}): the answers
                   never reach the client if its link goes first; "off" sends
                   the ones kept back, in order, each with the balance it had
  close            close the client's connection
  unlisten         stop accepting connections (a reconnection then fails)
  json CMD TEXT    send JSON command 160 {"cmdType": CMD, "context": TEXT}
  cube ins|dig|set X Y Z [TYPE]   a cube placed (138), removed (139) or changed (143)
  player enter ID NAME X Y Z | leave ID | pos ID X Y Z HEADING
  creature enter ID TYPE X Y Z | leave ID | move ID X Y Z TX TY TZ SPEED | die ID KILLER
  item ID COUNT SLOT            an item record (161)
  drop ID ITEM X Y Z COUNT      a dropped item (175); with --serve a pickup request
                                for it is confirmed (drops.py)
  chat SENDER NAME TEXT         a chat line (173)
  crowd ...        creatures and players around a point, and their moves (crowd.py)
  death hurt N | death kill [CAUSE]   hits and death of the player; with --serve
                   the revive command "重生" is answered (death.py)
  link drop [MS]   drop the client's link now or MS milliseconds later (link.py)
  link down | link up   drop the link and refuse connects, until listening again (link.py)
  link heartbeat MS|off | link unread   the server heartbeat (191) every MS ms; the
                   client's bytes not read yet (link.py)
  link burst N     N heartbeats at once (link.py)
  absent CX CZ     with --serve the next request for that chunk is answered "no chunk" (130)
  deaf X0 Z0 X1 Z1 | deaf off   with --serve the first request of each chunk in that
                   rectangle (chunk coordinates, edges included) is read and dropped
                   (served {what: "dropped request", x, z}); a later one is answered
                   (served {what: "asked again", x, z, after_ms}: the time since the drop)
  chunk CX CZ      send that chunk of the world (129), asked for or not
  say ... | sync KEY VALUE   a chat line on a channel, a property sync (chat.py)
  family ...       the client's player, applicants, members and posts of its family (family.py)
  friends ... | team ...   players, friendships, requests, teams and votes (friends.py)
  home ...         with --homes: personal homes, their rights, log notices and expansion;
                   edits in a home without rights are refused (home.py)
  register         ask the player to register; "taken NAME" refuses a name (register.py)
  With --store (and --bag) it plays the store: goods, coins, purchases, gift codes (store.py)
  publisher landing URL | publisher levels REG QUICK LOGIN   with --publisher: where the
                   third-party authorisation page sends the browser, the verification levels
  sign X Y Z TEXT  a sign's text (185); with --serve written texts are kept and echoed (signs.py)
  quest set ID | quest count KIND ITEM N   with --quests: the current main task, the
                   peer's count of the player's actions (quests.py)
  events minutes N | events day N | events race   with --events: the minutes online, a day
                   to sign in, the level race again (events.py)
  script           a short game scene of all of the above, in order
  central msg ID HEX   send one message to the central server's client
  central close    close the central server's connection
  ping TAG         answer {"ev": "pong", "tag": TAG} once all earlier commands ran
  quit             end the peer

Events: listening {port, central, web}, accepted, frame {size, hex, id, len,
name, fields, ...}, pong, sent, flooded {frames}, closed, error, served
{what, ...}; from the central server central accepted, central frame {...},
central closed; from the web server web request {path, status}. central accepted
carries open: the central server's client connections standing, the new one included.
"""

import argparse
import base64
import collections
import hashlib
import http.server
import json
import os
import socket
import struct
import sys
import threading
import time
import zlib

from bag import Bag
import cooking
import crafting
import drops
import crowd
import death
import eating
import link
import chat
import family
import friends
import home
from register import Registry
import signs
import store
import terrain
import boxes
import quests
import middleware
import publisher
import events
import keep

MAX_BODY = 512000          # longest frame body the client accepts
HEX_LIMIT = 65536          # bodies above this are logged by size and digest


# ---------------------------------------------------------------- wire helpers

class Reader:
    """Little-endian reads from a payload; a read past the end sets `short`."""

    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos
        self.short = False

    def take(self, n):
        if self.pos + n > len(self.data):
            self.short = True
            self.pos = len(self.data)
            return b"\0" * n
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def i8(self):
        return struct.unpack("<b", self.take(1))[0]

    def u8(self):
        return self.take(1)[0]

    def i16(self):
        return struct.unpack("<h", self.take(2))[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def rest(self):
        return self.take(len(self.data) - self.pos)


def cstr(raw):
    """Bytes up to the first NUL."""
    end = raw.find(b"\0")
    return raw if end < 0 else raw[:end]


def gbk(raw):
    return cstr(raw).decode("gbk", errors="replace")


def message_body(msg_id, payload):
    return struct.pack("<Bi", msg_id, len(payload)) + payload


def blob(key, data):
    """A byte field for the log: whole when small, else its head and digest."""
    if len(data) <= HEX_LIMIT:
        return {key: data.hex()}
    return {key + "_head": data[:64].hex(), key + "_sha256": hashlib.sha256(data).hexdigest()}


def frame(body):
    return struct.pack("<I", len(body)) + body


def named_payload(name, data):
    raw = name.encode("gbk")
    return (struct.pack("<i", len(raw)) + raw + b"\0" + b"\0" * 4 +
            struct.pack("<i", len(data)) + data + b"\0" * 19)


# -------------------------------------------------------------- the world

CHUNK_W, CHUNK_H = 16, 160
CUBE_BYTES = 5
CHUNK_CUBES = CHUNK_W * CHUNK_H * CHUNK_W * CUBE_BYTES  # 204,800
PRESENT, LISTED, DIRECT_BEAM, OPAQUE = 0x01, 0x02, 0x04, 0x10
STONE, DIRT, GRASS = 1, 3, 2


def cube_bytes(present, cube_type=0, flags=0, direction=0, sub_id=0, sky=0, block=0):
    """One 5-byte cube: flags and direction, 16-bit type, data word (subId, light)."""
    byte0 = (PRESENT if present else 0) | flags | ((direction & 7) << 5)
    word = (sub_id & 0xF) | ((sky & 0xF) << 8) | ((block & 0xF) << 12)
    return struct.pack("<BHH", byte0, cube_type, word)


def ground_height(x, z):
    """Rolling ground between 60 and 67 cubes high."""
    return 60 + (x * 7 + z * 3) % 5 + (x // 5 + z // 7) % 3


_columns, _planes = {}, {}


def _column(h, low):
    """One column's cubes bottom up as bytes: stone, two dirt, grass, then lit
    air; the cubes from the lowest neighbour's top up are listed (they touch air)."""
    key = (h, low)
    if key not in _columns:
        stone, dirt = cube_bytes(True, STONE, OPAQUE), cube_bytes(True, DIRT, OPAQUE)
        grass = cube_bytes(True, GRASS, OPAQUE | DIRECT_BEAM | LISTED, sky=15)
        listed = {STONE: cube_bytes(True, STONE, OPAQUE | LISTED), DIRT: cube_bytes(True, DIRT, OPAQUE | LISTED)}
        col = [stone] * (h - 3) + [dirt] * 2 + [grass] + [cube_bytes(False, sky=15)] * (CHUNK_H - h)
        for y in range(max(0, low), h - 1):
            col[y] = listed[STONE if y < h - 3 else DIRT]
        _columns[key] = b"".join(col)
    return _columns[key]


def _plane(keys):
    """An x plane of a chunk from its columns' keys: rows bottom up, z innermost.
    The ground repeats, so planes are built once and shared."""
    plane = _planes.get(keys)
    if plane is None:
        out = bytearray(CHUNK_H * CHUNK_W * CUBE_BYTES)
        row = CHUNK_W * CUBE_BYTES
        for lz, (h, low) in enumerate(keys):
            col = _column(h, low)
            for k in range(CUBE_BYTES):
                out[lz * CUBE_BYTES + k::row] = col[k::CUBE_BYTES]
        plane = _planes[keys] = bytes(out)
    return plane


def encode_chunk(cx, cy, cz, edits=None):
    """Format 7: the format byte, the chunk position as three int16, then the
    cubes with x outermost, height next and z innermost. `edits` maps cube
    positions to a placed type, or to 0 for a removed cube."""
    air_lit = cube_bytes(False, sky=15)
    x0, z0 = cx * CHUNK_W, cz * CHUNK_W
    # Heights with a border of one: each column's lowest neighbour decides what is listed.
    hs = [[ground_height(x0 + i - 1, z0 + j - 1) for j in range(CHUNK_W + 2)] for i in range(CHUNK_W + 2)]
    planes = []
    for i in range(1, CHUNK_W + 1):
        west, here, east = hs[i - 1], hs[i], hs[i + 1]
        planes.append(_plane(tuple((here[j], min(east[j], west[j], here[j + 1], here[j - 1]))
                                   for j in range(1, CHUNK_W + 1))))
    body = bytearray(b"".join(planes))
    for (x, y, z), kind in (edits or {}).items():
        if x // CHUNK_W != cx or z // CHUNK_W != cz or not 0 <= y < CHUNK_H:
            continue
        at = (x % CHUNK_W) * CHUNK_H * CHUNK_W * CUBE_BYTES + y * CHUNK_W * CUBE_BYTES + (z % CHUNK_W) * CUBE_BYTES
        body[at:at + CUBE_BYTES] = cube_bytes(True, kind, OPAQUE | LISTED) if kind else air_lit
        if not kind and y > 0:  # the cube below now touches air
            below = at - CHUNK_W * CUBE_BYTES
            if body[below] & PRESENT:
                body[below] |= LISTED
    terrain.mark_sky(body, terrain.edited_columns(edits, cx, cz), CUBE_BYTES)
    return struct.pack("<Bhhh", 7, cx, cy, cz) + bytes(body)


class World:
    """Chunks 0 .. size-1 in x and z, height chunk 0 only; generated when asked
    for. Only the most recent answers are kept (a walk across a large world
    would otherwise hold every chunk it passed); edits are kept for good.

    The maps share the ground and each holds its own edits: the main world
    (key None) and every personal home (key: its owner's id). `edits` is the
    map the client stands on."""

    CACHED = 512

    def __init__(self, size, natural=None):
        self.size = size
        self.natural = natural  # terrain.Terrain, or None for the plain test ground
        self.cache = collections.OrderedDict()
        self.maps = {None: {}}  # map key -> {(x, y, z): kind}
        self.map = None
        self.edits = self.maps[None]
        self.lock = threading.Lock()

    def enter(self, key):
        """The client now stands on map `key`; True when that is another map."""
        with self.lock:
            if key == self.map:
                return False
            self.map = key
            self.edits = self.maps.setdefault(key, {})
            return True

    def has(self, cx, cy, cz):
        return 0 <= cx < self.size and cy == 0 and 0 <= cz < self.size

    def compressed(self, cx, cy, cz):
        with self.lock:
            key = (self.map, cx, cy, cz)
            if key in self.cache:
                self.cache.move_to_end(key)
            else:
                if self.natural:
                    chunk = terrain.encode_chunk(self.natural, cx, cy, cz, self.edits)
                else:
                    chunk = encode_chunk(cx, cy, cz, self.edits)
                self.cache[key] = zlib.compress(chunk, 1)
                while len(self.cache) > self.CACHED:
                    self.cache.popitem(last=False)
            return self.cache[key]

    def kind(self, x, y, z):
        """The cube at a position: an edit's, else the ground's."""
        with self.lock:
            if (x, y, z) in self.edits:
                return self.edits[(x, y, z)]
        if self.natural:
            return terrain.kind_at(self.natural, x, y, z)
        h = ground_height(x, z)
        return 0 if y >= h or y < 0 else (GRASS if y == h - 1 else DIRT if y >= h - 3 else STONE)

    def edit(self, x, y, z, kind):
        """A cube placed (kind > 0) or removed (0): later chunk answers carry it."""
        with self.lock:
            self.edits[(x, y, z)] = kind
            self.cache.pop((self.map, x // CHUNK_W, 0, z // CHUNK_W), None)


def json_payload(cmd_type, context):
    text = json.dumps({"cmdType": cmd_type, "context": context}, ensure_ascii=False)
    units = text.encode("utf-16-le")
    return units + b"\0\0"


def map_entry(map_type, home, edge=0):
    """The 140-byte map record; with an edge, the map's walkable box from 0 to
    edge (engine units) in x (bytes 8, 20) and z (bytes 16, 28)."""
    record = bytearray(struct.pack("<ii", map_type, home) + bytes(132))
    if edge:
        struct.pack_into("<i", record, 8, 0)
        struct.pack_into("<i", record, 16, 0)
        struct.pack_into("<i", record, 20, edge)
        struct.pack_into("<i", record, 28, edge)
    return bytes(record)


def gbk_field(text, size):
    raw = text.encode("gbk")[:size - 1]
    return raw + b"\0" * (size - len(raw))


# ---------------------------------------------------- client message decoders

def pos_int(r):
    return {"x": r.i32(), "y": r.i32(), "z": r.i32()}


def ins_cube(r):
    return {"x": r.i32(), "y": r.i32(), "z": r.i32(), "type": r.i32(),
            "flag1": r.u8(), "flag2": r.u8(), "direction": r.u8(), "data": r.i32()}


def dec_chunk_request(r):
    return "chunk request", {"x": r.i16(), "y": r.i16(), "z": r.i16()}


def dec_version(r):
    return "protocol version", {"version": r.i32()}


def dec_player_state(r):
    raw = r.take(32)
    return "player state", {"hex": raw.hex(), "ints": list(struct.unpack("<8i", raw))}


def dec_heartbeat(r):
    return "heartbeat", {}


def dec_insert(r):
    return "insert cube", ins_cube(r)


def dec_dig(r):
    return "dig cube", pos_int(r)


def dec_insert_many(r):
    n = r.i32()
    cubes = [ins_cube(r) for _ in range(max(0, min(n, 10000)))]
    return "insert cubes", {"count": n, "cubes": cubes}


def dec_shot(r):
    v = [r.i32() for _ in range(11)]
    return "shot", {"start": v[0:3], "end": v[3:6], "rotation": v[6:9],
                    "flight": v[9], "ammo": v[10]}


def dec_hit_player(r):
    return "hit player", {"id": r.i32()}


def dec_hit_creature(r):
    return "hit creature", {"id": r.i32()}


def dec_json(r):
    raw = r.rest()
    units = [struct.unpack_from("<H", raw, i)[0] for i in range(0, len(raw) - 1, 2)]
    fields = {"terminated": bool(units) and units[-1] == 0}
    if fields["terminated"]:
        units = units[:-1]
    text = "".join(chr(u) for u in units)
    fields["text"] = text
    try:
        obj = json.loads(text)
        fields["cmdType"] = obj.get("cmdType")
        fields["context"] = obj.get("context")
        try:
            inner = json.loads(obj.get("context") or "")
            if isinstance(inner, dict):
                fields["context_json"] = inner
        except (ValueError, TypeError):
            pass
    except ValueError as e:
        fields["parse_error"] = str(e)
    return "json command", fields


def dec_modify(r):
    return "modify cube", {"x": r.i32(), "y": r.i32(), "z": r.i32(), "type": r.i32(),
                           "direction": r.u8(), "data": r.i32()}


def dec_copy_map(label):
    def dec(r):
        head = r.i32()
        pos = pos_int(r)
        raw = r.take(64)
        chars = []
        for i in range(0, 64, 4):
            c = struct.unpack_from("<I", raw, i)[0]
            if c == 0:
                break
            chars.append(chr(c) if c < 0x110000 else "?")
        return label, {"head": head, "pos": pos, "name": "".join(chars)}
    return dec


def dec_chat(r):
    head = r.u16()
    sender = r.i32()
    reserved = r.i32()
    channel = r.i32()
    text_len = r.u16()
    name = gbk(r.take(64))
    r.take(8)
    text_raw = r.rest()
    return "chat line", {"head": head, "sender": sender, "reserved": reserved,
                         "channel": channel, "text_len_field": text_len, "name": name,
                         "text": gbk(text_raw), "text_bytes": len(cstr(text_raw))}


def dec_operate(r):
    return "operate cube", pos_int(r)


def dec_apply_home(r):
    return "apply to home", {"zero": r.i32(), "owner": r.i32()}


def dec_board(r):
    zero = r.u32()
    pos = pos_int(r)
    n = r.i32()
    text_raw = r.rest()
    return "sign text", {"zero": zero, "pos": pos, "n": n, "text": gbk(text_raw),
                         "text_bytes": len(cstr(text_raw))}


def dec_named(r):
    name_len = r.i32()
    if name_len < 0 or 13 + name_len > len(r.data):
        return "named message", {"error": "bad name length", "name_len": name_len}
    name_raw = r.take(name_len)
    nul = r.u8()
    gap = r.u32()
    data_len = r.i32()
    if data_len < 0 or 13 + name_len + data_len > len(r.data):
        return "named message", {"error": "bad data length", "data_len": data_len}
    data = r.take(data_len)
    tail = r.rest()
    return "named message", {"name_len": name_len, "name": name_raw.decode("gbk", errors="replace"),
                             "nul": nul, "gap": gap, "data_len": data_len, **blob("data", data),
                             "tail_len": len(tail), "tail_zero": tail == b"\0" * len(tail)}


def dec_use_slot(r):
    return "use up hotbar item", {"zero": r.u16(), "slot": r.u16(), "minus_one": r.i32()}


def dec_craft(r):
    item = r.i32()
    recipe = r.i32()
    n = r.i32()
    entries = [{"item": r.i32(), "count": r.i32(), "zero": r.i32()} for _ in range(max(0, min(n, 100)))]
    return "craft", {"item": item, "recipe": recipe, "n": n, "entries": entries}


DECODERS = {
    2: dec_chunk_request, 5: dec_version, 7: dec_player_state, 11: dec_heartbeat,
    12: dec_insert, 35: dec_insert, 13: dec_dig, 18: dec_dig, 15: dec_insert_many,
    36: dec_insert_many, 19: dec_shot, 20: dec_hit_player, 21: dec_json, 22: dec_hit_creature,
    23: dec_modify, 26: dec_copy_map("create copy map"), 27: dec_copy_map("go to copy map"),
    29: dec_version, 30: dec_chat, 33: dec_operate, 34: dec_apply_home, 37: dec_board,
    38: dec_named, 178: dec_use_slot, 179: dec_craft,
}


def is_command(ev, name):
    """The event is the client's JSON command (21) of that name."""
    return ev.get("id") == 21 and (ev.get("fields") or {}).get("cmdType") == name


def silver_amount(ev):
    """The amount of the client's "increaseSilver"; -1 when it names none."""
    try:
        return int((ev.get("fields") or {}).get("context") or "")
    except ValueError:
        return -1


def decode_body(body, decoders=None):
    """One client frame body as an event dictionary."""
    ev = {"ev": "frame", "size": len(body)}
    ev.update(blob("hex", body))
    if len(body) < 5:
        ev["name"] = "too short for a message"
        return ev
    msg_id, length = struct.unpack_from("<Bi", body, 0)
    ev["id"] = msg_id
    ev["len"] = length
    ev["len_ok"] = length == len(body) - 5
    payload = body[5:5 + max(0, length)]
    decoder = (DECODERS if decoders is None else decoders).get(msg_id)
    if decoder is None:
        ev["name"] = "unknown"
        return ev
    r = Reader(payload)
    try:
        name, fields = decoder(r)
    except Exception as e:  # a peer that crashes on odd input tests nothing
        name, fields = "undecodable", {"error": repr(e)}
    ev["name"] = name
    ev["fields"] = fields
    ev["short"] = r.short
    return ev


# ------------------------------------------------------- the central server

def dec_server_list_request(r):
    return "server list request", {"text": r.rest().decode("latin-1")}


def dec_sign_in(r):
    ip, device, code, session = r.take(64), r.take(64), r.take(64), r.take(512)
    return "sign-in record", {"ip": gbk(ip), "device_id": gbk(device), "game_code": gbk(code),
                              "session": cstr(session).decode("latin-1"),
                              "fields_terminated": all(b"\0" in f for f in (ip, device, code, session))}


def dec_text(r):
    raw = r.rest()
    return "text", {"text": gbk(raw), "terminated": raw.endswith(b"\0")}


def dec_password_login(r):
    name, digest, tail = r.take(256), r.take(33), r.rest()
    return "password sign-in", {"name": gbk(name), "digest": digest[:32].decode("latin-1"),
                                "digest_nul": digest[32:] == b"\0", "tail_zero": tail == b"\0" * len(tail),
                                "tail_len": len(tail)}


def dec_zipped(r):
    try:
        block = zlib.decompress(r.rest())
    except zlib.error as e:
        return "zipped record", {"error": str(e)}
    n = struct.unpack_from("<i", block, 64)[0] if len(block) >= 68 else -1
    return "zipped record", {"name": gbk(block[:64]), "len": n, **blob("data", block[68:68 + max(0, n)]),
                             "tail_zero": block[68 + max(0, n):] == b"\0" * 4}


CENTRAL_DECODERS = {2: dec_server_list_request, 3: dec_sign_in, 4: dec_text, 5: dec_password_login,
                    6: dec_zipped}

DEFAULT_SERVERS = [["本地世界", 2], ["新手村", 1], ["维护中", 5], ["人满了", 4], ["内部测试", 6]]


def standing(conn):
    """The connection is open at the other end (nothing waits to tell its end)."""
    try:
        return conn.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) != b""
    except (BlockingIOError, InterruptedError):
        return True
    except OSError:
        return False


def rotl21(v):
    v &= 0xFFFFFFFF
    return ((v << 21) | (v >> 11)) & 0xFFFFFFFF


def rotr21(v):
    v &= 0xFFFFFFFF
    return ((v >> 21) | (v << 11)) & 0xFFFFFFFF


def server_record(name, state, host, port):
    return gbk_field(name, 64) + gbk_field(host, 32) + struct.pack("<ii", port, state) + bytes(12)


class Central:
    """The central server: one client at a time, frames as on the game link."""

    def __init__(self, peer, args):
        self.peer = peer
        self.refuse = args.central_refuse
        self.silent = args.central_silent
        self.account = args.account
        self.number = args.account_number
        self.servers = json.loads(args.servers) if args.servers else DEFAULT_SERVERS
        self.count = None  # the count the list announces, when not its length
        self.conn = None
        self.conn_lock = threading.Lock()
        self.open = 0  # client connections not yet closed, under conn_lock
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.accept_loop, daemon=True).start()

    def accept_loop(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with self.conn_lock:
                old, self.conn = self.conn, conn
                self.open += 1
                opened = self.open
            if old is not None:
                old.close()
            # How many of the client's connections stand, this one included.
            self.peer.emit({"ev": "central accepted", "open": opened})
            threading.Thread(target=self.read_loop, args=(conn,), daemon=True).start()

    def read_loop(self, conn):
        while True:
            head = self.peer.recv_exact(conn, 4, lambda: self.conn)
            if head is None:
                break
            body = self.peer.recv_exact(conn, struct.unpack("<I", head)[0], lambda: self.conn)
            if body is None:
                break
            ev = decode_body(body, CENTRAL_DECODERS)
            ev["ev"] = "central frame"
            self.peer.emit(ev)
            if not self.silent:
                self.answer(ev)
        with self.conn_lock:
            if self.conn is conn:
                self.conn = None
            self.open -= 1
        self.peer.emit({"ev": "central closed"})

    def send_msg(self, msg_id, payload):
        with self.conn_lock:
            conn = self.conn
        if conn is None:
            self.peer.emit({"ev": "error", "what": "no central client"})
            return
        try:
            conn.sendall(frame(message_body(msg_id, payload)))
            self.peer.emit({"ev": "sent", "to": "central", "id": msg_id})
        except OSError as e:
            self.peer.emit({"ev": "error", "what": str(e)})

    def answer(self, ev):
        msg_id = ev.get("id")
        if msg_id == 3 and not ev.get("short"):
            accepted = self.refuse != 66
            account, number = self.account, self.number
            if getattr(self.peer, "middleware", None):
                # The session must be one the game's middleware made; its
                # player is the account the answer names.
                platform_id = self.session_player(ev.get("fields", {}).get("session", ""))
                session_ok = platform_id is not None
                self.peer.emit({"ev": "central session", "valid": session_ok, "platformid": platform_id or ""})
                accepted = accepted and session_ok
                account = platform_id or account
                if platform_id and platform_id[1:].isdigit():
                    number = int(platform_id[1:])  # one number per player
            self.send_msg(66, struct.pack("<i", 1 if accepted else 0) + account.encode("gbk") + b"\0")
            if accepted:
                number = 0 if self.refuse == 67 else number
                self.send_msg(67, struct.pack("<I", rotl21(number)))
            self.peer.emit({"ev": "served", "what": "sign-in answer", "accepted": accepted,
                            "refused_account": self.refuse == 67})
        elif msg_id == 2:
            # With one game at a time, the own game server is full while a game
            # plays on it: its open rows (idle, normal, busy) say so.
            full = self.peer.one_game and self.peer.playing()
            records = b"".join(server_record(s[0], 4 if full and len(s) <= 2 and s[1] in (1, 2, 3) else s[1],
                                             s[2] if len(s) > 2 else "127.0.0.1",
                                             s[3] if len(s) > 3 else self.peer.port) for s in self.servers)
            count = len(self.servers) if self.count is None else self.count
            self.send_msg(65, struct.pack("<i", count) + records)
            self.peer.emit({"ev": "served", "what": "server list", "count": count})

    def session_player(self, session):
        """The platform id of the Base64 JSON session of a sign-in record, when
        the middleware made that session; None otherwise."""
        try:
            s = json.loads(base64.b64decode(session, validate=True).decode("utf-8"))
        except ValueError:
            return None
        if not isinstance(s, dict) or s.get("channel") != middleware.Middleware.CHANNEL:
            return None
        if s.get("appid") != self.peer.publisher.app_id:
            return None
        if not self.peer.middleware.session_valid(s.get("platformid"), s.get("logintime"), s.get("sign")):
            return None
        return str(s.get("platformid"))

    def command(self, args):
        if args[0] == "msg":
            self.send_msg(int(args[1]), bytes.fromhex(args[2]) if len(args) > 2 else b"")
        elif args[0] == "servers" and len(args) > 1:
            self.servers = json.loads(" ".join(args[1:]))
        elif args[0] == "count" and len(args) > 1:
            self.count = None if args[1] == "list" else int(args[1])
        elif args[0] == "close":
            with self.conn_lock:
                conn, self.conn = self.conn, None
            if conn is not None:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                conn.close()


# ---------------------------------------------------- the announcement server

class Announcement:
    """A small web server for the announcement file."""

    PATH = "/download/Announcement.txt"

    def __init__(self, peer, args):
        text = args.announcement.encode("utf-8", "surrogateescape")  # raw bytes stay raw
        status = args.web_status
        stall = args.web_stall

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if stall:
                    threading.Event().wait(3600)
                    return
                code = status if self.path == Announcement.PATH else 404
                body = text if code == 200 else ("<html><body>error %d</body></html>" % code).encode()
                self.send_response(code)
                self.send_header("Content-Type", "text/plain; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                peer.emit({"ev": "web request", "path": self.path, "status": code})

            def log_message(self, fmt, *a):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()


# ------------------------------------------------------------------ the peer

class Peer:
    def __init__(self, args):
        self.out_lock = threading.Lock()
        self.log = open(args.log, "a", encoding="utf-8") if args.log else sys.stderr
        self.conn = None
        self.conn_lock = threading.Lock()
        self.one_game = args.one_game
        self.reading = threading.Event()
        self.reading.set()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if args.rcvbuf:
            # A small fixed window makes a stalled peer push back at once.
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, args.rcvbuf)
        self.listener.bind(("127.0.0.1", args.port))
        self.listener.listen(4)
        self.serve = args.serve
        self.absent = set()  # chunks whose next request is answered "no chunk"
        self.deaf = None  # (x0, z0, x1, z1): the first request of each chunk there is dropped
        self.deaf_dropped = {}  # chunk -> when its request was dropped (monotonic s)
        self.send_lock = threading.Lock()  # one frame at a time from every thread
        self.refuse_version = args.refuse_version
        self.refuse_reconnect = args.refuse_reconnect
        self.map_type = args.map_type
        self.home = args.home
        self.edge = args.world * CHUNK_W * 100 if args.bounds else 0
        natural = None
        if args.natural:
            # The clearing lies where the player arrives (--locate or --place, engine units).
            at = args.locate or args.place or [args.world * CHUNK_W * 50, 0, args.world * CHUNK_W * 50]
            natural = terrain.Terrain(at[0] // 100, at[2] // 100)
        self.world = World(args.world, natural)
        self.place = args.place
        self.safe_zone = None  # (min corner, max corner) in cubes
        if args.safe_zone > 0 and (args.locate or args.place):
            at = args.locate or args.place
            cx, cz = at[0] // 100, at[2] // 100
            n = args.safe_zone
            self.safe_zone = ((cx - n, 0, cz - n), (cx + n - 1, CHUNK_H - 1, cz + n - 1))
        self.port = self.listener.getsockname()[1]
        self.central = Central(self, args) if args.central else None
        self.web = Announcement(self, args) if args.web else None
        self.use_stdin = not args.no_stdin
        self.locate = args.locate
        self.bag = (Bag(self, json.loads(args.bag) if args.bag else None, json.loads(args.chests or "[]"))
                    if args.bag is not None else None)
        self.cooking = (cooking.Stations(self, self.bag, json.loads(args.stations or "[]"),
                                         (lambda x, y, z: self.world.edits.get((x, y, z))) if args.cooking else None,
                                         args.cooking)
                        if self.bag and (args.stations or args.cooking) else None)
        self.crafting = crafting.Crafting(self, self.bag, json.loads(args.worn) if args.worn else None) if self.bag else None
        # The player's id in every message that names it (the place, the revive,
        # the id told, the home, the boards): beside the families or friends the
        # player is theirs.
        self.player_id = family.PLAYER_ID if args.families or args.friends else death.PLAYER_ID
        self.drops = drops.Drops(self)
        self.gathering = drops.Gathering(self, self.drops, self.bag)
        self.crowd = crowd.Crowd(natural.height if natural else ground_height)
        self.life = death.Life(self, args.place or args.locate, args.events_level if args.events else 1)
        self.chat = chat.Chat(self, args.chat or args.serve)
        self.registry = Registry(self, args.register)
        self.family = family.Families(self, args.families)
        self.friends = friends.Friends(self, args.friends)
        centre = ((args.locate or args.place or [args.world * CHUNK_W * 50])[0] // 100,
                  (args.locate or args.place or [0, 0, args.world * CHUNK_W * 50])[2] // 100)
        self.homes = (home.Homes(self, centre, natural.height if natural else ground_height, self.player_id)
                      if args.homes else None)
        self.signs = signs.Signs(self)
        self.store = (store.Store(self, self.bag, json.loads(args.store) if args.store else None, args.coins)
                      if args.store is not None and self.bag else None)
        self.boxes = boxes.Boxes(self, args.box_code, args.strict_boxes, args.box_owner, args.box_tries)
        self.quests = quests.Quests(self, args.quests, self.bag) if args.quests is not None else None
        self.publisher = publisher.PublisherApi(self, *args.publisher.split(":", 1)) if args.publisher else None
        self.silver = 0
        self.stall_at_silver = None  # None, or the amount of the credit to stall at (0: any)
        self.muted_totals = None     # None, or the answers kept back: (link, balance)
        self.refuse_next_silver = False
        self.credit_every = args.credit_every
        self.link_account = None  # the account of the link's "login"
        self.middleware = (middleware.Middleware(self, self.publisher, *args.middleware.split(":", 1))
                           if args.middleware and self.publisher else None)
        self.events = (events.Events(self, self.bag, args.events_level, args.events_minutes, args.events_points,
                                     args.events_minute_seconds)
                       if args.events else None)
        self.eating = eating.Eating(self, self.bag, self.life) if self.bag else None
        # Each account's own player; the roles as made above are a new player's.
        self.players = keep.Players(self)
        self.players.begin()
        self.keeper = keep.Keeper(self, args.keep) if args.keep else None

    def player_level(self, fallback):
        """The client's player's level in every record that names the player
        (the family's members, the boards, the friends' and nearby players'
        lists): the level the HUD is told (events.py) when those run, else
        `fallback`, the record's own."""
        return self.events.level if self.events else fallback

    def emit(self, ev):
        line = json.dumps(ev, ensure_ascii=True)
        with self.out_lock:
            try:
                sys.stdout.write(line + "\n")
                sys.stdout.flush()
            except (BrokenPipeError, OSError):
                os._exit(0)  # the test that drove us is gone
            text = ev.get("ev")
            if text == "frame":
                self.log.write("frame id=%s len=%s size=%s %s %s\n" % (
                    ev.get("id"), ev.get("len"), ev.get("size"), ev.get("name"),
                    json.dumps(ev.get("fields"), ensure_ascii=False)))
            else:
                self.log.write(line + "\n")
            self.log.flush()

    # ---- client side
    def accept_loop(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with self.conn_lock:
                # A link whose game has gone (its end seen, not yet read) is no game that plays.
                busy = self.one_game and self.conn is not None and standing(self.conn)
                if not busy:
                    old, self.conn = self.conn, conn
                    self.link_account = None  # a new link: nobody signed in on it yet
            if busy:
                # One game at a time: the game that plays keeps its link, the
                # newcomer is let go (the server list names this server full
                # while a game plays).
                conn.close()
                self.emit({"ev": "refused", "what": "game", "why": "a game plays"})
                continue
            if old is not None:
                old.close()
            self.emit({"ev": "accepted"})
            threading.Thread(target=self.read_loop, args=(conn,), daemon=True).start()

    def playing(self):
        """A game's link stands."""
        with self.conn_lock:
            return self.conn is not None

    def recv_exact(self, conn, n, current=None):
        buf = bytearray()
        while len(buf) < n:
            while not self.reading.wait(0.05):
                if (current() if current else self.conn) is not conn:
                    return None  # closed while stalled
            try:
                chunk = conn.recv(min(n - len(buf), 1 << 20))
            except OSError:
                return None
            if not chunk:
                return None
            buf += chunk
        return bytes(buf)

    def read_loop(self, conn):
        while True:
            head = self.recv_exact(conn, 4)
            if head is None:
                break
            (length,) = struct.unpack("<I", head)
            body = self.recv_exact(conn, length)
            if body is None:
                break
            ev = decode_body(body)
            if self.stall_at_silver is not None and is_command(ev, "increaseSilver") and \
                    self.stall_at_silver in (0, silver_amount(ev)):
                # Held as if still unread: read on "resume", never if the link goes first.
                self.stall_at_silver = None
                self.reading.clear()
                self.emit({"ev": "stalled", "what": "increaseSilver", "amount": silver_amount(ev)})
                while not self.reading.wait(0.05) and self.conn is conn:
                    pass
                if self.conn is not conn:
                    break
            self.emit(ev)
            if self.serve:
                self.answer(ev)
        with self.conn_lock:
            ended = self.conn is conn
            if ended:
                self.conn = None
        if ended and self.events:
            self.events.left()  # offline: the minutes online stand
        self.emit({"ev": "closed"})

    def send_bytes(self, data):
        with self.conn_lock:
            conn = self.conn
        if conn is None:
            self.emit({"ev": "error", "what": "no client"})
            return
        try:
            with self.send_lock:
                conn.sendall(data)
            self.emit({"ev": "sent", "bytes": len(data)})
        except OSError as e:
            self.emit({"ev": "error", "what": str(e)})

    def flood(self, count, size):
        with self.conn_lock:
            conn = self.conn
        if conn is None:
            self.emit({"ev": "error", "what": "no client"})
            return
        for k in range(count):
            body = struct.pack("<i", k) + bytes([k & 0xFF]) * max(0, size - 4)
            try:
                conn.sendall(frame(body))
            except OSError as e:
                self.emit({"ev": "error", "what": str(e)})
                return
        self.emit({"ev": "flooded", "frames": count})

    def send_msg(self, msg_id, payload):
        self.send_bytes(frame(message_body(msg_id, payload)))

    def main_map(self):
        """The map record of the peer's own map (--map-type, --home, --bounds)."""
        if self.map_type == 1:
            return map_entry(0, 0, self.edge)
        return map_entry(self.map_type, self.home, self.edge)

    def main_world_entered(self):
        """After the main world's map entry: its safe zone (--safe-zone), as
        a server names the main world's safe zones (the client then refuses
        edits inside it)."""
        if not self.safe_zone:
            return
        lo, hi = self.safe_zone
        corner = lambda c: {"x": c[0], "y": c[1], "z": c[2]}
        self.send_json("地图安全区设定", json.dumps({"size": 1, "item0": {"start": corner(lo), "end": corner(hi)}}))
        self.emit({"ev": "served", "what": "safe zone", "start": list(lo), "end": list(hi)})

    def send_json(self, cmd_type, context):
        self.send_msg(160, json_payload(cmd_type, context))

    def send_named(self, name, data):
        self.send_bytes(frame(message_body(38, named_payload(name, data))))

    # ---- the game server's own answers
    def answer(self, ev):
        msg_id = ev.get("id")
        fields = ev.get("fields") or {}
        if msg_id == 5:
            status = self.refuse_version
            self.send_msg(5, struct.pack("<i", status))
            self.emit({"ev": "served", "what": "version", "status": status})
        elif msg_id == 29:
            status = self.refuse_reconnect
            self.send_msg(29, struct.pack("<i", status))
            self.emit({"ev": "served", "what": "reconnect", "status": status})
        elif msg_id == 21:
            cmd = fields.get("cmdType")
            if cmd in ("login", "relogin"):
                self.players.login(fields.get("context"))
                if self.store and cmd == "login":
                    self.store.listed = False  # a new game: its store has no goods yet
                self.link_account = str(fields.get("context") or "")
                if self.homes:
                    self.homes.login_entry = True
                self.send_json("isLogined", "")
                self.emit({"ev": "served", "what": cmd, "account": fields.get("context")})
            elif cmd == "EnterMap":
                if self.homes:
                    self.homes.entered(fields.get("context_json"))
                else:
                    self.send_msg(183, map_entry(self.map_type, self.home, self.edge))
                    self.emit({"ev": "served", "what": "map entry", "map_type": self.map_type})
                    if self.map_type == 0:
                        self.main_world_entered()
                if self.place:
                    # 133: player id, 4 unread bytes, the position in world units
                    self.send_msg(133, struct.pack("<ii3i", self.player_id, 0, *self.place))
                    self.emit({"ev": "served", "what": "place", "pos": self.place})
                if self.locate:
                    self.locate_player()
                if self.bag:
                    self.bag.enter()
                    self.crafting.enter()
                if self.events:
                    self.events.tell_level()  # the level first: the body's bars are measured by it
                self.life.enter()
                self.signs.enter()
                self.friends.enter()
                self.family.enter()
                if self.quests:
                    self.quests.enter()
                if self.store:
                    self.store.enter()
                if self.events:
                    self.events.enter()
            elif cmd == "进入游戏场景" and self.store:
                self.store.scene()
            elif cmd == "物品拾取":
                self.drops.pickup(fields.get("context"))
            elif cmd == "重生":
                self.life.revive(fields.get("context"))
            elif cmd == "changeProperty":
                self.life.changed(fields.get("context_json"))
            elif cmd == "increaseSilver" and self.middleware:
                self.increase_silver(fields.get("context") or "")
            elif cmd == "totalSilver" and self.middleware:
                self.send_total_silver()
        elif msg_id == 20 and not ev.get("short"):
            self.life.hit(fields.get("id"))
        elif msg_id == 7 and not ev.get("short"):
            self.life.moved(fields)
        elif msg_id == 2 and not ev.get("short") and self.drops_request(fields):
            pass
        elif msg_id == 2 and not ev.get("short"):
            cx, cy, cz = fields["x"], fields["y"], fields["z"]
            if (cx, cz) in self.absent:
                self.absent.discard((cx, cz))  # said once; a later request gets the chunk
                self.send_msg(130, struct.pack("<hhh", cx, cy, cz))
                self.emit({"ev": "served", "what": "no chunk", "x": cx, "y": cy, "z": cz})
            elif self.world.has(cx, cy, cz):
                self.send_msg(129, self.world.compressed(cx, cy, cz))
                self.emit({"ev": "served", "what": "chunk", "x": cx, "y": cy, "z": cz})
            else:
                self.send_msg(130, struct.pack("<hhh", cx, cy, cz))
                self.emit({"ev": "served", "what": "no chunk", "x": cx, "y": cy, "z": cz})

        elif self.homes and self.homes.refuses_edit(ev):
            pass  # not the player's to change: neither kept nor echoed
        elif msg_id in (12, 35) and not ev.get("short"):
            # The server echoes a placement to the map (138) and keeps it.
            c = fields
            self.world.edit(c["x"], c["y"], c["z"], c["type"] or 1)
            self.send_msg(138, struct.pack("<4iBBBi", c["x"], c["y"], c["z"], c["type"],
                                           c["flag1"], c["flag2"], c["direction"], c["data"]))
            self.emit({"ev": "served", "what": "insert echo", "x": c["x"], "y": c["y"], "z": c["z"]})
        elif msg_id in (13, 18) and not ev.get("short"):
            c = fields
            dug = self.world.kind(c["x"], c["y"], c["z"])
            self.world.edit(c["x"], c["y"], c["z"], 0)
            self.send_msg(139, struct.pack("<3i", c["x"], c["y"], c["z"]))
            self.emit({"ev": "served", "what": "dig echo", "x": c["x"], "y": c["y"], "z": c["z"]})
            if self.bag:
                self.gathering.dug(c["x"], c["y"], c["z"], dug)
        elif msg_id == 23 and not ev.get("short"):
            # A cube changed in place (a sapling grown into a log, tilled ground): kept.
            c = fields
            self.world.edit(c["x"], c["y"], c["z"], c["type"])
            self.emit({"ev": "served", "what": "modify", "x": c["x"], "y": c["y"], "z": c["z"], "type": c["type"]})
        elif msg_id in (15, 36) and not ev.get("short"):
            cubes = fields.get("cubes", [])
            payload = struct.pack("<i", len(cubes))
            for c in cubes:
                self.world.edit(c["x"], c["y"], c["z"], c["type"] or 1)
                payload += struct.pack("<4iBBBi", c["x"], c["y"], c["z"], c["type"],
                                       c["flag1"], c["flag2"], c["direction"], c["data"])
            self.send_msg(142, payload)
            self.emit({"ev": "served", "what": "inserts echo", "count": len(cubes)})
        if (self.bag and not self.boxes.refuses_move(ev) and not (self.cooking and self.cooking.answer(ev))
                and not self.crafting.answer(ev)):
            self.bag.answer(ev)
        self.chat.answer(ev)
        self.registry.answer(ev)
        self.family.answer(ev)
        self.friends.answer(ev)
        if self.homes:
            self.homes.answer(ev)
        self.signs.written(ev)
        if self.store:
            self.store.answer(ev)
        self.boxes.answer(ev, lambda x, y, z: self.world.edits.get((x, y, z), 5), send_state=not self.bag)
        if self.quests:
            self.quests.answer(ev)
        if self.events:
            self.events.answer(ev)
        # After the quests, which count the used item from its cell.
        if self.eating:
            self.eating.answer(ev)

    def drops_request(self, fields):
        """With "deaf": the first request of a chunk in the rectangle is read
        and never answered (a server that drops requests); a later one is
        answered, and told with the time since the drop."""
        if not self.deaf:
            return False
        cx, cz = fields["x"], fields["z"]
        x0, z0, x1, z1 = self.deaf
        if not (x0 <= cx <= x1 and z0 <= cz <= z1):
            return False
        dropped = self.deaf_dropped.get((cx, cz))
        if dropped is None:
            self.deaf_dropped[(cx, cz)] = time.monotonic()
            self.emit({"ev": "served", "what": "dropped request", "x": cx, "z": cz})
            return True
        if dropped > 0:
            self.deaf_dropped[(cx, cz)] = 0  # told once
            self.emit({"ev": "served", "what": "asked again", "x": cx, "z": cz,
                       "after_ms": int((time.monotonic() - dropped) * 1000)})
        return False

    def grant_coins(self, amount, quiet=False):
        """Coins the game server gives (a reward): the store keeps the balance,
        and the client's coin counter is told the new one (unless quiet)."""
        if self.store:
            self.store.coins += amount
            if not quiet:
                self.store.send_coins()
        self.emit({"ev": "served", "what": "coins", "amount": amount,
                   "coins": self.store.coins if self.store else None})

    # Silver of each recharge tier by its price in fen.
    SILVER_OF_MONEY = {600: 75, 3000: 375, 9800: 1225, 19800: 2475, 32800: 4100, 64800: 8100}

    def increase_silver(self, context):
        """The client asks for silver after a payment: only an order of the
        player signed in on this link (its "login"), which the middleware
        confirmed and has not yet credited, pays for it. A credit asked for
        again finds its order credited: refused, nothing changes. With
        --credit-every every credit of a signed-in player is taken, an order
        found or not."""
        try:
            amount = int(context)
        except ValueError:
            amount = -1
        order = None
        try:
            # The login names the player by its sign-in number: the central
            # server's account value (67), the player's number rotated.
            player = "p%d" % rotr21(int(self.link_account))
        except (TypeError, ValueError):
            player = None
        if self.refuse_next_silver:
            self.refuse_next_silver = False
            player = None
        if amount > 0 and player:
            order = self.middleware.credit(amount, self.SILVER_OF_MONEY, player)
            if order is None and self.credit_every:
                order = ""  # a server that keeps no orders credits it all the same
        if order is None:
            self.emit({"ev": "refused", "what": "silver", "amount": context})
            return
        self.silver += amount
        if self.store:
            self.store.coins += amount  # the store's coins are the silver the player holds
        self.emit({"ev": "served", "what": "silver", "amount": amount, "order": order, "silver": self.silver})

    def balance(self):
        return self.store.coins if self.store else self.silver

    def send_total_silver(self):
        """The answer to "totalSilver": the balance as the coin count ("钱币数量同步");
        kept back while muted."""
        if self.muted_totals is not None:
            with self.conn_lock:
                self.muted_totals.append((self.conn, self.balance()))
            self.emit({"ev": "muted", "what": "total silver", "silver": self.balance()})
            return
        self.send_named("钱币数量同步", struct.pack("<i", self.balance()))
        self.emit({"ev": "served", "what": "total silver", "silver": self.silver})

    def silver_command(self, args):
        if args[0] == "stall" and len(args) <= 2:
            self.stall_at_silver = int(args[1]) if len(args) == 2 else 0
        elif args == ["refuse"]:
            self.refuse_next_silver = True
        elif args[0] == "give" and (len(args) == 2 or args[2:] == ["quiet"]):
            self.grant_coins(int(args[1]), quiet=len(args) == 3)
        elif args[0] == "push" and len(args) <= 2:
            count = int(args[1]) if len(args) == 2 else 1
            for _ in range(count):
                self.send_named("钱币数量同步", struct.pack("<i", self.balance()))
            self.emit({"ev": "served", "what": "pushed total", "count": count, "silver": self.balance()})
        elif args == ["mute", "on"]:
            if self.muted_totals is None:
                self.muted_totals = []
        elif args == ["mute", "off"]:
            kept, self.muted_totals = self.muted_totals or [], None
            with self.conn_lock:
                conn = self.conn
            for link, total in kept:
                if link is not conn:
                    continue  # went with its link
                self.send_named("钱币数量同步", struct.pack("<i", total))
                self.emit({"ev": "served", "what": "total silver", "silver": self.silver})
        else:
            raise ValueError("silver " + " ".join(args))

    def leap(self, pos):
        """The server's order to leave the map the client shows for another
        (169: the target, world units): the client lets go of the old map's
        chunks and asks for the new one's."""
        self.send_msg(169, struct.pack("<3i", *pos))
        self.emit({"ev": "served", "what": "leap", "pos": list(pos)})

    def locate_player(self):
        # 132: player id, 4 unread bytes, the position in world units
        self.send_msg(132, struct.pack("<ii3i", self.player_id, 0, *self.locate))
        self.emit({"ev": "served", "what": "locate", "pos": self.locate})

    # ---- scripted game events
    def game_event(self, cmd, a):
        i = [int(v) for v in a if v.lstrip("-").isdigit()]
        if cmd == "cube":
            kind = a[0]
            if kind == "ins":
                self.send_msg(138, struct.pack("<4iBBBi", i[0], i[1], i[2], i[3], 0, 0, 0, 0))
            elif kind == "dig":
                self.send_msg(139, struct.pack("<3i", i[0], i[1], i[2]))
            else:
                self.send_msg(143, struct.pack("<4iBi", i[0], i[1], i[2], i[3], 0, 0))
        elif cmd == "player":
            kind = a[0]
            if kind == "enter":
                self.send_msg(134, struct.pack("<i", int(a[1])) + gbk_field(a[2], 32) +
                              struct.pack("<10ii3i", *([0] * 10), 0, int(a[3]), int(a[4]), int(a[5])))
            elif kind == "leave":
                self.send_msg(136, struct.pack("<i", i[0]))
            else:
                self.send_msg(141, struct.pack("<i", 1) + struct.pack("<8i", i[0], 0, i[1], i[2], i[3], 0, i[4], 0))
        elif cmd == "creature":
            kind = a[0]
            if kind == "enter":
                self.send_msg(164, struct.pack("<5i", *i[:5]))
            elif kind == "leave":
                self.send_msg(165, struct.pack("<i", i[0]))
            elif kind == "move":
                self.send_msg(166, struct.pack("<i", 1) + struct.pack("<11i", i[0], 0, 1, i[7], *i[1:7], 0))
            else:
                self.send_msg(168, struct.pack("<3i", i[0], i[1], 0))
        elif cmd == "item":
            self.send_msg(161, struct.pack("<hhiiii", 0, i[2], 0, i[0], i[1], 0))
        elif cmd == "drop":
            self.send_msg(175, struct.pack("<7i", i[0], i[2], i[3], i[4], i[1], i[5], 0))
            self.drops.dropped(i[0])
        elif cmd == "chat":
            text = " ".join(a[2:]).encode("gbk")
            self.send_msg(173, struct.pack("<Hiiih", 0, int(a[0]), 0, 1, len(text) + 1) +
                          gbk_field(a[1], 64) + bytes(8) + text + b"\0")

    SCRIPT = [
        "cube ins 5 70 5 2", "cube dig 5 70 5", "cube set 6 65 6 3",
        "player enter 7 walker 500 7000 500", "player pos 7 600 7000 600 90",
        "creature enter 20 4 800 6500 800", "creature move 20 800 6500 800 900 6500 900 35",
        "creature die 20 7", "creature leave 20", "item 4001 3 2", "drop 31 4001 500 6600 500 1",
        "chat 7 walker hello", "named 钱币数量同步 2a000000", "json 服务器时间 12:00", "player leave 7",
    ]

    # ---- commands
    def command(self, line):
        words = line.split()
        if not words:
            return True
        cmd, args = words[0], words[1:]
        try:
            if cmd == "frame":
                self.send_bytes(frame(bytes.fromhex(args[0] if args else "")))
            elif cmd == "msg":
                payload = bytes.fromhex(args[1]) if len(args) > 1 else b""
                self.send_bytes(frame(message_body(int(args[0]), payload)))
            elif cmd == "named":
                data = bytes.fromhex(args[1]) if len(args) > 1 else b""
                self.send_bytes(frame(message_body(38, named_payload(args[0], data))))
            elif cmd == "raw":
                self.send_bytes(bytes.fromhex(args[0] if args else ""))
            elif cmd == "flood":
                self.flood(int(args[0]), int(args[1]))
            elif cmd == "silver" and args:
                self.silver_command(args)
            elif cmd == "stall":
                self.reading.clear()
            elif cmd == "resume":
                self.reading.set()
            elif cmd == "close":
                with self.conn_lock:
                    conn, self.conn = self.conn, None
                if conn is not None:
                    try:
                        conn.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                    conn.close()
            elif cmd == "unlisten":
                # shutdown wakes the blocked accept; close alone would leave it listening
                try:
                    self.listener.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                self.listener.close()
            elif cmd == "json":
                self.send_json(args[0], " ".join(args[1:]))
            elif cmd in ("cube", "player", "creature", "item", "drop", "chat"):
                self.game_event(cmd, args)
            elif cmd == "crowd":
                self.crowd.command(self, args)
            elif cmd == "death":
                self.life.command(args)
            elif cmd == "link":
                link.command(self, args)
            elif cmd in ("say", "sync"):
                self.chat.command(cmd, args)
            elif cmd == "family":
                self.family.command(args)
            elif cmd == "friends" and args:
                self.friends.command(args)
            elif cmd == "team" and args:
                self.friends.team_command(args)
            elif cmd == "home" and self.homes and args:
                self.homes.command(args)
            elif cmd in ("register", "taken"):
                self.registry.command([cmd] + args if cmd == "taken" else args)
            elif cmd == "quest" and self.quests and args:
                self.quests.command(args)
            elif cmd == "events" and self.events and args:
                self.events.command(args)
            elif cmd == "sign":
                self.signs.command(args)
            elif cmd == "publisher" and self.publisher and args:
                self.publisher.command(args)
            elif cmd == "middleware" and self.middleware and args:
                self.middleware.command(args)
            elif cmd == "deaf" and args == ["off"]:
                self.deaf = None
                self.deaf_dropped = {}
            elif cmd == "deaf" and len(args) == 4:
                self.deaf = tuple(int(a) for a in args)
                self.deaf_dropped = {}
            elif cmd == "absent" and len(args) == 2:
                self.absent.add((int(args[0]), int(args[1])))
            elif cmd == "chunk" and len(args) == 2:
                self.send_msg(129, self.world.compressed(int(args[0]), 0, int(args[1])))
            elif cmd == "serve" and args and args[0] in ("on", "off"):
                self.serve = args[0] == "on"
            elif cmd == "script":
                for step in self.SCRIPT:
                    self.command(step)
            elif cmd == "central" and self.central and args:
                self.central.command(args)
            elif cmd == "ping":
                self.emit({"ev": "pong", "tag": args[0] if args else ""})
            elif cmd == "quit":
                return False
            else:
                self.emit({"ev": "error", "what": "unknown command " + cmd})
        except (ValueError, IndexError) as e:
            self.emit({"ev": "error", "what": "bad command: %s (%s)" % (line.strip(), e)})
        return True

    def run(self):
        if self.keeper:
            self.keeper.start()
        self.emit({"ev": "listening", "port": self.port,
                   "central": self.central.port if self.central else 0,
                   "web": self.web.port if self.web else 0,
                   "publisher": self.publisher.port if self.publisher else 0,
                   "middleware": self.middleware.port if self.middleware else 0})
        if self.keeper:
            self.emit(self.keeper.note)
        threading.Thread(target=self.accept_loop, daemon=True).start()
        if not self.use_stdin:
            threading.Event().wait()
        for line in sys.stdin:
            if not self.command(line):
                break
        self.listener.close()
        if self.keeper:
            self.keeper.save()


def arg_parser():
    """The peer's command line; the fuzz seed writer (tests/fuzz/make_corpus.py) builds its peer from it too."""
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("role", nargs="?", default="game", choices=["game"])
    ap.add_argument("--port", type=int, default=0, help="loopback port, 0 for a free one")
    ap.add_argument("--rcvbuf", type=int, default=0, help="receive buffer size of the listener")
    ap.add_argument("--log", help="readable frame log (default: standard error)")
    ap.add_argument("--serve", action="store_true", help="answer the handshake, map entry and chunks")
    ap.add_argument("--refuse-version", type=int, default=0, help="status of the reply to message 5")
    ap.add_argument("--refuse-reconnect", type=int, default=0, help="status of the reply to message 29")
    ap.add_argument("--map-type", type=int, default=1, help="map type of the map entry (1 a home)")
    ap.add_argument("--home", type=int, default=3021, help="home number of the map entry")
    ap.add_argument("--place", type=int, nargs=3, metavar=("X", "Y", "Z"),
                    help="after the map entry, place the player there (133, world units)")
    ap.add_argument("--locate", type=int, nargs=3, metavar=("X", "Y", "Z"),
                    help="after the map entry, tell the client where its player stands (132, world units)")
    ap.add_argument("--bag", nargs="?", const="", default=None,
                    help='play the inventory (tests/peer/bag.py); optional items as JSON [[slot, item, count], ...]')
    ap.add_argument("--chat", action="store_true",
                    help="broadcast the client's chat lines back (tests/peer/chat.py); on with --serve")
    ap.add_argument("--natural", action="store_true",
                    help="natural ground (hills, trees, lakes, caves) with a clearing at the arrival point "
                         "(tests/peer/terrain.py)")
    ap.add_argument("--families", action="store_true",
                    help="start with a few families to visit and join (family.py)")
    ap.add_argument("--friends", action="store_true",
                    help="start with a few players, friends, teams and players nearby (friends.py)")
    ap.add_argument("--homes", action="store_true",
                    help="play the homes: visits, rights, log notices, expansion (home.py)")
    ap.add_argument("--register", action="store_true",
                    help="a new player: ask it to register once its handlers are in place (register.py)")
    ap.add_argument("--box-code", default="0000",
                    help="the code every new chest starts with; the peer judges the codes (boxes.py)")
    ap.add_argument("--strict-boxes", action="store_true",
                    help="chest moves need the code, resets the owner, wrong codes bar the chest (boxes.py)")
    ap.add_argument("--box-owner", type=int, default=1, help="the owner of every chest (the player is 1)")
    ap.add_argument("--box-tries", type=int, default=3, help="wrong codes in a row that bar a chest")
    ap.add_argument("--chests", default=None,
                    help='with --bag: chests that hold items from the start (a new chest is empty) as JSON '
                         '[[x, y, z, [[slot, item, count], ...]], ...]')
    ap.add_argument("--stations", default=None,
                    help='with --bag: cooking pots and furnaces (tests/peer/cooking.py) as JSON [[x, y, z, type], ...]')
    ap.add_argument("--cooking", action="store_true",
                    help="with --bag: the cooking pots and furnaces placed in the world work, with the game's own "
                         "recipe and fuel tables (tests/peer/cooking.py)")
    ap.add_argument("--worn", default=None,
                    help='with --bag: items worn from the start (tests/peer/crafting.py) as JSON [[body part, item], ...]')
    ap.add_argument("--quests", type=int, nargs="?", const=101, default=None, metavar="FIRST",
                    help="play the quest server (tests/peer/quests.py); a new player starts on task FIRST")
    ap.add_argument("--events", action="store_true",
                    help="play the events, activities, online-reward and sign-in server (tests/peer/events.py)")
    ap.add_argument("--events-level", type=int, default=25, help="with --events: the player's level")
    ap.add_argument("--events-minutes", type=int, default=25, help="with --events: minutes online at the first entry")
    ap.add_argument("--events-minute-seconds", type=float, default=60.0,
                    help="with --events: seconds in a minute of the online count (shorter in tests)")
    ap.add_argument("--events-points", type=int, default=0, help="with --events: the points a new player holds")
    ap.add_argument("--store", nargs="?", const="", default=None,
                    help='with --bag: play the store (tests/peer/store.py); optional goods as JSON '
                         '[[item, batch, price, reserved, category, hot], ...]')
    ap.add_argument("--coins", type=int, default=100, help="with --store: the player's coins")
    ap.add_argument("--credit-every", action="store_true",
                    help='with --middleware: credit every "increaseSilver" of a signed-in player, paid for or not '
                         '(a server that keeps no orders), not each confirmed order once')
    ap.add_argument("--world", type=int, default=4, help="the world is WORLD x WORLD chunks")
    ap.add_argument("--bounds", action="store_true", help="the map entry gives the world's edges as the map's box")
    ap.add_argument("--safe-zone", type=int, default=0, metavar="N",
                    help="in the main world a safe zone (地图安全区设定) of N cubes each way around the arrival "
                         "(--locate or --place), every height (the client refuses edits there)")
    ap.add_argument("--central", action="store_true", help="also play the central server")
    ap.add_argument("--central-refuse", type=int, default=0, choices=[0, 66, 67],
                    help="refuse the sign-in: 66 with result 0, or 67 with account 0")
    ap.add_argument("--one-game", action="store_true",
                    help="take one game at a time: while a game's link stands a second one is let go at once, and "
                         "the central server lists its own game server as full (state 4)")
    ap.add_argument("--central-silent", action="store_true", help="the central server never answers")
    ap.add_argument("--account", default="dev_player", help="account name of the sign-in answer (with --middleware: the session's player)")
    ap.add_argument("--account-number", type=int, default=10001, help="account number of message 67 (with --middleware: the number of the session's player)")
    ap.add_argument("--servers", help='the server list as JSON: [["name", state(, "host", port)], ...]')
    ap.add_argument("--web", action="store_true", help="also serve the announcement over HTTP")
    ap.add_argument("--announcement", default="", help="the announcement text")
    ap.add_argument("--web-status", type=int, default=200, help="HTTP status of the announcement")
    ap.add_argument("--web-stall", action="store_true", help="the web server never answers")
    ap.add_argument("--publisher", nargs="?", const="10086:peer-app-key", default=None, metavar="APPID:KEY",
                    help="also serve the publisher's web API (publisher.py)")
    ap.add_argument("--middleware", nargs="?", const="7001:peer-game-key", default=None, metavar="GAMEID:KEY",
                    help="with --publisher: the game's middleware (login verification, pay orders) on a fifth port")
    ap.add_argument("--no-stdin", action="store_true", help="ignore standard input; run until ended")
    ap.add_argument("--keep", metavar="FILE",
                    help="keep the accounts, each account's player (bag, coins, values, experience, points, tasks, "
                         "claims) and the world's edits in FILE across runs (tests/peer/keep.py)")
    return ap


def main():
    Peer(arg_parser().parse_args()).run()


if __name__ == "__main__":
    main()
