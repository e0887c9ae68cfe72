"""The test peer as quest server: the main-task chain of the game's own table
(res/Bin/config/maintask.jml.xml, read as data), one current task per player.

After the map entry the player is told its current task (JSON "playertask",
the id as decimal text); a new player starts on --quests FIRST. The peer counts
what it sees the player do while a task is current: cubes placed (12, 35: per
item), crafts (179) and items used up (178, the hotbar slot's item), kept across
map entries (and runs, with --keep) until the task changes. A claim
(JSON "completemaintask", the id) is accepted only for the current task and
only when the peer's own count says it is done:
  0 newbie guide  a sapling (6) placed         2 place   placements of the item
  1 collect, 4 craft  the bag (bag.py) holds item_num of the item; without a
                  bag, crafts of it seen        6 use     items used up
  3 kill, 5 copy  the local world has neither creatures nor copies to see:
                  taken on trust (event "trusted")
An accepted claim pays every reward the task names: the item into the bag
(161), the money onto the coins (told as "钱币数量同步", with the store), the
experience onto the player's (with the events, events.py: message 210 and
"synproperty" "exp"), and hands out the next task of the chain; after the last, task 0 (no task). A refused claim gets
no answer, as a real server's.

Commands: "quest set ID" makes ID current (and tells the client); "quest
count KIND ITEM N" adds to the peer's count.
Events: served {what: "task", id}; served {what: "claim", id, reward};
refused {what: "claim", id, why}; trusted {id, kind}.
"""

import os
import struct
import xml.etree.ElementTree as ET

from bag import BAG, prop

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "Bin", "config",
                     "maintask.jml.xml")
SAPLING = 6


def load_chain(path=TABLE):
    """{id: {"type", "item_id", "item_num", "award_id", "award_num", "award_exp", "award_money"}}
    in table order."""
    chain = {}
    for row in ET.parse(path).getroot():
        def num(name, default=0):
            try:
                return int(row.get(name, default))
            except ValueError:
                return default
        chain[num("id")] = {"type": num("type"), "item_id": num("item_id"), "item_num": num("item_num"),
                            "award_id": num("award_id", -1), "award_num": num("award_num"),
                            "award_exp": num("award_exp"), "award_money": num("award_money")}
    return chain


class Quests:
    def __init__(self, peer, first, bag):
        self.peer = peer
        self.bag = bag
        self.chain = load_chain()
        self.order = list(self.chain)
        self.current = first
        self.counts = {}  # (kind, item) -> count since the current task was handed out

    def enter(self):
        self.tell(fresh=False)

    def tell(self, fresh=True):
        """Names the current task; fresh: it was just handed out, so nothing
        of it is done yet (a map entry keeps what was counted)."""
        if fresh:
            self.counts = {}
        self.peer.send_json("playertask", str(self.current))
        self.peer.emit({"ev": "served", "what": "task", "id": self.current})

    def count(self, kind, item, n=1):
        key = (kind, item)
        self.counts[key] = self.counts.get(key, 0) + n

    def answer(self, ev):
        fields = ev.get("fields") or {}
        msg = ev.get("id")
        if ev.get("short"):
            return
        if msg in (12, 35) and "type" in fields:
            self.count("place", fields["type"])
        elif msg in (15, 36):
            for c in fields.get("cubes", []):
                self.count("place", c.get("type"))
        elif msg == 179 and "item" in fields:
            self.count("craft", fields["item"])
        elif msg == 178 and "slot" in fields:
            entry = self.bag.slots.get(fields["slot"]) if self.bag else None
            if entry:
                self.count("use", entry[0])
        elif msg == 21 and fields.get("cmdType") == "completemaintask":
            self.claim(fields.get("context"))

    def held(self, item):
        if self.bag:
            return sum(c for i, c, _ in self.bag.slots.values() if i == item)
        return self.counts.get(("craft", item), 0)

    def done(self, task):
        kind, item, need = task["type"], task["item_id"], task["item_num"]
        if kind == 0:
            return self.counts.get(("place", SAPLING), 0) >= 1
        if kind in (1, 4):
            return self.held(item) >= need
        if kind == 2:
            return self.counts.get(("place", item), 0) >= need
        if kind == 6:
            return self.counts.get(("use", item), 0) >= need
        if kind in (3, 5):
            self.peer.emit({"ev": "trusted", "id": self.current, "kind": kind})
            return True
        return False

    def claim(self, context):
        try:
            task_id = int(str(context).strip())
        except ValueError:
            return self.refuse(None, "not a task id")
        if task_id != self.current or task_id not in self.chain:
            return self.refuse(task_id, "not the current task")
        task = self.chain[task_id]
        if not self.done(task):
            return self.refuse(task_id, "not done: %r" % sorted(self.counts.items()))
        reward = self.grant(task)
        if task["award_money"] > 0:
            self.peer.grant_coins(task["award_money"])
        if self.peer.events:
            self.peer.events.grant_exp(task["award_exp"])
        self.peer.emit({"ev": "served", "what": "claim", "id": task_id, "reward": reward})
        at = self.order.index(task_id)
        self.current = self.order[at + 1] if at + 1 < len(self.order) else 0
        self.tell()

    def grant(self, task):
        item, n = task["award_id"], task["award_num"]
        if not self.bag or item <= 0 or n <= 0:
            return None
        slot = next((s for s in sorted(self.bag.slots) if s < 36 and self.bag.slots[s][0] == item), None)
        if slot is None:
            slot = next((s for s in range(36) if s not in self.bag.slots), None)
        if slot is None:
            return None  # a full bag: the reward is lost, as the claim is not undone
        if slot in self.bag.slots:
            self.bag.slots[slot][1] += n
        else:
            self.bag.slots[slot] = [item, n, 0]
        self.peer.send_msg(161, prop(BAG, slot, 0, *self.bag.slots[slot]))
        return [item, n, slot]

    def refuse(self, task_id, why):
        self.peer.emit({"ev": "refused", "what": "claim", "id": task_id, "why": why})

    def command(self, args):
        if args[0] == "set":
            self.current = int(args[1])
            self.tell()
        elif args[0] == "count":
            self.count(args[1], int(args[2]), int(args[3]))
