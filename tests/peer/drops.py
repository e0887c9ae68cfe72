"""Dropped items on the test peer.

The peer remembers the drops it sent (command "drop"). When the client asks to
pick one up (JSON "物品拾取" with the drop id), a known drop is confirmed with
the JSON command "物品拾取" and forgotten; a drop the peer never sent, or one
already picked up, is answered with "物品消失". Events: served {what: "pickup",
drop} and served {what: "vanish", drop}.
"""


class Drops:
    def __init__(self, peer):
        self.peer = peer
        self.known = set()

    def dropped(self, drop_id):
        self.known.add(drop_id)

    def pickup(self, context):
        try:
            drop_id = int(str(context).strip())
        except ValueError:
            return
        if drop_id in self.known:
            self.known.discard(drop_id)
            self.peer.send_json("物品拾取", str(drop_id))
            self.peer.emit({"ev": "served", "what": "pickup", "drop": drop_id})
        else:
            self.peer.send_json("物品消失", str(drop_id))
            self.peer.emit({"ev": "served", "what": "vanish", "drop": drop_id})
