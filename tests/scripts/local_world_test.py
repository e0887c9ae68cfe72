#!/usr/bin/env python3
"""The local world as scripts/play starts it (the test peer with the roles and
arguments of scripts/play's own command line): it keeps its accounts and each
account's own player (with its experience and points) across runs, sells goods the game's tables know, tells every coin it
gives, names the player with one id everywhere, and names each item as the
item table's row does."""

import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "peer"))
import peer  # noqa: E402
import publisher  # noqa: E402

PLAY = os.path.join(ROOT, "scripts", "play")
ITEMS = os.path.join(ROOT, "res", "Bin", "config", "方块和物品扩充属性.jml.xml")


def play_arguments(data, env=None):
    """The peer's arguments as scripts/play gives them, with the data folder
    `data` (and scripts/play's environment `env`, else none of its switches)."""
    with open(PLAY, encoding="utf-8") as f:
        text = f.read()
    start, end = text.index("goods="), text.index('> "$run/events.jsonl" &')
    snippet = text[start:end].replace("python3 tests/peer/peer.py", "printf '%s\\0'", 1)
    base = {k: v for k, v in os.environ.items() if not k.startswith("CUBECLIENT_")}
    out = subprocess.run(["bash", "-c", 'data="$1"\n' + snippet, "bash", data], check=True,
                         capture_output=True, env=dict(base, **(env or {}))).stdout
    return [a.decode("utf-8") for a in out.split(b"\0")[:-1]]


def item_names():
    return {int(row.get("id")): row.get("name") for row in ET.parse(ITEMS).getroot()}


def terrain_kind(p, at):
    """The natural ground's cube at a place, whatever was built there."""
    return peer.terrain.kind_at(p.world.natural, *at)


# ---------------------------------------------------------------- the wire

def frames(data):
    """(id, payload) of every message in the bytes the peer sent."""
    out, pos = [], 0
    while pos + 4 <= len(data):
        (size,) = struct.unpack_from("<I", data, pos)
        body = data[pos + 4:pos + 4 + size]
        pos += 4 + size
        out.append((body[0], body[5:]))
    return out


def named(sent, name):
    """The data of every named message `name` the peer sent."""
    out = []
    for msg, payload in frames(b"".join(sent)):
        if msg != 38:
            continue
        (n,) = struct.unpack_from("<i", payload, 0)
        if payload[4:4 + n].decode("gbk") == name:
            (size,) = struct.unpack_from("<i", payload, 4 + n + 5)
            out.append(payload[4 + n + 9:4 + n + 9 + size])
    return out


def json_commands(sent, cmd):
    out = []
    for msg, payload in frames(b"".join(sent)):
        if msg == 160:
            obj = json.loads(payload.decode("utf-16-le").rstrip("\0"))
            if obj["cmdType"] == cmd:
                out.append(obj["context"])
    return out


def coin_syncs(sent):
    return [struct.unpack("<i", d[:4])[0] for d in named(sent, "钱币数量同步")]


class LocalWorld(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.dir.name, "data")
        self.args = play_arguments(self.data)
        self.peers = []

    def tearDown(self):
        for p in self.peers:
            p.listener.close()
            for role in (p.central, p.web, p.publisher, p.middleware):
                if role is not None and hasattr(role, "server"):
                    role.server.shutdown()
                    role.server.server_close()
                elif role is not None:
                    role.listener.close()
        self.dir.cleanup()

    def world(self, args=None):
        """A peer in this process with scripts/play's arguments (or `args`); what it sends is kept."""
        os.makedirs(self.data, exist_ok=True)
        p = peer.Peer(peer.arg_parser().parse_args(args or self.args))
        p.sent = []
        p.send_bytes = p.sent.append
        p.emit = lambda ev: None
        self.peers.append(p)
        return p

    @staticmethod
    def json(p, cmd, context=""):
        p.answer(peer.decode_body(peer.message_body(21, peer.json_payload(cmd, context))))

    @staticmethod
    def named(p, name, data=b""):
        p.answer(peer.decode_body(peer.message_body(38, peer.named_payload(name, data))))

    def enter(self, p, account="acct"):
        self.json(p, "login", account)
        self.json(p, "EnterMap", "")
        self.json(p, "进入游戏场景", "手机")

    # ------------------------------------------------------------ tests

    def test_the_player_is_kept_across_runs(self):
        first = self.world()
        self.enter(first)
        self.json(first, "buymallprop", "0,1")        # the hoe, 60 of the 500 coins
        self.json(first, "全民冲级_领取", "0")           # apples and 100 gold
        first.answer(peer.decode_body(peer.message_body(12, struct.pack("<4iBBBi", 800000 // 100, 70, 8000, 5, 0, 0,
                                                                                      0, 0))))
        self.assertEqual(540, first.store.coins)
        bag = {s: list(v) for s, v in first.bag.slots.items()}
        self.assertTrue(first.keeper.save())

        again = self.world()
        self.assertEqual(540, again.store.coins)
        self.assertEqual(bag, again.bag.slots)
        self.assertEqual({0}, again.events.race_taken)
        self.assertEqual(5, again.world.kind(8000, 70, 8000), "the placed planks stay in the world")
        self.enter(again)
        self.assertEqual({540}, set(coin_syncs(again.sent)), "the entry tells the kept coins")
        self.json(again, "全民冲级_领取", "0")
        self.assertEqual(["已领取"], json_commands(again.sent, "全民冲级_领取结果"), "a claim is taken once, for good")

    @staticmethod
    def told(p):
        """What the last entry told of the player: (level, experience, points, coins, bag)."""
        props = {}
        for c in json_commands(p.sent, "synproperty"):
            props[json.loads(c)["key"]] = json.loads(c)["val"]
        return (props.get("lv"), props.get("exp"), json_commands(p.sent, "totalScore")[-1], coin_syncs(p.sent)[-1],
                {s: list(v) for s, v in p.bag.slots.items()})

    def test_each_account_keeps_its_own_player_with_its_experience_and_points(self):
        first = self.world()
        fresh_bag = {s: list(v) for s, v in first.bag.slots.items()}
        self.enter(first, "101")
        self.assertEqual(("25", "0", "0", 500, fresh_bag), self.told(first), "a new player")
        self.json(first, "全民冲级_领取", "0")                 # 50 experience, 100 gold, apples
        first.command("events minutes 60")
        for row in ("1", "3"):                              # 20 experience; 50 points
            self.json(first, "get_online_reward", json.dumps({"key": "get_online_reward", "val": row}))
        self.json(first, "buymallprop", "0,1")              # the hoe, 60 coins
        first.sent.clear()
        self.enter(first, "101")
        earned = self.told(first)
        self.assertEqual(("25", "70", "50", 540), earned[:4])
        self.assertNotEqual(fresh_bag, earned[4])

        # Another account in the same run: a player of its own, as new.
        first.sent.clear()
        self.enter(first, "202")
        self.assertEqual(("25", "0", "0", 500, fresh_bag), self.told(first))
        self.json(first, "buymallprop", "0,1")
        self.json(first, "全民冲级_领取", "0")
        self.assertEqual(["成功"], json_commands(first.sent, "全民冲级_领取结果"), "the claims are each player's")
        self.assertTrue(first.keeper.save())

        # Across a restart, each account signs in to its own player again,
        # whichever signed in last.
        again = self.world()
        for account, (exp, points, coins) in (("101", ("70", "50", 540)), ("202", ("50", "0", 540)),
                                              ("101", ("70", "50", 540))):
            again.sent.clear()
            self.enter(again, account)
            level, told_exp, told_points, told_coins, bag = self.told(again)
            self.assertEqual(("25", exp, points, coins), (level, told_exp, told_points, told_coins), account)
            if account == "101":
                self.assertEqual(earned[4], bag, "the bag of 101")
        again.sent.clear()
        self.json(again, "全民冲级_领取", "0")
        self.assertEqual(["已领取"], json_commands(again.sent, "全民冲级_领取结果"))

    def test_a_world_of_one_player_goes_to_the_first_account_that_signs_in(self):
        os.makedirs(self.data)
        path = os.path.join(self.data, "local_world.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"version": 1, "player": {"bag": [[0, 5, 7, 0]], "coins": 321, "hp": 90,
                                                "body": {"hunger": 50, "thirst": 40}}}, f)
        p = self.world()
        self.enter(p, "101")
        self.assertEqual(321, self.told(p)[3])
        self.assertEqual({0: [5, 7, 0]}, p.bag.slots)
        self.enter(p, "202")
        self.assertEqual(500, self.told(p)[3], "the next account is a new player")
        self.assertTrue(p.keeper.save())
        again = self.world()
        self.enter(again, "101")
        self.assertEqual({0: [5, 7, 0]}, again.bag.slots)

    def test_a_placed_furnace_smelts_with_the_games_tables_and_keeps_its_items(self):
        first = self.world()
        self.enter(first)
        furnace = (7990, 64, 7990)
        ins = struct.pack("<4iBBBi", *furnace, 4002, 0, 0, 0, 0)
        first.answer(peer.decode_body(peer.message_body(12, ins)))
        first.bag.slots[12] = [12, 3, 0]  # sand beside the planks of slot 0
        self.named(first, "打开箱子", struct.pack("<3i", *furnace))
        (cid,) = [c for c in first.cooking.open]

        def move(src, dst, n=1):
            self.named(first, "移动物品_零散", struct.pack("<HHiHHii", *src, *dst, n) + bytes(16))
        move((0, 12, -1), (1, 0, cid))
        move((0, 0, -1), (1, 1, cid))
        self.assertEqual({0: [12, 1, 0], 1: [5, 1, 0]}, first.cooking.open[cid]["slots"])
        self.json(first, "compoundItem", "20 %d" % cid)  # sand to glass, the planks burning
        self.assertEqual({2: [20, 1, 0]}, first.cooking.open[cid]["slots"])
        self.assertTrue(first.keeper.save())

        again = self.world()
        self.assertEqual({2: [20, 1, 0]}, again.cooking.open[cid]["slots"], "the glass waits in the furnace")

    def test_the_tasks_count_is_kept_and_the_task_told_at_the_entry(self):
        first = self.world()
        self.enter(first)
        first.quests.current = 102
        sapling = struct.pack("<4iBBBi", 7990, 65, 7990, 6, 0, 0, 0, 0)
        first.answer(peer.decode_body(peer.message_body(12, sapling)))
        self.assertTrue(first.keeper.save())

        again = self.world()
        again.sent.clear()
        self.enter(again)
        self.assertEqual(["102"], json_commands(again.sent, "playertask"))
        self.json(again, "completemaintask", "102")
        self.assertEqual(["103"], json_commands(again.sent, "playertask")[1:], "the planted sapling still counts")

    def test_minutes_online_go_on_across_map_entries_and_stand_while_no_game_is_linked(self):
        clock = [1000.0]
        real = peer.events.time.monotonic
        peer.events.time.monotonic = lambda: clock[0]
        self.addCleanup(setattr, peer.events.time, "monotonic", real)
        p = self.world()
        kept = []
        p.emit = lambda ev: kept.append(ev) if ev.get("what") == "online minutes" else None

        def rows_minutes():
            p.sent.clear()
            self.json(p, "select_online_reward")
            (payload,) = [d for m, d in frames(b"".join(p.sent)) if m == 230]
            return struct.unpack_from("<i", payload, 8)[0]

        def claim(row):
            p.sent.clear()
            self.json(p, "get_online_reward", json.dumps({"key": "get_online_reward", "val": row}))
            return [struct.unpack("<i", d)[0] for m, d in frames(b"".join(p.sent)) if m == 231]

        self.enter(p)
        self.assertEqual(25, rows_minutes())
        clock[0] += 3 * 60
        # A trip home and back: two map entries, the count goes on.
        self.json(p, "EnterMap", json.dumps({"key": "Home", "val": "0"}))
        self.json(p, "EnterMap", "")
        self.assertEqual([25, 28, 28], [e["minutes"] for e in kept])
        self.assertEqual(["first entry", "counting on", "counting on"], [e["since"] for e in kept])
        self.assertEqual([], claim("2"), "the 30-minute row is not due at 28")
        clock[0] += 2 * 60 + 1
        self.assertEqual(30, rows_minutes())
        self.assertEqual([2], claim("2"), "due after the trip, as the client counts")

        # The link ends: offline time does not count; the next entry goes on.
        p.events.left()
        clock[0] += 3600
        self.enter(p)
        self.assertEqual(30, rows_minutes())

    def test_a_claimed_task_pays_every_reward_it_names_and_the_level_comes_before_the_body(self):
        p = self.world()
        self.enter(p)
        props = [json.loads(c)["key"] for c in json_commands(p.sent, "synproperty")]
        self.assertLess(props.index("lv"), props.index("hp"), "the bars are measured by the level: it comes first")
        self.assertLess(props.index("lv"), min(props.index("hunger"), props.index("thirst")))
        values = {json.loads(c)["key"]: json.loads(c)["val"] for c in json_commands(p.sent, "synproperty")}
        self.assertEqual(("25", "340", "100", "148"), (values["lv"], values["hp"], values["hunger"], values["thirst"]),
                         "a new player arrives in full, by the level table at its level")
        task = p.quests.chain[101]
        for n in range(task["item_num"]):
            p.answer(peer.decode_body(peer.message_body(12, struct.pack("<4iBBBi", 7990 + n, 65, 7990, task["item_id"],
                                                                              0, 0, 0, 0))))
        p.sent.clear()
        self.json(p, "completemaintask", "101")
        self.assertEqual(["102"], json_commands(p.sent, "playertask"))
        gained = [struct.unpack("<i", payload)[0] for msg, payload in frames(b"".join(p.sent)) if msg == 210]
        self.assertEqual([task["award_exp"]], gained, "the experience the task names is paid")
        told = [json.loads(c)["val"] for c in json_commands(p.sent, "synproperty") if json.loads(c)["key"] == "exp"]
        self.assertEqual([str(task["award_exp"])], told, "and the new total told")
        self.assertIn([task["award_id"], task["award_num"]], [v[:2] for v in p.bag.slots.values()])
        self.assertTrue(p.keeper.save())
        again = self.world()
        self.enter(again)
        self.assertEqual(str(task["award_exp"]), self.told(again)[1], "the experience is kept")

    def test_one_game_at_a_time_a_second_is_let_go_and_finds_the_server_full(self):
        import socket
        import threading
        import time
        p = self.world()
        del p.send_bytes  # this test's games read what the peer sends
        threading.Thread(target=p.accept_loop, daemon=True).start()

        def states():
            p.central.sent = []
            p.central.send_msg = lambda msg, payload: p.central.sent.append(payload)
            p.central.answer({"id": 2})
            payload = p.central.sent[0]
            (count,) = struct.unpack_from("<i", payload)
            rows = [payload[4 + 116 * i:4 + 116 * (i + 1)] for i in range(count)]
            return {r[:64].split(b"\0")[0].decode("gbk"): struct.unpack_from("<i", r, 100)[0] for r in rows}

        def wait(what, cond):
            deadline = time.monotonic() + 30
            while not cond():
                if time.monotonic() > deadline:
                    self.fail(what)
                time.sleep(0.05)

        self.assertEqual(1, states()["本地世界"])
        first = socket.create_connection(("127.0.0.1", p.port))
        self.addCleanup(first.close)
        wait("the first game accepted", p.playing)
        self.assertEqual({"本地世界": 4, "维护中": 5, "人满了": 4, "内部测试": 6}, states(),
                         "while a game plays the list names the open rows full")
        second = socket.create_connection(("127.0.0.1", p.port))
        self.addCleanup(second.close)
        second.settimeout(30)
        self.assertEqual(b"", second.recv(1), "the second game is let go")
        p.send_json("isLogined", "")
        first.settimeout(30)
        self.assertTrue(first.recv(4), "the first game plays on")
        first.close()
        # The game back at once (as after a lost link): its old link has ended.
        again = socket.create_connection(("127.0.0.1", p.port))
        self.addCleanup(again.close)
        again.settimeout(30)
        def back():
            try:
                return p.conn is not None and p.conn.getpeername() == again.getsockname()
            except OSError:
                return False  # still the old link, ended
        wait("the game back", back)
        p.send_json("isLogined", "")
        self.assertTrue(again.recv(4), "the game that came back plays")
        again.close()
        wait("the server free again once the game left", lambda: not p.playing())
        self.assertEqual({"本地世界": 1, "维护中": 5, "人满了": 4, "内部测试": 6}, states())

    def test_one_row_of_the_list_leads_to_the_world(self):
        # The game keeps a task's count and the guide's step per row: a
        # second row on the one world would start them over.
        p = self.world()
        p.central.sent = []
        p.central.send_msg = lambda msg, payload: p.central.sent.append(payload)
        p.central.answer({"id": 2})
        payload = p.central.sent[0]
        (count,) = struct.unpack_from("<i", payload)
        rows = [payload[4 + 116 * i:4 + 116 * (i + 1)] for i in range(count)]
        playable = [r[:64].split(b"\0")[0].decode("gbk") for r in rows
                    if struct.unpack_from("<i", r, 100)[0] in (1, 2, 3)]
        self.assertEqual(["本地世界"], playable)
        self.assertEqual("本地世界", rows[1][:64].split(b"\0")[0].decode("gbk"),
                         "second, where the row chosen at a first start stood")

    def test_chests_keep_their_items_and_codes_across_runs_and_a_new_chest_is_empty(self):
        first = self.world()
        self.enter(first)
        chest, other = (7990, 64, 7991), (7995, 64, 7995)

        def opened(p, at):
            p.sent.clear()
            self.named(p, "打开箱子", struct.pack("<3i", *at))
            ((_, payload),) = [f for f in frames(b"".join(p.sent)) if f[0] == 162]
            (n,) = struct.unpack_from("<i", payload)
            records = [struct.unpack_from("<hhiiii", payload, 4 + 24 * i) for i in range(n)]
            return {slot: (item, count) for _, slot, _, item, count, _ in records}

        self.assertEqual({}, opened(first, chest), "a new chest holds nothing")
        cid = peer.boxes.container_id(*chest)
        sticks = 20
        first.bag.slots[sticks] = [6001, 9, 0]
        self.named(first, "移动物品_零散", struct.pack("<HHiHHii", 0, sticks, -1, 5, 3, cid, 4) + bytes(16))
        code = struct.pack("<i4i4i", cid, 0, 0, 0, 0, 2, 4, 6, 8)
        self.named(first, "修改箱子密码", code)
        self.assertEqual([struct.pack("<i", 1)], named(first.sent, "修改箱子密码"))
        self.assertTrue(first.keeper.save())

        again = self.world()
        self.enter(again)
        self.assertEqual([6001, 5, 0], again.bag.slots[sticks], "the bag keeps what was not put in")
        self.assertEqual({3: (6001, 4)}, opened(again, chest), "the sticks wait in the chest")
        self.assertEqual({}, opened(again, other), "another new chest is empty")
        for digits, result in (((0, 0, 0, 0), 0), ((2, 4, 6, 8), 1)):
            again.sent.clear()
            self.named(again, "检查箱子密码", struct.pack("<i4i", cid, *digits))
            self.assertEqual([struct.pack("<i", result)], named(again.sent, "检查箱子密码"), digits)

    def test_a_grown_trees_leaves_stay_in_the_world_and_take_nothing_from_the_bag(self):
        p = self.world()
        self.enter(p)
        events = []
        p.emit = events.append
        bag = {s: list(v) for s, v in p.bag.slots.items()}
        leaves = struct.pack("<4iBBBi", 7990, 69, 7990, 18, 1, 0, 0, 0)
        p.answer(peer.decode_body(peer.message_body(12, leaves)))
        self.assertEqual(18, p.world.kind(7990, 69, 7990))
        self.assertEqual(bag, p.bag.slots)
        self.assertEqual([], [e for e in events if e.get("ev") in ("refused", "error")])

    def test_a_later_map_entry_replaces_the_goods_the_game_has(self):
        # The client adds a "获取商城列表" to the goods it has: listed again at a
        # trip home and back, the store would show every goods twice.
        p = self.world()
        self.enter(p)
        self.assertEqual(1, len(named(p.sent, "获取商城列表")))
        p.sent.clear()
        self.json(p, "EnterMap", "")
        self.assertEqual([], named(p.sent, "获取商城列表"))
        self.assertEqual(1, len(named(p.sent, "商城物品刷新")))
        p.sent.clear()
        self.enter(p)
        self.assertEqual(1, len(named(p.sent, "获取商城列表")), "a new game gets the list")

    def test_the_arrival_lies_in_a_safe_zone(self):
        p = self.world()
        self.enter(p)
        (zone,) = json_commands(p.sent, "地图安全区设定")
        box = json.loads(zone)
        self.assertEqual(1, box["size"])
        lo, hi = box["item0"]["start"], box["item0"]["end"]
        self.assertTrue(lo["x"] <= 8000 <= hi["x"] and lo["z"] <= 8000 <= hi["z"], box)
        self.assertTrue(hi["x"] - lo["x"] < 4 and hi["z"] - lo["z"] < 4, "the clearing is free to build on")

    def test_a_damaged_world_file_is_left_alone_and_changes_nothing(self):
        os.makedirs(self.data)
        path = os.path.join(self.data, "local_world.json")
        fresh = {s: list(v) for s, v in self.world().bag.slots.items()}
        def orders(marks, next_order):
            record = {"platformid": "p1", "productid": "tier", "count": 1, "money": 6, "cp": "x"}
            kept = {"MW%06d" % (i + 1): dict(record, **m) for i, m in enumerate(marks)}
            return json.dumps({"version": 1, "middleware": {"orders": kept, "next_order": next_order}})
        for damaged in ["{not json", '{"version": 1, "player": {"bag": [[0, 5, 1, 0]], "coins": "many"}}',
                        '{"version": 2}', '{"version": 1, "edits": ' + "[" * 100000,
                        orders([{"confirmed": True, "credited": "no"}], 2),
                        orders([{"confirmed": "no"}], 2),
                        orders([{"confirmed": True, "credited": 0}], 2),
                        orders([], -5), orders([], "7"),
                        orders([{"confirmed": True, "credited": True}] * 3, 2)]:
            with open(path, "w", encoding="utf-8") as f:
                f.write(damaged)
            p = self.world()
            self.assertEqual(fresh, p.bag.slots, damaged[:200])
            self.assertEqual(500, p.store.coins, damaged[:200])
            self.assertEqual({}, p.middleware.orders, damaged[:200])
            self.enter(p)
            self.assertFalse(p.keeper.save())
            with open(path, encoding="utf-8") as f:
                self.assertEqual(damaged, f.read())
        # The same orders with their marks and number as the peer writes them are read.
        with open(path, "w", encoding="utf-8") as f:
            f.write(orders([{"confirmed": True, "credited": False}] * 3, 4))
        self.assertEqual(["MW000001", "MW000002", "MW000003"], sorted(self.world().middleware.orders))

    def test_goods_are_items_of_the_tables_and_a_purchase_changes_bag_and_coins(self):
        p = self.world()
        names = item_names()
        self.assertTrue(p.store.goods)
        for g in p.store.goods:
            self.assertIn(g[0], names, "goods %r is no item of the table: the store would show no cell" % g)
        self.enter(p)
        self.assertEqual({500}, set(coin_syncs(p.sent)))
        refreshed = named(p.sent, "商城物品刷新")
        self.assertEqual(1, len(refreshed), "the goods go again once the player stands in the scene")
        self.assertEqual(21 * len(p.store.goods), len(refreshed[0]))
        p.sent.clear()
        index = next(i for i, g in enumerate(p.store.goods) if g[0] == 6001)
        before = sum(v[1] for v in p.bag.slots.values() if v[0] == 6001)
        self.json(p, "buymallprop", "%d,2" % index)
        self.assertEqual(before + 2 * p.store.goods[index][1], sum(v[1] for v in p.bag.slots.values() if v[0] == 6001))
        self.assertEqual([500 - 2 * p.store.goods[index][2]], coin_syncs(p.sent))

    def test_every_coin_given_is_told(self):
        p = self.world()
        self.enter(p)
        p.sent.clear()
        self.json(p, "全民冲级_领取", "0")              # 100 gold
        self.assertEqual([600], coin_syncs(p.sent))
        p.command("events day 5")                    # 300 coins
        self.named(p, "get_day_checkIn_reward", struct.pack("<i", 5))
        self.assertEqual([600, 900], coin_syncs(p.sent))
        task = next(t for t, row in p.quests.chain.items() if row["award_money"] > 0 and row["type"] in (3, 5))
        p.command("quest set %d" % task)             # a task taken on trust, with money
        self.json(p, "completemaintask", str(task))
        self.assertEqual([600, 900, 900 + p.quests.chain[task]["award_money"]], coin_syncs(p.sent))

    def test_each_paid_order_is_credited_once_or_with_the_switch_every_credit(self):
        # Player 5's sign-in value at the game server (its number rotated) and one
        # paid, confirmed order of the 6 card.
        value = str(((5 << 21) | (5 >> 11)) & 0xFFFFFFFF)
        for env, credits in [({}, [75, "refused"]), ({"CUBECLIENT_CREDIT_EVERY": "1"}, [75, 75])]:
            with self.subTest(env=env):
                p = self.world(play_arguments(self.data, env))
                p.middleware.orders["MW000001"] = {"platformid": "p5", "productid": "vdrn_quenrix_chs6", "count": 1,
                                                   "money": 600, "cp": "x", "confirmed": True}
                events = []
                p.emit = events.append
                self.json(p, "increaseSilver", "75")     # nobody signed in on the link: nobody to credit
                self.enter(p, value)
                p.sent.clear()
                for _ in credits:
                    self.json(p, "increaseSilver", "75")
                self.json(p, "totalSilver")
                silver = [e for e in events if e.get("what") == "silver"]
                self.assertEqual(["refused"] + credits,
                                 [e["amount"] if e["ev"] == "served" else "refused" for e in silver])
                self.assertEqual("MW000001", silver[1]["order"], "the paid order is the first credit's")
                self.assertEqual([500 + sum(c for c in credits if c != "refused")], coin_syncs(p.sent))

    def test_one_player_id_for_the_client_and_the_boards(self):
        p = self.world()
        self.enter(p)
        ids = {json.loads(c)["val"] for c in json_commands(p.sent, "synproperty") if json.loads(c)["key"] == "id"}
        self.assertEqual(1, len(ids), ids)
        me = int(ids.pop())
        placed = [struct.unpack_from("<i", payload)[0] for msg, payload in frames(b"".join(p.sent)) if msg == 132]
        self.assertEqual([me], placed, "the player placed (132) is not the player the client was told it is")
        self.named(p, "获取家园点赞排行榜")
        board = named(p.sent, "家园点赞排行榜")[-1]
        rows = [struct.unpack_from("<i32sii", board, 44 * i) for i in range(len(board) // 44)]
        mine = [r for r in rows if r[1].split(b"\0")[0].decode("gbk") == "我"]
        self.assertEqual(1, len(mine))
        self.assertEqual(me, mine[0][0], "the board's own row is not the player the client was told it is")

    def test_the_family_boards_know_the_players_family(self):
        p = self.world()
        self.enter(p)
        self.assertEqual(["0"], self.family_ids(p), "no family at the entry")
        p.store.coins = 1000  # a founding's cost
        self.named(p, "create_family", "新家族".encode("gbk").ljust(32, b"\0"))
        self.assertEqual(["0", str(p.family.family_of(p.family.me)["id"])], self.family_ids(p))
        fid = int(self.family_ids(p)[-1])
        self.named(p, "获取家族功勋排行榜")
        board = named(p.sent, "家族功勋排行榜")[-1]
        self.assertIn(fid, [struct.unpack_from("<i", board, 44 * i)[0] for i in range(len(board) // 44)])
        self.named(p, "exit_family", bytes(13))
        self.assertEqual("0", self.family_ids(p)[-1])

    @staticmethod
    def family_ids(p):
        return [json.loads(c)["val"] for c in json_commands(p.sent, "synproperty")
                if json.loads(c)["key"] == "family_id"]

    @staticmethod
    def friends_told(p):
        """The friends and the waiting requests the last 获取好友信息 told."""
        p.sent.clear()
        LocalWorld.named(p, "获取好友信息")
        rows = named(p.sent, "好友信息数据")[-1]
        waiting = b"".join(named(p.sent, "申请好友信息"))
        return ([struct.unpack_from("<i", rows, 49 * i + 1)[0] for i in range(len(rows) // 49)],
                [struct.unpack_from("<i", waiting, 36 * i)[0] for i in range(len(waiting) // 36)])

    def test_friends_are_kept_across_runs_for_each_account(self):
        first = self.world()
        self.enter(first, "101")
        self.assertEqual(([3001, 3002], [3003]), self.friends_told(first), "a new player's friends and request")
        self.named(first, "同意添加好友", struct.pack("<i", 3003))
        self.named(first, "删除好友", struct.pack("<i", 3002))
        self.named(first, "申请添加好友", struct.pack("<i", 2001))
        self.enter(first, "202")
        self.assertEqual(([3001, 3002], [3003]), self.friends_told(first), "another account's player is new")
        self.assertTrue(first.keeper.save())

        again = self.world()
        for account, told in (("101", ([3001, 3003], [])), ("202", ([3001, 3002], [3003])),
                              ("101", ([3001, 3003], []))):
            self.enter(again, account)
            self.assertEqual(told, self.friends_told(again), account)
        again.command("friends accept 2001")  # the request asked before the restart is answered
        self.assertEqual(([2001, 3001, 3003], []), self.friends_told(again))

    def test_each_home_holds_what_was_built_in_it_across_runs(self):
        planks, furnace = (8000, 70, 8000), (8001, 70, 8000)

        def place(p, at, kind):
            p.answer(peer.decode_body(peer.message_body(12, struct.pack("<4iBBBi", *at, kind, 0, 0, 0, 0))))

        def go(p, home):
            p.sent.clear()
            context = json.dumps({"key": "Home", "val": home}) if home is not None else json.dumps({"key": "MainMap"})
            self.json(p, "EnterMap", context)
            return [struct.unpack("<3i", payload) for msg, payload in frames(b"".join(p.sent)) if msg == 169]

        def shown(p):
            return tuple(p.world.kind(*at) for at in (planks, furnace))

        first = self.world()
        self.enter(first)
        place(first, planks, 5)
        ground = first.world.kind(*furnace)
        self.assertEqual((5, ground), shown(first))
        self.assertEqual([(800000, 7000, 800000)], go(first, "0"), "the way home leaps to another map")
        self.assertEqual(first.world.kind(*planks), terrain_kind(first, planks), "the main world's planks stay there")
        place(first, furnace, 4002)
        self.assertEqual([], go(first, "0"), "no leap within the same map")
        self.assertEqual(1, len(go(first, "2001")))
        self.assertEqual((terrain_kind(first, planks), ground), shown(first),
                         "a neighbour's home shows nothing the player built")
        place(first, (8002, 70, 8000), 5)
        self.assertEqual(ground, first.world.kind(8002, 70, 8000), "no rights there: nothing kept")
        self.assertEqual(1, len(go(first, None)))
        self.assertEqual((5, ground), shown(first))
        self.assertTrue(first.keeper.save())

        again = self.world()
        self.enter(again)
        self.assertEqual((5, ground), shown(again))
        go(again, "0")
        self.assertEqual((terrain_kind(again, planks), 4002), shown(again), "the home's furnace is kept in the home")
        go(again, "2001")
        self.assertEqual((terrain_kind(again, planks), ground), shown(again))

    def test_every_place_the_world_lists_can_be_visited(self):
        def entries(p):
            return [struct.unpack_from("<ii", payload) + struct.unpack_from("<i", payload, 100)
                    for msg, payload in frames(b"".join(p.sent)) if msg == 183]

        def results(p):
            return [struct.unpack("<i", payload[:4])[0] for msg, payload in frames(b"".join(p.sent)) if msg == 181]

        def visit(p, home):
            p.sent.clear()
            self.json(p, "EnterMap", json.dumps({"key": "Home", "val": home}))
            return entries(p), results(p)

        def territory(p, fid):
            p.sent.clear()
            self.named(p, "enter_family_home", struct.pack("<iiiB", fid, 0, 0, 0))
            return entries(p), [struct.unpack("<i", d)[0] for d in named(p.sent, "family_state_msg")]

        p = self.world()
        self.enter(p)
        friends, _ = self.friends_told(p)
        self.named(p, "获取家园点赞排行榜")
        board = named(p.sent, "家园点赞排行榜")[-1]
        ranked = [struct.unpack_from("<i", board, 44 * i)[0] for i in range(len(board) // 44)]
        nearby = [2000, 2001, 2002]
        for owner in friends + ranked + nearby:
            self.assertEqual(([(1, owner, 0)], []), visit(p, str(owner)), "the home of %d" % owner)
        self.assertEqual(([], [(6 << 16) | 3]), visit(p, "777777"), "a player the world does not know")

        self.named(p, "select_all_family")
        listed = named(p.sent, "get_all_family")[-1]
        families = [struct.unpack_from("<i", listed, 172 * i)[0] for i in range(len(listed) // 172)]
        self.assertEqual(3, len(families))
        for fid in families:
            self.assertEqual(([(3, fid, fid)], []), territory(p, fid), "the territory of family %d" % fid)
        self.assertEqual(([], [17]), territory(p, 999), "a family the world does not know")

        # A member builds in the family's territory; the territory keeps it across runs.
        block = (8000, 70, 8000)
        p.command("family into 7")
        territory(p, 7)
        p.answer(peer.decode_body(peer.message_body(12, struct.pack("<4iBBBi", *block, 5, 0, 0, 0, 0))))
        self.assertEqual(5, p.world.kind(*block))
        territory(p, 3)
        self.assertEqual(terrain_kind(p, block), p.world.kind(*block), "another family's territory")
        self.assertTrue(p.keeper.save())
        again = self.world()
        self.enter(again)
        territory(again, 7)
        self.assertEqual(5, again.world.kind(*block))

    def test_a_like_is_taken_once_for_another_players_home_and_kept(self):
        first = self.world()
        self.enter(first)
        self.json(first, "EnterMap", json.dumps({"key": "Home", "val": "2001"}))
        for home, code, why in ((2001, 0, "a neighbour's home takes a like"),
                                (2001, 1, "once"),
                                (first.homes.me, 1, "never the own home"),
                                (4444, 1, "nor a home that is not")):
            first.sent.clear()
            self.named(first, "点赞家园", struct.pack("<i", home))
            self.assertEqual([struct.pack("<i", code)], named(first.sent, "点赞操作状态机"), why)

        def entry(p):
            """The liked homes told at a map entry, and whether before the entry record."""
            p.sent.clear()
            self.json(p, "EnterMap", json.dumps({"key": "Home", "val": "2002"}))
            msgs = frames(b"".join(p.sent))
            told = named(p.sent, "已点赞家园")
            first_entry = next(i for i, (msg, _) in enumerate(msgs) if msg == 183)
            first_named = next(i for i, (msg, _) in enumerate(msgs) if msg == 38)
            return told, first_named < first_entry

        self.assertEqual(([struct.pack("<i", 2001)], True), entry(first))
        self.enter(first, "other")
        self.assertEqual(([b""], True), entry(first), "another account's player liked nothing")
        self.assertTrue(first.keeper.save())

        again = self.world()
        self.enter(again)
        self.assertEqual(([struct.pack("<i", 2001)], True), entry(again), "the like is kept across runs")
        again.sent.clear()
        self.named(again, "点赞家园", struct.pack("<i", 2001))
        self.assertEqual([struct.pack("<i", 1)], named(again.sent, "点赞操作状态机"))

    def test_a_like_is_taken_once_for_another_family_and_kept(self):
        def entry(p, fid):
            """The liked families told as the territory is entered, and whether before its entry record."""
            p.sent.clear()
            self.named(p, "enter_family_home", struct.pack("<iiiB", fid, 0, 0, 0))
            msgs = frames(b"".join(p.sent))
            first_entry = next(i for i, (msg, _) in enumerate(msgs) if msg == 183)
            told = [i for i, (msg, payload) in enumerate(msgs) if msg == 38 and i < first_entry]
            return named(p.sent, "已点赞家族"), bool(told)

        first = self.world()
        self.enter(first)
        first.command("family into 3")
        self.assertEqual(([b""], True), entry(first, 7), "nothing liked yet")
        for fid, code, why in ((7, 0, "another family's territory takes a like"),
                               (7, 1, "once"),
                               (3, 1, "never the own family"),
                               (999, 1, "nor a family that is not")):
            first.sent.clear()
            self.named(first, "点赞家族", struct.pack("<i", fid))
            self.assertEqual([struct.pack("<i", code)], named(first.sent, "点赞操作状态机"), why)
        self.assertEqual(([struct.pack("<i", 7)], True), entry(first, 12))
        first.sent.clear()
        self.json(first, "EnterMap", "")
        self.assertEqual([struct.pack("<i", 7)], named(first.sent, "已点赞家族"), "and at every map entry")
        self.assertTrue(first.keeper.save())

        again = self.world()
        self.enter(again)
        self.assertEqual(([struct.pack("<i", 7)], True), entry(again, 7), "the like is kept across runs")
        again.sent.clear()
        self.named(again, "点赞家族", struct.pack("<i", 7))
        self.assertEqual([struct.pack("<i", 1)], named(again.sent, "点赞操作状态机"))

    def test_a_founding_costs_the_thousand_coins_its_dialog_names_and_the_family_is_kept(self):
        p = self.world()
        self.enter(p)

        def found(name):
            p.sent.clear()
            self.named(p, "create_family", name.encode("gbk").ljust(32, b"\0"))
            return ([struct.unpack("<i", d)[0] for d in named(p.sent, "family_state_msg")], coin_syncs(p.sent),
                    p.family.family_of(p.family.me) is not None)

        self.assertEqual(500, p.store.coins)
        self.assertEqual(([33], [], False), found("穷家族"), "500 coins found nothing")
        p.store.coins = 1050
        self.assertEqual(([0], [50], True), found("新家族"), "1000 taken and told")
        self.assertEqual(50, p.store.coins)
        # The family comes with the merit its store spends.
        p.sent.clear()
        self.named(p, "select_player_family")
        self.assertEqual([struct.pack("<i", p.family.pages.merit)], named(p.sent, "updataFeats"))
        fid = p.family.family_of(p.family.me)["id"]
        self.named(p, "apply_to_family", struct.pack("<iiiB", 7, 0, 0, 0))  # refused: in a family already
        self.enter(p, "other")
        self.assertIsNone(p.family.family_of(p.family.me), "another account's player has no family")
        self.named(p, "apply_to_family", struct.pack("<iiiB", 7, 0, 0, 0))
        self.assertTrue(p.keeper.save())

        # The family and who belongs to it are kept, as the coins it cost.
        again = self.world()
        for account, family, applied in (("acct", fid, []), ("other", None, [7]), ("acct", fid, [])):
            self.enter(again, account)
            mine = again.family.family_of(again.family.me)
            self.assertEqual(family, mine and mine["id"], account)
            self.assertEqual(applied, [f for f, fam in sorted(again.family.families.items())
                                       if again.family.me in fam["applicants"]], account)
        self.assertEqual("新家族", again.family.families[fid]["name"])
        self.assertEqual(0, again.family.post_of(again.family.families[fid], again.family.me))
        self.assertEqual(50, again.store.coins)
        self.named(again, "create_family", "又一个".encode("gbk").ljust(32, b"\0"))
        self.assertEqual(13, struct.unpack("<i", named(again.sent, "family_state_msg")[-1])[0])

    def test_the_player_has_one_level_on_the_hud_the_family_and_the_boards(self):
        p = self.world()
        self.enter(p)
        level = int(self.told(p)[0])
        p.command("family into 7")
        self.named(p, "select_family_member", struct.pack("<iiiB", 7, 0, 0, 0))
        rows = named(p.sent, "get_family_member")[-1]
        members = {struct.unpack_from("<i", rows, 45 * i)[0]: struct.unpack_from("<i", rows, 45 * i + 36)[0]
                   for i in range(len(rows) // 45)}
        self.assertEqual(level, members[p.family.me], "the family's member list")
        self.named(p, "获取家园点赞排行榜")
        board = named(p.sent, "家园点赞排行榜")[-1]
        levels = {struct.unpack_from("<i", board, 44 * i)[0]: struct.unpack_from("<i", board, 44 * i + 36)[0]
                  for i in range(len(board) // 44)}
        self.assertEqual(level, levels[p.family.me], "the homes' board")
        own = named(p.sent, "个人家园点赞数")[-1]
        self.assertEqual(level, struct.unpack_from("<i", own, 36)[0], "the own row under the board")

    def test_the_merit_the_family_store_spent_is_kept_for_each_account(self):
        def merit(p):
            p.sent.clear()
            self.named(p, "select_player_family")
            return [struct.unpack("<i", d)[0] for d in named(p.sent, "updataFeats")]

        first = self.world()
        self.enter(first, "101")
        first.command("family into 7")
        start = merit(first)[-1]
        self.json(first, "购买家族物品", "1,301,2")  # two of the first goods, 20 merit each
        self.assertEqual(["购买成功"], [c for c in ("购买成功", "功勋不足", "家族等级不足", "没有物品")
                                        if json_commands(first.sent, c)])
        self.assertEqual([start - 40], merit(first))
        self.enter(first, "202")
        first.command("family into 7")
        self.assertEqual([start], merit(first), "another account's player has its own merit")
        self.assertTrue(first.keeper.save())

        again = self.world()
        for account, left in (("101", start - 40), ("202", start), ("101", start - 40)):
            self.enter(again, account)
            self.assertEqual([left], merit(again), account)

    def test_a_hit_at_hunger_0_takes_hit_points_as_a_drowning_step_does(self):
        p = self.world()
        self.enter(p)
        me = p.player_id

        def hit():
            p.sent.clear()
            p.answer(peer.decode_body(peer.message_body(20, struct.pack("<i", me))))
            return ([payload for m, payload in frames(b"".join(p.sent)) if m in (159, 190)],
                    [json.loads(c)["val"] for c in json_commands(p.sent, "synproperty")
                     if json.loads(c)["key"] == "hp"])

        hurt = struct.pack("<i", me)
        self.assertEqual(([hurt], []), hit(), "fed: the hit alone (a drowning asks for its change)")
        self.json(p, "changeProperty", json.dumps({"key": "hunger", "val": "-1000"}))
        self.assertEqual(0, p.life.body["hunger"])
        self.assertEqual(([hurt], ["330"]), hit(), "starving: 10 points less")
        self.assertEqual(([hurt], ["320"]), hit())
        p.life.hp = 5
        self.assertEqual(([hurt, struct.pack("<iI", 5, 0)], ["0"]), hit(), "starved: a death of hunger")
        self.assertEqual(([], []), hit(), "the dead take no hits")

    def test_the_players_hit_points_fall_by_its_own_hits_and_a_fall_to_none_is_a_death(self):
        p = self.world()
        self.enter(p)
        me = p.player_id

        def hp_told():
            return [json.loads(c)["val"] for c in json_commands(p.sent, "synproperty") if json.loads(c)["key"] == "hp"]

        def step(msg=None, change=None):
            p.sent.clear()
            if msg is not None:
                p.answer(peer.decode_body(peer.message_body(20, struct.pack("<i", msg))))
            if change is not None:
                self.json(p, "changeProperty", json.dumps({"key": "hp", "val": change}))
            return ([payload for m, payload in frames(b"".join(p.sent)) if m in (159, 190)], hp_told())

        hurt = struct.pack("<i", me)
        # (the hit's player id, the change asked for) -> (hit and death records, hit points told)
        for hit, change, want, why in (
                (me, "-10,7", ([hurt], ["330"]), "a drowning step: the hit, then 10 points less"),
                (me + 76, None, ([], []), "another player's hit is not the player's"),
                (None, "2", ([], ["332"]), "healing"),
                (None, "50", ([], ["340"]), "never above the level's maximum"),
                (None, "-12,6", ([], ["328"]), "a fall"),
                (None, "x", ([], []), "not a number"),
                (me, "-400,7", ([hurt, struct.pack("<iI", 7, 0)], ["0"]), "drowned: the death record first"),
                (me, "-10,7", ([], []), "the dead take no hits"),
                (None, "2", ([], []), "nor heal")):
            self.assertEqual(want, step(hit, change), why)
        p.sent.clear()
        self.json(p, "重生", "1")
        self.assertEqual(["340"], hp_told(), "a revive brings the hit points back in full")

    def test_a_revive_on_the_spot_places_the_player_where_it_died_the_others_at_the_arrival(self):
        p = self.world()
        self.enter(p)
        arrival = tuple(p.life.place)

        def stand(x, y, z):  # the client's player state (7): the camera's place
            p.answer(peer.decode_body(peer.message_body(7, struct.pack("<8i", 0, 2, x, y, z, 0, -90, 0))))

        def die():
            self.json(p, "changeProperty", json.dumps({"key": "hp", "val": "-400,7"}))

        def revive(mode):
            p.sent.clear()
            self.json(p, "重生", mode)
            return [struct.unpack("<ii3i", payload)[2:] for m, payload in frames(b"".join(p.sent)) if m == 133]

        spot = (800123, 6224, 790512)
        stand(*spot)
        die()
        stand(800123, 5100, 790512)  # the dead player's camera sinks on: no body moves
        self.assertEqual([spot], revive("原地复活"), "back where it died")
        self.assertEqual([], revive("原地复活"), "a living player's revive is ignored")

        for mode in ("返回家园", "返回坐标点", "随机复活", "0"):
            stand(*spot)
            die()
            self.assertEqual([arrival], revive(mode), mode)

        # A new map entry: the places told on the map before are not of this one.
        stand(*spot)
        self.json(p, "EnterMap", "")
        die()
        self.assertEqual([arrival], revive("原地复活"), "dead before it told a place")

        # Dead when the world ends: the spot is kept with the player.
        stand(*spot)
        die()
        self.assertTrue(p.keeper.save())
        again = self.world()
        self.enter(again)
        p = again
        self.assertEqual([spot], revive("原地复活"))

    def test_sign_in_days_name_their_items_as_the_table_does(self):
        p = self.world()
        self.enter(p)
        names = item_names()
        days = named(p.sent, "每日签到数据")[-1]
        for i in range(len(days) // 34):
            day, kind, item, count = struct.unpack_from("<4i", days, 34 * i)
            name = days[34 * i + 16:34 * i + 32].split(b"\0")[0].decode("gbk")
            self.assertEqual("金币" if kind == 2 else names[item], name, "day %d" % day)


class ReturningPlayer(unittest.TestCase):
    """The publisher's accounts outlive the peer's process: a quick login's
    token and device still sign in after the peer was ended and started again."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.dir.name, "data")
        os.makedirs(self.data)
        self.args = play_arguments(self.data)
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.dir.cleanup()

    def start(self):
        self.proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "peer", "peer.py")] + self.args,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return json.loads(self.proc.stdout.readline())["publisher"]

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(0, self.proc.wait(timeout=60))
        self.proc.stdout.close()

    @staticmethod
    def call(port, op, **fields):
        data = json.dumps(dict(fields, path="api/v1/%s.ashx" % op, version="1000"))
        escaped = publisher.escape(data)
        sign = publisher.md5("peer-app-key" + "10086" + escaped)
        url = "http://127.0.0.1:%d/api/v1/%s.ashx?appid=10086&data=%s&sign=%s" % (port, op, escaped, sign)
        with urllib.request.urlopen(url, timeout=60) as r:
            return json.loads(r.read().decode("utf-8"))

    def test_a_stored_token_and_device_sign_in_after_a_restart(self):
        port = self.start()
        first = self.call(port, "QuickLogin", deviceid="device-1")
        self.assertEqual(1, first["code"])
        self.stop()
        path = os.path.join(self.data, "local_world.json")
        self.assertEqual(0o600, os.stat(path).st_mode & 0o777)

        port = self.start()
        back = self.call(port, "VerifyToken", token=first["token"], mobile="x")
        self.assertEqual(1, back["code"], back)
        self.assertEqual(first["accountid"], back["accountid"])
        again = self.call(port, "QuickLogin", deviceid="device-1")
        self.assertEqual(first["accountid"], again["accountid"], "the device's account is kept")
        self.assertEqual(5, self.call(port, "VerifyToken", token="0" * 32)["code"])
        self.stop()


if __name__ == "__main__":
    unittest.main()
