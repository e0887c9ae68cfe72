"""Creatures and other players for the protocol test peer: a crowd announced
around a point, and moves of the whole crowd.

  crowd CREATURES PLAYERS X Y Z   announce creatures (164, ids 1000 and up,
                                  types 1 to 6 in turn) and players (134, ids
                                  2000 and up, every second one female, the
                                  first wearing armour) in rings around X Y Z
                                  (world units), place the players (141) and
                                  put a tool in every player's hand (163);
                                  with Y below 0 everyone stands on the ground
  crowd move STEP                 every creature walks (166) and every player
                                  steps (141) STEP units along x
  crowd leave                     every creature (165) and player (136) leaves
"""
import math
import struct


class Crowd:
    def __init__(self, ground=None):
        self.ground = ground  # (cube x, cube z) -> height of the top cube
        self.creatures = []  # [id, x, y, z]
        self.players = []    # [id, x, y, z]

    def height(self, x, y, z):
        if y >= 0 or self.ground is None:
            return y
        # On the highest column around, so that the neighbours hide nothing.
        cx, cz = x // 100, z // 100
        return (max(self.ground(cx + dx, cz + dz) for dx in (-1, 0, 1) for dz in (-1, 0, 1)) + 1) * 100

    def announce(self, peer, creatures, players, cx, cy, cz):
        self.creatures, self.players = [], []
        for i in range(creatures):
            a = 2 * math.pi * i / max(creatures, 1)
            r = 400 + 150 * (i % 4)
            x, z = int(cx + r * math.cos(a)), int(cz + r * math.sin(a))
            cid = 1000 + i
            y = self.height(x, cy, z)
            peer.send_msg(164, struct.pack("<5i", cid, 1 + i % 6, x, y, z))
            self.creatures.append([cid, x, y, z])
        moves = []
        for j in range(players):
            a = 2 * math.pi * (j + 0.5) / max(players, 1)
            r = 300 + 120 * (j % 3)
            x, z = int(cx + r * math.cos(a)), int(cz + r * math.sin(a))
            pid = 2000 + j
            y = self.height(x, cy, z)
            equipment = [3001, 3002, 3003, 0, 0, 0, 0, 0, 0, 0] if j == 0 else [0] * 10
            name = ("p%d" % j).encode("gbk")[:31]
            eyes = y + 175  # a player's place is its eyes; a standing one's are 175 above the ground
            peer.send_msg(134, struct.pack("<i", pid) + name + bytes(32 - len(name)) +
                          struct.pack("<10ii3i", *equipment, 2 if j % 2 else 1, x, eyes, z))
            self.players.append([pid, x, eyes, z])
            moves.append(struct.pack("<8i", pid, 1, x, eyes, z, 0, (j * 40) % 360, 0))
            peer.send_msg(163, struct.pack("<3i", pid, -1, 5002 if j % 3 else 3))
        if moves:
            peer.send_msg(141, struct.pack("<i", len(moves)) + b"".join(moves))
        peer.emit({"ev": "served", "what": "crowd", "creatures": creatures, "players": players})

    def move(self, peer, step):
        if self.creatures:
            records = []
            for c in self.creatures:
                records.append(struct.pack("<11i", c[0], 0, 1, 100, c[1], c[2], c[3], c[1] + step, c[2], c[3], 0))
                c[1] += step
            peer.send_msg(166, struct.pack("<i", len(records)) + b"".join(records))
        if self.players:
            records = []
            for p in self.players:
                p[1] += step
                records.append(struct.pack("<8i", p[0], 2, p[1], p[2], p[3], 0, 90, 0))
            peer.send_msg(141, struct.pack("<i", len(records)) + b"".join(records))
        peer.emit({"ev": "served", "what": "crowd move", "step": step})

    def leave(self, peer):
        for c in self.creatures:
            peer.send_msg(165, struct.pack("<i", c[0]))
        for p in self.players:
            peer.send_msg(136, struct.pack("<i", p[0]))
        peer.emit({"ev": "served", "what": "crowd leave"})
        self.creatures, self.players = [], []

    def command(self, peer, args):
        if args and args[0] == "move":
            self.move(peer, int(args[1]) if len(args) > 1 else 100)
        elif args and args[0] == "leave":
            self.leave(peer)
        else:
            n = [int(v) for v in args]
            self.announce(peer, n[0], n[1], n[2], n[3], n[4])
