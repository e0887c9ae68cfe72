"""The player's life on the test peer.

The peer keeps the player's hit points (player id 1), hunger and thirst, in
full at the start: the level table's maxima at the player's level (100 each at
level 1; with the events, events.py, the player's level there). With
--serve a player entering the map is told its hit points, hunger and thirst
as property syncs, and the client's requests to change hunger, thirst or
hit points (JSON "changeProperty", the change then an optional cause after a
comma: "hp" "-10,7" drowning, "-N,6" a fall, "2" healing) are applied within 0
and the level's maximum and answered with the new value. A change of hit points
that reaches 0 is a death, told as the death record (190) with the change's
cause (killer 0) before the sync "hp" 0; hit points of a dead player do not
change. The client's hit on its own player (message 20 with the player's id,
drowning and starving) is answered with the hit (159, the player's id): the
client shows the hurt. A drowning's damage comes with its change of hit
points; at hunger 0 the hit is starving's, which the client asks no change
for: it takes STARVING_HIT points itself (at 0 a death of cause 5, hunger).
(A drowning at hunger 0 is both.)

Commands:
  death hurt N [BY]  a hit of N points (at least 1): the hit (159, the
                     player's id) and the new value as the property sync
                     "synproperty" {"key": "hp", "val": ...}; at 0 the player
                     has died and the death record (190) goes first, with
                     cause 1 (a player) and killer BY (default 7)
  death kill [CAUSE] the death record (190, cause default 5 hunger, killer 0)
                     and the sync "hp" 0

With --serve, the client's revive command (JSON "重生", any mode) is answered
while the player is dead: hit points back in full (sync "hp"), and the
player placed anew (133): for "原地复活" (revive on the spot) where it died,
the last place its player state (message 7) told on this map entry while it
lived; for the other modes, or when it told none, where --place or --locate
put it, else at the map's middle. A revive while alive is ignored.

Events: served {what: "hurt", hp}, served {what: "death", cause},
served {what: "revive", mode, hp, pos}, served {what: "revive ignored", mode},
served {what: "body", hp, hunger, thirst}, served {what: "body change", key, val},
served {what: "self hit", hp}, ignored {what: "hp change", why}.
"""

import json
import os
import struct
import xml.etree.ElementTree as ET

PLAYER_ID = 1
FULL_HP = 100
FULL_BODY = 100  # hunger and thirst at the start
STARVING_HIT = 10  # hit points a hit at hunger 0 takes, as a drowning step's
# The game's level table (read as data): the maxima of each level.
LEVELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "Bin", "config",
                      "player.jml.xml")


def maxima(level, path=LEVELS):
    """(hit points, hunger, thirst) in full at `level`, as the level table gives
    them; 100 each for a level the table lacks."""
    for row in ET.parse(path).getroot():
        if row.get("lv") == str(level):
            try:
                return int(row.get("base_maxHP")), int(row.get("base_maxHunger")), int(row.get("base_maxThirst"))
            except (TypeError, ValueError):
                break
    return FULL_HP, FULL_BODY, FULL_BODY


class Life:
    def __init__(self, peer, place, level=1):
        self.peer = peer
        self.place = place or [700, 7000, 700]
        self.full_hp, hunger, thirst = maxima(level)
        self.full = {"hunger": hunger, "thirst": thirst}
        self.hp = self.full_hp
        self.body = dict(self.full)
        self.at = None       # the last place the player state told on this map entry, while alive
        self.died_at = None  # where the player died: the last place told before

    def sync_hp(self):
        self.peer.send_json("synproperty", json.dumps({"key": "hp", "val": str(self.hp)}))

    def enter(self):
        """The body's values as a player arrives: the client knows none of them
        until the server tells it, and shows empty bars until then."""
        self.at = None  # a place told on the map before is no place on this one
        self.sync_hp()
        for key in ("hunger", "thirst"):
            self.sync(key)
        self.peer.emit({"ev": "served", "what": "body", "hp": self.hp, **self.body})

    def moved(self, fields):
        """Message 7, the player state: the place in it (world units) is where
        the player stands; a dead player's camera moves no body."""
        ints = (fields or {}).get("ints") or []
        if self.hp > 0 and len(ints) >= 5:
            self.at = [int(v) for v in ints[2:5]]

    def sync(self, key):
        self.peer.send_json("synproperty", json.dumps({"key": key, "val": str(self.body[key])}))

    def changed(self, context):
        """The client's change request {"key", "val"}: hunger, thirst and hit
        points move by the change (the first number of "val"), within 0 and the
        level's maximum, and the new value goes back as a sync."""
        if not isinstance(context, dict):
            return
        key = context.get("key")
        if key != "hp" and key not in self.body:
            return
        words = str(context.get("val", "")).split(",")
        try:
            delta = int(words[0])
        except ValueError:
            return
        if key == "hp":
            self.change_hp(delta, words[1] if len(words) > 1 else "")
            return
        self.body[key] = max(0, min(self.full[key], self.body[key] + delta))
        self.sync(key)
        self.peer.emit({"ev": "served", "what": "body change", "key": key, "val": self.body[key]})

    def change_hp(self, delta, cause):
        if self.hp <= 0:
            self.peer.emit({"ev": "ignored", "what": "hp change", "why": "dead"})
            return
        if self.hp + delta <= 0:
            try:
                why = int(cause)
            except ValueError:
                why = 0
            self.die(why, 0)
            return
        self.hp = min(self.full_hp, self.hp + delta)
        self.sync_hp()
        self.peer.emit({"ev": "served", "what": "body change", "key": "hp", "val": self.hp})

    def hit(self, pid):
        """Message 20: a hit the client reports. Its own player's (the harm of
        drowning or starving) is told back as the hit. A drowning's change of
        hit points comes as a request of its own; a hit at hunger 0 is
        starving's, which asks for none: the server takes STARVING_HIT points
        for it (a death of hunger, cause 5)."""
        if pid != self.peer.player_id or self.hp <= 0:
            return
        self.peer.send_msg(159, struct.pack("<i", pid))
        self.peer.emit({"ev": "served", "what": "self hit", "hp": self.hp})
        if self.body["hunger"] <= 0:
            self.change_hp(-STARVING_HIT, "5")

    def die(self, cause, killer):
        self.hp = 0
        self.died_at = self.at
        self.peer.send_msg(190, struct.pack("<iI", cause, killer))
        self.sync_hp()
        self.peer.emit({"ev": "served", "what": "death", "cause": cause})

    def command(self, args):
        if not args:
            raise ValueError("death hurt N | death kill [CAUSE]")
        if args[0] == "hurt":
            amount = max(1, int(args[1]))
            killer = int(args[2]) if len(args) > 2 else 7
            if self.hp <= 0:
                return
            self.peer.send_msg(159, struct.pack("<i", self.peer.player_id))
            if self.hp - amount <= 0:
                self.die(1, killer)
                return
            self.hp -= amount
            self.sync_hp()
            self.peer.emit({"ev": "served", "what": "hurt", "hp": self.hp})
        elif args[0] == "kill":
            self.die(int(args[1]) if len(args) > 1 else 5, 0)
        else:
            raise ValueError("unknown death command " + args[0])

    def revive(self, mode):
        mode = "" if mode is None else str(mode)
        if self.hp > 0:
            self.peer.emit({"ev": "served", "what": "revive ignored", "mode": mode})
            return
        self.hp = self.full_hp
        self.sync_hp()
        place = self.died_at if mode == "原地复活" and self.died_at else self.place
        self.died_at = None
        # 133: player id, 4 unread bytes, the position in world units
        self.peer.send_msg(133, struct.pack("<ii3i", self.peer.player_id, 0, *place))
        self.peer.emit({"ev": "served", "what": "revive", "mode": mode, "hp": self.hp, "pos": list(place)})
