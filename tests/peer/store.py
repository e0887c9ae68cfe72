"""The test peer as the game's store server: it keeps the goods list, the
player's coin balance and the gift codes, and judges every purchase itself.

After the first map entry of a game (a "login") it sends the goods (named
"获取商城列表", 21-byte records, which the client adds to what it has), after
later entries the goods as "商城物品刷新" (which replaces them), then the balance ("钱币数量同步", one i32) and turns the gift-code exchange on (JSON
"开启兑换"); when the player stands in the scene (JSON "进入游戏场景", after the
client's store has started) all three again, the goods as "商城物品刷新", which
replaces the list. Requests and answers:
  JSON "buymallprop" "INDEX,QUANTITY" -> checked against the balance and the
      bag; the items go into the bag (161 per changed slot), the new balance
      ("钱币数量同步") and JSON "购买成功"; a refused purchase changes nothing
  JSON "giftCode" CODE -> message 177: 1 for the valid code (which is then used,
      and gives its item), 4 for a used code, 3 for any other
Events: served {what: "purchase", ...} / {what: "gift code", code, state};
refused {what: "purchase", why}. Needs the bag (--bag).
"""

import struct

# [item, batch size, price, reserved, category, hot]: 1 tools, 2 materials, 3 blocks.
DEFAULT_GOODS = [
    [4, 16, 30, 0, 3, 1],
    [7042, 1, 50, 0, 0, 0],   # the chat horn
    [6101, 5, 20, 0, 2, 0],
    [5002, 1, 120, 0, 1, 1],
    [14, 8, 15, 0, 2, 1],
    [5, 32, 10, 0, 3, 0],
]
VALID_CODE = "GIFT-2026"
USED_CODE = "USED-2026"
GIFT_ITEM = [6101, 3]
SLOTS = 36
MAX_STACK = 99


def goods_record(g):
    return struct.pack("<5iB", g[0], g[1], g[2], g[3], g[4], g[5])


class Store:
    def __init__(self, peer, bag, goods, coins):
        self.peer = peer
        self.bag = bag
        self.goods = goods or DEFAULT_GOODS
        self.coins = coins
        self.used = {USED_CODE}
        self.listed = False  # the game signed in now has the goods list

    def enter(self):
        # The list once a game; a map entry later (a trip home and back, a
        # link found again) replaces it rather than listing every goods twice.
        name = "商城物品刷新" if self.listed else "获取商城列表"
        self.listed = True
        self.peer.send_named(name, b"".join(goods_record(g) for g in self.goods))
        self.send_coins()
        self.peer.send_json("开启兑换", "")
        self.peer.emit({"ev": "served", "what": "store", "goods": len(self.goods), "coins": self.coins})

    def scene(self):
        """The player stands in the scene (JSON "进入游戏场景"): the client's store
        listens from now on, so the goods go again, replacing any it kept
        ("商城物品刷新"), with the coins and the exchange."""
        self.peer.send_named("商城物品刷新", b"".join(goods_record(g) for g in self.goods))
        self.send_coins()
        self.peer.send_json("开启兑换", "")
        self.peer.emit({"ev": "served", "what": "store in the scene", "goods": len(self.goods), "coins": self.coins})

    def send_coins(self):
        self.peer.send_named("钱币数量同步", struct.pack("<i", self.coins))

    def answer(self, ev):
        fields = ev.get("fields") or {}
        if ev.get("id") != 21:
            return
        cmd, context = fields.get("cmdType"), fields.get("context") or ""
        if cmd == "buymallprop":
            self.buy(context)
        elif cmd == "giftCode":
            self.gift(context)

    def refuse(self, why):
        self.peer.emit({"ev": "refused", "what": "purchase", "why": why})

    def buy(self, context):
        try:
            index, quantity = [int(v) for v in context.split(",")]
        except ValueError:
            return self.refuse("bad request %r" % context)
        if not 0 <= index < len(self.goods) or quantity < 1:
            return self.refuse("no such goods")
        item, batch, price = self.goods[index][:3]
        cost = price * quantity
        if cost > self.coins:
            return self.refuse("coins short")
        changed = self.put(item, batch * quantity)
        if changed is None:
            return self.refuse("bag full")
        self.coins -= cost
        self.send_coins()
        self.peer.send_json("购买成功", "")
        self.peer.emit({"ev": "served", "what": "purchase", "item": item, "count": batch * quantity,
                        "coins": self.coins, "slots": changed})

    def put(self, item, count):
        """Stacks onto the item's stacks, then into free slots; None (nothing
        changed) when the bag cannot take them all."""
        slots = self.bag.slots
        plan, left = {}, count
        for s in sorted(slots):
            if s < SLOTS and slots[s][0] == item and left:
                room = MAX_STACK - slots[s][1]
                take = min(room, left)
                if take > 0:
                    plan[s] = slots[s][1] + take
                    left -= take
        for s in range(SLOTS):
            if left and s not in slots:
                take = min(MAX_STACK, left)
                plan[s] = take
                left -= take
        if left:
            return None
        for s, n in plan.items():
            if s in slots:
                slots[s][1] = n
            else:
                slots[s] = [item, n, 0]
            self.bag.send_slot(0, 0, s, slots)
        return sorted(plan)

    def gift(self, code):
        if code == VALID_CODE and code not in self.used:
            state = 1 if self.put(*GIFT_ITEM) is not None else 2
            if state == 1:
                self.used.add(code)
        elif code in self.used:
            state = 4
        else:
            state = 3
        self.peer.send_msg(177, struct.pack("<i", state))
        self.peer.emit({"ev": "served", "what": "gift code", "code": code, "state": state})
