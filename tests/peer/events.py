"""The test peer as the events, activities, online-reward and sign-in server.

After the map entry it sends the level race (named "全民冲级": a 282-byte head
of title, time and description, the row count, then 48-byte rows judged from
the player's level, --events-level) and the sign-in days (named "每日签到数据",
34-byte records, each item named as its row of the game's item table). Requests
and answers:
  JSON "全民冲级_领取" ROW -> JSON "全民冲级_领取结果": "成功" (every reward
      of the row paid, see below), "已领取" for a row taken before, "未完成"
      for a level not reached, "失败" for no such row
  JSON "select_open_activity" -> named "获取所有活动" (56-byte records)
  JSON "add_to_activity_copy" {"key", "val": AID} -> event only (no copies here)
  JSON "select_online_reward" -> message 230 (65-byte rows with the minutes)
  JSON "get_online_reward" {"key", "val": ID} -> message 231 ID and every
      reward of the row paid when the peer's own count of minutes online has
      reached the row and it was not taken; otherwise no answer
  named "select_all_day_checkIn_data" -> named "每日签到数据"
  named "get_day_checkIn_reward" DAY -> named "day_checkin_state" 0 and the
      reward (an item into the bag, money to the coins, told as "钱币数量同步")
      for an available, unclaimed day; 1 otherwise
Each reward reaches the client the way the game's messages carry it: items
into the bag (message 161 per slot), gold and dollars (美刀) onto the coins
("钱币数量同步" with the new balance: the client has one money counter),
experience as message 210 (the amount gained) and "synproperty" "exp" (the
new total), points as JSON "totalScore" (the new total). The map entry tells
the player's level and experience ("synproperty" "lv" and "exp") and points
("totalScore").
Minutes online are counted as a server counts them: from the game's first map
entry on, starting at --events-minutes, on through every later map entry (a
trip home and back, a copy) and paused while no game is linked (the count goes
on at the next entry); each entry logs the count it kept ("kept" "online
minutes"). --events-minute-seconds makes a minute of the count shorter (tests).
Commands: "events minutes N" (the count is N now, and the client is told with
JSON "onlineTime"), "events day N" (day N becomes available), "events race"
(the race is sent again).
Events: served {what: "race claim" | "online reward" | "sign-in", ...},
kept {what: "online minutes", minutes, since} at every map entry,
refused {what: ..., why}, served {what: "activity copy", aid},
served {what: "experience", amount, exp}, served {what: "points", amount, points}.
Needs the bag (--bag) for the rewards.
"""

import json
import os
import struct
import time
import xml.etree.ElementTree as ET

SLOTS = 36
MAX_STACK = 99

# [target level, rewards of (kind, item, amount)]: kinds 0 gold, 1 dollars, 2 item, 3 experience.
RACE_ROWS = [
    [10, [(2, 6101, 3), (0, 0, 100), (3, 0, 50)]],
    [20, [(2, 4, 5), (1, 0, 20), (0, 0, 0)]],
    [30, [(2, 5002, 1), (0, 0, 0), (0, 0, 0)]],
]
# (aid, start, end, remaining): aid 3 is not in the client's table.
ACTIVITIES = [
    (2, "2016-05-01 10:00:00", "2036-05-01 10:00:00", 3),
    (3, "08:00:00", "09:00:00", 1),
    (1, "00:00:00", "23:59:59", -1),
]
# (id, minutes required, experience, money, points, [(item, count)])
ONLINE_ROWS = [
    (1, 10, 20, 0, 0, [(6101, 2)]),
    (2, 30, 0, 50, 0, [(4, 8), (14, 2)]),
    (3, 60, 0, 0, 50, []),
]
# The game's item table (read as data): an item's name is its row's.
ITEMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "Bin", "config",
                     "方块和物品扩充属性.jml.xml")


def item_names(path=ITEMS):
    """{item id: name} of the item table's rows."""
    names = {}
    for row in ET.parse(path).getroot():
        try:
            names[int(row.get("id", ""))] = row.get("name", "")
        except ValueError:
            pass
    return names


# (day, kind, item, count, name, claimed, available): kind 2 is money (金币), an
# item's name is its row's.
SIGN_IN_DAYS = [(1, 2, 0, 100), (2, 1, 6101, 2), (3, 1, 4, 10), (4, 1, 14, 3), (5, 2, 0, 300),
                (6, 1, 5002, 1), (7, 1, 6101, 5)]
SIGN_IN_STATES = {1: (True, True), 2: (True, True), 3: (False, True)}  # day: claimed, available


def sign_in_days(names):
    return [(day, kind, item, count, "金币" if kind == 2 else names[item]) +
            SIGN_IN_STATES.get(day, (False, False)) for day, kind, item, count in SIGN_IN_DAYS]


def text_field(text, size):
    raw = text.encode("utf-8")[:size - 1]
    return raw + b"\0" * (size - len(raw))


def gbk_field(text, size):
    raw = text.encode("gbk")[:size - 1]
    return raw + b"\0" * (size - len(raw))


class Events:
    def __init__(self, peer, bag, level, minutes, points=0, minute_seconds=60.0):
        self.peer = peer
        self.bag = bag
        self.level = level
        self.race_taken = set()
        self.minute = max(0.001, float(minute_seconds))
        # Seconds online before the count last went on, and since when it goes
        # on (None: no game in the map, the count stands).
        self.seconds_at = minutes * self.minute
        self.counting_since = None
        self.online_taken = set()
        self.exp = 0
        self.points = points
        self.days = [list(d) for d in sign_in_days(item_names())]

    # ---- what the peer counts
    def minutes(self):
        seconds = self.seconds_at
        if self.counting_since is not None:
            seconds += time.monotonic() - self.counting_since
        return int(seconds // self.minute)

    def left(self):
        """The game's link ended: the count stands until the next entry."""
        if self.counting_since is not None:
            self.seconds_at += time.monotonic() - self.counting_since
            self.counting_since = None

    def tell_level(self):
        """The level and experience, told at every map entry before the
        player's hit points, hunger and thirst."""
        for key, value in (("lv", self.level), ("exp", self.exp)):
            self.peer.send_json("synproperty", json.dumps({"key": key, "val": str(value)}))

    def enter(self):
        # A map entry of a game that plays (a trip home, back to the world)
        # goes on counting: the player was online all along.
        since = "first entry"
        if self.counting_since is None:
            self.counting_since = time.monotonic()
        else:
            since = "counting on"
        self.peer.emit({"ev": "kept", "what": "online minutes", "minutes": self.minutes(), "since": since})
        # What the player has earned, as a server tells it at every entry
        # (the level and experience went first, tell_level).
        self.peer.send_json("totalScore", str(self.points))
        self.send_race()
        self.send_days()

    # ---- the bag
    def put(self, item, count):
        """Stacks, then free slots; False (nothing changed) when the bag cannot take them all."""
        if not self.bag or item <= 0 or count <= 0:
            return False
        slots = self.bag.slots
        plan, left = {}, count
        for s in sorted(slots):
            if s < SLOTS and slots[s][0] == item and left:
                take = min(MAX_STACK - slots[s][1], left)
                if take > 0:
                    plan[s] = slots[s][1] + take
                    left -= take
        for s in range(SLOTS):
            if left and s not in slots:
                take = min(MAX_STACK, left)
                plan[s] = take
                left -= take
        if left:
            return False
        for s, n in plan.items():
            if s in slots:
                slots[s][1] = n
            else:
                slots[s] = [item, n, 0]
            self.bag.send_slot(0, 0, s, slots)
        return True

    # ---- what the player holds besides the bag
    def grant_exp(self, amount):
        """Experience: the gain (message 210), then the new total ("synproperty" "exp")."""
        if amount <= 0:
            return
        self.exp += amount
        self.peer.send_msg(210, struct.pack("<i", amount))
        self.peer.send_json("synproperty", json.dumps({"key": "exp", "val": str(self.exp)}))
        self.peer.emit({"ev": "served", "what": "experience", "amount": amount, "exp": self.exp})

    def grant_points(self, amount):
        """Points: the new total (JSON "totalScore")."""
        if amount <= 0:
            return
        self.points += amount
        self.peer.send_json("totalScore", str(self.points))
        self.peer.emit({"ev": "served", "what": "points", "amount": amount, "points": self.points})

    def refuse(self, what, why, **more):
        ev = {"ev": "refused", "what": what, "why": why}
        ev.update(more)
        self.peer.emit(ev)

    # ---- the level race
    def send_race(self):
        head = (text_field("全民冲级", 64) + text_field("开服七天", 64) +
                text_field("等级达到要求即可领取奖励", 150) + struct.pack("<i", len(RACE_ROWS)))
        rows = b""
        for i, (target, rewards) in enumerate(RACE_ROWS):
            rows += struct.pack("<3i", self.level, target, 1 if i in self.race_taken else 0)
            for kind, item, amount in rewards:
                rows += struct.pack("<3i", kind, item, amount)
        self.peer.send_named("全民冲级", head + rows)
        self.peer.emit({"ev": "served", "what": "race", "rows": len(RACE_ROWS)})

    def race_claim(self, context):
        try:
            index = int(str(context).strip())
        except ValueError:
            index = -1
        if not 0 <= index < len(RACE_ROWS):
            result = "失败"
        elif index in self.race_taken:
            result = "已领取"
        elif self.level < RACE_ROWS[index][0]:
            result = "未完成"
        else:
            items = [(item, n) for kind, item, n in RACE_ROWS[index][1] if kind == 2 and n > 0]
            result = "成功" if all(self.put(item, n) for item, n in items) else "失败"
            if result == "成功":
                self.race_taken.add(index)
                for kind, _, n in RACE_ROWS[index][1]:
                    if kind in (0, 1) and n > 0:
                        self.peer.grant_coins(n)  # gold and dollars alike: the coins
                    elif kind == 3:
                        self.grant_exp(n)
        self.peer.send_json("全民冲级_领取结果", result)
        if result == "成功":
            self.peer.emit({"ev": "served", "what": "race claim", "row": index})
        else:
            self.refuse("race claim", result, row=index)

    # ---- activities
    def send_activities(self):
        data = b"".join(struct.pack("<i", aid) + text_field(start, 24) + text_field(end, 24) + struct.pack("<i", left)
                        for aid, start, end, left in ACTIVITIES)
        self.peer.send_named("获取所有活动", data)
        self.peer.emit({"ev": "served", "what": "activities", "count": len(ACTIVITIES)})

    # ---- online rewards
    def send_online(self):
        minutes = self.minutes()
        data = b""
        for rid, need, exp, money, points, items in ONLINE_ROWS:
            slots = list(items) + [(-1, 0)] * (5 - len(items))
            data += struct.pack("<6i", rid, need, minutes, exp, money, points)
            data += b"".join(struct.pack("<2i", item, n) for item, n in slots)
            data += struct.pack("<B", 1 if rid in self.online_taken else 0)
        self.peer.send_msg(230, data)
        self.peer.emit({"ev": "served", "what": "online rows", "minutes": minutes})

    def online_claim(self, context):
        try:
            rid = int(json.loads(context)["val"])
        except (ValueError, KeyError, TypeError):
            return self.refuse("online reward", "bad request %r" % context)
        row = next((r for r in ONLINE_ROWS if r[0] == rid), None)
        if row is None:
            return self.refuse("online reward", "no such row", id=rid)
        if rid in self.online_taken:
            return self.refuse("online reward", "taken", id=rid)
        if self.minutes() < row[1]:
            return self.refuse("online reward", "not due", id=rid, minutes=self.minutes())
        if not all(self.put(item, n) for item, n in row[5]):
            return self.refuse("online reward", "bag full", id=rid)
        self.online_taken.add(rid)
        self.peer.send_msg(231, struct.pack("<i", rid))
        _, _, exp, money, points, _ = row
        self.grant_exp(exp)
        if money > 0:
            self.peer.grant_coins(money)
        self.grant_points(points)
        self.peer.emit({"ev": "served", "what": "online reward", "id": rid, "items": row[5]})

    # ---- daily sign-in
    def send_days(self):
        data = b""
        for day, kind, item, count, name, claimed, available in self.days:
            data += struct.pack("<4i", day, kind, item, count) + gbk_field(name, 16)
            data += struct.pack("<BB", 1 if claimed else 0, 1 if available else 0)
        self.peer.send_named("每日签到数据", data)
        self.peer.emit({"ev": "served", "what": "sign-in days", "count": len(self.days)})

    def sign_in(self, data):
        if len(data) != 4:
            return self.refuse("sign-in", "length %d" % len(data))
        (want,) = struct.unpack("<i", data)
        d = next((d for d in self.days if d[0] == want), None)
        ok = d is not None and d[6] and not d[5] and (d[1] == 2 or self.put(d[2], d[3]))
        if ok:
            d[5] = True
            if d[1] == 2:
                self.peer.grant_coins(d[3])
        self.peer.send_named("day_checkin_state", struct.pack("<i", 0 if ok else 1))
        if ok:
            self.peer.emit({"ev": "served", "what": "sign-in", "day": want})
        else:
            self.refuse("sign-in", "not available or taken", day=want)

    # ---- the client's requests
    def answer(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("short"):
            return
        if ev.get("id") == 38 and "data" in fields:
            name = fields.get("name")
            if name == "select_all_day_checkIn_data":
                self.send_days()
            elif name == "get_day_checkIn_reward":
                self.sign_in(bytes.fromhex(fields["data"]))
        elif ev.get("id") == 21:
            cmd, context = fields.get("cmdType"), fields.get("context") or ""
            if cmd == "全民冲级_领取":
                self.race_claim(context)
            elif cmd == "select_open_activity":
                self.send_activities()
            elif cmd == "add_to_activity_copy":
                try:
                    aid = int(json.loads(context)["val"])
                except (ValueError, KeyError, TypeError):
                    aid = None
                self.peer.emit({"ev": "served", "what": "activity copy", "aid": aid})
            elif cmd == "select_online_reward":
                self.send_online()
            elif cmd == "get_online_reward":
                self.online_claim(context)

    def command(self, args):
        if args[0] == "minutes":
            self.seconds_at = int(args[1]) * self.minute
            if self.counting_since is not None:
                self.counting_since = time.monotonic()
            self.peer.send_json("onlineTime", str(int(args[1])))
        elif args[0] == "day":
            for d in self.days:
                if d[0] == int(args[1]):
                    d[6] = True
        elif args[0] == "race":
            self.send_race()
