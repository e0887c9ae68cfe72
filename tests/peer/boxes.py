"""Chest codes on the test peer: the server decides them.

Every chest the client opens (named message "打开箱子" with the cube) gets a
code of its own the first time: the server's starting code (--box-code,
"0000" like the client's setting). Without --bag the peer answers the opening
with the container state (message 182; with --bag, bag.py does, with the same
container id), and it judges every code the client sends: "检查箱子密码" (id and
four digits) is answered 1 when the digits are the box's code and 0
otherwise; "修改箱子密码" (id, old code, new code) changes the code only
when the old code is right; "修改箱子密码_强制" (id) puts the starting code
back. A box the peer never opened is answered 0. Every answer is a named
message of the request's name with one int32. Events: served {what: "box",
id, x, y, z}, served {what: "box code", name, id, result}.

With --strict-boxes it is as strict as a real server: every move from or to a
chest must carry that chest's code (refused {what: "move", why: "wrong code"}
otherwise, and nothing moves); a forced reset is done only for the chest's
owner (--box-owner, the player's own id 1 by default; the player is id 1); and
after --box-tries wrong codes in a row (checks and changes alike) the chest
answers 0 to every check and change until its owner has it reset (refused
{what: "box code", why: "too many wrong codes"}).
"""
import struct


PLAYER = 1  # the id the peer gives its one player
CHEST = 5
STATIONS = (0, 1, 2, 3, 4)  # bag, furnace, pot, worn, ground: no chest code needed


class Boxes:
    def __init__(self, peer, start_code, strict=False, owner=PLAYER, tries=3):
        self.peer = peer
        self.start = [int(c) for c in start_code]
        self.codes = {}
        self.strict = strict
        self.owner = owner
        self.tries = tries
        self.misses = {}    # box -> wrong codes in a row
        self.barred = set()  # boxes that stopped judging codes

    def open(self, x, y, z, kind, send_state):
        box = container_id(x, y, z)
        self.codes.setdefault(box, list(self.start))
        if send_state:
            # BoxInfo: container id, kind, then 20 bytes the chest does not read, the owner (player 1)
            self.peer.send_msg(182, struct.pack("<ii20xi", box, kind, self.owner))
        self.peer.emit({"ev": "served", "what": "box", "id": box, "x": x, "y": y, "z": z})

    def judge(self, name, data):
        box = struct.unpack_from("<i", data)[0] if len(data) >= 4 else -1
        code = self.codes.get(box)
        result = 0
        if self.strict and code is not None and name != "修改箱子密码_强制" and box in self.barred:
            self.peer.emit({"ev": "refused", "what": "box code", "why": "too many wrong codes", "id": box})
            code = None
        if self.strict and code is not None and name == "修改箱子密码_强制" and self.owner != PLAYER:
            self.peer.emit({"ev": "refused", "what": "box code", "why": "not the owner", "id": box})
            code = None
        if code is not None:
            if name == "检查箱子密码" and len(data) >= 20:
                result = int(list(struct.unpack_from("<4i", data, 4)) == code)
            elif name == "修改箱子密码" and len(data) >= 36:
                old = list(struct.unpack_from("<4i", data, 4))
                new = list(struct.unpack_from("<4i", data, 20))
                if old == code and all(0 <= d <= 9 for d in new):
                    self.codes[box] = new
                    result = 1
            elif name == "修改箱子密码_强制":
                self.codes[box] = list(self.start)
                self.barred.discard(box)
                result = 1
            if name != "修改箱子密码_强制":
                self.count_miss(box, result)
        self.peer.send_msg(38, named(name, struct.pack("<i", result)))
        self.peer.emit({"ev": "served", "what": "box code", "name": name, "id": box, "result": result})

    def count_miss(self, box, result):
        if result:
            self.misses[box] = 0
            return
        self.misses[box] = self.misses.get(box, 0) + 1
        if self.strict and self.misses[box] >= self.tries:
            self.barred.add(box)

    def refuses_move(self, ev):
        """True for a move the strict server does not do: a chest side
        without that chest's code. Moves between the bag and the stations
        need no code."""
        if not self.strict or ev.get("id") != 38:
            return False
        f = ev.get("fields") or {}
        if f.get("name") not in ("移动物品_整组", "移动物品_零散"):
            return False
        data = bytes.fromhex(f.get("data", ""))
        if len(data) < 36:
            return False
        fk, _, fc, tk, _, tc = struct.unpack_from("<HHiHHi", data)
        code = list(struct.unpack_from("<4i", data, 20))
        for kind, box in ((fk, fc), (tk, tc)):
            if kind in STATIONS:
                continue
            if self.codes.get(box) != code:
                self.peer.emit({"ev": "refused", "what": "move", "why": "wrong code", "id": box})
                return True
        return False

    def answer(self, ev, kind_at, send_state=True):
        if ev.get("id") != 38:
            return
        f = ev.get("fields") or {}
        name = f.get("name")
        data = bytes.fromhex(f.get("data", ""))
        if name == "打开箱子" and len(data) >= 12:
            x, y, z = struct.unpack_from("<3i", data)
            self.open(x, y, z, kind_at(x, y, z), send_state)
        elif name in ("检查箱子密码", "修改箱子密码", "修改箱子密码_强制"):
            self.judge(name, data)


def container_id(x, y, z):
    """The same id bag.py gives the chest at that cube."""
    return (x * 7919 + y * 104729 + z * 1299709) & 0x7FFFFFFF or 1


def named(name, data):
    raw = name.encode("gbk")
    return (struct.pack("<i", len(raw)) + raw + b"\0" + b"\0" * 4 +
            struct.pack("<i", len(data)) + data + b"\0" * 19)
