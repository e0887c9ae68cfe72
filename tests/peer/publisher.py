"""The publisher's web API for the test peer (HTTP on loopback).

Every request is checked the way the publisher checks it: "appid" must be the
peer's application id (else code 2), "sign" must be the lower-case MD5 of
key + appid + the escaped data (else 3), the data's "version" must be "1000"
(else 4) and its "path" must be the path asked for (else 3). A GET carries
appid, data (percent-escaped JSON) and sign in its query; a POST carries
appid, data (the JSON text) and sign as a form.

It keeps accounts, login tokens, balances of the publisher currency, orders
and messages of its own. SMS codes are never sent: each is told (and so
written to the peer's log) as the event {"ev": "publisher sms", "mobile", "purpose", "code"}.
Every answered request is told as {"ev": "publisher request", "path", "code"}.

Third-party sign-in: "ThirdLogin" answers with the address of the peer's own
authorisation page (/oauth/authorize, no real provider); a GET of it grants at
once and redirects (302) to the landing address (command "publisher landing
URL") with the landing path of the provider, the grant's code and, as a
provider does, the state the page was opened with; "ThirdVerify" takes each
grant once: action "1" signs in with the identity, action "2" binds it to
the account whose id is "platformid".
Password recovery: "IsBindMobile" finds the account by name or bound number
and answers its real name; "SendResetPwdSMS" and "ResetPassword" want the
real name with its bound number. Commands: "publisher landing
URL", "publisher levels REG QUICK LOGIN" (the verification levels that
"Initialize" announces), "publisher init HEX" (every "Initialize" that passes
the checks is answered with these bytes, as they are, or with an empty body
for "publisher init empty", until "publisher init ok").
"""

import base64
import hashlib
import http.server
import json
import random
import threading
import urllib.parse

VERSION = "1000"
SAFE = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.")


def escape(text):
    """The client's escaping: every byte but letters, digits, "-", "_", "." as %XX."""
    return "".join(chr(b) if b in SAFE else "%%%02X" % b for b in text.encode("utf-8"))


def md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def b64(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


class PublisherApi:
    PRODUCTS = {"gem60": (600, "六十宝石"), "gem300": (3000, "三百宝石"), "gem499": (499, "四九九宝石"),
                # the game's recharge tiers
                "vdrn_quenrix_chs6": (600, "6元购买"), "vdrn_quenrix_chs5": (3000, "30元购买"),
                "vdrn_quenrix_chs4": (9800, "98元购买"), "vdrn_quenrix_chs3": (19800, "198元购买"),
                "vdrn_quenrix_chs2": (32800, "328元购买"), "vdrn_quenrix_chs1": (64800, "648元购买")}

    def __init__(self, peer, app_id="10086", app_key="peer-app-key", coins=1000):
        self.peer = peer
        self.app_id = app_id
        self.app_key = app_key
        self.start_coins = coins
        self.lock = threading.Lock()
        self.accounts = {}   # name -> record
        self.tokens = {}     # token -> name
        self.devices = {}    # device id -> name
        self.codes = {}      # (purpose, mobile) -> code
        self.orders = {}     # order -> {"name", "product", "paid", "charge"}
        self.next_id = 100001
        self.levels = (0, 0, 0)  # registration, quick login, login
        self.landing = "http://127.0.0.1:47231/"
        self.grants = {}     # code -> (type, state)
        self.third = {}      # (type, open id) -> name
        self.change_proven = set()  # accounts whose old mobile passed step 2
        self.down = False  # "publisher down": every request's connection closed unanswered
        self.init_body = None  # "publisher init HEX": the bytes that answer "Initialize"
        api = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if api.down:
                    api.hang_up(self)
                    return
                path, _, query = self.path.partition("?")
                if path == "/mo9/pay":
                    api.mo9_page(self, urllib.parse.parse_qs(query))
                    return
                if path == "/oauth/authorize":
                    api.authorize(self, urllib.parse.parse_qs(query))
                    return
                raw = dict(p.partition("=")[::2] for p in query.split("&") if p)
                appid = urllib.parse.unquote(raw.get("appid", ""))
                escaped = raw.get("data", "")
                api.answer(self, path, appid, escaped, urllib.parse.unquote(escaped), raw.get("sign", ""))

            def do_POST(self):
                if api.down:
                    api.hang_up(self)
                    return
                length = min(int(self.headers.get("Content-Length") or 0), 1 << 20)
                form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace"))
                data = form.get("data", [""])[0]
                api.answer(self, self.path.partition("?")[0], form.get("appid", [""])[0], escape(data), data,
                           form.get("sign", [""])[0])

            def log_message(self, fmt, *a):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    # ------------------------------------------------------------ commands

    def command(self, args):
        with self.lock:
            if args[0] == "landing" and len(args) > 1:
                self.landing = args[1]
            elif args[0] == "levels" and len(args) > 3:
                self.levels = tuple(int(a) for a in args[1:4])
            elif args[0] in ("down", "up"):
                self.down = args[0] == "down"
            elif args[0] == "init" and len(args) > 1:
                self.init_body = None if args[1] == "ok" else b"" if args[1] == "empty" else bytes.fromhex(args[1])
            else:
                raise ValueError("publisher " + " ".join(args))

    def hang_up(self, handler):
        """A server that is not there: the connection ends without an answer."""
        self.peer.emit({"ev": "publisher down", "path": handler.path.partition("?")[0]})
        handler.close_connection = True
        try:
            handler.connection.shutdown(2)
        except OSError:
            pass

    # ------------------------------------------------------------ the wire

    def authorize(self, handler, query):
        """The provider's authorisation page: grants at once and sends the browser to the landing page."""
        kind = query.get("type", [""])[0]
        state = query.get("state", [""])[0]
        with self.lock:
            code = "G%016x" % random.getrandbits(64)
            self.grants[code] = (kind, state)
            page = "qq.html" if kind == "2" else "weibo.html"
            target = self.landing.rstrip("/") + "/pages/ThirdParty/" + page + "?code=" + code
            if state:
                target += "&state=" + urllib.parse.quote(state, safe="")
        handler.send_response(302)
        handler.send_header("Location", target)
        handler.send_header("Content-Length", "0")
        handler.end_headers()
        self.peer.emit({"ev": "publisher authorize", "type": kind})

    def answer(self, handler, path, appid, escaped, data, sign):
        path = path.strip("/")
        reply = self.check(path, appid, escaped, data, sign)
        body = json.dumps(reply, ensure_ascii=False).encode("utf-8")
        with self.lock:
            raw = self.init_body if path == "api/v1/Initialize.ashx" and reply.get("code") == 1 else None
        if raw is not None:
            body, reply = raw, {"code": "raw"}
        # Told before the answer leaves: whatever the client does on it comes after.
        self.peer.emit({"ev": "publisher request", "path": path, "code": reply.get("code")})
        handler.send_response(200)
        handler.send_header("Content-Type", "application/json; charset=utf-8")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)

    def check(self, path, appid, escaped, data, sign):
        if appid != self.app_id:
            return {"code": 2, "message": "appid不存在"}
        if md5(self.app_key + appid + escaped) != sign:
            return {"code": 3, "message": "签名错误"}
        try:
            fields = json.loads(data)
        except ValueError:
            return {"code": 3, "message": "签名错误"}
        if not isinstance(fields, dict) or fields.get("path") != path:
            return {"code": 3, "message": "签名错误"}
        if fields.get("version") != VERSION:
            return {"code": 4, "message": "消息版本不匹配"}
        op = path[len("api/v1/"):-len(".ashx")] if path.startswith("api/v1/") and path.endswith(".ashx") else ""
        handler = getattr(self, "op_" + op.replace("/", "_"), None)
        if handler is None:
            return {"code": 99, "message": "no such operation"}
        with self.lock:
            reply = handler({k: str(v) for k, v in fields.items()})
        # Told to the middleware outside this lock (it asks ours while holding its own).
        confirm = reply.pop("_confirm", None)
        middleware = getattr(self.peer, "middleware", None)
        if confirm and middleware:
            middleware.confirm(*confirm)
        return reply

    # ------------------------------------------------------------ helpers

    def new_account(self, name, password="", mobile=""):
        rec = {"name": name, "id": str(self.next_id), "password": password, "mobile": mobile,
               "coins": self.start_coins, "idverify": 0, "msg": True, "usertype": 1 if mobile else 0}
        self.next_id += 1
        self.accounts[name] = rec
        return rec

    def login(self, rec):
        token = "%032x" % random.getrandbits(128)
        self.tokens[token] = rec["name"]
        return {"code": 1, "message": "ok", "accountid": rec["id"], "realaccountname": rec["name"],
                "token": token, "isbind": 1 if rec["mobile"] else 0, "mobile": rec["mobile"], "email": "",
                "thirdnickname": "", "nickname": b64(rec["name"]), "isbindemail": 0,
                "usertype": rec["usertype"], "isidverify": rec["idverify"]}

    def by_token(self, f):
        name = self.tokens.get(f.get("token", ""))
        return self.accounts.get(name) if name else None

    def send_code(self, purpose, mobile):
        code = "%06d" % random.randrange(1000000)
        self.codes[(purpose, mobile)] = code
        self.peer.emit({"ev": "publisher sms", "mobile": mobile, "purpose": purpose, "code": code})
        return {"code": 1, "message": "ok"}

    def take_code(self, purpose, mobile, code):
        if not code or self.codes.get((purpose, mobile)) != code:
            return False
        del self.codes[(purpose, mobile)]
        return True

    NO_TOKEN = {"code": 5, "message": "token不存在"}

    # ------------------------------------------------------------ operations

    def op_Initialize(self, f):
        return {"code": 1, "message": "ok", "regverifylevel": self.levels[0],
                "quickloginverifylevel": self.levels[1], "loginverifylevel": self.levels[2]}

    def op_ThirdLogin(self, f):
        kind = f.get("type", "")
        if kind not in ("1", "2"):
            return {"code": 10, "message": "type"}
        url = "http://127.0.0.1:%d/oauth/authorize?type=%s" % (self.port, kind)
        if kind == "2":
            url += "&state=%016x" % random.getrandbits(64)
        return {"code": 1, "message": "ok", "desc": b64(url)}

    def op_ThirdVerify(self, f):
        grant = self.grants.pop(f.get("code", ""), None)
        if grant is None or grant[0] != f.get("type"):
            return {"code": 5, "message": "code无效"}
        if grant[0] == "2" and grant[1] != f.get("other"):
            return {"code": 5, "message": "code无效"}
        key = (grant[0], "open-" + grant[0])
        name = self.third.get(key)
        if f.get("action") == "2":
            return self.bind_third(key, name, f.get("platformid", ""))
        rec = self.accounts.get(name) if name else None
        if rec is None:
            rec = self.new_account(("qq_" if grant[0] == "2" else "wb_") + str(self.next_id))
            self.third[key] = rec["name"]
        return self.login(rec)

    def bind_third(self, key, bound_to, platform_id):
        """Action 2: the identity joins the account whose id is "platformid"."""
        rec = next((r for r in self.accounts.values() if r["id"] == platform_id and platform_id), None)
        if rec is None:
            return {"code": 8, "message": "绑定的用户id不存在"}
        if bound_to is not None and bound_to != rec["name"]:
            return {"code": 9, "message": "第三方账号已绑定其他账号"}
        if bound_to == rec["name"] or any(k[0] == key[0] and n == rec["name"] for k, n in self.third.items()):
            return {"code": 10, "message": "该账号已绑定"}
        self.third[key] = rec["name"]
        return self.login(rec)

    def op_QuickLogin(self, f):
        device = f.get("deviceid") or f.get("newdeviceid")
        if not device:
            return {"code": 10, "message": "no device"}
        name = self.devices.get(device)
        rec = self.accounts.get(name) if name else None
        if rec is None:
            rec = self.new_account("muv%06d" % self.next_id)
            self.devices[device] = rec["name"]
        return self.login(rec)

    def op_Login(self, f):
        name = f.get("accountname", "")
        rec = self.accounts.get(name) or next((r for r in self.accounts.values() if r["mobile"] == name and name), None)
        if rec is None:
            return {"code": 5, "message": "账号不存在"}
        if rec["password"] != f.get("password"):
            return {"code": 6, "message": "密码错误"}
        return self.login(rec)

    def op_VerifyToken(self, f):
        rec = self.by_token(f)
        return self.login(rec) if rec else self.NO_TOKEN

    def op_SendRegisterSMS(self, f):
        mobile = f.get("bind", "")
        if any(r["mobile"] == mobile for r in self.accounts.values()):
            return {"code": 5, "message": "手机号已被绑定"}
        return self.send_code("register", mobile)

    def op_Register(self, f):
        mobile = f.get("accountname", "")
        if mobile in self.accounts or any(r["mobile"] == mobile for r in self.accounts.values()):
            return {"code": 8, "message": "手机号已注册"}
        if not self.take_code("register", mobile, f.get("randomnum")):
            return {"code": 9, "message": "验证码不正确"}
        rec = self.new_account(mobile, f.get("password", ""), mobile)
        return self.login(rec)

    def op_SendBindSMS(self, f):
        rec = self.by_token(f)
        if rec is None:
            return self.NO_TOKEN
        mobile = f.get("bind", "")
        if rec["mobile"]:
            return {"code": 7, "message": "账号已绑定"}
        if any(r["mobile"] == mobile for r in self.accounts.values()):
            return {"code": 11, "message": "手机号已被其他用户绑定"}
        return self.send_code("bind", mobile)

    def op_BindMobile(self, f):
        rec = self.by_token(f)
        if rec is None:
            return self.NO_TOKEN
        if not self.take_code("bind", f.get("bind", ""), f.get("randomnum")):
            return {"code": 9, "message": "验证码不存在"}
        rec["mobile"] = f.get("bind", "")
        if f.get("resetpassword") in ("true", "1"):
            rec["password"] = f.get("password", "")
        return {"code": 1, "message": "ok"}

    def by_name_or_mobile(self, name):
        return self.accounts.get(name) or next(
            (r for r in self.accounts.values() if r["mobile"] == name and name), None)

    # The move of a bound mobile: a code to the old number (1), its check (2),
    # a code to the new number (3) once the old one was proven, the move (4).
    def change_step_account(self, f, need_bound=True):
        rec = self.by_token(f)
        if rec is None:
            return None, self.NO_TOKEN
        mobile = f.get("mobile", "")
        if len(mobile) != 11 or not mobile.isdigit():
            return None, {"code": 7, "message": "手机格式错误"}
        if need_bound and not rec["mobile"]:
            return None, {"code": 8, "message": "账号未绑定手机"}
        return rec, None

    # Steps 1 and 2 name the account's own number.
    def change_old_number(self, f):
        rec, err = self.change_step_account(f)
        if err:
            return None, err
        if rec["mobile"] != f.get("mobile"):
            return None, {"code": 9, "message": "账号绑定的手机号与输入不一致"}
        return rec, None

    # Steps 3 and 4 name a new number, free, once the old one was proven.
    def change_new_number(self, f):
        rec, err = self.change_step_account(f)
        if err:
            return None, err
        if rec["name"] not in self.change_proven:
            return None, {"code": 9, "message": "换绑前验证码检测失败"}
        if any(r["mobile"] == f.get("mobile") for r in self.accounts.values()):
            return None, {"code": 10, "message": "手机已被占用"}
        return rec, None

    def op_ChangeMobileStep1(self, f):
        rec, err = self.change_old_number(f)
        if err:
            return err
        return self.send_code("change-old", rec["mobile"])

    def op_ChangeMobileStep2(self, f):
        rec, err = self.change_old_number(f)
        if err:
            return err
        if not self.take_code("change-old", rec["mobile"], f.get("randomnum")):
            return {"code": 10, "message": "验证码不正确"}
        self.change_proven.add(rec["name"])
        return {"code": 1, "message": "ok"}

    def op_ChangeMobileStep3(self, f):
        rec, err = self.change_new_number(f)
        if err:
            return err
        return self.send_code("change-new", f.get("mobile"))

    def op_ChangeMobileStep4(self, f):
        rec, err = self.change_new_number(f)
        if err:
            return err
        if not self.take_code("change-new", f.get("mobile"), f.get("randomnum")):
            return {"code": 11, "message": "验证码不正确"}
        self.change_proven.discard(rec["name"])
        rec["mobile"] = f.get("mobile")
        return {"code": 1, "message": "ok"}

    def op_IsBindMobile(self, f):
        rec = self.by_name_or_mobile(f.get("accountname", ""))
        if rec is None:
            return {"code": 5, "message": "账号不存在"}
        return {"code": 1, "message": "ok", "isbind": 1 if rec["mobile"] else 0, "mobile": rec["mobile"],
                "realaccountname": rec["name"]}

    def op_SendResetPwdSMS(self, f):
        rec = self.accounts.get(f.get("accountname", ""))
        if rec is None:
            return {"code": 5, "message": "账号名不存在"}
        if not rec["mobile"]:
            return {"code": 6, "message": "账号未绑定"}
        if rec["mobile"] != f.get("bind"):
            return {"code": 7, "message": "提交的绑定号码与数据库中的不一致"}
        return self.send_code("reset", rec["mobile"])

    def op_ResetPassword(self, f):
        rec = self.accounts.get(f.get("accountname", ""))
        if rec is None:
            return {"code": 7, "message": "账号不存在"}
        if not rec["mobile"]:
            return {"code": 8, "message": "账号未绑定"}
        if rec["mobile"] != f.get("bind"):
            return {"code": 9, "message": "绑定的手机或邮箱与数据库内数据不一致"}
        if not self.take_code("reset", rec["mobile"], f.get("randomnum")):
            return {"code": 5, "message": "验证码不存在"}
        rec["password"] = f.get("password", "")
        return {"code": 1, "message": "ok"}

    def op_BindIdentity(self, f):
        rec = self.by_token(f)
        if rec is None:
            return self.NO_TOKEN
        num, name = f.get("idcardnum", ""), f.get("idcardname", "")
        if len(num) != 18 or not name:
            return {"code": 10, "message": "身份信息有误"}
        rec["idverify"] = 1
        return {"code": 1, "message": "ok"}

    def op_GetHasMsg(self, f):
        rec = self.by_token(f)
        return {"code": 1, "hasmsg": 1 if rec["msg"] else 0} if rec else self.NO_TOKEN

    def op_msg_Index(self, f):
        rec = self.by_token(f)
        if rec is None:
            return self.NO_TOKEN
        rec["msg"] = False
        return {"code": 1, "data": [{"title": b64("欢迎"), "desc": b64("欢迎来到游戏"), "time": "2026-01-01 00:00:00"}]}

    def op_GetUserCoins(self, f):
        rec = self.by_token(f)
        return {"code": 1, "coin": rec["coins"]} if rec else self.NO_TOKEN

    def new_order(self, rec, product=""):
        order = "%d%06d" % (len(self.orders) + 1, random.randrange(1000000))
        self.orders[order] = {"name": rec["name"], "product": product, "paid": False}
        return order

    def op_CreateOrder(self, f):
        rec = self.by_token(f)
        return {"code": 1, "order": self.new_order(rec)} if rec else self.NO_TOKEN

    def op_IOSCreateOrder(self, f):
        rec = self.by_token(f)
        if rec is None:
            return self.NO_TOKEN
        if f.get("productid") not in self.PRODUCTS:
            return {"code": 7, "message": "虚拟物品不存在"}
        order = self.new_order(rec, f["productid"])
        self.peer.emit({"ev": "publisher order", "order": order, "product": f["productid"]})
        return self.confirming({"code": 1, "order": order}, f, rec)

    @staticmethod
    def confirming(reply, f, rec):
        """The game's order travels as "self" (Base64): the game's middleware
        hears that this order of the player pays for it."""
        try:
            game_order = base64.b64decode(f.get("self", ""), validate=True).decode("utf-8")
        except ValueError:
            game_order = ""
        if game_order:
            reply["_confirm"] = (game_order, "p" + str(rec["id"]), f["productid"])
        return reply

    def op_GetProduct(self, f):
        if self.by_token(f) is None:
            return self.NO_TOKEN
        product = self.PRODUCTS.get(f.get("productid", ""))
        if product is None:
            return {"code": 7, "message": "虚拟物品不存在"}
        return {"code": 1, "productprice": product[0], "productname": b64(product[1])}

    def op_Buy(self, f):
        rec = self.by_token(f)
        if rec is None:
            return self.NO_TOKEN
        product = self.PRODUCTS.get(f.get("productid", ""))
        order = self.orders.get(f.get("order", ""))
        if product is None:
            return {"code": 7, "message": "虚拟物品不存在"}
        if order is None or order["name"] != rec["name"]:
            return {"code": 11, "message": "订单无效"}
        if order["paid"]:
            return {"code": 10, "message": "订单已存在"}
        if rec["coins"] < product[0]:
            return {"code": 8, "message": "平台虚拟币不足"}
        rec["coins"] -= product[0]
        order["paid"] = True
        order["product"] = f["productid"]
        self.peer.emit({"ev": "publisher buy", "order": f["order"], "product": f["productid"],
                        "coins": rec["coins"]})
        # Spent on the game's order: the game's middleware hears it is paid.
        return self.confirming({"code": 1, "message": "ok", "coin": rec["coins"]}, f, rec)

    def op_Pay(self, f):
        """A recharge record: "charge" 澜星币 for the order, credited only once the
        channel confirms the payment (the web page below; the wallet has no
        confirmation here). "desc" is the channel's payment data in Base64."""
        rec = self.by_token(f)
        if rec is None:
            return self.NO_TOKEN
        order = self.orders.get(f.get("order", ""))
        try:
            charge = int(f.get("charge", ""))
        except ValueError:
            charge = 0
        channel = f.get("chargechannel", "")
        if order is None or order["name"] != rec["name"] or order["paid"] or order.get("charge"):
            return {"code": 10, "message": "订单无效"}
        if charge <= 0 or charge > 200000 or channel not in ("11", "21"):
            return {"code": 11, "message": "金额或渠道无效"}
        order["charge"] = charge
        if channel == "21":
            desc = "http://127.0.0.1:%d/mo9/pay?order=%s" % (self.port, f["order"])
        else:
            desc = "partner=peer&out_trade_no=%s&total_fee=%d" % (f["order"], charge)
        self.peer.emit({"ev": "publisher recharge record", "order": f["order"], "charge": charge,
                        "channel": channel})
        return {"code": 1, "message": "ok", "desc": b64(desc)}

    def mo9_page(self, handler, query):
        """The web payment page: opening it pays the order's recharge."""
        order_id = (query.get("order") or [""])[0]
        with self.lock:
            order = self.orders.get(order_id)
            ok = order is not None and order.get("charge") and not order["paid"]
            if ok:
                order["paid"] = True
                rec = self.accounts[order["name"]]
                rec["coins"] += order["charge"]
                coins = rec["coins"]
        body = ("<html><body>%s</body></html>" % ("支付成功" if ok else "订单无效")).encode("utf-8")
        handler.send_response(200 if ok else 404)
        handler.send_header("Content-Type", "text/html; charset=utf-8")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
        if ok:
            self.peer.emit({"ev": "publisher recharge", "order": order_id, "coins": coins})

    def op_AppWebSite(self, f):
        # Site types: 1 the zone, 2 the forum, 3 the feedback site.
        sites = {"1": "https://zone.peer.invalid/", "2": "https://forum.peer.invalid/",
                 "3": "https://feedback.peer.invalid/"}
        url = sites.get(f.get("type", ""))
        return {"code": 1, "url": b64(url)} if url else {"code": 10, "message": "type"}
