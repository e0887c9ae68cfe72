"""Homes on the test peer: the game server's side of the personal home.

The peer keeps personal homes (the client's player's and two neighbours',
NEIGHBOURS) by their owner's player id (a home's id is its
owner's id): the edge in cubes, the players holding edit rights (1 temporary,
2 permanent) and the applications. Every player has a mailbox of home log
notices (message 184: the 80-byte playerInfo, int32 kind); the notices of the
client's player are sent at once, the others wait until the client becomes
that player ("home me"), so one connection plays the owner and a visitor in
turn. Answers:

  message 34 (int32 0, owner)  an application: the owner gets kind 1
  JSON allowedOptMap "ID 1"    the client's player (the owner) grants ID
                               temporary rights in its home: ID gets kind 3
  select_home_permission       -> get_home_permission_player (40-byte records:
                               int32 id, 32-byte GBK name, int32 kind)
  update_player_permission     (one 40-byte record) kind 1 or 2 sets, 0 removes
                               -> home_opt_permission_state 0, or 1 for a player
                               without rights or a kind out of range
  EnterMap {"key": "Home", "val": ID}   the map entry of home ID ("0" the own
                               home) with its region (message 183 and the
                               region list 176); every player the world
                               lists (a friend or player nearby, a family
                               member, a row of the home board) owns a home;
                               an id it does not know -> 181 code 6
  EnterMap {"key": "MainMap"}  the main world (the peer's own map record); the
                               entry that follows a login is the peer's own map
                               unless --map-type is 1
  获取随机家园                  -> 随机家园访问 with another player's home id
  点赞家园 (int32 ID)           a like for home ID: a home of another player
                               that this player has not liked yet takes it
                               -> 点赞操作状态机 0; the own home, an unknown one
                               or one liked before -> 点赞操作状态机 1. Each
                               player likes a home once: the homes it liked
                               (已点赞家园, int32 ids) are told at every
                               EnterMap, before the map entry
  点赞家族 (int32 ID)           a like for the territory of family ID: a family
                               the world knows that is not the player's own
                               and that this player has not liked yet takes it
                               -> 点赞操作状态机 0, any other -> 1. The liked
                               families (已点赞家族, int32 ids) are told with
                               the liked homes at every EnterMap and before
                               a territory's map entry
  home_area_expansion {"key": ..., "val": SIZE}   the own home grows by 2 for
                               its cost (COSTS; taken from the bag when the peer
                               keeps one) -> 181 code 7; at the largest size 8

Every home is a map of its own (the peer's world keeps each map's edits):
the ground around the main world's arrival, with the cubes placed and dug in
that home, so a home shows what was built in it and the main world what was
built there. A change of map is followed by the leap order (169) to the
arrival, after which the client asks for the new map's chunks.

It decides every edit in a home itself: a cube placed or dug (12/35, 13/18,
15/36) in a personal home by a player who neither owns it nor holds rights is
refused, not echoed and not kept, and answered with 181 code 1 (the client
offers the application). Result codes of 181 are kind 3 in the low 16 bits
and the value in the high 16.

Commands:
  home me ID                   the client's player (its waiting notices follow)
  home add OWNER NAME [SIZE]   a home and its owner's name
  home visit ID NAME           player ID visits the client's home (kind 0)
  home apply ID NAME           player ID applies for rights in the client's home
  home enter OWNER             put the client into that home (map entry)
Events: served {what: "home", request, ...}; refused {what: "home edit", ...}.
"""

import struct

import family_pages
from bag import BAG

PLAYER_ID = 1
NEIGHBOURS = [(2001, "山主", 24), (2002, "小溪", 20)]  # homes to visit by id or at random
HOME_SIZE = 20
MAX_SIZE = 30
COSTS = {1: (4, 10), 2: (4, 20), 3: (5, 10), 4: (5, 20), 5: (4, 40)}  # level: item, count


def gbk_field(text, size):
    raw = text.encode("gbk", "replace")[:size - 1]
    return raw + b"\0" * (size - len(raw))


def player_info(pid, name):
    return struct.pack("<i", pid) + gbk_field(name, 76)


def take_from_bag(bag, item, count):
    """Takes count of the item from the peer's bag (telling the client); False when it lacks them."""
    if sum(c for it, c, _ in bag.slots.values() if it == item) < count:
        return False
    for slot in sorted(bag.slots):
        if count == 0:
            break
        if bag.slots[slot][0] != item:
            continue
        n = min(bag.slots[slot][1], count)
        bag.slots[slot][1] -= n
        count -= n
        if bag.slots[slot][1] <= 0:
            del bag.slots[slot]
        bag.send_slot(BAG, 0, slot, bag.slots)
    return True


class Homes:
    def __init__(self, peer, centre, ground, me=PLAYER_ID):
        self.peer = peer
        self.me = me
        self.centre = centre          # the cube column the homes lie around
        self.ground = ground          # ground_height(x, z)
        self.names = {me: "我"}
        self.homes = {}
        self.mail = {}
        self.liked = {}               # player -> the home ids it liked
        self.liked_families = {}      # player -> the family ids it liked
        self.here = None              # owner of the home the client stands in; None: the main world
        self.territory = None         # the family whose territory the client stands in
        self.login_entry = False      # the next EnterMap follows a login: the peer's own map
        self.add(me, "我", HOME_SIZE)
        for owner, name, size in NEIGHBOURS:
            self.add(owner, name, size)

    # ---- state
    def add(self, owner, name, size=HOME_SIZE):
        self.names[owner] = name
        self.homes.setdefault(owner, {"size": size, "rights": {}, "applicants": []})["size"] = size

    def known(self, pid):
        """The name of a player this world knows elsewhere (friends, families,
        the home board); None for a player it does not know."""
        friends = getattr(self.peer, "friends", None)
        if friends and pid in friends.players:
            return friends.players[pid]["name"]
        family = getattr(self.peer, "family", None)
        if family and pid in family.names:
            return family.names[pid][0]
        for eid, name, _, _ in family_pages.HOME_LIKES:
            if eid == pid:
                return name or str(pid)
        return None

    def region(self, owner):
        """Cube corners of the home: [x0, x1) x [z0, z1) around the centre."""
        size = self.homes[owner]["size"]
        x0 = self.centre[0] - size // 2
        z0 = self.centre[1] - size // 2
        return x0, z0, x0 + size, z0 + size

    def notify(self, pid, kind, about):
        """A home log notice for player pid naming player (or home) `about`."""
        payload = player_info(about, self.names.get(about, "")) + struct.pack("<i", kind)
        self.mail.setdefault(pid, []).append(payload)
        self.deliver()

    def sync_id(self):
        """The server tells the client its player's id."""
        self.peer.send_json("synproperty", '{"key": "id", "val": "%d"}' % self.me)

    def deliver(self):
        for payload in self.mail.pop(self.me, []):
            self.peer.send_msg(184, payload)
            self.peer.emit({"ev": "served", "what": "home", "request": "log",
                            "kind": struct.unpack_from("<i", payload, 80)[0]})

    def result(self, value):
        self.peer.send_msg(181, struct.pack("<i", (value << 16) | 3))

    def may_edit(self, pid):
        if self.territory is not None:
            fam = self.peer.family.families.get(self.territory)
            return fam is not None and pid in fam["members"]
        if self.here is None:
            return True
        return pid == self.here or self.homes[self.here]["rights"].get(pid, 0) in (1, 2)

    # ---- the map
    def enter(self, owner):
        self.here = owner
        self.territory = None
        # Each home is a map of its own, holding what was built in it; a
        # change of map is a leap, after which the client asks for the chunks
        # of the new map.
        leap = self.peer.world.enter(owner)
        if owner is None:
            self.peer.send_msg(183, self.peer.main_map())
            if leap:
                self.peer.leap(self.arrival())
            self.peer.emit({"ev": "served", "what": "map entry", "map_type": 0})
            self.peer.emit({"ev": "served", "what": "home", "request": "enter", "home": 0})
            self.peer.main_world_entered()
            return
        x0, z0, x1, z1 = self.region(owner)
        ground = self.ground(self.centre[0], self.centre[1])
        record = bytearray(struct.pack("<ii", 1, owner) + bytes(132))
        struct.pack_into("<i", record, 8, x0 * 100)
        struct.pack_into("<i", record, 16, z0 * 100)
        struct.pack_into("<i", record, 20, x1 * 100)
        struct.pack_into("<i", record, 28, z1 * 100)
        struct.pack_into("<hh", record, 48, self.homes[owner]["size"], ground)
        self.peer.send_msg(183, bytes(record))
        # The region list of the permission checker: id, min corner, max corner (inclusive).
        self.peer.send_msg(176, struct.pack("<i7i", 1, owner, x0, 0, z0, x1 - 1, 255, z1 - 1))
        if leap:
            self.peer.leap(self.arrival())
        self.peer.emit({"ev": "served", "what": "home", "request": "enter", "home": owner,
                        "size": self.homes[owner]["size"]})

    def tell_liked(self):
        """The homes and the families the client's player liked."""
        for name, liked in (("已点赞家园", self.liked), ("已点赞家族", self.liked_families)):
            self.peer.send_named(name, b"".join(struct.pack("<i", i) for i in sorted(liked.get(self.me, ()))))

    def enter_family(self, fam):
        """The territory of family `fam` (map type 3, a map of its own keyed by
        the negated family id): a square of HOME_SIZE + 2 x its land cubes."""
        fid = fam["id"]
        self.tell_liked()
        self.here = None
        self.territory = fid
        leap = self.peer.world.enter(-fid)
        size = HOME_SIZE + 2 * fam["land"]
        x0 = self.centre[0] - size // 2
        z0 = self.centre[1] - size // 2
        x1, z1 = x0 + size, z0 + size
        record = bytearray(struct.pack("<ii", 3, fid) + bytes(132))
        struct.pack_into("<i", record, 8, x0 * 100)
        struct.pack_into("<i", record, 16, z0 * 100)
        struct.pack_into("<i", record, 20, x1 * 100)
        struct.pack_into("<i", record, 28, z1 * 100)
        struct.pack_into("<hh", record, 48, size, self.ground(self.centre[0], self.centre[1]))
        struct.pack_into("<i", record, 100, fid)
        self.peer.send_msg(183, bytes(record))
        self.peer.send_msg(176, struct.pack("<i7i", 1, fid, x0, 0, z0, x1 - 1, 255, z1 - 1))
        if leap:
            self.peer.leap(self.arrival())
        self.peer.emit({"ev": "served", "what": "map entry", "map_type": 3, "family": fid})

    def arrival(self):
        """Where a map change puts the player (world units): the arrival of
        the main world, in the middle of every home."""
        at = self.peer.locate or self.peer.place
        if at:
            return list(at)
        return [self.centre[0] * 100 + 50, (self.ground(*self.centre) + 2) * 100, self.centre[1] * 100 + 50]

    def entered(self, context):
        """The client's EnterMap: a home by its id ("0" the own one), else the main world."""
        context = context if isinstance(context, dict) else {}
        self.sync_id()
        self.tell_liked()
        if self.login_entry:
            # A login puts the player where the peer was told to (--map-type).
            self.login_entry = False
            if self.peer.map_type != 1:
                self.enter(None)
                return
        key, val = context.get("key"), str(context.get("val", "0"))
        if key != "Home":
            self.enter(None)
            return
        owner = self.me if val == "0" else int(val) if val.isdigit() else -1
        if owner not in self.homes and self.known(owner):
            # Every player the world lists (a friend, a player nearby, a row
            # of the home board) owns a home, as on a server.
            self.add(owner, self.known(owner))
        if owner not in self.homes:
            self.result(6)
            self.peer.emit({"ev": "served", "what": "home", "request": "enter", "code": 6, "val": val})
            return
        self.enter(owner)
        if owner != self.me:
            self.notify(owner, 0, self.me)

    # ---- the client's messages
    def answer(self, ev):
        """True when the message was a home's business and is fully answered here."""
        msg_id = ev.get("id")
        fields = ev.get("fields") or {}
        try:
            if msg_id == 34 and not ev.get("short"):
                self.apply(self.me, fields.get("owner", 0))
            elif msg_id == 21:
                return self.json(fields.get("cmdType"), fields.get("context") or "", fields.get("context_json"))
            elif msg_id == 38 and "data" in fields:
                self.named(fields.get("name"), bytes.fromhex(fields["data"]))
        except (ValueError, KeyError, TypeError, struct.error) as e:
            self.peer.emit({"ev": "error", "what": "home: %r" % e})
        return False

    def refuses_edit(self, ev):
        """An edit the client's player may not make here: refused and answered with 181 code 1."""
        if ev.get("id") not in (12, 35, 13, 18, 15, 36) or ev.get("short") or self.may_edit(self.me):
            return False
        self.result(1)
        self.peer.emit({"ev": "refused", "what": "home edit", "id": ev.get("id"), "home": self.here,
                        "player": self.me})
        return True

    def apply(self, pid, owner):
        home = self.homes.get(owner)
        if home is None or owner == pid:
            self.peer.emit({"ev": "served", "what": "home", "request": "apply", "owner": owner, "code": 1})
            return
        if pid not in home["applicants"]:
            home["applicants"].append(pid)
        self.peer.emit({"ev": "served", "what": "home", "request": "apply", "owner": owner, "code": 0})
        self.notify(owner, 1, pid)

    def json(self, cmd, context, context_json):
        if cmd == "allowedOptMap":
            words = context.split()
            pid, value = int(words[0]), int(words[1])
            home = self.homes.setdefault(self.me, {"size": HOME_SIZE, "rights": {}, "applicants": []})
            granted = value == 1 and pid in home["applicants"]
            if granted:
                home["applicants"].remove(pid)
                home["rights"][pid] = 1
            # The grantee's notice first: a test that hears "served" may make
            # the client another player at once, and the notice names this one.
            if granted:
                self.notify(pid, 3, self.me)
            self.peer.emit({"ev": "served", "what": "home", "request": "allowedOptMap", "player": pid,
                            "code": 0 if granted else 1})
            return True
        if cmd == "home_area_expansion" and isinstance(context_json, dict):
            self.expand(context_json.get("val", ""))
            return True
        return False

    def expand(self, val):
        home = self.homes.get(self.me)
        if home is None or self.here != self.me or str(home["size"]) != val:
            self.peer.emit({"ev": "served", "what": "home", "request": "expand", "code": -1})
            return
        if home["size"] >= MAX_SIZE:
            self.result(8)
            self.peer.emit({"ev": "served", "what": "home", "request": "expand", "code": 8})
            return
        item, count = COSTS[(home["size"] - 20) // 2 + 1]
        bag = self.peer.bag
        if bag is not None and not take_from_bag(bag, item, count):
            self.peer.emit({"ev": "served", "what": "home", "request": "expand", "code": -2})
            return
        home["size"] += 2
        self.result(7)
        self.peer.emit({"ev": "served", "what": "home", "request": "expand", "code": 7, "size": home["size"]})

    def named(self, name, data):
        home = self.homes.get(self.me)
        if name == "select_home_permission":
            records = b"".join(struct.pack("<i", pid) + gbk_field(self.names.get(pid, ""), 32) +
                               struct.pack("<i", kind) for pid, kind in sorted((home or {}).get("rights", {}).items()))
            self.peer.send_named("get_home_permission_player", records)
            self.peer.emit({"ev": "served", "what": "home", "request": name, "count": len(records) // 40})
        elif name == "update_player_permission":
            code = 1
            if home is not None and len(data) == 40:
                pid, kind = struct.unpack_from("<i", data, 0)[0], struct.unpack_from("<i", data, 36)[0]
                if pid in home["rights"] and kind in (0, 1, 2):
                    code = 0
                    if kind == 0:
                        del home["rights"][pid]
                    else:
                        home["rights"][pid] = kind
            self.peer.send_named("home_opt_permission_state", struct.pack("<i", code))
            self.peer.emit({"ev": "served", "what": "home", "request": name, "code": code})
        elif name == "点赞家园":
            self.like(struct.unpack("<i", data[:4])[0] if len(data) >= 4 else None)
        elif name == "点赞家族":
            self.like_family(struct.unpack("<i", data[:4])[0] if len(data) >= 4 else None)
        elif name == "获取随机家园":
            others = sorted(o for o in self.homes if o != self.me)
            if others:
                self.peer.send_named("随机家园访问", struct.pack("<i", others[0]))
            self.peer.emit({"ev": "served", "what": "home", "request": name,
                            "home": others[0] if others else 0})

    def like(self, owner):
        liked = self.liked.setdefault(self.me, set())
        code = 1
        if owner in self.homes and owner != self.me and owner not in liked:
            liked.add(owner)
            code = 0
        self.peer.send_named("点赞操作状态机", struct.pack("<i", code))
        self.peer.emit({"ev": "served", "what": "home", "request": "like", "home": owner, "code": code})

    def like_family(self, fid):
        liked = self.liked_families.setdefault(self.me, set())
        families = self.peer.family
        known = families.families.get(fid) if fid is not None else None
        code = 1
        if known is not None and self.me not in known["members"] and fid not in liked:
            liked.add(fid)
            code = 0
        self.peer.send_named("点赞操作状态机", struct.pack("<i", code))
        self.peer.emit({"ev": "served", "what": "family", "request": "like", "family": fid, "code": code})

    # ---- commands
    def command(self, args):
        sub, rest = args[0], args[1:]
        if sub == "me":
            self.me = int(rest[0])
            if self.me not in self.homes:  # every player owns a home
                self.add(self.me, self.names.get(self.me, str(self.me)))
            self.sync_id()
            self.deliver()
        elif sub == "add":
            self.add(int(rest[0]), rest[1], int(rest[2]) if len(rest) > 2 else HOME_SIZE)
        elif sub == "visit":
            self.names[int(rest[0])] = rest[1]
            self.notify(self.me, 0, int(rest[0]))
        elif sub == "apply":
            self.names[int(rest[0])] = rest[1]
            self.apply(int(rest[0]), self.me)
        elif sub == "enter":
            self.enter(int(rest[0]) if rest[0] != "main" else None)
        else:
            self.peer.emit({"ev": "error", "what": "home command: %s" % " ".join(args)})
            return
        self.peer.emit({"ev": "served", "what": "home command", "command": sub})
