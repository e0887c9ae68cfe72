"""Link loss on the test peer.

Command "link drop [MS]" drops the client's connection, at once or MS
milliseconds later, the way a server that went away would: the socket is shut
down both ways and closed, while the listener stays open so that the client
can reconnect (with --serve the reconnect message 29 is answered). Events:
link {what: "dropped"} when the connection went, link {what: "idle"} when there
was none to drop.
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


def command(peer, args):
    if not args or args[0] != "drop":
        raise ValueError("link drop [MS]")
    delay_ms = int(args[1]) if len(args) > 1 else 0
    if delay_ms <= 0:
        drop_now(peer)
        return
    timer = threading.Timer(delay_ms / 1000.0, drop_now, args=(peer,))
    timer.daemon = True
    timer.start()
