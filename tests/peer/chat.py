"""Chat and property syncs on the test peer.

With --chat the peer plays the server's chat: a chat line the client sends
(message 30) is broadcast back to it as message 173, sender, channel, name
and text unchanged, as every player in the channel would receive it. Event:
served {what: "chat", sender, channel, name, text}.

Commands:
  say SENDER CHANNEL NAME TEXT...  a chat line (173) on a channel; sender 0 is the system
  sync KEY VALUE                   a property sync (JSON command "synproperty")
Texts are GBK on the wire, as the server keeps them.
"""

import json
import struct


def talk_record(sender, channel, name, text_gbk):
    """The 173 payload: 88-byte header (the text pointer slot zero), the text and its NUL."""
    raw_name = name.encode("gbk")[:63]
    return (struct.pack("<HiiiH", 0, sender, 0, channel, len(text_gbk) + 1) +
            raw_name + b"\0" * (64 - len(raw_name)) + bytes(8) + text_gbk + b"\0")


class Chat:
    def __init__(self, peer, broadcast):
        self.peer = peer
        self.broadcast = broadcast

    def answer(self, ev):
        if not self.broadcast or ev.get("id") != 30 or ev.get("short"):
            return
        f = ev.get("fields") or {}
        text = f.get("text", "")
        self.peer.send_msg(173, talk_record(f.get("sender", 0), f.get("channel", 0), f.get("name", ""),
                                            text.encode("gbk", "replace")))
        self.peer.emit({"ev": "served", "what": "chat", "sender": f.get("sender", 0),
                        "channel": f.get("channel", 0), "name": f.get("name", ""), "text": text})

    def command(self, cmd, args):
        if cmd == "say":
            sender, channel, name = int(args[0]), int(args[1]), args[2]
            self.peer.send_msg(173, talk_record(sender, channel, name, " ".join(args[3:]).encode("gbk")))
        elif cmd == "sync":
            context = json.dumps({"key": args[0], "val": " ".join(args[1:])}, ensure_ascii=False)
            self.peer.send_json("synproperty", context)
