"""Families on the test peer: the game server's side of the family screen.

The peer keeps families (id, name, size limit, notice, territory, level,
merit), their members with posts (0 leader, 1 elder, 2 member, 3 temporary,
4 visitor) and their applicants, and answers the client's named family
requests with the records the client reads (little-endian, GBK names):

  获取家族其他属性        -> 家族其他属性 (int32 0, level, merit)
  select_player_family   -> get_player_family (180-byte family, id 0 for none)
  select_all_family      -> get_all_family (172 bytes each; one record of id -1 for none)
  select_family_member   -> get_family_member (45 bytes each; id -1 for none)
  select_apply_player    -> get_apply_player (45 bytes each; id -1 for none)
  create_family (32-byte name), apply_to_family, exit_family, kick_out_family,
  transfer_family, updata_family_player_job, add_to_family, updata_family_notice
                         -> family_state_msg with the result code

A founding costs FOUNDING_COST coins when the peer keeps coins (--store):
taken, and the new balance told ("钱币数量同步"), before the answer 0; with
fewer coins it answers 33 and founds nothing.

It decides every right itself, whatever buttons the client showed: the
notice, a transfer and posts are the leader's (else 18); the applicant list,
answers to applicants and kicks are the leader's and the elders' (else 26), and
a kick reaches only a lower post (else 26). "enter_family_home" puts the
client into the family's territory (with --homes: map type 3, the family id
at bytes 4 and 100 of the map entry, its region in message 176), or answers
17 for a family it does not know. The 13-byte request is int32 familyId, int32 playerId, int32
unused, uint8 flag.

The client's player is PLAYER_ID (4242, "我", level 10) unless "family me"
says otherwise; with the events (events.py) its level is theirs, the one the
HUD is told. With --families the peer starts with a few families to join,
and tells the client its player's family id (JSON "synproperty" "family_id",
0 for none) at the map entry and whenever a request of the player changes it.

The ranking boards, contributions, events, expansion, donations, tasks and the
family store are family_pages.py's, which answers the requests this module
does not.

Commands:
  family me ID [NAME [LEVEL]]            who the client's player is
  family apply ID NAME [LEVEL]           another player applies to the client's family
  family join ID NAME LEVEL POST [OFF]   another player joins the client's family
  family post ID POST                    sets a post without telling the client
Events: served {what: "family", request, code, ...}.
"""

import json
import struct

import family_pages

PLAYER_ID = 4242
FOUNDING_COST = 1000  # coins, as the founding dialog says

SEED = [
    # id, name, size limit, notice, territory, level, merit, members (id, name, level, post, offline)
    (7, "青山会", 50, "欢迎各位加入青山会，一起建设领地！", 3, 2, 120,
     [(501, "山主", 30, 0, 0), (502, "石头", 21, 1, 1), (503, "小溪", 12, 2, 0)]),
    (3, "星火", 50, "每晚八点集合。", 2, 1, 40, [(601, "火把", 18, 0, 1), (602, "木柴", 9, 2, 0)]),
    (12, "Builders", 80, "We build castles.", 4, 3, 300, [(701, "Mason", 40, 0, 0)]),
]


def gbk_field(text, size):
    raw = text.encode("gbk", "replace")[:size - 1]
    return raw + b"\0" * (size - len(raw))


def cstr(raw):
    return raw.split(b"\0", 1)[0].decode("gbk", "replace")


class Families:
    def __init__(self, peer, seeded):
        self.peer = peer
        self.me = PLAYER_ID
        self.names = {PLAYER_ID: ("我", 10)}
        self.families = {}
        self.next_id = 100
        self.pages = family_pages.FamilyPages(peer, self)
        self.serving = seeded
        if seeded:
            for fid, name, limit, notice, land, level, merit, members in SEED:
                fam = self.found(fid, name, None)
                fam.update(limit=limit, notice=notice, land=land, level=level, merit=merit)
                for pid, pname, plevel, post, off in members:
                    self.names[pid] = (pname, plevel)
                    fam["members"][pid] = {"post": post, "offline": off}

    # ---- the families' state
    def found(self, fid, name, leader):
        fam = {"id": fid, "name": name, "limit": 20, "notice": "", "land": 1, "level": 1, "merit": 0,
               "members": {}, "applicants": []}
        if leader is not None:
            fam["members"][leader] = {"post": 0, "offline": 0}
        self.families[fid] = fam
        return fam

    # ---- what the world file keeps (keep.py)
    def world_record(self):
        """The families as the world keeps them, without the client's player,
        whose membership is its own record's (player_record)."""
        out = []
        for fam in list(self.families.values()):
            out.append({"id": fam["id"], "name": fam["name"], "limit": fam["limit"], "notice": fam["notice"],
                        "land": fam["land"], "level": fam["level"], "merit": fam["merit"],
                        "members": [[pid, m["post"], m["offline"]] for pid, m in list(fam["members"].items())
                                    if pid != self.me],
                        "applicants": [pid for pid in list(fam["applicants"]) if pid != self.me]})
        names = [[pid, n[0], n[1]] for pid, n in list(self.names.items()) if pid != self.me]
        return {"families": out, "next_id": self.next_id, "names": names}

    def restorer(self, record):
        """A function that gives the families the world file's record; every
        value is read first."""
        families = {}
        for f in record["families"]:
            fid = int(f["id"])
            families[fid] = {"id": fid, "name": str(f["name"]), "limit": int(f["limit"]),
                             "notice": str(f["notice"]), "land": int(f["land"]), "level": int(f["level"]),
                             "merit": int(f["merit"]),
                             "members": {int(pid): {"post": int(post), "offline": int(off)}
                                         for pid, post, off in f["members"]},
                             "applicants": [int(pid) for pid in f["applicants"]]}
        next_id = int(record["next_id"])
        names = {int(pid): (str(name), int(level)) for pid, name, level in record["names"]}

        def apply():
            self.families, self.next_id = families, next_id
            self.names.update(names)
        return apply

    def player_record(self):
        """The client's player's family and post, and the families it applied to."""
        mine = self.family_of(self.me)
        return {"id": mine["id"] if mine else 0, "post": self.post_of(mine, self.me),
                "applied": [f["id"] for f in list(self.families.values()) if self.me in f["applicants"]]}

    def player_setter(self, record):
        fid, post = int(record["id"]), int(record["post"])
        applied = [int(f) for f in record["applied"]]

        def apply():
            for fam in self.families.values():
                fam["members"].pop(self.me, None)
                if self.me in fam["applicants"]:
                    fam["applicants"].remove(self.me)
            if fid in self.families:
                self.families[fid]["members"][self.me] = {"post": post, "offline": 0}
            for f in applied:
                if f in self.families:
                    self.families[f]["applicants"].append(self.me)
        return apply

    def tell_family(self):
        """The server tells the client its player's family id (0: none)."""
        mine = self.family_of(self.me)
        self.peer.send_json("synproperty", json.dumps({"key": "family_id", "val": str(mine["id"] if mine else 0)}))

    def enter(self):
        if self.serving:
            self.tell_family()

    def family_of(self, pid):
        for fam in self.families.values():
            if pid in fam["members"]:
                return fam
        return None

    def post_of(self, fam, pid):
        return fam["members"][pid]["post"] if fam and pid in fam["members"] else 4

    # ---- records
    def info(self, fam):
        if fam is None:
            return bytes(180)
        leader = next((p for p, m in fam["members"].items() if m["post"] == 0), 0)
        return (struct.pack("<i", fam["id"]) + gbk_field(fam["name"], 32) +
                struct.pack("<iii", len(fam["members"]), fam["limit"], leader) +
                gbk_field(fam["notice"], 128) + struct.pack("<i", fam["land"]))

    def member(self, pid, post, offline):
        name, level = self.names.get(pid, ("?", 1))
        if pid == self.me:
            level = self.peer.player_level(level)
        return (struct.pack("<i", pid) + gbk_field(name, 32) + struct.pack("<iB", level, 1 if offline else 0) +
                struct.pack("<i", post))

    def members(self, fam):
        out = b"".join(self.member(p, m["post"], m["offline"]) for p, m in fam["members"].items()) if fam else b""
        return out or struct.pack("<i", -1) + bytes(41)

    def applicants(self, fam):
        out = b"".join(self.member(p, 4, 0) for p in fam["applicants"]) if fam else b""
        return out or struct.pack("<i", -1) + bytes(41)

    def all_families(self):
        out = b"".join(struct.pack("<i", f["id"]) + gbk_field(f["name"], 32) +
                       struct.pack("<ii", len(f["members"]), f["limit"]) + gbk_field(f["notice"], 128)
                       for f in self.families.values())
        return out or struct.pack("<i", -1) + bytes(168)

    # ---- the client's requests
    def answer(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("id") == 21:
            self.pages.answer_json(fields)
            return
        if ev.get("id") != 38 or "data" not in fields:
            return
        before = self.family_of(self.me)
        try:
            self.request(fields.get("name"), bytes.fromhex(fields["data"]))
        except (ValueError, KeyError, TypeError, struct.error) as e:
            self.peer.emit({"ev": "error", "what": "family: %r" % e})
        if self.family_of(self.me) is not before:
            self.tell_family()  # founded, left or gone

    def state(self, request, code, **more):
        self.peer.send_named("family_state_msg", struct.pack("<i", code))
        self.peer.emit(dict({"ev": "served", "what": "family", "request": request, "code": code}, **more))

    def reply(self, request, name, data):
        self.peer.send_named(name, data)
        self.peer.emit({"ev": "served", "what": "family", "request": request, "reply": name, "bytes": len(data)})

    def request(self, name, data):
        me = self.me
        mine = self.family_of(me)
        post = self.post_of(mine, me)
        if name in ("create_family", "apply_to_family", "exit_family", "kick_out_family", "transfer_family",
                    "updata_family_player_job", "add_to_family", "select_apply_player", "select_family_member",
                    "enter_family_home") and len(data) != (32 if name == "create_family" else 13):
            self.peer.emit({"ev": "refused", "what": "family", "request": name, "why": "length %d" % len(data)})
            return
        fid, pid, flag = (struct.unpack_from("<ii", data, 0) + (data[12],)) if len(data) == 13 else (0, 0, 0)
        store = getattr(self.peer, "store", None)
        if self.pages.request(name, data):
            return
        if name == "获取家族其他属性":
            self.reply(name, "家族其他属性", struct.pack("<iii", 0, mine["level"] if mine else 0,
                                                     mine["merit"] if mine else 0))
        elif name == "select_player_family":
            self.reply(name, "get_player_family", self.info(mine))
            self.pages.after_family(mine)
        elif name == "select_all_family":
            self.reply(name, "get_all_family", self.all_families())
        elif name == "select_family_member":
            self.reply(name, "get_family_member", self.members(mine if mine and fid == mine["id"] else None))
        elif name == "select_apply_player":
            if post > 1:
                self.state(name, 26)
            else:
                self.reply(name, "get_apply_player", self.applicants(mine))
        elif name == "enter_family_home":
            # The family's territory, a map of its own; a family this world
            # does not know is answered as not found.
            fam = self.families.get(fid)
            if fam is None:
                self.state(name, 17, family=fid)
            elif self.peer.homes:
                self.peer.homes.enter_family(fam)
                self.peer.emit({"ev": "served", "what": "family", "request": name, "family": fid})
            else:
                self.peer.emit({"ev": "served", "what": "family", "request": name, "family": fid, "map": False})
        elif name == "create_family":
            text = cstr(data)
            if mine:
                self.state(name, 13)
            elif not text.strip():
                self.state(name, 25, name=text)
            elif any(f["name"] == text for f in self.families.values()):
                self.state(name, 14, name=text)
            elif store is not None and store.coins < FOUNDING_COST:
                self.state(name, 33, name=text, coins=store.coins)
            else:
                self.next_id += 1
                self.found(self.next_id, text, me)
                if store is not None:
                    store.coins -= FOUNDING_COST
                    store.send_coins()
                self.state(name, 0, name=text, family=self.next_id, terminated=b"\0" in data)
        elif name == "apply_to_family":
            fam = self.families.get(fid)
            if mine:
                self.state(name, 13)
            elif fam is None:
                self.state(name, 17)
            elif len(fam["members"]) >= fam["limit"]:
                self.state(name, 21)
            else:
                if me not in fam["applicants"]:
                    fam["applicants"].append(me)
                self.state(name, 1, family=fid)
        elif name == "updata_family_notice":
            if post != 0:
                self.state(name, 18)
            else:
                mine["notice"] = cstr(data[:128])
                self.state(name, 10, notice=mine["notice"], terminated=b"\0" in data[:128])
        elif name == "exit_family":
            if not mine:
                self.state(name, 19)
                return
            del mine["members"][me]
            if not mine["members"]:
                del self.families[mine["id"]]
            elif post == 0:
                heir = min(mine["members"], key=lambda p: mine["members"][p]["post"])
                mine["members"][heir]["post"] = 0
            self.state(name, 5)
        elif name == "kick_out_family":
            if post > 1:
                self.state(name, 26, target=pid)
            elif pid not in mine["members"]:
                self.state(name, 19, target=pid)
            elif mine["members"][pid]["post"] <= post:
                self.state(name, 26, target=pid)
            else:
                del mine["members"][pid]
                self.state(name, 3, target=pid)
        elif name == "transfer_family":
            if post != 0:
                self.state(name, 18, target=pid)
            elif pid not in mine["members"] or pid == me:
                self.state(name, 19, target=pid)
            else:
                mine["members"][pid]["post"] = 0
                mine["members"][me]["post"] = 2
                self.state(name, 6, target=pid)
        elif name == "updata_family_player_job":
            if post != 0:
                self.state(name, 18, target=pid)
            elif pid not in mine["members"]:
                self.state(name, 19, target=pid)
            else:
                old = mine["members"][pid]["post"]
                new = old - 1 if flag else old + 1
                elders = sum(1 for m in mine["members"].values() if m["post"] == 1)
                if old == 0 or new < 1 or new > 4:
                    self.state(name, 28, target=pid)
                elif new == 1 and elders >= 2:
                    self.state(name, 27, target=pid)
                else:
                    mine["members"][pid]["post"] = new
                    self.state(name, 29, target=pid, post=new)
        elif name == "add_to_family":
            if post > 1:
                self.state(name, 26, target=pid)
            elif pid not in mine["applicants"]:
                self.state(name, 19, target=pid)
            else:
                mine["applicants"] = [p for p in mine["applicants"] if p != pid]
                if not flag:
                    self.state(name, 0, target=pid, agreed=False)
                elif len(mine["members"]) >= mine["limit"] or self.family_of(pid):
                    self.state(name, 21, target=pid)
                else:
                    mine["members"][pid] = {"post": 2, "offline": 0}
                    self.state(name, 0, target=pid, agreed=True)

    # ---- commands
    def command(self, args):
        sub, rest = args[0], args[1:]
        mine = self.family_of(self.me)
        if sub == "me":
            self.me = int(rest[0])
            if len(rest) > 1:
                self.names[self.me] = (rest[1], int(rest[2]) if len(rest) > 2 else 10)
                if len(rest) > 2 and self.peer.events:
                    self.peer.events.level = int(rest[2])  # one level for the player
        elif sub == "apply" and mine:
            pid = int(rest[0])
            self.names[pid] = (rest[1], int(rest[2]) if len(rest) > 2 else 1)
            if pid not in mine["applicants"]:
                mine["applicants"].append(pid)
        elif sub == "join" and mine:
            pid = int(rest[0])
            self.names[pid] = (rest[1], int(rest[2]))
            mine["members"][pid] = {"post": int(rest[3]), "offline": int(rest[4]) if len(rest) > 4 else 0}
        elif sub == "post" and mine:
            mine["members"][int(rest[0])]["post"] = int(rest[1])
        elif self.pages.command(sub, rest):
            pass
        else:
            self.peer.emit({"ev": "error", "what": "family command: %s" % " ".join(args)})
            return
        self.peer.emit({"ev": "served", "what": "family command", "command": sub})
