"""Shared fixture of the `role` and `user` tests: a REST stand-in with a logged-in
session, the shell against it through pipes (to tell standard output from standard
error) or on a pseudo-terminal (for the menus and inputs), and sample records."""

import json
import os
import re
import subprocess

import pexpect

from harness import SHELL_BIN, Reply, ShellTestCase

HINT = "для списка команд\n\n"  # the end of the loop's first lines, styled or not
BYE = re.compile(r"(\x1b\[2m)?Выход\.(\x1b\[0m)?\n$")
TOKEN = "t"
START_UP = ("/api/status", "/api/auth/me")

STAMP = "2024-05-14T08:30:00Z"


def role(id_, name, permissions=(), description=None, is_system=False):
    return {"id": id_, "name": name, "description": description,
            "permissions": list(permissions), "is_system": is_system,
            "created_at": STAMP, "updated_at": STAMP}


def user(id_, username, display_name=None, role_id=None, role_name=None):
    return {"id": id_, "username": username, "display_name": display_name,
            "created_at": STAMP, "updated_at": STAMP, "role_id": role_id, "role_name": role_name}


def catalogue(*groups):
    """Each group is (category, [(key, description), ...])."""
    return {"groups": [{"category": c, "permissions": [
        {"key": k, "category": c, "description": d} for k, d in entries]} for c, entries in groups]}


ADMIN = role("r-admin", "admin", ["devices:read", "roles:manage"], "Полный доступ", True)
OPERATOR = role("r-op", "operator", ["users:read", "devices:read"], "Смена")
VIEWER = role("r-view", "viewer")
ROLES = [ADMIN, OPERATOR, VIEWER]

IVAN = user("u-ivan", "ivan", "Иван Петров", "r-op", "operator")
OLGA = user("u-olga", "olga")
USERS = {"users": [IVAN, OLGA], "total": 2}

CATALOGUE = catalogue(
    ("Devices", [("devices:read", "Read devices"), ("devices:create", "Create devices")]),
    ("Users", [("users:read", "Read users"), ("roles:manage", "Manage roles")]))


# A list or catalogue the shell asks for before its own request, failing in each way
# that has its own line: (case, reply, the line as a pattern). A connection closed
# without a reply is a transport failure, a body that breaks off is one that cannot be
# read.
BROKEN_OFF = b"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n["
FETCH_FAILURES = [
    ("connection closed", Reply(raw=b""), r"  Ошибка соединения: \S[^\n]*\n"),
    ("body broken off", Reply(raw=BROKEN_OFF),
     r"  Ошибка парсинга: request or response body error\b[^\n]*\n"),
    ("not the record", Reply(200, {"unexpected": True}),
     r"  Ошибка парсинга: error decoding response body\n"),
]


def item(text, checked):
    """A multiple-choice item as drawn without styles, the cursor elsewhere."""
    return ("  ✔ " if checked else "  ⬚ ") + text


class AdminCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.server = self.start_standin(
            ("GET", "/api/status", {"version": "1.0", "uptime_secs": 1, "active_connections": 0,
                                    "devices_total": 0, "devices_online": 0}),
            ("GET", "/api/auth/me", {"id": "u-admin", "username": "admin",
                                     "created_at": STAMP, "permissions": []}))
        settings = os.path.join(self.config_home, "tirel-zun")
        os.makedirs(settings)
        with open(os.path.join(settings, "shell.json"), "w") as f:
            json.dump({"auth_token": TOKEN, "username": "admin"}, f)

    def serve(self, *routes, roles=ROLES, users=USERS, permissions=CATALOGUE):
        """The lists and the catalogue, after `routes` ((method, path, reply) with a Reply,
        a body or a callable), which therefore win. None leaves a list unserved."""
        for method, path, reply in routes:
            self.server.route(method, path,
                              handler=reply if callable(reply) else (lambda _r, v=reply: v))
        for method, path, body in (("GET", "/api/roles", roles), ("GET", "/api/users", users),
                                   ("GET", "/api/permissions", permissions)):
            if body is not None:
                self.server.route(method, path, body=body)

    def reset(self):
        """Drops every route but the start-up ones, and the requests received."""
        with self.server.lock:
            del self.server.routes[len(START_UP):]
            self.server.requests.clear()

    def sent(self):
        """The requests after start-up: (method, raw target, body parsed or None)."""
        with self.server.lock:
            requests = [r for r in self.server.requests if r.path not in START_UP]
        return [(r.method, r.target, json.loads(r.body) if r.body else None) for r in requests]

    def assert_bearer(self):
        """Every request carries the saved token, once the start-up has checked it."""
        with self.server.lock:
            if not any(r.path == "/api/auth/me" for r in self.server.requests):
                return
            requests = [r for r in self.server.requests if r.path not in START_UP]
        for r in requests:
            self.assertEqual(r.header("Authorization"), "Bearer " + TOKEN, r)
            if r.body:
                self.assertEqual(r.header("Content-Type"), "application/json", r)

    # Through pipes: no terminal, so every menu and input fails.
    def piped(self, *lines, **env):
        data = "".join(line + "\n" for line in lines).encode()
        proc = self.run_shell("--server", self.server.url, input=data, env=self.env(**env))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        out = proc.stdout.decode()
        self.assertIn(HINT, out)
        out = out.split(HINT, 1)[1]
        self.assertRegex(out, BYE)
        return BYE.sub("", out), proc.stderr.decode()

    # In a session of its own, with no controlling terminal: standard error goes to a
    # pseudo-terminal that is not the session's, standard input and output are pipes.
    def detached(self, *lines):
        master, slave = os.openpty()
        try:
            proc = subprocess.run(
                [SHELL_BIN, "--server", self.server.url],
                input="".join(line + "\n" for line in lines).encode(), stdout=subprocess.PIPE,
                stderr=slave, env=self.env(), start_new_session=True, timeout=30)
        finally:
            os.close(slave)
        err = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the last writer has gone
                break
            if not chunk:
                break
            err += chunk
        os.close(master)
        self.assertEqual(proc.returncode, 0, err)
        out = proc.stdout.decode()
        self.assertIn(HINT, out)
        return BYE.sub("", out.split(HINT, 1)[1]), err.decode().replace("\r\n", "\n")

    # On a pseudo-terminal, styles off.
    def terminal(self, codec_errors="strict", **env):
        env.setdefault("NO_COLOR", "1")
        child = self.spawn("--server", self.server.url, env=self.env(**env),
                           codec_errors=codec_errors)
        child.expect_exact("zun> ")
        return child

    def command(self, child, line):
        child.send(line + "\r")

    def until_prompt(self, child):
        """What the shell wrote until the next prompt, line ends as "\\n"."""
        child.expect_exact("zun> ")
        shown = re.sub(r"\x1b\[\?2004[hl]", "", child.before)
        return shown.replace("\r\n", "\n").replace("\r", "")

    def terminal_under_sh(self):
        """The shell on a pseudo-terminal, styles off, run by /bin/sh, which then prints
        the shell's exit code and the terminal settings the shell left behind."""
        script = f'"{SHELL_BIN}" --server {self.server.url}; echo "rc=$?"; stty -a'
        child = pexpect.spawn("/bin/sh", ["-c", script], env=self.env(NO_COLOR="1"),
                              dimensions=(24, 100), encoding="utf-8", timeout=10)
        self.addCleanup(child.close, True)
        child.expect_exact("zun> ")
        return child

    def assert_interrupted(self, child):
        """The shell of `terminal_under_sh` ended by SIGINT without its goodbye, echo and
        line editing back on; returns what sh printed after it."""
        child.expect_exact("rc=130")
        child.expect(pexpect.EOF)
        after = child.before
        self.assertNotIn("Выход.", after)
        self.assertRegex(after, r"(?<![-\w])echo(?![\w])")
        self.assertRegex(after, r"(?<![-\w])icanon")
        return after

    def leave(self, child):
        child.send("exit\r")
        child.expect(pexpect.EOF)
        child.close()
        self.assertEqual(child.exitstatus, 0)


__all__ = ["AdminCase", "Reply", "role", "user", "catalogue", "item", "ADMIN", "OPERATOR",
           "VIEWER", "ROLES", "IVAN", "OLGA", "USERS", "CATALOGUE", "STAMP", "FETCH_FAILURES"]
