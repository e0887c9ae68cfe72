#!/usr/bin/env python3
"""The whole program on a walk the server drives: the real cubeclient against
the local test peer in the X display of $DISPLAY (1280 x 720), signed in and
brought into the world as tests/e2e/play_e2e.py does, then moved by the peer
for the given minutes, its resident size read every 30 s; then quit through
the exit dialog (Esc, 退出游戏). With --message 133 (the default) the peer
moves the player one cube every 250 ms (4 cubes a second) with the position
message; with --message 132 it places the player every second, 400 units
further each time, with the local player's place. Built with the address sanitizer, the program
runs with the leak checker on and what it reports at its exit is summed up by
where it was allocated.

    xvfb-run -a -s "-screen 0 1280x800x24" bench/server_walk_program.py \\
        --program build/test/cubeclient --resources build/test/Bin --minutes 5
    xvfb-run -a -s "-screen 0 1280x800x24" bench/server_walk_program.py \\
        --program build/release/cubeclient --resources build/release/Bin --minutes 8 --message 132

Exit status 0 when the program quit with status 0 and no leak was reported."""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import play_e2e as e2e  # noqa: E402

PLAYER_ID = 1  # the peer's player (tests/peer/death.py)


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def leak_summary(text, top=12):
    """The leak checker's records, largest first, each named by the first frames of ours."""
    rows = []
    for block in re.split(r"\n(?=(?:Direct|Indirect) leak of )", text):
        m = re.match(r"(Direct|Indirect) leak of (\d+) byte\(s\) in (\d+) object", block)
        if not m:
            continue
        frames = re.findall(r"#\d+ 0x[0-9a-f]+ in (\S+)", block)
        rows.append((int(m.group(2)), m.group(1), int(m.group(3)), " <- ".join(frames[1:5])))
    rows.sort(reverse=True)
    return rows[:top], sum(r[0] for r in rows)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--resources", required=True)
    ap.add_argument("--minutes", type=float, default=5)
    ap.add_argument("--message", type=int, choices=(132, 133), default=133,
                    help="133: a cube every 250 ms; 132: 400 units every second")
    ap.add_argument("--out", default=None)
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("server_walk_program: no DISPLAY (run it under xvfb-run)")
        return 1
    run = tempfile.mkdtemp(prefix="cubeclient-walk-")
    out = args.out or os.path.join(run, "shots")
    os.makedirs(out, exist_ok=True)
    data = os.path.join(run, "data")
    os.makedirs(data)
    procs = []
    try:
        e2e.seed_options(args.resources, data)
        events_path = os.path.join(run, "events.jsonl")
        with open(events_path, "wb") as ev_out:
            peer = subprocess.Popen([sys.executable, e2e.PEER, "--serve", "--central", "--web", "--publisher",
                                     "--middleware", "--keep", os.path.join(run, "world.json"), "--bag",
                                     "--natural", "--log", os.path.join(run, "peer.log"), "--world", "1000",
                                     "--bounds", "--map-type", "0", "--locate", *map(str, e2e.START),
                                     "--announcement", ""],
                                    stdin=subprocess.PIPE, stdout=ev_out, stderr=subprocess.DEVNULL)
        procs.append(peer)
        events = e2e.Events(events_path)
        listening = e2e.wait_for("the peer", lambda: events.find(lambda e: e.get("ev") == "listening"), 30)[0]
        sdk_config = os.path.join(run, "sdk_config.json")
        e2e.write_sdk_config(sdk_config, listening["publisher"], listening["middleware"])
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1", CUBECLIENT_SDK_CONFIG=sdk_config)
        client, client_out = e2e.start_client(args, run, data, listening, env, "", procs)
        screen = e2e.Screen(out)
        if e2e.reach_world(args, screen, client, events) == e2e.SKIP:
            return e2e.SKIP

        x, y, z = e2e.START
        start = time.monotonic()
        next_sample = 0.0
        steps = 0
        samples = []
        while time.monotonic() - start < args.minutes * 60:
            if client.poll() is not None:
                raise e2e.Failure("the client ended with status %s" % client.returncode)
            steps += 1
            step, pause = (400, 1.0) if args.message == 132 else (100, 0.25)
            body = struct.pack("<ii3i", PLAYER_ID, 0, x + steps * step, y, z).hex()
            peer.stdin.write(("msg %d %s\n" % (args.message, body)).encode())
            peer.stdin.flush()
            now = time.monotonic() - start
            if now >= next_sample:
                mb = resident_mb(client.pid)
                chunks = len(events.find(e2e.served("chunk")))
                samples.append((now, mb))
                print("  %4.0f s: resident %.0f MB, %d chunks served" % (now, mb, chunks), flush=True)
                next_sample += 30
            time.sleep(pause)
        late = [mb for s, mb in samples if s >= args.minutes * 30]
        if late:
            print("%d placements by %d; resident over the last half %.0f .. %.0f MB (%.1f %%)"
                  % (steps, args.message, min(late), max(late), (max(late) - min(late)) / min(late) * 100))

        subprocess.run(["xdotool", "key", "Escape"], check=True)

        def exit_dialog():
            shot = screen.shot("exit_dialog")
            return shot.count(e2e.EXIT_QUIT, e2e.red_text) * 3 > e2e.EXIT_QUIT[2] * e2e.EXIT_QUIT[3] and shot
        e2e.wait_for("the exit dialog", exit_dialog, 60)
        qx, qy = e2e.centre(e2e.EXIT_QUIT)
        subprocess.run(["xdotool", "mousemove", qx, qy, "click", "1"], check=True)
        e2e.wait_for("the program to end", lambda: client.poll() is not None, 300)
        with open(client_out, "rb") as f:
            printed = f.read().decode("utf-8", "replace")
        rows, total = leak_summary(printed)
        print("exit status %s; the leak checker: %s" % (client.returncode,
                                                        "%d bytes never freed" % total if rows else "clean"))
        for size, kind, count, where in rows:
            print("  %10d bytes in %7d %s: %s" % (size, count, kind.lower(), where[:300]))
        return 0 if client.returncode == 0 and not rows else 1
    except e2e.Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        for p in procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()


if __name__ == "__main__":
    sys.exit(main())
