"""The game's middleware for the test peer (HTTP on loopback, beside the
publisher's web API, whose accounts and tokens it trusts).

GET /login?channel&appid&gameid&uid&name&sessionid&extra&extra2&sign verifies a
publisher sign-in: "sign" must be the MD5 of channel + appid + gameid + uid +
game key, and "sessionid" a token the publisher gave account "uid". It answers
{"code": 1, "platformid", "logintime", "sign"} (the sign: MD5 of platformid +
logintime + game key, which the central server can check), else a code other
than 1 with a message.

GET /pay?channel&appid&gameid&platformid&productid&productcount&originalmoney
&money&cpinfo&sign gives an order for a product: "sign" must be the MD5 of
channel + appid + gameid + platformid + productid + game key and the platform
id one it verified. It answers {"order": id}, else {"order": "", "message"}.

Each answer is told as {"ev": "middleware login" | "middleware order", ...}.
"middleware garbage on|off" answers every request with a web page instead;
"middleware login HEX" answers every login verification with these bytes, as
they are ("middleware login empty": an empty body), until "middleware login ok".

An order is confirmed when the publisher took the player's store order for it
(the publisher's "IOSCreateOrder" carrying the middleware's order as "self",
for the same product and player), or spent the player's publisher currency on
it ("Buy" carrying it as "self"): told as {"ev": "middleware confirmed",
"order"}. The game server credits silver only against a confirmed order of
the player signed in, once (credit()): a credit asked for again finds that
order credited and changes nothing. With --keep the orders (with their
confirmed and credited marks and their player) and the next order number
are kept across runs (keep.py; records(), restorer()), so a payment made in
one run and approved in a later one is credited then.
"""

import base64
import hashlib
import http.server
import json
import threading
import time
import urllib.parse


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


class Middleware:
    CHANNEL = "quenrix"

    def __init__(self, peer, publisher, game_id="7001", game_key="peer-game-key"):
        self.peer = peer
        self.publisher = publisher
        self.game_id = game_id
        self.game_key = game_key
        self.lock = threading.Lock()
        self.sessions = {}  # platform id -> {"logintime", "sign"}
        self.orders = {}    # order -> {"platformid", "productid", "count", "money", "cp", "confirmed"}
        self.next_order = 1
        self.garbage = False  # "middleware garbage on": answers that are no JSON
        self.login_body = None  # "middleware login HEX": the bytes that answer a verification
        mw = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path, _, query = self.path.partition("?")
                q = {k: v[0] for k, v in urllib.parse.parse_qs(query, keep_blank_values=True).items()}
                with mw.lock:
                    garbage = mw.garbage
                    raw = mw.login_body if path.strip("/") == "login" else None
                    reply = None if garbage or raw is not None else mw.answer(path.strip("/"), q)
                if garbage:
                    mw.peer.emit({"ev": "middleware garbage", "path": path})
                    body = b"<html>busy</html>"
                elif raw is not None:
                    mw.peer.emit({"ev": "middleware login", "code": "raw", "size": len(raw)})
                    body = raw
                else:
                    body = json.dumps(reply, ensure_ascii=False).encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "application/json; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, fmt, *a):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def command(self, args):
        with self.lock:
            if args[0] == "garbage" and len(args) > 1 and args[1] in ("on", "off"):
                self.garbage = args[1] == "on"
            elif args[0] == "login" and len(args) > 1:
                self.login_body = None if args[1] == "ok" else b"" if args[1] == "empty" else bytes.fromhex(args[1])
            else:
                raise ValueError("middleware " + " ".join(args))

    def common(self, q):
        if q.get("channel") != self.CHANNEL:
            return "channel"
        if q.get("appid") != self.publisher.app_id or q.get("gameid") != self.game_id:
            return "ids"
        return None

    def answer(self, path, q):
        if path == "login":
            reply = self.login(q)
            self.peer.emit({"ev": "middleware login", "code": reply["code"]})
            return reply
        if path == "pay":
            reply = self.pay(q)
            self.peer.emit({"ev": "middleware order", "order": reply["order"],
                            "productid": q.get("productid", ""), "money": q.get("money", "")})
            return reply
        return {"code": 404, "message": "no such path"}

    def login(self, q):
        if self.common(q):
            return {"code": 2, "message": "bad ids"}
        uid = q.get("uid", "")
        if md5(self.CHANNEL + q["appid"] + q["gameid"] + uid + self.game_key) != q.get("sign"):
            return {"code": 3, "message": "bad sign"}
        with self.publisher.lock:
            rec = self.publisher.by_token({"token": q.get("sessionid", "")})
        if not rec or rec["id"] != uid:
            return {"code": 4, "message": "bad token"}
        platform_id = "p" + uid
        login_time = str(int(time.time()))
        sign = md5(platform_id + login_time + self.game_key)
        self.sessions[platform_id] = {"logintime": login_time, "sign": sign}
        return {"code": 1, "platformid": platform_id, "logintime": login_time, "sign": sign}

    def pay(self, q):
        if self.common(q):
            return {"order": "", "message": "bad ids"}
        pid, product = q.get("platformid", ""), q.get("productid", "")
        if md5(self.CHANNEL + q["appid"] + q["gameid"] + pid + product + self.game_key) != q.get("sign"):
            return {"order": "", "message": "bad sign"}
        if pid not in self.sessions:
            return {"order": "", "message": "unknown player"}
        try:
            count, money = int(q.get("productcount", "")), int(q.get("money", ""))
            cp = base64.b64decode(q.get("cpinfo", ""), validate=True).decode("utf-8")
        except ValueError:
            return {"order": "", "message": "bad values"}
        order = "MW%06d" % self.next_order
        while order in self.orders:  # never over a kept order
            self.next_order += 1
            order = "MW%06d" % self.next_order
        self.next_order += 1
        self.orders[order] = {"platformid": pid, "productid": product, "count": count, "money": money,
                              "cp": cp, "confirmed": False}
        return {"order": order}

    def confirm(self, order, platform_id, product):
        """The publisher's word that the player's store order pays for `order`."""
        with self.lock:
            o = self.orders.get(order)
            if not o or o["platformid"] != platform_id or o["productid"] != product or o["confirmed"]:
                return False
            o["confirmed"] = True
        self.peer.emit({"ev": "middleware confirmed", "order": order})
        return True

    def credit(self, silver, silver_of_money, platform_id):
        """The oldest confirmed order of player `platform_id` not yet
        credited whose money buys `silver`; it is marked credited. None when
        there is none (another player's orders are never taken)."""
        with self.lock:
            for order, o in self.orders.items():
                if (o["platformid"] == platform_id and o["confirmed"] and not o.get("credited")
                        and silver_of_money.get(o["money"]) == silver):
                    o["credited"] = True
                    return order
        return None

    def records(self):
        """What a world file keeps: {"orders": {order: record}, "next_order"}."""
        with self.lock:
            return {"orders": {k: dict(v) for k, v in self.orders.items()}, "next_order": self.next_order}

    def restorer(self, kept):
        """A function that gives the middleware the kept orders; every value is
        read first, so a damaged record raises here and changes nothing."""
        def mark(value):
            # Only true and false: "no" read as true would credit an order twice.
            if not isinstance(value, bool):
                raise ValueError("an order's mark is %r, not true or false" % (value,))
            return value
        orders = {}
        for order, o in kept["orders"].items():
            orders[str(order)] = {"platformid": str(o["platformid"]), "productid": str(o["productid"]),
                                  "count": int(o["count"]), "money": int(o["money"]), "cp": str(o["cp"]),
                                  "confirmed": mark(o["confirmed"]), "credited": mark(o.get("credited", False))}
        # The next number is above every kept order's: a new order never takes a kept one's place.
        next_order = kept["next_order"]
        highest = max([int(k[2:]) for k in orders if k.startswith("MW") and k[2:].isdigit()], default=0)
        if isinstance(next_order, bool) or not isinstance(next_order, int) or next_order <= highest:
            raise ValueError("next_order %r is no number above the kept orders' (%d)" % (next_order, highest))

        def apply():
            with self.lock:
                self.orders, self.next_order = orders, next_order
        return apply

    def session_valid(self, platform_id, login_time, sign):
        """What the central server asks of a session's members."""
        with self.lock:
            s = self.sessions.get(platform_id)
            return bool(s) and s["logintime"] == login_time and s["sign"] == sign
