"""The test peer's cooking pots and furnaces, beside the bag of bag.py.

A cube listed with --stations (JSON [[x, y, z, cube type], ...]; 4000 a
cooking pot, 4002 a furnace), and with --cooking every pot and furnace the
player placed in the world, opens as a station instead of a chest:
  "打开箱子" at a station       -> its state (182, kind 2 pot / 1 furnace) and its items (162)
  "移动物品_零散" to or from it -> the records (161) of both changed slots and of
      the station's result slot
  JSON "compoundItem" ("recipe container") -> when the slots hold the recipe and
      there is fuel or fire: the materials and a fuel unit are used, the result
      lands in the result slot, and the state record starts the countdown
      (work and burn seconds left and in total); else refused.
The recipes and fuels are the tests' own (below); with --cooking they are the
game's tables (res/Bin/config/合成表.jml.xml: type 1 the pot's, type 3 the
furnace's; fuel.jml.xml), read as data, and a recipe works its table's seconds.
Events: served {what: "station" | "station move" | "cook", ...}; refused {what, why}.
"""

import os
import struct
import xml.etree.ElementTree as ET

from bag import BAG, MAX_STACK, prop

FURNACE, POT = 1, 2
KIND_OF_TYPE = {4000: POT, 4002: FURNACE}
SLOTS = {POT: 8, FURNACE: 3}
# Where materials, fuel and the result lie.
FUEL_SLOT = {POT: 6, FURNACE: 1}
RESULT_SLOT = {POT: 7, FURNACE: 2}
# Result id -> materials by slot; the client's tables in the tests say the same.
RECIPES = {POT: {6200: {0: 3, 1: 3, 2: 5}, 6201: {1: 5}}, FURNACE: {12: {0: 11}, 20: {0: 5}}}
FUELS = {7: 4, 8: 2}  # item -> seconds one unit burns
WORK_SECONDS = 3
CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "Bin", "config")


def game_tables(folder=CONFIG):
    """The game's own recipes {kind: {result: {slot: item}}}, work seconds
    {(kind, result): s} and fuels {item: s}."""
    recipes, work = {POT: {}, FURNACE: {}}, {}
    for row in ET.parse(os.path.join(folder, "合成表.jml.xml")).getroot():
        kind = {"1": POT, "3": FURNACE}.get((row.findtext("type") or "").strip())
        if kind is None:
            continue
        result = int(row.findtext("id"))
        items = [int(v) for v in (row.findtext("sid") or "").split(",") if v.strip()]
        recipes[kind][result] = {slot: item for slot, item in enumerate(items) if item}
        work[(kind, result)] = int(row.findtext("time") or WORK_SECONDS)
    fuels = {int(r.findtext("id")): int(r.findtext("time")) for r in ET.parse(os.path.join(folder, "fuel.jml.xml")).getroot()}
    return recipes, work, fuels


class Stations:
    def __init__(self, peer, bag, stations, kind_at=None, game=False):
        """kind_at (x, y, z) -> the cube type the world holds there, when the
        placed stations work; game: the game's recipe and fuel tables."""
        self.peer = peer
        self.bag = bag
        self.kinds = {tuple(s[:3]): KIND_OF_TYPE[s[3]] for s in stations or [] if s[3] in KIND_OF_TYPE}
        self.kind_at = kind_at
        self.recipes, self.work, self.fuels = game_tables() if game else (RECIPES, {}, FUELS)
        self.open = {}  # container id -> {"kind", "slots", "burn"}

    def station_at(self, pos):
        if pos in self.kinds:
            return self.kinds[pos]
        return KIND_OF_TYPE.get(self.kind_at(*pos)) if self.kind_at else None

    def answer(self, ev):
        """True when the request was a station's (the bag must not see it)."""
        try:
            return self.serve(ev)
        except (ValueError, KeyError, TypeError, struct.error) as e:
            self.peer.emit({"ev": "error", "what": "stations: %r" % e})
            return True

    def serve(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("id") == 38 and "data" in fields:
            name, data = fields.get("name"), bytes.fromhex(fields["data"])
            if name == "打开箱子" and len(data) == 12:
                pos = struct.unpack("<3i", data)
                kind = self.station_at(pos)
                if kind:
                    self.open_station(pos, kind)
                    return True
            elif name == "移动物品_零散" and len(data) == 36:
                fk, _, fc, tk, _, tc = struct.unpack("<HHiHHi", data[:16])
                if fk in (FURNACE, POT) or tk in (FURNACE, POT):
                    self.move(data)
                    return True
        elif ev.get("id") == 21 and fields.get("cmdType") == "compoundItem":
            self.cook(fields.get("context") or "")
            return True
        return False

    def container_id(self, pos):
        return (pos[0] * 7919 + pos[1] * 104729 + pos[2] * 1299709 + 17) & 0x7FFFFFFF or 1

    def state(self, cid, work_left=0, work_total=0):
        st = self.open[cid]
        # 182: container id, kind, 4 unread bytes, work left/total, burn left/total, owner
        self.peer.send_msg(182, struct.pack("<iiiiiiii", cid, st["kind"], 0, work_left, work_total,
                                            st["burn"], st["burn"], 0))

    def open_station(self, pos, kind):
        cid = self.container_id(pos)
        st = self.open.setdefault(cid, {"kind": kind, "slots": {}, "burn": 0})
        self.state(cid)
        records = [prop(kind, s, cid, *st["slots"][s]) for s in sorted(st["slots"])]
        self.peer.send_msg(162, struct.pack("<i", len(records)) + b"".join(records))
        self.peer.emit({"ev": "served", "what": "station", "kind": kind, "container": cid, "pos": list(pos)})

    def slots_of(self, kind, cid):
        if kind == BAG:
            return self.bag.slots, 36
        st = self.open.get(cid)
        if st is None or st["kind"] != kind:
            return None, 0
        return st["slots"], SLOTS[kind]

    def send_slot(self, kind, cid, slot, slots):
        item, count, extra = slots.get(slot, [0, 0, 0])
        self.peer.send_msg(161, prop(kind, slot, cid if kind != BAG else 0, item, count, extra))

    def refuse(self, what, why):
        self.peer.emit({"ev": "refused", "what": what, "why": why})

    def move(self, data):
        fk, fs, fc, tk, ts, tc, count = struct.unpack("<HHiHHii", data[:20])
        src, src_n = self.slots_of(fk, fc)
        dst, dst_n = self.slots_of(tk, tc)
        if src is None or dst is None or fs >= src_n or ts >= dst_n:
            return self.refuse("station move", "no such slot")
        if fs not in src:
            return self.refuse("station move", "empty source")
        item, have, extra = src[fs]
        n = min(count, have)
        if ts in dst:
            if dst[ts][0] != item:
                return self.refuse("station move", "another item")
            n = min(n, MAX_STACK - dst[ts][1])
            if n <= 0:
                return self.refuse("station move", "stack full")
            dst[ts][1] += n
        else:
            dst[ts] = [item, n, extra]
        src[fs][1] -= n
        if src[fs][1] <= 0:
            del src[fs]
        self.send_slot(fk, fc, fs, src)
        self.send_slot(tk, tc, ts, dst)
        # The station's result slot too, as a server reports a station's state.
        for kind, cid in ((fk, fc), (tk, tc)):
            if kind in RESULT_SLOT:
                r = RESULT_SLOT[kind]
                if (kind, r) not in ((fk, fs), (tk, ts)):
                    self.send_slot(kind, cid, r, self.slots_of(kind, cid)[0])
        self.peer.emit({"ev": "served", "what": "station move", "from": [fk, fs, fc], "to": [tk, ts, tc],
                        "count": n})

    def cook(self, context):
        parts = context.split(" ")
        recipe, cid = int(parts[0]), int(parts[1])
        st = self.open.get(cid)
        if st is None:
            return self.refuse("cook", "no station %d" % cid)
        kind, slots = st["kind"], st["slots"]
        needs = self.recipes[kind].get(recipe)
        if needs is None:
            return self.refuse("cook", "no recipe %d" % recipe)
        for s in range(RESULT_SLOT[kind] if kind == POT else 1):
            want = needs.get(s)
            held = slots.get(s, [0, 0, 0])[0] if s != FUEL_SLOT[kind] else None
            if held is not None and held != (want or 0):
                return self.refuse("cook", "slot %d holds %d" % (s, held))
        out = slots.get(RESULT_SLOT[kind])
        if out and (out[0] != recipe or out[1] >= MAX_STACK):
            return self.refuse("cook", "result slot taken")
        fuel = slots.get(FUEL_SLOT[kind])
        if st["burn"] <= 0 and not fuel:
            return self.refuse("cook", "no fire")
        changed = set(needs)
        if fuel:
            st["burn"] = self.fuels.get(fuel[0], 1)
            fuel[1] -= 1
            if fuel[1] <= 0:
                del slots[FUEL_SLOT[kind]]
            changed.add(FUEL_SLOT[kind])
        for s in needs:
            slots[s][1] -= 1
            if slots[s][1] <= 0:
                del slots[s]
        if out:
            out[1] += 1
        else:
            slots[RESULT_SLOT[kind]] = [recipe, 1, 0]
        changed.add(RESULT_SLOT[kind])
        work = self.work.get((kind, recipe), WORK_SECONDS)
        self.state(cid, work, work)
        for s in sorted(changed):
            self.send_slot(kind, cid, s, slots)
        self.peer.emit({"ev": "served", "what": "cook", "kind": kind, "recipe": recipe, "container": cid})
