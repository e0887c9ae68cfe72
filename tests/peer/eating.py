"""Eating on the test peer (with --bag).

The client eats the item of its selected hotbar cell when its eat bar has run
full, and tells the server with message 178 (u16 0, u16 the hotbar cell, i32
-1). The peer takes one item from that cell (161 with the cell's new record)
and, for a food of the game's hunger table (res/Bin/config/hunger.jml.xml),
raises hunger by the table's value, at most to 100, as the property sync
"synproperty" {"key": "hunger"}. A cell that holds nothing is refused.

Events: served {what: "eat", item, hunger}; refused {what: "eat", why}.
"""

import os
import xml.etree.ElementTree as ET

from bag import BAG

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "Bin", "config",
                     "hunger.jml.xml")
HOTBAR = 9


def load_hunger(path=TABLE):
    """{item id: hunger restored} from the rows' "id" and "vaule" (the table's own spelling)."""
    table = {}
    for row in ET.parse(path).getroot():
        try:
            table[int(row.findtext("id"))] = int(row.findtext("vaule") or 0)
        except (TypeError, ValueError):
            continue
    return table


class Eating:
    def __init__(self, peer, bag, life):
        self.peer = peer
        self.bag = bag
        self.life = life
        self.hunger = load_hunger()

    def answer(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("id") != 178 or ev.get("short") or "slot" not in fields:
            return
        slot = fields["slot"]
        entry = self.bag.slots.get(slot) if 0 <= slot < HOTBAR else None
        if not entry:
            self.peer.emit({"ev": "refused", "what": "eat", "why": "empty cell %r" % slot})
            return
        item = entry[0]
        entry[1] -= 1
        if entry[1] <= 0:
            del self.bag.slots[slot]
        self.bag.send_slot(BAG, 0, slot, self.bag.slots)
        gain = self.hunger.get(item, 0)
        if gain:
            self.life.changed({"key": "hunger", "val": str(gain)})
        self.peer.emit({"ev": "served", "what": "eat", "item": item, "hunger": self.life.body["hunger"]})
