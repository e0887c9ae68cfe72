"""Dropped items on the test peer, and what digging gathers.

The peer remembers the drops it sent (command "drop"). When the client asks to
pick one up (JSON "物品拾取" with the drop id), a known drop is confirmed with
the JSON command "物品拾取" and forgotten; a drop the peer never sent, or one
already picked up, is answered with "物品消失". Events: served {what: "pickup",
drop} and served {what: "vanish", drop}.

With --serve and --bag a dug cube drops what the server's drop table gives
for it (grass gives dirt, leaves a sapling, coal ore coal, most cubes
themselves; water and air nothing) at the cube's centre, and the item goes
into the bag when the client picks the drop up: the records (161) of the
slots it fills. Events: served {what: "dig drop", drop, item} and
served {what: "gathered", drop, item, slot}.
"""

import struct

# What a dug cube drops, where it is not the cube itself (config/ItemDrops.jml).
DUG_DROPS = {2: 3, 18: 6, 9: 6201}
NOTHING = {0, 8, 7}  # air, water, bedrock
FIRST_DROP_ID = 700000
BAG_SLOTS = 36  # hotbar 0-8 and the bag 9-35
MAX_STACK = 99


class Drops:
    def __init__(self, peer):
        self.peer = peer
        self.known = set()
        self.on_picked = None  # called with the drop id of a confirmed pickup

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
            if self.on_picked:
                self.on_picked(drop_id)
        else:
            self.peer.send_json("物品消失", str(drop_id))
            self.peer.emit({"ev": "served", "what": "vanish", "drop": drop_id})


class Gathering:
    """Dug cubes drop items; picked up, they go into the bag."""

    def __init__(self, peer, drops, bag):
        self.peer = peer
        self.drops = drops
        self.bag = bag
        self.pending = {}  # drop id -> item
        self.next_id = FIRST_DROP_ID
        drops.on_picked = self.picked

    def dug(self, x, y, z, kind):
        if not self.bag or kind in NOTHING:
            return
        item = DUG_DROPS.get(kind, kind)
        drop_id = self.next_id
        self.next_id += 1
        self.pending[drop_id] = item
        # 175: drop id, the cube's centre in engine units, item, count, unused
        self.peer.send_msg(175, struct.pack("<7i", drop_id, x * 100 + 50, y * 100 + 50, z * 100 + 50, item, 1, 0))
        self.drops.dropped(drop_id)
        self.peer.emit({"ev": "served", "what": "dig drop", "drop": drop_id, "item": item})

    def picked(self, drop_id):
        item = self.pending.pop(drop_id, None)
        if item is None or not self.bag:
            return
        slots = self.bag.slots
        slot = next((s for s in sorted(slots) if s < BAG_SLOTS and slots[s][0] == item and slots[s][1] < MAX_STACK),
                    None)
        if slot is None:
            slot = next((s for s in range(BAG_SLOTS) if s not in slots), None)
            if slot is None:
                return  # a full bag: the item is lost, as on the server
            slots[slot] = [item, 0, 0]
        slots[slot][1] += 1
        self.bag.send_slot(0, 0, slot, slots)
        self.peer.emit({"ev": "served", "what": "gathered", "drop": drop_id, "item": item, "slot": slot})
