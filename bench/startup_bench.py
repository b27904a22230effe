#!/usr/bin/env python3
"""Start-up of the shell against one curl process making the same two requests.

The shell starts with a saved token, probes GET /api/status, checks the token with
GET /api/auth/me, reaches its prompt, reads `exit` and ends; curl makes the same two
requests on one connection. Both run against the same local server, which answers from
prepared bytes, so the server's own time is small beside either side. The two programs
run in alternation, the order swapped every round, and the ratio is taken round by round
so that a slow spell of a busy machine falls on both sides of one ratio. Each run is
timed from spawn to exit (wall) and by the CPU time the kernel counted for it.

    bench/startup_bench.py [--shell build-rel/shell/zun_shell] [--rounds 200]

It also times `zun_shell --help` alone, the start-up without any request.
"""

import argparse
import json
import os
import selectors
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TOKEN = "bench-token-0123456789abcdef"
STATUS = json.dumps({"version": "1.4.2", "uptime_secs": 3600, "active_connections": 2,
                     "devices_total": 1200, "devices_online": 1187}).encode()
ME = json.dumps({"id": "u-1", "username": "admin", "display_name": None, "role_id": "r-1",
                 "role_name": "admin", "permissions": [], "is_active": True}).encode()


def reply(status, body):
    return (b"HTTP/1.1 %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
            % (status, len(body))) + body


REPLIES = {
    b"/api/status": reply(b"200 OK", STATUS),
    b"/api/auth/me": reply(b"200 OK", ME),
}
NOT_FOUND = reply(b"404 Not Found", b"{}")


def serve():
    """Answers keep-alive GET requests until standard input closes; prints its port."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    listener.setblocking(False)
    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ)
    sel.register(sys.stdin, selectors.EVENT_READ)
    print(listener.getsockname()[1], flush=True)
    pending = {}
    while True:
        for key, _ in sel.select():
            if key.fileobj is sys.stdin:
                return
            if key.fileobj is listener:
                conn, _ = listener.accept()
                conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                pending[conn] = b""
                sel.register(conn, selectors.EVENT_READ)
                continue
            conn = key.fileobj
            data = conn.recv(65536)
            if not data:
                sel.unregister(conn)
                conn.close()
                del pending[conn]
                continue
            buf = pending[conn] + data
            while b"\r\n\r\n" in buf:
                head, buf = buf.split(b"\r\n\r\n", 1)
                path = head.split(b" ", 2)[1] if b" " in head else b""
                conn.sendall(REPLIES.get(path, NOT_FOUND))
            pending[conn] = buf


def run_once(argv, env, stdin_path):
    """Wall seconds and CPU seconds (user + system) of one run."""
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as null:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[
            (os.POSIX_SPAWN_DUP2, stdin.fileno(), 0),
            (os.POSIX_SPAWN_DUP2, null.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, null.fileno(), 2),
        ])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s ended with status %d" % (argv[0], os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_utime + usage.ru_stime


def median_ratio(a, b):
    return statistics.median(x / y for x, y in zip(a, b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", default=os.path.join(ROOT, "build-rel", "shell", "zun_shell"))
    parser.add_argument("--curl", default="/usr/bin/curl")
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--serve", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.serve:
        return serve()

    server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        port = int(server.stdout.readline())
        base = "http://127.0.0.1:%d" % port
        with tempfile.TemporaryDirectory(prefix="zun-startup-bench-") as home:
            config = os.path.join(home, "xdg", "tirel-zun")
            os.makedirs(config)
            with open(os.path.join(config, "shell.json"), "w") as f:
                json.dump({"auth_token": TOKEN, "username": "admin"}, f)
            stdin_path = os.path.join(home, "input")
            with open(stdin_path, "w") as f:
                f.write("exit\n")
            env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8", "TERM": "xterm",
                   "XDG_CONFIG_HOME": os.path.join(home, "xdg")}
            shell = [os.path.abspath(args.shell), "--server", base]
            curl = [args.curl, "-s", base + "/api/status", base + "/api/auth/me",
                    "-H", "Authorization: Bearer " + TOKEN]
            help_ = [os.path.abspath(args.shell), "--help"]
            # Both requests answered: the status line and the saved user's line.
            seen = subprocess.run(shell, input=b"exit\n", capture_output=True, env=env).stdout
            if "приборов: 1200".encode() not in seen or "Пользователь:".encode() not in seen:
                sys.exit("the shell did not reach the server:\n" + seen.decode(errors="replace"))
            runs = {"shell": ([], []), "curl": ([], []), "help": ([], [])}
            order = [("shell", shell), ("curl", curl), ("help", help_)]
            for _ in range(5):  # warm the page cache and the server
                for _, argv in order:
                    run_once(argv, env, stdin_path)
            for i in range(args.rounds):
                for name, argv in (order if i % 2 == 0 else order[::-1]):
                    wall, cpu = run_once(argv, env, stdin_path)
                    runs[name][0].append(wall)
                    runs[name][1].append(cpu)
    finally:
        server.stdin.close()
        server.wait()

    ms = lambda xs: "%7.2f ms" % (statistics.median(xs) * 1000)
    print("rounds: %d" % args.rounds)
    for name, label in (("shell", "zun_shell start-up and exit"),
                        ("curl", "curl, the same two requests"), ("help", "zun_shell --help")):
        wall, cpu = runs[name]
        print("%-30s wall %s   cpu %s" % (label, ms(wall), ms(cpu)))
    print("start-up / curl:  wall %.2fx   cpu %.2fx   (medians of the round-by-round ratios)" % (
        median_ratio(runs["shell"][0], runs["curl"][0]),
        median_ratio(runs["shell"][1], runs["curl"][1])))
    print("--help / curl:    wall %.2fx   cpu %.2fx" % (
        median_ratio(runs["help"][0], runs["curl"][0]),
        median_ratio(runs["help"][1], runs["curl"][1])))


if __name__ == "__main__":
    main()
