"""New players and renaming on the test peer.

With --register the peer treats the player as new: when the client says its
handlers are in place (named "回调函数已注册") the peer sends the player's id
(synproperty "id") and asks it to register (named "新玩家请注册"). Command
"register" asks again at any time.

  named "新玩家注册" (80 bytes: id, 72-byte GBK name, sex)
        -> "注册结果" 1, or 0 when the name is taken; the name is then taken
  JSON "玩家改名" with the new name
        -> "改名结果" 1 and synproperty "nickName", or 0 when the name is taken
  JSON "setStartPos"  -> only reported

Command "taken NAME" marks a name as taken. Events: served {what:
"register", id, name, sex, ok}, {what: "rename", name, ok}, {what:
"start point"}, {what: "ask register"}.
"""

import json
import struct

PLAYER_ID = 4242


class Registry:
    def __init__(self, peer, ask):
        self.peer = peer
        self.ask = ask
        self.taken = set()

    def answer(self, ev):
        fields = ev.get("fields") or {}
        try:
            if ev.get("id") == 38 and "data" in fields:
                self.named(fields.get("name"), bytes.fromhex(fields["data"]))
            elif ev.get("id") == 21:
                self.command_from_client(fields.get("cmdType"), fields.get("context"))
        except (ValueError, KeyError, TypeError, struct.error) as e:
            self.peer.emit({"ev": "error", "what": "register: %r" % e})

    def named(self, name, data):
        if name == "回调函数已注册" and self.ask:
            self.ask_register()
        elif name == "新玩家注册":
            if len(data) != 80:
                self.peer.emit({"ev": "refused", "what": "register", "why": "length %d" % len(data)})
                return
            player_id, sex = struct.unpack_from("<i", data, 0)[0], struct.unpack_from("<i", data, 76)[0]
            raw = data[4:76]
            text = raw.split(b"\0", 1)[0].decode("gbk", errors="replace")
            ok = bool(text) and text not in self.taken
            if ok:
                self.taken.add(text)
            self.peer.send_named("注册结果", struct.pack("<i", 1 if ok else 0))
            self.peer.emit({"ev": "served", "what": "register", "id": player_id, "name": text, "sex": sex,
                            "ok": ok, "terminated": b"\0" in raw})

    def command_from_client(self, cmd, context):
        if cmd == "玩家改名":
            name = context or ""
            ok = bool(name) and name not in self.taken
            if ok:
                self.taken.add(name)
            self.peer.send_named("改名结果", struct.pack("<i", 1 if ok else 0))
            if ok:
                self.sync("nickName", name)
            self.peer.emit({"ev": "served", "what": "rename", "name": name, "ok": ok})
        elif cmd == "setStartPos":
            self.peer.emit({"ev": "served", "what": "start point"})

    def sync(self, key, value):
        self.peer.send_json("synproperty", json.dumps({"key": key, "val": value}, ensure_ascii=False))

    def ask_register(self):
        self.sync("id", str(PLAYER_ID))
        self.peer.send_named("新玩家请注册", b"")
        self.peer.emit({"ev": "served", "what": "ask register"})

    def command(self, args):
        if args and args[0] == "taken":
            self.taken.add(" ".join(args[1:]))
        else:
            self.ask_register()
