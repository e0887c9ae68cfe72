"""The test peer's crafting and worn equipment, beside the bag of bag.py.

  crafting (179)                 -> at most 21 materials fit the request; a
      longer one is refused, the others are crafted by the bag (bag.py)
  "移动物品_整组" bag -> worn (kind 3, slot = body part 0-3) -> the item is worn:
      the records (161) of the bag slot and of the body part; an item already
      worn there goes back into that bag slot
  "移动物品_整组" worn -> bag     -> taken off into the bag slot (which must be
      empty or swaps with the bag's item)
With --worn (JSON [[body part, item], ...]) the player wears those items from
the start: their records (162, kind 3) follow the bag's after the map entry.
Events: served {what: "wear" | "take off" | "worn", ...}; refused {what, why}.
"""

import struct

from bag import BAG, WORN, prop

BODY_PARTS = 4
MAX_MATERIALS = 21


class Crafting:
    def __init__(self, peer, bag, worn):
        self.peer = peer
        self.bag = bag
        self.worn = {}  # body part -> [item, count, extra]
        for part, item in worn or []:
            self.worn[part] = [item, 1, 0]

    def enter(self):
        if not self.worn:
            return
        records = [prop(WORN, p, 0, *self.worn[p]) for p in sorted(self.worn)]
        self.peer.send_msg(162, struct.pack("<i", len(records)) + b"".join(records))
        self.peer.emit({"ev": "served", "what": "worn", "count": len(records)})

    def answer(self, ev):
        """True when the request was one of these (the bag must not see it)."""
        try:
            return self.serve(ev)
        except (ValueError, KeyError, TypeError, struct.error) as e:
            self.peer.emit({"ev": "error", "what": "crafting: %r" % e})
            return True

    def serve(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("id") == 179 and not ev.get("short"):
            n = fields.get("n", 0)
            if n > MAX_MATERIALS or n != len(fields.get("entries", [])):
                self.bag.refuse("craft", "%d materials" % n)
                return True
            return False  # the bag crafts it
        if ev.get("id") == 38 and fields.get("name") == "移动物品_整组" and "data" in fields:
            data = bytes.fromhex(fields["data"])
            if len(data) != 36:
                return False
            fk, fs, _, tk, ts, _ = struct.unpack("<HHiHHi", data[:16])
            if fk == BAG and tk == WORN:
                self.wear(fs, ts)
                return True
            if fk == WORN and tk == BAG:
                self.take_off(fs, ts)
                return True
        return False

    def send(self, kind, slot, entry):
        item, count, extra = entry or [0, 0, 0]
        self.peer.send_msg(161, prop(kind, slot, 0, item, count, extra))

    def wear(self, slot, part):
        if part >= BODY_PARTS:
            return self.bag.refuse("wear", "no such body part")
        if slot not in self.bag.slots:
            return self.bag.refuse("wear", "empty source")
        item = self.bag.slots[slot]
        if item[1] != 1:
            return self.bag.refuse("wear", "one piece at a time")
        del self.bag.slots[slot]
        old = self.worn.get(part)
        if old:
            self.bag.slots[slot] = old  # what was worn there takes the freed slot
        self.worn[part] = item
        self.send(BAG, slot, self.bag.slots.get(slot))
        self.send(WORN, part, item)
        self.peer.emit({"ev": "served", "what": "wear", "slot": slot, "part": part, "item": item[0]})

    def take_off(self, part, slot):
        if part not in self.worn:
            return self.bag.refuse("take off", "nothing worn")
        if slot >= 36:
            return self.bag.refuse("take off", "no such slot")
        there = self.bag.slots.get(slot)
        self.bag.slots[slot] = self.worn.pop(part)
        if there:
            self.worn[part] = there
        self.send(BAG, slot, self.bag.slots[slot])
        self.send(WORN, part, self.worn.get(part))
        self.peer.emit({"ev": "served", "what": "take off", "slot": slot, "part": part,
                        "item": self.bag.slots[slot][0]})
