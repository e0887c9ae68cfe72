"""Friends and teams on the test peer: the game server's side of the contacts
screen, the team screen and the team's dungeon vote.

The peer keeps players (id, name, level, sex, online, place), their
friendships and friend requests, and teams of up to five members of a type
(0 exploration, 1 dungeon, 2 building, 3 mining). It answers the client's
named requests with the records the client reads (little-endian, GBK names):

  获取好友信息     -> 好友信息数据 (49 bytes each: u8 online, i32 id, sex, level,
                     place, char[32] name), then 申请好友信息 with the requests
                     waiting (36 bytes each: i32 id, char[32] name)
  申请添加好友, 同意添加好友, 拒绝添加好友, 删除好友 (i32 player id)
                  -> 好友操作状态机 (i32 result code)
  select_team (i32 type, -1 all), find_team -> get_all_teams (192 bytes each:
                     i32 leader, two unread i32, five slots of i32 id (-1
                     empty) and char[32] name), then get_one_player_team
                     with the client's own team when it has one
  create_team (i32 type), add_to_team (i32 leader), exit_team, kick_team
                  -> team_opt_state_msg (u32 state), and the own team again
                  (after a leave, the whole list of teams)
  agreeEnterTeamCopy, disagreeEnterTeamCopy (i32 leader) -> the vote

It decides every rule itself: only the leader kicks (state 11 otherwise), a
full team refuses a join (state 5), a player in a team cannot found or join
another (state 4); a friendship needs a request of the other side, both
lists have room (20) and the asked player must be online.

Result codes of 好友操作状态机: 0 my list full, 1 theirs full, 2 no such
request, 3 no such player, 5 added, 6 already friends, 7 deleted, 8 not a
friend, 9 offline, 10 request sent. Team states sent: 0 founded, 2 joined,
3 kicked, 4 already in a team, 5 team full, 8 not in a team, 9 left,
11 not the leader, 12 no such member, 13 no such team, 15 the own team gone
(told to the members that stay behind when a team breaks up).

The client's player is PLAYER_ID (4242, "我", level 10) unless "friends me"
says otherwise; with the events (events.py) its level is theirs, the one the
HUD is told. With --friends the peer starts with a few players: two
friends, a request waiting, three teams to join and, after the map entry,
three players standing near the client's player (announced with message 134
and their attributes "视野中其他玩家属性").

Commands:
  friends me ID [NAME]                 who the client's player is
  friends player ID NAME LEVEL [SEX [ONLINE [PLACE]]]   a player the peer knows
  friends ask ID                       player ID asks the client's player (pushes 申请好友信息)
  friends accept ID                    player ID accepts the client's request
  friends add ID                       player ID becomes a friend at once
  friends nearby ID...                 send those players' attributes (视野中其他玩家属性)
  team found LEADER TYPE [MEMBER...]   a team of simulated players
  team join ID                         player ID joins the client's team
  team vote                            the leader asks to enter a dungeon: state 0 to the client
  team copy STATE                      team_copy_opt_state_msg STATE
  team decline NAME                    disagree_teamcopy_in with that name
Events: served {what: "friend" | "team", request, code | state, ...},
vote {result: "agreed" | "declined", leader}.
"""

import json
import struct

PLAYER_ID = 4242
MAX_FRIENDS = 20
TEAM_SIZE = 5

SEED_PLAYERS = [
    # id, name, level, sex, online, place
    (2000, "阿明", 12, 1, 1, 0),
    (2001, "小红", 15, 2, 1, 1),
    (2002, "大壮", 8, 1, 1, 0),
    (3001, "老王", 30, 1, 1, 2),
    (3002, "Lily", 22, 2, 0, 3),
    (3003, "石匠", 18, 1, 1, 4),
    (3004, "樵夫", 11, 1, 1, 0),
    (3005, "渔夫", 9, 1, 0, 7),
    (3006, "猎人", 25, 1, 1, 0),
    (3007, "铁匠", 27, 1, 1, 1),
    (3008, "船长", 33, 1, 1, 0),
]
SEED_FRIENDS = [3001, 3002]
SEED_ASKING = [3003]
SEED_TEAMS = [
    # leader, type, other members
    (3004, 1, [3005]),
    (3006, 3, [3007, 3008, 3001, 3002]),  # full
    (3008, 2, []),
]
NEARBY = [2000, 2001, 2002]


def gbk_field(text, size):
    raw = text.encode("gbk", "replace")[:size - 1]
    return raw + b"\0" * (size - len(raw))


class Friends:
    def __init__(self, peer, seeded):
        self.peer = peer
        self.me = PLAYER_ID
        self.players = {PLAYER_ID: {"name": "我", "level": 10, "sex": 1, "online": 1, "place": 0}}
        self.friends = {}   # id -> set of ids
        self.requests = {}  # id asked -> list of askers, oldest first
        self.teams = {}     # leader -> {"type": t, "members": [ids, leader first]}
        self.filter = -1
        self.votes = {}     # leader -> set of members who agreed
        self.seeded = seeded
        if seeded:
            for pid, name, level, sex, online, place in SEED_PLAYERS:
                self.player(pid, name, level, sex, online, place)
            for pid in SEED_FRIENDS:
                self.befriend(self.me, pid)
            for pid in SEED_ASKING:
                self.requests.setdefault(self.me, []).append(pid)
            for leader, kind, others in SEED_TEAMS:
                self.teams[leader] = {"type": kind, "members": [leader] + list(others)}

    # ---- state
    def player(self, pid, name, level, sex=1, online=1, place=0):
        self.players[pid] = {"name": name, "level": level, "sex": sex, "online": online, "place": place}

    def befriend(self, a, b):
        self.friends.setdefault(a, set()).add(b)
        self.friends.setdefault(b, set()).add(a)

    def team_of(self, pid):
        for leader, team in self.teams.items():
            if pid in team["members"]:
                return leader, team
        return None, None

    # ---- records
    def friend_record(self, pid):
        p = self.players.get(pid, {"name": "?", "level": 1, "sex": 1, "online": 0, "place": 7})
        return (struct.pack("<Biiii", 1 if p["online"] else 0, pid, p["sex"], self.level_of(pid, p), p["place"]) +
                gbk_field(p["name"], 32))

    def level_of(self, pid, p):
        return self.peer.player_level(p["level"]) if pid == self.me else p["level"]

    def apply_record(self, pid):
        return struct.pack("<i", pid) + gbk_field(self.players.get(pid, {"name": "?"})["name"], 32)

    def team_record(self, leader, team):
        out = struct.pack("<iii", leader, team["type"], len(team["members"]))
        slots = list(team["members"])[:TEAM_SIZE]
        for i in range(TEAM_SIZE):
            if i < len(slots):
                out += struct.pack("<i", slots[i]) + gbk_field(self.players.get(slots[i], {"name": "?"})["name"], 32)
            else:
                out += struct.pack("<i", -1) + bytes(32)
        return out

    # ---- sending
    def result(self, request, code, **more):
        self.peer.send_named("好友操作状态机", struct.pack("<i", code))
        self.peer.emit(dict({"ev": "served", "what": "friend", "request": request, "code": code}, **more))

    def state(self, request, state, **more):
        self.peer.send_named("team_opt_state_msg", struct.pack("<I", state))
        self.peer.emit(dict({"ev": "served", "what": "team", "request": request, "state": state}, **more))

    def send_friends(self):
        mine = sorted(self.friends.get(self.me, ()))
        self.peer.send_named("好友信息数据", b"".join(self.friend_record(p) for p in mine))
        return mine

    def send_requests(self):
        waiting = self.requests.get(self.me, [])
        if waiting:
            self.peer.send_named("申请好友信息", b"".join(self.apply_record(p) for p in waiting))

    def send_own_team(self):
        leader, team = self.team_of(self.me)
        if team:
            self.peer.send_named("get_one_player_team", self.team_record(leader, team))

    def send_nearby(self, ids):
        for pid in ids:
            p = self.players.get(pid)
            if p:
                self.peer.send_json("视野中其他玩家属性", json.dumps(
                    {"playerId": str(pid), "familyName": "", "playerLv": str(p["level"])}, ensure_ascii=False))

    def enter(self):
        """After the map entry: with --friends, a few players stand near the client's player."""
        if not self.seeded or not self.peer.locate:
            return
        x, y, z = self.peer.locate
        names = []
        for j, pid in enumerate(NEARBY):
            p = self.players[pid]
            name = gbk_field(p["name"], 32)
            px, pz = x + 300 + 150 * j, z + 200 - 200 * j
            py = self.peer.crowd.height(px, -1, pz) + 175  # a standing player's eyes
            self.peer.send_msg(134, struct.pack("<i", pid) + name +
                               struct.pack("<10ii3i", *([0] * 10), p["sex"], px, py, pz))
            self.peer.send_msg(141, struct.pack("<i", 1) + struct.pack("<8i", pid, 1, px, py, pz, 0, 0, 0))
            names.append(pid)
        self.send_nearby(names)
        self.peer.emit({"ev": "served", "what": "nearby", "players": names})

    # ---- the client's requests
    def answer(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("id") != 38 or "data" not in fields:
            return
        name = fields.get("name")
        try:
            data = bytes.fromhex(fields["data"])
            if name in FRIEND_REQUESTS:
                self.friend_request(name, data)
            elif name in TEAM_REQUESTS:
                self.team_request(name, data)
        except (ValueError, KeyError, TypeError, struct.error) as e:
            self.peer.emit({"ev": "error", "what": "friends: %r" % e})

    def friend_request(self, name, data):
        me = self.me
        if name == "获取好友信息":
            mine = self.send_friends()
            self.send_requests()
            self.peer.emit({"ev": "served", "what": "friend", "request": name, "friends": mine})
            return
        if len(data) != 4:
            self.peer.emit({"ev": "refused", "what": "friend", "request": name, "why": "length %d" % len(data)})
            return
        pid = struct.unpack("<i", data)[0]
        mine = self.friends.setdefault(me, set())
        if name == "申请添加好友":
            other = self.players.get(pid)
            if other is None or pid == me:
                self.result(name, 3, target=pid)
            elif pid in mine:
                self.result(name, 6, target=pid)
            elif len(mine) >= MAX_FRIENDS:
                self.result(name, 0, target=pid)
            elif len(self.friends.get(pid, ())) >= MAX_FRIENDS:
                self.result(name, 1, target=pid)
            elif not other["online"]:
                self.result(name, 9, target=pid)
            else:
                asked = self.requests.setdefault(pid, [])
                if me not in asked:
                    asked.append(me)
                self.result(name, 10, target=pid)
        elif name == "同意添加好友":
            waiting = self.requests.get(me, [])
            if pid not in waiting:
                self.result(name, 2, target=pid)
            elif len(mine) >= MAX_FRIENDS:
                self.result(name, 0, target=pid)
            elif len(self.friends.get(pid, ())) >= MAX_FRIENDS:
                self.result(name, 1, target=pid)
            else:
                waiting.remove(pid)
                self.befriend(me, pid)
                self.result(name, 5, target=pid)
        elif name == "拒绝添加好友":
            waiting = self.requests.get(me, [])
            if pid in waiting:
                waiting.remove(pid)
                self.peer.emit({"ev": "served", "what": "friend", "request": name, "target": pid, "refused": True})
            else:
                self.result(name, 2, target=pid)
        elif name == "删除好友":
            if pid in mine:
                mine.discard(pid)
                self.friends.get(pid, set()).discard(me)
                self.result(name, 7, target=pid)
            else:
                self.result(name, 8, target=pid)

    def team_request(self, name, data):
        me = self.me
        if name == "find_team":
            teams = [(l, t) for l, t in self.teams.items() if self.filter == -1 or t["type"] == self.filter]
            self.peer.send_named("get_all_teams", b"".join(self.team_record(l, t) for l, t in teams))
            self.send_own_team()
            self.peer.emit({"ev": "served", "what": "team", "request": name, "teams": [l for l, _ in teams]})
            return
        if len(data) != 4:
            self.peer.emit({"ev": "refused", "what": "team", "request": name, "why": "length %d" % len(data)})
            return
        value = struct.unpack("<i", data)[0]
        leader, team = self.team_of(me)
        if name == "select_team":
            self.filter = value
            self.peer.emit({"ev": "served", "what": "team", "request": name, "filter": value})
        elif name == "create_team":
            if team:
                self.state(name, 4)
            else:
                self.teams[me] = {"type": value, "members": [me]}
                self.state(name, 0, type=value)
                self.send_own_team()
        elif name == "add_to_team":
            target = self.teams.get(value)
            if team:
                self.state(name, 4, leader=value)
            elif target is None:
                self.state(name, 13, leader=value)
            elif len(target["members"]) >= TEAM_SIZE:
                self.state(name, 5, leader=value)
            else:
                target["members"].append(me)
                self.state(name, 2, leader=value)
                self.send_own_team()
        elif name == "exit_team":
            if not team:
                self.state(name, 8)
                return
            team["members"].remove(me)
            del self.teams[leader]
            if team["members"]:
                self.teams[team["members"][0]] = team  # the next member leads
            self.votes.pop(leader, None)
            self.state(name, 9, leader=leader)
            # The whole list as it now stands follows the leave: the client
            # names no type again (-1) and asks for no search of its own.
            self.filter = -1
            self.peer.send_named("get_all_teams", b"".join(self.team_record(l, t) for l, t in self.teams.items()))
        elif name == "kick_team":
            if not team or leader != me:
                self.state(name, 11, target=value)
            elif value == me or value not in team["members"]:
                self.state(name, 12, target=value)
            else:
                team["members"].remove(value)
                self.state(name, 3, target=value)
                self.send_own_team()
        elif name in ("agreeEnterTeamCopy", "disagreeEnterTeamCopy"):
            if not team or value != leader or leader not in self.votes:
                self.peer.emit({"ev": "refused", "what": "team", "request": name, "leader": value,
                                "why": "no vote of that team"})
                return
            if name == "disagreeEnterTeamCopy":
                del self.votes[leader]
                self.peer.emit({"ev": "vote", "result": "declined", "leader": leader, "by": me})
                return
            self.votes[leader].add(me)
            self.peer.emit({"ev": "served", "what": "team", "request": name, "leader": leader})
            if set(team["members"]) <= self.votes[leader]:
                del self.votes[leader]
                self.peer.emit({"ev": "vote", "result": "agreed", "leader": leader})

    # ---- commands
    def command(self, args):
        sub, rest = args[0], args[1:]
        if sub == "me":
            self.me = int(rest[0])
            self.players.setdefault(self.me, {"name": "我", "level": 10, "sex": 1, "online": 1, "place": 0})
            if len(rest) > 1:
                self.players[self.me]["name"] = rest[1]
        elif sub == "player":
            n = [int(v) for v in rest[2:]]
            self.player(int(rest[0]), rest[1], *n)
        elif sub == "ask":
            pid = int(rest[0])
            waiting = self.requests.setdefault(self.me, [])
            if pid not in waiting:
                waiting.append(pid)
            self.peer.send_named("申请好友信息", self.apply_record(pid))
        elif sub == "accept":
            pid = int(rest[0])
            asked = self.requests.get(pid, [])
            if self.me in asked:
                asked.remove(self.me)
                self.befriend(self.me, pid)
        elif sub == "add":
            self.befriend(self.me, int(rest[0]))
        elif sub == "nearby":
            self.send_nearby([int(v) for v in rest])

    def team_command(self, args):
        sub, rest = args[0], args[1:]
        if sub == "found":
            leader, kind = int(rest[0]), int(rest[1])
            self.teams[leader] = {"type": kind, "members": [leader] + [int(v) for v in rest[2:]]}
        elif sub == "join":
            leader, team = self.team_of(self.me)
            if team and len(team["members"]) < TEAM_SIZE:
                team["members"].append(int(rest[0]))
                self.send_own_team()
        elif sub == "vote":
            leader, team = self.team_of(self.me)
            if team:
                # The leader asked; the other simulated members agree at once.
                self.votes[leader] = set(m for m in team["members"] if m != self.me)
                self.peer.send_named("team_copy_opt_state_msg", struct.pack("<i", 0))
                self.peer.emit({"ev": "served", "what": "team", "request": "vote", "leader": leader})
        elif sub == "copy":
            self.peer.send_named("team_copy_opt_state_msg", struct.pack("<i", int(rest[0])))
        elif sub == "decline":
            self.peer.send_named("disagree_teamcopy_in", " ".join(rest).encode("gbk", "replace") + b"\0")


FRIEND_REQUESTS = ("获取好友信息", "申请添加好友", "同意添加好友", "拒绝添加好友", "删除好友")
TEAM_REQUESTS = ("select_team", "find_team", "create_team", "add_to_team", "exit_team", "kick_team",
                 "agreeEnterTeamCopy", "disagreeEnterTeamCopy")
