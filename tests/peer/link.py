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
"""

import socket
import threading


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


def command(peer, args):
    if args and args[0] == "down":
        go_down(peer)
        return
    if args and args[0] == "up":
        come_up(peer)
        return
    if not args or args[0] != "drop":
        raise ValueError("link drop [MS] | link down | link up")
    delay_ms = int(args[1]) if len(args) > 1 else 0
    if delay_ms <= 0:
        drop_now(peer)
        return
    timer = threading.Timer(delay_ms / 1000.0, drop_now, args=(peer,))
    timer.daemon = True
    timer.start()
