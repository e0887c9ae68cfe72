"""The family's secondary pages and the ranking boards on the test peer.

Families (family.py) hands it every request it does not answer itself. It
keeps its own figures and decides everything from them, whatever the client
sends along: the donation kinds (cost, merit, uses a day), the player's
coins and merit, the family tasks, the family store's goods with their level
gates, the members' contributions and the family events.

  获取家园点赞排行榜 / 获取家族点赞排行榜 / 获取家族功勋排行榜
      -> 家园点赞排行榜 / 家族点赞排行榜 / 家族功勋排行榜 (44-byte entries:
         int32 id, 32-byte GBK name, int32 level, int32 value), then the
         player's own value: 个人家园点赞数 (one entry), JSON 个人家族点赞数 /
         个人家族功勋数 (the value as text)
  获取家族所有成员功勋 -> 家族所有成员功勋 (48 bytes a member)
  select_player_family -> also 家族所有事件 (128-byte GBK texts, oldest first) and
      the player's merit (updataFeats), when the player is in a family
  select_expansion_items -> get_family_home_exp_items (int32 item, int32 count)
  expansion_family_territory -> family_state_msg 7, 24 (bag short) or 18 (not the leader)
  is_can_donate (int32 aid+1) -> donateMg (int32 id, 12 zero bytes, flags: bit 0 open)
  donate_family_feats -> family_state_msg 8 or 20 (coins short) or 9 (used up today);
      the cost and merit are the peer's for that aid, never the request's figures
  获取刷新时间 -> 任务刷新剩余时间 (int32 seconds)
  免费刷新家族任务 / 付费刷新家族任务 -> 家族任务数据 (36 bytes) and 家族任务状态机 5,
      or 6 (not yet free) / 7 (coins short)
  申请完成家族任务 (int32 task id) -> 家族任务状态机 0, 2 (not the task) or 3 (bag short)
  获取家族商城出售物品 -> 家族商城出售物品 (16 bytes: item, goods id, count, price)
  JSON 购买家族物品 "SLOT,GOODS,QUANTITY" -> JSON 购买成功 / 功勋不足 / 家族等级不足 / 没有物品,
      with the goods in the bag and updataFeats
Coins and merit changes are sent as 钱币数量同步 and updataFeats; events as JSON 家族事件.

Commands (after "family"):
  into FID [POST]      the client's player joins family FID
  merit N | coins N    the player's merit or coins
  free                 the next free refresh is due now
Events: served {what: "family page", request, ...}.
"""

import struct

# aid -> (coins, merit, uses a day)
DONATIONS = {0: (100, 10, 1), 1: (500, 60, 1), 2: (1000, 150, 1)}
# [item, goods id, count, price in merit]
GOODS = [[5, 301, 16, 20], [14, 302, 8, 30], [6101, 303, 5, 50], [4, 304, 32, 40], [5002, 305, 1, 200],
         [7042, 306, 1, 300]]
# the family level each slot needs (as familyStore.jml says)
GOODS_LEVEL = [1, 1, 2, 2, 3, 4]
TASKS = [(5, 5, 40), (14, 3, 60), (4, 10, 30)]  # item, count, merit reward
TASKS_PER_DAY = 10
REFRESH_COST = 50
FREE_REFRESH_SECONDS = 600
EXPANSION = [(5, 30), (4, 40)]
NEW_MERIT = 500  # a new player's merit
HOME_LIKES = [(9001, "花园", 12, 88), (4242, "我", 10, 25), (9002, "", 8, 17), (9003, "石屋", 5, 0)]
FAMILY_LIKES = {7: 54, 3: 21, 12: 9}


def gbk_field(text, size):
    raw = text.encode("gbk", "replace")[:size - 1]
    return raw + b"\0" * (size - len(raw))


def rank_entry(eid, name, level, value):
    return struct.pack("<i", eid) + gbk_field(name, 32) + struct.pack("<ii", level, value)


class FamilyPages:
    def __init__(self, peer, families):
        self.peer = peer
        self.fam = families
        self.merit = NEW_MERIT
        self.own_coins = 2000
        self.donated = {}
        self.task = None  # [task id, item, count, reward]
        self.task_serial = 0
        self.done_today = 0
        self.free_due = True
        self.contrib = {}  # player id -> [current, week, total]
        self.events = ["族长创建了家族"]

    # ---- what the world file keeps of the player (keep.py)
    def player_record(self):
        """The player's merit (what the family store spends), its contribution
        row, today's donations and family tasks."""
        return {"merit": self.merit, "contribution": list(self.contrib.get(self.fam.me, [0, 0, 0])),
                "donated": [[aid, n] for aid, n in sorted(self.donated.items())],
                "task": list(self.task) if self.task else None, "tasks_done": self.done_today}

    def player_setter(self, record):
        """A function that gives the player this record; every value is read first."""
        merit = int(record.get("merit", NEW_MERIT))
        row = [int(v) for v in record.get("contribution", [0, 0, 0])][:3]
        donated = {int(aid): int(n) for aid, n in record.get("donated", [])}
        task = [int(v) for v in record["task"]] if record.get("task") else None
        done = int(record.get("tasks_done", 0))

        def apply():
            self.merit, self.donated, self.task, self.done_today = merit, donated, task, done
            if any(row):
                self.contrib[self.fam.me] = row
            else:
                self.contrib.pop(self.fam.me, None)
        return apply

    # ---- figures
    def coins(self):
        store = getattr(self.peer, "store", None)
        return store.coins if store else self.own_coins

    def spend(self, n):
        store = getattr(self.peer, "store", None)
        if store:
            store.coins -= n
        else:
            self.own_coins -= n
        self.peer.send_named("钱币数量同步", struct.pack("<i", self.coins()))

    def gain_merit(self, n):
        self.merit += n
        row = self.contrib.setdefault(self.fam.me, [0, 0, 0])
        row[0] += n
        row[1] += n
        row[2] += n
        self.peer.send_named("updataFeats", struct.pack("<i", self.merit))

    def bag_count(self, item):
        bag = self.peer.bag
        return sum(s[1] for s in bag.slots.values() if s[0] == item) if bag else 0

    def event(self, text):
        self.events.append(text)
        self.peer.send_json("家族事件", text)

    def served(self, request, **more):
        self.peer.emit(dict({"ev": "served", "what": "family page", "request": request}, **more))

    # ---- requests; True when the request was one of these pages'
    def request(self, name, data):
        me = self.fam.me
        mine = self.fam.family_of(me)
        if name == "获取家园点赞排行榜":
            # The player's own row at the player's level.
            rows = [(e[0], e[1], self.peer.player_level(e[2]) if e[0] == me else e[2], e[3]) for e in HOME_LIKES]
            self.peer.send_named("家园点赞排行榜", b"".join(rank_entry(*e) for e in rows))
            own = next((e for e in rows if e[0] == me), (me, "", 0, 0))
            self.peer.send_named("个人家园点赞数", rank_entry(*own))
            self.served(name, rows=len(HOME_LIKES))
        elif name in ("获取家族点赞排行榜", "获取家族功勋排行榜"):
            likes = name == "获取家族点赞排行榜"
            fams = sorted(self.fam.families.values(),
                          key=lambda f: -(FAMILY_LIKES.get(f["id"], 0) if likes else f["merit"]))
            self.peer.send_named(name[2:], b"".join(
                rank_entry(f["id"], f["name"], f["level"], FAMILY_LIKES.get(f["id"], 0) if likes else f["merit"])
                for f in fams))
            value = (FAMILY_LIKES.get(mine["id"], 0) if likes else mine["merit"]) if mine else 0
            self.peer.send_json("个人家族点赞数" if likes else "个人家族功勋数", str(value))
            self.served(name, rows=len(fams))
        elif name == "获取家族所有成员功勋":
            out = b""
            for pid in (mine["members"] if mine else {}):
                cur, week, total = self.contrib.get(pid, [0, 0, 0])
                out += struct.pack("<i", pid) + gbk_field(self.fam.names.get(pid, ("?", 1))[0], 32) + \
                    struct.pack("<iii", cur, week, total)
            self.peer.send_named("家族所有成员功勋", out)
            self.served(name, rows=len(out) // 48)
        elif name == "select_expansion_items":
            self.peer.send_named("get_family_home_exp_items", b"".join(struct.pack("<ii", *e) for e in EXPANSION))
            self.served(name)
        elif name == "expansion_family_territory":
            if len(data) != 13:
                return self.refuse(name, "length %d" % len(data))
            if not mine or self.fam.post_of(mine, me) != 0:
                return self.fam.state(name, 18)
            if any(self.bag_count(i) < n for i, n in EXPANSION):
                return self.fam.state(name, 24)
            mine["land"] += 1
            self.fam.state(name, 7, land=mine["land"])
        elif name == "is_can_donate":
            if len(data) != 4:
                return self.refuse(name, "length %d" % len(data))
            did = struct.unpack("<i", data)[0]
            aid = did - 1
            open_ = aid in DONATIONS and self.donated.get(aid, 0) < DONATIONS[aid][2]
            self.peer.send_named("donateMg", struct.pack("<i", did) + bytes(12) + bytes([1 if open_ else 0]))
            self.served(name, aid=aid, open=open_)
        elif name == "donate_family_feats":
            if len(data) != 17:
                return self.refuse(name, "length %d" % len(data))
            aid = struct.unpack_from("<i", data, 0)[0] - 1
            if not mine:
                return self.fam.state(name, 19)
            if aid not in DONATIONS or self.donated.get(aid, 0) >= DONATIONS[aid][2]:
                return self.fam.state(name, 9, aid=aid)
            cost, merit, _ = DONATIONS[aid]
            if self.coins() < cost:
                return self.fam.state(name, 20, aid=aid)
            self.donated[aid] = self.donated.get(aid, 0) + 1
            self.spend(cost)
            self.gain_merit(merit)
            mine["merit"] += merit
            self.fam.state(name, 8, aid=aid, cost=cost, merit=merit, coins=self.coins())
            self.event("%s 捐献了 %d 美刀" % (self.fam.names.get(me, ("我", 1))[0], cost))
        elif name == "获取刷新时间":
            self.peer.send_named("任务刷新剩余时间", struct.pack("<i", 0 if self.free_due else FREE_REFRESH_SECONDS))
            self.served(name, due=self.free_due)
        elif name in ("免费刷新家族任务", "付费刷新家族任务"):
            if not mine:
                return self.task_state(name, 4)
            if self.done_today >= TASKS_PER_DAY:
                return self.task_state(name, 9)
            if name == "免费刷新家族任务":
                if not self.free_due:
                    return self.task_state(name, 6)
                self.free_due = False
            else:
                if self.coins() < REFRESH_COST:
                    return self.task_state(name, 7)
                self.spend(REFRESH_COST)
            self.new_task()
            self.task_state(name, 5, task=self.task)
        elif name == "申请完成家族任务":
            if len(data) != 4:
                return self.refuse(name, "length %d" % len(data))
            tid = struct.unpack("<i", data)[0]
            if not self.task or tid != self.task[0]:
                return self.task_state(name, 2, task=tid)
            _, item, count, reward = self.task
            if self.bag_count(item) < count:
                return self.task_state(name, 3, task=tid)
            self.take(item, count)
            self.task = None
            self.done_today += 1
            self.gain_merit(reward)
            self.task_state(name, 0, task=tid, merit=self.merit)
        elif name == "获取家族商城出售物品":
            self.peer.send_named("家族商城出售物品", b"".join(struct.pack("<4i", *g) for g in GOODS))
            self.served(name, goods=len(GOODS))
        else:
            return False
        return True

    def refuse(self, request, why):
        self.peer.emit({"ev": "refused", "what": "family page", "request": request, "why": why})

    def task_state(self, request, code, **more):
        self.peer.send_named("家族任务状态机", struct.pack("<i", code))
        self.served(request, code=code, **more)

    def new_task(self):
        item, count, reward = TASKS[self.task_serial % len(TASKS)]
        self.task_serial += 1
        self.task = [100 + self.task_serial, item, count, reward]
        self.peer.send_named("家族任务数据", struct.pack("<9i", self.task[0], item, count, 0, reward, 0,
                                                        REFRESH_COST, self.done_today, TASKS_PER_DAY))

    def take(self, item, count):
        bag = self.peer.bag
        if not bag:
            return
        for s in sorted(bag.slots):
            if count <= 0:
                break
            if bag.slots[s][0] == item:
                n = min(count, bag.slots[s][1])
                bag.slots[s][1] -= n
                count -= n
                if bag.slots[s][1] <= 0:
                    del bag.slots[s]
                bag.send_slot(0, 0, s, bag.slots)

    def after_family(self, mine):
        if mine and self.events:
            self.peer.send_named("家族所有事件", b"".join(gbk_field(e, 128) for e in self.events))
        if mine:
            # The player's merit, which the family store spends: told with
            # the family, not only when it changes.
            self.peer.send_named("updataFeats", struct.pack("<i", self.merit))

    # ---- JSON
    def answer_json(self, fields):
        if fields.get("cmdType") != "购买家族物品":
            return
        context = fields.get("context") or ""
        try:
            slot, goods_id, quantity = [int(v) for v in context.split(",")]
        except ValueError:
            return self.refuse("购买家族物品", "bad request %r" % context)
        mine = self.fam.family_of(self.fam.me)
        index = slot - 1
        if not 0 <= index < len(GOODS) or GOODS[index][1] != goods_id or quantity < 1:
            return self.buy_answer("没有物品", slot=slot)
        if not mine or mine["level"] < GOODS_LEVEL[index]:
            return self.buy_answer("家族等级不足", slot=slot)
        item, _, count, price = GOODS[index]
        if self.merit < price * quantity:
            return self.buy_answer("功勋不足", slot=slot)
        store = getattr(self.peer, "store", None)
        if store and store.put(item, count * quantity) is None:
            return self.buy_answer("没有物品", slot=slot, why="bag full")
        self.merit -= price * quantity
        self.peer.send_named("updataFeats", struct.pack("<i", self.merit))
        self.buy_answer("购买成功", slot=slot, item=item, count=count * quantity, merit=self.merit)

    def buy_answer(self, answer, **more):
        self.peer.send_json(answer, "")
        self.served("购买家族物品", answer=answer, **more)

    # ---- commands; True when the command was one of these pages'
    def command(self, sub, rest):
        if sub == "into":
            fam = self.fam.families[int(rest[0])]
            fam["members"][self.fam.me] = {"post": int(rest[1]) if len(rest) > 1 else 2, "offline": 0}
        elif sub == "merit":
            self.merit = int(rest[0])
        elif sub == "coins":
            store = getattr(self.peer, "store", None)
            if store:
                store.coins = int(rest[0])
            else:
                self.own_coins = int(rest[0])
        elif sub == "free":
            self.free_due = True
        else:
            return False
        return True
