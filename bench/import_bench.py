#!/usr/bin/env python3
"""The JSON device import of 100,000 records through the real binary, measured against
Python reading the same file.

Builds a device list shaped like the collection software's export, starts a sink on
loopback that reads every request body and answers as the server would (the start-up
probe, the token check and one import result per batch), and runs
`zun_shell --import-devices FILE` with a saved token in a private home. In alternating
rounds it takes the CPU time (user + system, from the child's resource usage) of the
shell and of `python3 -c "import json; json.load(open(FILE))"` on the same file, and
prints each round's ratio and their median. The machine's noise hits both sides of a
round alike, so only the ratio is worth reading.

    bench/import_bench.py [--shell build-rel/shell/zun_shell] [--records 100000] [--rounds 9]
"""

import argparse
import json
import multiprocessing
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SHELL = os.path.join(HERE, "..", "build-rel", "shell", "zun_shell")
PYTHON = "/usr/bin/python3"

STATUS = {"version": "1.4.2", "uptime_secs": 5, "active_connections": 0,
          "devices_total": 0, "devices_online": 0}
LABELS = ["ВКТ-7", "Карат 307", "ТВ7", "Магика", "Неизвестный"]


def device_list_text(n):
    """Texts everywhere, a few keys that end up in the metadata, now and then a client
    connection: the records of bench/batch_bench.cpp."""
    records = []
    for i in range(n):
        client = i % 7 == 0
        records.append({
            "name": LABELS[i % 5], "device_number": str(100000 + i),
            "network_address": str(i % 256), "port": str(4000 + i % 100),
            "connection_type": "Прозрачный TCP-сервер" if client else "GSM-модем",
            "ip_address": f"10.0.{i % 250}.{i % 200}", "city": "Екатеринбург",
            "street": "ул. Ленина", "house_number": str(i % 120), "apartment": str(i % 40),
            "device_status": "В ремонте" if i % 13 == 0 else "Работает",
            "comment": f"строка {i}", "owner": None})
    return "[\n" + ",\n".join(json.dumps(r, ensure_ascii=False, separators=(",", ":"))
                               for r in records) + "\n]\n"


def reply(conn, status, body):
    data = json.dumps(body).encode()
    conn.sendall(b"HTTP/1.1 %d OK\r\nContent-Type: application/json\r\n"
                 b"Content-Length: %d\r\n\r\n" % (status, len(data)) + data)


def serve_connection(conn):
    """Keep-alive HTTP/1.1 with Content-Length bodies, all the shell sends."""
    buffer = b""
    with conn:
        while True:
            while b"\r\n\r\n" not in buffer:
                chunk = conn.recv(1 << 20)
                if not chunk:
                    return
                buffer += chunk
            head, buffer = buffer.split(b"\r\n\r\n", 1)
            lines = head.decode("latin-1").split("\r\n")
            method, target = lines[0].split(" ")[:2]
            length = 0
            for line in lines[1:]:
                name, _, value = line.partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value)
            parts = [buffer[:length]]
            have = len(parts[0])
            buffer = buffer[length:]
            while have < length:
                chunk = conn.recv(min(1 << 20, length - have))
                if not chunk:
                    return
                parts.append(chunk)
                have += len(chunk)
            body = b"".join(parts)
            path = target.split("?", 1)[0]
            if method == "GET" and path == "/api/status":
                reply(conn, 200, STATUS)
            elif method == "GET" and path == "/api/auth/me":
                reply(conn, 200, {"username": "admin"})
            elif method == "POST" and path == "/api/devices/import":
                # Every encoded device opens with its id; no parse needed to count them.
                reply(conn, 200, {"imported": body.count(b'{"id":"')})
            else:
                reply(conn, 404, {"error": "not found"})


def run_sink(listener):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve_connection, args=(conn,), daemon=True).start()


def measure(argv, env=None, expect=None):
    """CPU seconds (user + system) of one child run to its end; fails unless it exits 0
    and, when `expect` is given, prints it."""
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    # Read the pipes on threads so the child never blocks on them, then reap it here.
    outputs = {}

    def drain(name, stream):
        outputs[name] = stream.read()

    readers = [threading.Thread(target=drain, args=(n, s))
               for n, s in (("out", proc.stdout), ("err", proc.stderr))]
    for r in readers:
        r.start()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    for r in readers:
        r.join()
    out = outputs["out"].decode(errors="replace")
    if proc.returncode != 0 or (expect and expect not in out):
        raise RuntimeError(f"{argv[0]} exited {proc.returncode}: {out[-500:]}"
                           f"{outputs['err'].decode(errors='replace')[-500:]}")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", default=DEFAULT_SHELL)
    parser.add_argument("--records", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=9)
    args = parser.parse_args()

    home = tempfile.mkdtemp(prefix="zun-import-bench-")
    try:
        config = os.path.join(home, "xdg")
        os.makedirs(os.path.join(config, "tirel-zun"))
        with open(os.path.join(config, "tirel-zun", "shell.json"), "w", encoding="utf-8") as f:
            json.dump({"auth_token": "bench-token", "username": "admin"}, f)
        path = os.path.join(home, "devices.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write(device_list_text(args.records))
        size = os.path.getsize(path)

        listener = socket.create_server(("127.0.0.1", 0))
        url = "http://127.0.0.1:%d" % listener.getsockname()[1]
        sink = multiprocessing.get_context("fork").Process(target=run_sink, args=(listener,),
                                                           daemon=True)
        sink.start()
        listener.close()

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
               "XDG_CONFIG_HOME": config, "LANG": "C.UTF-8", "TERM": "dumb"}
        shell = [args.shell, "--server", url, "--import-devices", path]
        done = f"Импорт завершён: {args.records}/{args.records}"
        python = [PYTHON, "-c", f"import json; json.load(open({path!r}))"]

        print(f"{args.records} devices, file {size / (1 << 20):.1f} MiB; CPU seconds per run")
        ratios = []
        for i in range(args.rounds):
            # Alternate which side runs first, so neither always meets a warmer machine.
            if i % 2 == 0:
                ours = measure(shell, env, done)
                theirs = measure(python)
            else:
                theirs = measure(python)
                ours = measure(shell, env, done)
            ratios.append(ours / theirs)
            print(f"  round {i + 1}: shell {ours:.3f}  python json.load {theirs:.3f}"
                  f"  ratio {ours / theirs:.2f}")
        print(f"shell / python json.load CPU: median {statistics.median(ratios):.2f}"
              f" (min {min(ratios):.2f}, max {max(ratios):.2f})")
        sink.terminate()
        sink.join()
    finally:
        shutil.rmtree(home, True)


if __name__ == "__main__":
    sys.exit(main())
