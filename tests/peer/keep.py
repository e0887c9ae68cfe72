"""The local world's memory: with --keep FILE the peer keeps, across runs, what
a server keeps of its players in one JSON file.

Kept: the publisher's accounts (with their balances), the newest login tokens
of each account, the devices that signed in by quick login and the QQ and
Weibo identities bound to accounts; the game server's players, one for each
account that signs in to the game server (its "login"), each with its bag,
worn equipment, coins, hit points (and where a dead player died), hunger and
thirst, level, experience and points, the current main task with what was counted of it, the claimed
level-race rows, online rewards and sign-in days and the used gift codes, its
friends and the friend requests waiting on either side, the homes and families it liked, its family and
post and the families it applied to, its family merit (what the family store spends), contribution, and
today's donations and family tasks; the families (with --families), their members and applicants; the middleware's pay
orders, each with its player and its confirmed and credited marks; and the
world's: what lies in the cooking pots and furnaces, what lies in each chest
and its code, and the cubes placed and dug in the main world and in each home.

An account that signs in for the first time gets a new player (as the peer's
arguments make it), except on a world whose players were all one (a file of
before): the first account to sign in takes that player over.

The file is read once at the start; a missing file is a new world, and a file
that cannot be read is left as it is and never overwritten (the peer then
keeps nothing). It is written whole (a new file renamed over the old one,
readable by its owner only) about a second after a change, and at the end
(SIGTERM, SIGINT, SIGHUP). Events: kept {what: "restored" | "saved", ...},
error {what: "keep: ..."}.
"""

import json
import os
import signal
import threading
import time

VERSION = 1
TOKENS_PER_ACCOUNT = 8  # the newest tokens of an account stay valid across runs


class Players:
    """Each account's own player. The peer's roles hold the player of the
    account signed in now; a "login" of another account puts that player
    aside and gives the roles the new account's (a new one the first time).
    Records are plain JSON values, as the world file keeps them."""

    def __init__(self, peer):
        self.peer = peer
        self.lock = threading.RLock()
        self.account = None  # whose player the roles hold; None: nobody's yet
        self.others = {}     # account -> record, of the accounts not signed in now
        self.fresh = None    # the record of a new player

    def begin(self):
        """Notes the roles' state as a new player's (before any file is read)."""
        self.fresh = self.capture()

    def capture(self):
        p = self.peer
        player = {}
        if p.bag:
            player["bag"] = [[slot] + list(v) for slot, v in sorted(list(p.bag.slots.items()))]
        if p.crafting:
            player["worn"] = [[part] + list(v) for part, v in sorted(list(p.crafting.worn.items()))]
        if p.store:
            player["coins"] = p.store.coins
            player["used_codes"] = sorted(p.store.used)
        player["hp"] = p.life.hp
        player["body"] = dict(p.life.body)
        player["died_at"] = p.life.died_at
        if p.quests:
            player["task"] = p.quests.current
            player["counts"] = [[k, i, n] for (k, i), n in sorted(list(p.quests.counts.items()))]
        if p.events:
            player["race"] = sorted(p.events.race_taken)
            player["online"] = sorted(p.events.online_taken)
            player["days"] = [d[0] for d in list(p.events.days) if d[5]]
            player["level"] = p.events.level
            player["exp"] = p.events.exp
            player["points"] = p.events.points
        f = p.friends
        if p.family.serving:
            player["family"] = p.family.player_record()
            player["family_pages"] = p.family.pages.player_record()
        if p.homes:
            player["liked_homes"] = sorted(p.homes.liked.get(p.homes.me, ()))
            player["liked_families"] = sorted(p.homes.liked_families.get(p.homes.me, ()))
        player["friends"] = sorted(f.friends.get(f.me, ()))
        player["asking"] = list(f.requests.get(f.me, []))
        player["asked"] = sorted(pid for pid, askers in list(f.requests.items()) if pid != f.me and f.me in askers)
        return player

    def setter(self, player):
        """A function that gives the roles this record; every value is read
        first, so a record that fails to read raises here and changes nothing."""
        p = self.peer
        sets = []
        if p.bag and "bag" in player:
            bag = {int(e[0]): [int(e[1]), int(e[2]), int(e[3])] for e in player["bag"]}
            sets.append(lambda: setattr(p.bag, "slots", bag))
        if p.crafting and "worn" in player:
            worn = {int(e[0]): [int(e[1]), int(e[2]), int(e[3])] for e in player["worn"]}
            sets.append(lambda: setattr(p.crafting, "worn", worn))
        if p.store and "coins" in player:
            coins, used = int(player["coins"]), set(str(c) for c in player.get("used_codes", []))
            sets.append(lambda: (setattr(p.store, "coins", coins), setattr(p.store, "used", used)))
        if "hp" in player:
            hp = int(player["hp"])
            body = {k: int(v) for k, v in player["body"].items() if k in p.life.body}
            died = player.get("died_at")
            died = [int(v) for v in died[:3]] if died and len(died) >= 3 else None
            sets.append(lambda: (setattr(p.life, "hp", hp), p.life.body.update(body),
                                 setattr(p.life, "died_at", died)))
        if p.quests and "task" in player:
            task = int(player["task"])
            counts = {(str(k), int(i)): int(n) for k, i, n in player.get("counts", [])}
            sets.append(lambda: (setattr(p.quests, "current", task), setattr(p.quests, "counts", counts)))
        if p.events and "race" in player:
            race = set(int(r) for r in player["race"])
            online = set(int(r) for r in player["online"])
            claimed = set(int(d) for d in player["days"])
            level = int(player.get("level", p.events.level))
            exp, points = int(player.get("exp", 0)), int(player.get("points", 0))

            def events():
                p.events.race_taken, p.events.online_taken = race, online
                p.events.level, p.events.exp, p.events.points = level, exp, points
                for d in p.events.days:
                    d[5] = d[0] in claimed
            sets.append(events)
        if p.homes:
            liked = set(int(h) for h in player.get("liked_homes", []))
            liked_families = set(int(f) for f in player.get("liked_families", []))
            sets.append(lambda: (p.homes.liked.__setitem__(p.homes.me, liked),
                                 p.homes.liked_families.__setitem__(p.homes.me, liked_families)))
        if p.family.serving:
            sets.append(p.family.player_setter(player.get("family") or {"id": 0, "post": 4, "applied": []}))
            sets.append(p.family.pages.player_setter(player.get("family_pages") or {}))
        if "friends" in player:
            mine = set(int(i) for i in player["friends"])
            asking = [int(i) for i in player.get("asking", [])]
            asked = set(int(i) for i in player.get("asked", []))
            sets.append(lambda: self.set_friends(mine, asking, asked))

        def apply():
            for s in sets:
                s()
        return apply

    def set_friends(self, mine, asking, asked):
        """The client's player's friendships (both sides) and requests: those
        asking it, and those it asked."""
        f = self.peer.friends
        me = f.me
        for pid in f.friends.get(me, set()):
            f.friends.get(pid, set()).discard(me)
        f.friends[me] = set()
        for pid in mine:
            f.befriend(me, pid)
        f.requests[me] = list(asking)
        for pid, askers in f.requests.items():
            if pid != me and me in askers:
                askers.remove(me)
        for pid in sorted(asked):
            f.requests.setdefault(pid, []).append(me)

    def restore(self, account, others):
        """From the world file, once the roles hold the player of `account`
        (None: nobody's yet, the first account to sign in takes it over)."""
        with self.lock:
            self.account, self.others = account, others

    def login(self, account):
        """The game server's "login" (or "relogin") of `account`."""
        account = str(account or "")
        with self.lock:
            if account == self.account:
                return
            if self.account is None:
                self.account = account  # the player the roles hold becomes this account's
                self.peer.emit({"ev": "served", "what": "player", "account": account, "new": False})
                return
            self.others[self.account] = self.capture()
            record = self.others.pop(account, None)
            self.setter(record if record is not None else self.fresh)()
            self.account = account
        self.peer.emit({"ev": "served", "what": "player", "account": account, "new": record is None})

    def records(self):
        """(account signed in last, {account: record} of every account's
        player, the record of the player nobody has taken yet or None)."""
        with self.lock:
            players = dict(self.others)
            if self.account is None:
                return None, players, self.capture()
            players[self.account] = self.capture()
            return self.account, players, None


class Keeper:
    def __init__(self, peer, path):
        self.peer = peer
        self.path = path
        self.lock = threading.Lock()
        self.written = None
        self.usable = True
        self.note = None  # what the start found; the peer tells it after where it listens
        self.loaded = {}  # the file as read: what this run's roles do not hold stays
        self.restore()

    # ---- reading
    def restore(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                state = json.load(f)
            if not isinstance(state, dict) or state.get("version") != VERSION:
                raise ValueError("not a local world of version %d" % VERSION)
            self.apply(state)
        except FileNotFoundError:
            self.note = {"ev": "kept", "what": "new world"}
            return
        except (OSError, ValueError, TypeError, KeyError, IndexError, AttributeError, RecursionError) as e:
            # Left alone: a file we cannot read may still hold someone's world.
            self.usable = False
            self.note = {"ev": "error", "what": "keep: %s is not read and will not be written (%s)" % (self.path, e)}
            return
        self.loaded = state
        self.written = json.dumps(state, ensure_ascii=False, sort_keys=True)
        self.note = {"ev": "kept", "what": "restored",
                     "accounts": len((state.get("publisher") or {}).get("accounts", {}))}

    def apply(self, s):
        """Reads every value first, then sets them: a file that fails to read
        changes nothing."""
        p = self.peer
        sets = []
        pub = s.get("publisher")
        if pub and p.publisher:
            accounts = {str(k): dict(v) for k, v in pub["accounts"].items()}
            tokens = {str(k): str(v) for k, v in pub["tokens"].items()}
            devices = {str(k): str(v) for k, v in pub["devices"].items()}
            third = {(str(t), str(o)): str(n) for t, o, n in pub["third"]}
            next_id = int(pub["next_id"])

            def publisher():
                with p.publisher.lock:
                    p.publisher.accounts, p.publisher.tokens, p.publisher.devices = accounts, tokens, devices
                    p.publisher.third, p.publisher.next_id = third, next_id
            sets.append(publisher)
        # The families before the players, whose records say which one each belongs to.
        if p.family.serving and "families" in s:
            sets.append(p.family.restorer(s["families"]))
        # The players: each account's, the last one signed in held by the roles
        # (a file of before has one player, nobody's yet).
        if "players" in s:
            records = {str(k): dict(v) for k, v in s["players"].items()}
            account = s.get("account")
            account = None if account is None else str(account)
            current = records.pop(account, None) if account is not None else s.get("player")
        else:
            records, account, current = {}, None, s.get("player") or {}
        for record in records.values():
            p.players.setter(record)  # each read now: a damaged one fails the whole file
        take = p.players.setter(current) if current is not None else (lambda: None)
        sets.append(lambda: (take(), p.players.restore(account, records)))
        if p.cooking and "stations" in s:
            stations = {int(cid): {"kind": int(kind), "burn": 0,
                                   "slots": {int(e[0]): [int(e[1]), int(e[2]), int(e[3])] for e in slots}}
                        for cid, kind, slots in s["stations"]}
            sets.append(lambda: p.cooking.open.update(stations))
        if p.bag and "chests" in s:
            chests = {int(cid): {int(e[0]): [int(e[1]), int(e[2]), int(e[3])] for e in slots}
                      for cid, slots in s["chests"]}
            sets.append(lambda: p.bag.chests.update(chests))
        codes = {}
        for box, code in s.get("chest_codes", []):
            code = [int(d) for d in code]
            if len(code) != 4 or not all(0 <= d <= 9 for d in code):
                raise ValueError("chest %r: code %r is not four digits" % (box, code))
            codes[int(box)] = code
        sets.append(lambda: p.boxes.codes.update(codes))
        if getattr(p, "middleware", None) and "middleware" in s:
            sets.append(p.middleware.restorer(s["middleware"]))
        edits = {(int(x), int(y), int(z)): int(kind) for x, y, z, kind in s.get("edits", [])}
        homes = {int(owner): {(int(x), int(y), int(z)): int(kind) for x, y, z, kind in cubes}
                 for owner, cubes in s.get("home_edits", {}).items()}

        def world():
            with p.world.lock:
                p.world.maps[None].update(edits)
                for owner, cubes in homes.items():
                    p.world.maps.setdefault(owner, {}).update(cubes)
        sets.append(world)
        for apply in sets:
            apply()

    # ---- writing
    def snapshot(self):
        p = self.peer
        s = {"version": VERSION}
        if "publisher" in self.loaded:
            s["publisher"] = self.loaded["publisher"]
        if p.publisher:
            with p.publisher.lock:
                kept, per = {}, {}
                for token, name in reversed(list(p.publisher.tokens.items())):
                    if per.get(name, 0) < TOKENS_PER_ACCOUNT:
                        per[name] = per.get(name, 0) + 1
                        kept[token] = name
                s["publisher"] = {
                    "accounts": {k: dict(v) for k, v in p.publisher.accounts.items()},
                    "tokens": dict(reversed(list(kept.items()))),
                    "devices": dict(p.publisher.devices),
                    "third": [[t, o, n] for (t, o), n in p.publisher.third.items()],
                    "next_id": p.publisher.next_id,
                }
        account, players, nobodys = p.players.records()
        s["account"] = account
        s["players"] = players
        if nobodys is not None:
            s["player"] = nobodys
        if p.cooking:
            s["stations"] = [[cid, st["kind"], [[slot] + list(v) for slot, v in sorted(list(st["slots"].items()))]]
                             for cid, st in sorted(list(p.cooking.open.items()))]
        elif "stations" in self.loaded:
            s["stations"] = self.loaded["stations"]
        if p.bag:
            s["chests"] = [[cid, [[slot] + list(v) for slot, v in sorted(list(slots.items()))]]
                           for cid, slots in sorted(list(p.bag.chests.items())) if slots]
        elif "chests" in self.loaded:
            s["chests"] = self.loaded["chests"]
        if p.family.serving:
            s["families"] = p.family.world_record()
        elif "families" in self.loaded:
            s["families"] = self.loaded["families"]
        s["chest_codes"] = [[box, list(code)] for box, code in sorted(list(p.boxes.codes.items()))]
        if getattr(p, "middleware", None):
            s["middleware"] = p.middleware.records()
        elif "middleware" in self.loaded:
            s["middleware"] = self.loaded["middleware"]
        with p.world.lock:
            maps = {key: list(cubes.items()) for key, cubes in p.world.maps.items() if cubes}
        s["edits"] = [[x, y, z, k] for (x, y, z), k in sorted(maps.pop(None, []))]
        s["home_edits"] = {str(owner): [[x, y, z, k] for (x, y, z), k in sorted(cubes)]
                           for owner, cubes in sorted(maps.items())}
        return s

    def save(self, quiet=False):
        """Writes the world when it changed; False when it could not. Quiet: no
        events (the signal handler may have interrupted an event's writing)."""
        if not self.usable:
            return False
        with self.lock:
            try:
                text = json.dumps(self.snapshot(), ensure_ascii=False, sort_keys=True)
            except RuntimeError:
                return False  # changed while it was read: the next round takes it
            if text == self.written:
                return True
            tmp = "%s.%d.tmp" % (self.path, os.getpid())
            try:
                folder = os.path.dirname(os.path.abspath(self.path))
                os.makedirs(folder, mode=0o700, exist_ok=True)
                fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                with os.fdopen(fd, "w", encoding="utf-8") as f:
                    f.write(text)
                    f.flush()
                    os.fsync(f.fileno())
                os.replace(tmp, self.path)
            except OSError as e:
                try:
                    os.unlink(tmp)
                except OSError:
                    pass
                if not quiet:
                    self.peer.emit({"ev": "error", "what": "keep: cannot write %s (%s)" % (self.path, e)})
                return False
            self.written = text
        if not quiet:
            self.peer.emit({"ev": "kept", "what": "saved"})
        return True

    def start(self):
        """Saves a second after changes, and at the end; call from the main
        thread, before the peer tells where it listens."""
        def loop():
            while True:
                time.sleep(1.0)
                self.save()
        threading.Thread(target=loop, daemon=True).start()

        def end(signum, frame):
            self.save(quiet=True)
            os._exit(0)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(sig, end)
