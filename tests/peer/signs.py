"""Sign texts on the test peer.

The peer keeps the text of every sign the client writes (message 37, at most
the bytes the client sent) under the sign's cube coordinates and echoes it at
once as the sign text (message 185). On the map entry it sends every text it
keeps, as a server does for the area the player enters. The command "sign X Y
Z TEXT" sends (and keeps) a text of its own. Events: served {what: "sign",
x, y, z, text}.
"""
import struct


def board(x, y, z, text):
    raw = text.encode("gbk")
    return struct.pack("<5i", 0, x, y, z, len(raw)) + raw


class Signs:
    def __init__(self, peer):
        self.peer = peer
        self.texts = {}

    def send(self, x, y, z, text):
        self.texts[(x, y, z)] = text
        self.peer.send_msg(185, board(x, y, z, text))
        self.peer.emit({"ev": "served", "what": "sign", "x": x, "y": y, "z": z, "text": text})

    def written(self, ev):
        """A sign text from the client (message 37)."""
        if ev.get("id") != 37 or ev.get("short"):
            return
        f = ev.get("fields") or {}
        pos = f.get("pos") or {}
        self.send(pos.get("x", 0), pos.get("y", 0), pos.get("z", 0), f.get("text", ""))

    def enter(self):
        for (x, y, z), text in sorted(self.texts.items()):
            self.send(x, y, z, text)

    def command(self, args):
        """sign X Y Z TEXT"""
        self.send(int(args[0]), int(args[1]), int(args[2]), " ".join(args[3:]))
