"""Link loss on the test peer.

Command "link drop [MS]" drops the client's connection, at once or MS
milliseconds later, the way a server that went away would: the socket is shut
down both ways and closed, while the listener stays open so that the client
can reconnect (with --serve the reconnect message 29 is answered). Events:
link {what: "dropped"} when the connection went, link {what: "idle"} when there
was none to drop.

Command "link down" is a server that went away for a while: the connection is
dropped and the peer stops accepting (connects are refused), until "link up"
listens again on the same port. Events: link {what: "down"}, link {what: "up"}.

Command "link heartbeat MS" sends the server heartbeat (message 191) every MS
milliseconds while a client is connected, whatever else the peer does (it
keeps talking while "serve off" answers nothing or "stall" reads nothing);
"link heartbeat off" stops it (link {what: "heartbeat", sent: N, ms: MS}: the
heartbeats sent and over how long). Command "link burst N" sends N heartbeats at
once, as fast as the client's link takes them: link {what: "burst", frames: N}
once they are all sent. Command "link unread" tells how many bytes the
client sent that the peer has not read yet: link {what: "unread", bytes: N}.
"""

import fcntl
import socket
import struct
import termios
import threading
import time


def drop_now(peer):
    with peer.conn_lock:
        conn, peer.conn = peer.conn, None
    if conn is None:
        peer.emit({"ev": "link", "what": "idle"})
        return
    try:
        conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    conn.close()
    peer.emit({"ev": "link", "what": "dropped"})


def go_down(peer):
    try:
        peer.listener.shutdown(socket.SHUT_RDWR)  # wakes the blocked accept
    except OSError:
        pass
    peer.listener.close()
    drop_now(peer)
    peer.emit({"ev": "link", "what": "down"})


def come_up(peer):
    port = peer.port
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(4)
    peer.listener = listener
    threading.Thread(target=peer.accept_loop, daemon=True).start()
    peer.emit({"ev": "link", "what": "up"})


def heartbeat(peer, interval_ms):
    peer.heartbeat_run = getattr(peer, "heartbeat_run", 0) + 1
    run = peer.heartbeat_run
    if interval_ms <= 0:
        return

    def beat():
        sent, start = 0, time.monotonic()
        while peer.heartbeat_run == run:
            if peer.playing():
                peer.send_msg(191, b"")
                sent += 1
            threading.Event().wait(interval_ms / 1000.0)
        peer.emit({"ev": "link", "what": "heartbeat", "sent": sent,
                   "ms": int((time.monotonic() - start) * 1000)})

    threading.Thread(target=beat, daemon=True).start()


def burst(peer, count):
    body = struct.pack("<Bi", 191, 0)
    peer.send_bytes((struct.pack("<I", len(body)) + body) * count)
    peer.emit({"ev": "link", "what": "burst", "frames": count})


def unread(peer):
    with peer.conn_lock:
        conn = peer.conn
    count = 0
    if conn is not None:
        try:
            count = struct.unpack("i", fcntl.ioctl(conn.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]
        except OSError:
            count = 0
    peer.emit({"ev": "link", "what": "unread", "bytes": count})


def command(peer, args):
    if args and args[0] == "heartbeat" and len(args) > 1:
        heartbeat(peer, 0 if args[1] == "off" else int(args[1]))
        return
    if args and args[0] == "unread":
        unread(peer)
        return
    if args and args[0] == "burst" and len(args) > 1:
        burst(peer, int(args[1]))
        return
    if args and args[0] == "down":
        go_down(peer)
        return
    if args and args[0] == "up":
        come_up(peer)
        return
    if not args or args[0] != "drop":
        raise ValueError("link drop [MS] | link down | link up | link heartbeat MS|off | link burst N | link unread")
    delay_ms = int(args[1]) if len(args) > 1 else 0
    if delay_ms <= 0:
        drop_now(peer)
        return
    timer = threading.Timer(delay_ms / 1000.0, drop_now, args=(peer,))
    timer.daemon = True
    timer.start()
