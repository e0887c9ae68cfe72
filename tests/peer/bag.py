"""The test peer's server-side inventory: a bag of 40 slots, the chests it
opens and the recipes it crafts, so the client's inventory can be played
against it end to end.

The bag is sent (message 162) after the map entry. Requests and answers:
  "打开箱子" (x, y, z)          -> the chest's state (182, kind 4003) and its items (162, kind 5);
                                   a chest opened for the first time is empty (unless --chests
                                   filled it)
  "移动物品_整组" / "移动物品_零散" -> the records (161) of both changed slots
  crafting (179)                 -> the records of the used materials and the result
  JSON "使用道具"                -> remembered as the held slot
  a placed cube (12)             -> one taken from the first slot holding it, hotbar first (161);
                                   a cube the bag holds none of is the game's own (a grown
                                   tree's leaves): kept in the world, nothing taken
A slot that becomes empty is sent as item 0. Events: served {what: "bag" |
"chest" | "move" | "craft", ...}; refused {what, why}.
"""

import struct

BAG = 0
WORN = 3
GROUND = 4
CHEST = 5
MAX_STACK = 99
SLOTS = 40
CHEST_SLOTS = 27
CHEST_TYPE = 4003  # the wooden chest, the only type of the chest table
WEARS_OUT = {5002, 5012, 5022, 5032, 5036, 6300}  # tools and the bow never stack

# The items the player starts with: [slot, item, count(, durability)]. Crafting
# takes the materials and the result the request names.
DEFAULT_ITEMS = [[0, 5, 20], [1, 14, 8], [2, 5002, 1, 60], [9, 6101, 3], [10, 4, 64]]


def chest_id(x, y, z):
    """The container id of the chest at a cube (boxes.py gives its codes the same)."""
    return (x * 7919 + y * 104729 + z * 1299709) & 0x7FFFFFFF or 1


def prop(kind, slot, container, item, count, extra=0):
    return struct.pack("<hhiiii", kind, slot, container, item, count, extra)


class Bag:
    def __init__(self, peer, items, chests=None):
        self.peer = peer
        self.slots = {}  # slot -> [item, count, extra]
        for entry in items or DEFAULT_ITEMS:
            slot, item, count = entry[0], entry[1], entry[2]
            self.slots[slot] = [item, count, entry[3] if len(entry) > 3 else 0]
        self.chests = {}  # container id -> {slot: [item, count, extra]}
        for x, y, z, content in chests or []:
            self.chests[chest_id(x, y, z)] = {int(e[0]): [int(e[1]), int(e[2]), int(e[3]) if len(e) > 3 else 0]
                                              for e in content}
        self.held = None

    # ---- what the peer calls
    def enter(self):
        records = [prop(BAG, s, 0, *self.slots[s]) for s in sorted(self.slots)]
        self.peer.send_msg(162, struct.pack("<i", len(records)) + b"".join(records))
        self.peer.emit({"ev": "served", "what": "bag", "count": len(records)})

    def answer(self, ev):
        try:
            self.serve(ev)
        except (ValueError, KeyError, TypeError, struct.error) as e:
            # A broken request must not end the peer's reading.
            self.peer.emit({"ev": "error", "what": "bag: %r" % e})

    def serve(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("id") == 38 and "data" in fields:
            name, data = fields.get("name"), bytes.fromhex(fields["data"])
            if name == "打开箱子" and len(data) == 12:
                self.open_chest(*struct.unpack("<3i", data))
            elif name in ("移动物品_整组", "移动物品_零散") and len(data) == 36:
                self.move(name == "移动物品_零散", data)
        elif ev.get("id") == 179 and not ev.get("short"):
            self.craft(fields)
        elif ev.get("id") == 21 and fields.get("cmdType") == "使用道具":
            self.held = fields.get("context")
        elif ev.get("id") == 12 and not ev.get("short") and "type" in fields:
            self.placed(fields["type"])

    def placed(self, item):
        for slot in sorted(self.slots):
            if self.slots[slot][0] == item:
                self.slots[slot][1] -= 1
                if self.slots[slot][1] <= 0:
                    del self.slots[slot]
                self.send_slot(BAG, 0, slot, self.slots)
                self.peer.emit({"ev": "served", "what": "placed", "slot": slot, "item": item})
                return
        self.peer.emit({"ev": "served", "what": "placed", "slot": None, "item": item})

    # ---- containers
    def container(self, kind, cid):
        if kind == BAG:
            return self.slots, SLOTS
        if kind == CHEST and cid in self.chests:
            return self.chests[cid], CHEST_SLOTS
        return None, 0

    def open_chest(self, x, y, z):
        cid = chest_id(x, y, z)
        chest = self.chests.setdefault(cid, {})
        # 182: container id, kind (the chest type), 20 bytes of state, the owner's player id
        owner = getattr(getattr(self.peer, "boxes", None), "owner", 1)
        self.peer.send_msg(182, struct.pack("<ii", cid, CHEST_TYPE) + bytes(20) + struct.pack("<i", owner))
        records = [prop(CHEST, s, cid, *chest[s]) for s in sorted(chest)]
        self.peer.send_msg(162, struct.pack("<i", len(records)) + b"".join(records))
        self.peer.emit({"ev": "served", "what": "chest", "container": cid, "pos": [x, y, z]})

    def send_slot(self, kind, cid, slot, slots):
        item, count, extra = slots.get(slot, [0, 0, 0])
        self.peer.send_msg(161, prop(kind, slot, cid if kind != BAG else 0, item, count, extra))

    def refuse(self, what, why):
        self.peer.emit({"ev": "refused", "what": what, "why": why})

    def move(self, loose, data):
        fk, fs, fc, tk, ts, tc, count = struct.unpack("<HHiHHii", data[:20])
        src, src_n = self.container(fk, fc)
        if tk == GROUND:
            dst, dst_n = {}, 1  # dropped: the items leave the bag
        else:
            dst, dst_n = self.container(tk, tc)
        if src is None or dst is None or fs >= src_n or (tk != GROUND and ts >= dst_n):
            return self.refuse("move", "no such slot")
        if fs not in src:
            return self.refuse("move", "empty source")
        item, have, extra = src[fs]
        n = min(count, have) if loose else have
        if n <= 0:
            return self.refuse("move", "no count")
        if tk == GROUND:
            pass
        elif ts not in dst:
            dst[ts] = [item, n, extra]
        elif dst[ts][0] == item and item not in WEARS_OUT:
            n = min(n, MAX_STACK - dst[ts][1])
            if n <= 0:
                return self.refuse("move", "stack full")
            dst[ts][1] += n
        elif not loose:
            src[fs], dst[ts] = dst[ts], src[fs]  # a whole stack onto another item: swap
            n = 0
        else:
            return self.refuse("move", "another item")
        if n:
            src[fs][1] -= n
            if src[fs][1] <= 0:
                del src[fs]
        self.send_slot(fk, fc, fs, src)
        if tk != GROUND:
            self.send_slot(tk, tc, ts, dst)
        self.peer.emit({"ev": "served", "what": "move", "loose": loose, "from": [fk, fs, fc],
                        "to": [tk, ts, tc], "count": n})

    def craft(self, fields):
        item, count = fields.get("item"), fields.get("recipe")
        needs = [(e["item"], e["count"]) for e in fields.get("entries", [])]
        for mat, n in needs:
            if sum(c for i, c, _ in self.slots.values() if i == mat) < n:
                return self.refuse("craft", "missing %d" % mat)
        changed = set()
        for mat, n in needs:
            for s in sorted(self.slots):
                if n and self.slots[s][0] == mat:
                    take = min(n, self.slots[s][1])
                    self.slots[s][1] -= take
                    n -= take
                    changed.add(s)
                    if self.slots[s][1] == 0:
                        del self.slots[s]
        place = next((s for s in sorted(self.slots) if s < 36 and self.slots[s][0] == item
                      and item not in WEARS_OUT and self.slots[s][1] + count <= MAX_STACK), None)
        if place is None:
            place = next((s for s in range(36) if s not in self.slots), None)
        if place is None:
            return self.refuse("craft", "bag full")
        if place in self.slots:
            self.slots[place][1] += count
        else:
            self.slots[place] = [item, count, 0]
        changed.add(place)
        for s in sorted(changed):
            self.send_slot(BAG, 0, s, self.slots)
        self.peer.emit({"ev": "served", "what": "craft", "item": item, "count": count, "slot": place})
