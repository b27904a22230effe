"""Runs the real zun_shell binary in a private home, through pipes or a pseudo-terminal."""

import atexit
import os
import re
import shlex
import shutil
import socket
import subprocess
import tempfile
import termios
import time
import unittest

import pexpect

from standin import Reply, StandIn, dropped_on_connection  # noqa: F401 - for the tests' routes

SHELL_BIN = os.environ.get("ZUN_SHELL_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "shell", "zun_shell")
HTTP_PROBE_BIN = os.environ.get("ZUN_HTTP_PROBE_BIN") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "tests", "http_probe")


def sanitizer_env():
    """The sanitizers' settings of a sanitized build's test run, for the programs that the
    tests start with an environment of their own."""
    return {name: os.environ[name] for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
            if name in os.environ}


# The sockets behind closed_port(), open until the test process ends.
_held_sockets = []


def closed_port():
    """A port on 127.0.0.1 where nothing listens. A socket stays bound to it without
    listening, so connections are refused, and no server that another test starts in the
    meantime is given the same port."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    _held_sockets.append(s)
    return s.getsockname()[1]


def paste(child, text, shown):
    """Sends `text` as a terminal pastes it: bracketed when `shown`, what the program wrote
    so far, last asked for bracketed paste."""
    if shown.rfind("\x1b[?2004h") > shown.rfind("\x1b[?2004l"):
        text = "\x1b[200~" + text + "\x1b[201~"
    child.send(text)


class JobShell:
    """An interactive shell with job control on a pseudo-terminal, running one program as
    its foreground job, so that Ctrl-Z, `fg` and the terminal settings between them are
    seen as an operator sees them. /bin/sh leaves the terminal as the stopped job left
    it; bash puts its own settings back at a stop, as the shells of most operators do."""

    PROMPT = "$ "

    def __init__(self, test, argv, env, shell="/bin/sh", rows=24, cols=100):
        args = ["--norc", "--noprofile", "-i"] if shell.endswith("bash") else ["-i"]
        self.child = pexpect.spawn(shell, args, env=dict(env, PS1=self.PROMPT),
                                   dimensions=(rows, cols), encoding="utf-8", timeout=10)
        test.addCleanup(self.child.close, True)
        self.child.expect_exact(self.PROMPT)
        self.child.send(shlex.join(argv) + "\r")
        # The command line as the terminal echoed it; what follows is the job's.
        self.child.expect_exact("\n")

    def job_pid(self):
        """The process of the running job, the shell's one child."""
        pid = self.child.pid
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = f.read().split()
            if children:
                return int(children[0])
            time.sleep(0.02)
        raise AssertionError("the job never started")

    def expect_stopped(self):
        """Waits for the shell to report the stop and prompt again; returns what the job
        wrote before the report."""
        self.child.expect(r"Stopped")
        written = self.child.before
        self.child.expect_exact(self.PROMPT)
        return written

    def fg(self):
        """Continues the job in the foreground; waits until the shell has said so."""
        self.child.send("fg\r")
        self.child.expect_exact("fg\r\n")
        self.child.expect_exact("\n")  # the shell names the job it continues

    def local_flags(self):
        # Linux ptys keep one set of settings, readable from the master side.
        return termios.tcgetattr(self.child.child_fd)[3]

    def echoes(self):
        flags = self.local_flags()
        return bool(flags & termios.ECHO) and bool(flags & termios.ICANON)


_certificate = {}


def self_signed_certificate():
    """(certificate file, key file, directory of trusted certificates): a certificate for
    the address 127.0.0.1 only, signed by its own key, made once per test process with
    the openssl program. The directory holds it under its subject hash, as OpenSSL looks
    certificates up there."""
    if not _certificate:
        folder = tempfile.mkdtemp(prefix="zun-tls-")
        atexit.register(shutil.rmtree, folder, True)
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                        "/CN=zun test", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        digest = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", cert],
                                check=True, capture_output=True, text=True).stdout.strip()
        trusted = os.path.join(folder, "trusted")
        os.makedirs(trusted)
        shutil.copy(cert, os.path.join(trusted, digest + ".0"))
        _certificate.update(cert=cert, key=key, dir=trusted)
    return _certificate["cert"], _certificate["key"], _certificate["dir"]


def refused(port):
    """The cause in the error text of a connection to a closed port on 127.0.0.1, with
    the time it took as "N ms" (see `timeless`)."""
    return f"Failed to connect to 127.0.0.1 port {port} after N ms: Connection refused"


def timeless(text):
    """The text with the times of curl's connect failures ("after 3 ms") as "after N ms"."""
    return re.sub(r" after \d+ ms", " after N ms", text)


class ShellTestCase(unittest.TestCase):
    """Each test gets its own HOME and XDG_CONFIG_HOME, so no real settings are touched."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="zun-home-")
        self.config_home = os.path.join(self.home, "xdg")
        os.makedirs(self.config_home)
        self.addCleanup(shutil.rmtree, self.home, True)

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "LANG": "C.UTF-8",
            "TERM": "xterm",
            **sanitizer_env(),
        }
        for key, value in extra.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def run_shell(self, *args, input=b"", env=None, timeout=30):
        return subprocess.run([SHELL_BIN, *args], input=input, capture_output=True,
                              env=env or self.env(), timeout=timeout)

    def start_standin(self, *routes, idle_timeout=None, tls=None):
        """Starts a REST stand-in for this test; each route is (method, path, reply), the
        reply a Reply, a body or a callable taking the request. More routes may be added
        with `.route()` later."""
        server = StandIn(idle_timeout=idle_timeout, tls=tls)
        for method, path, reply in routes:
            server.route(method, path, handler=reply if callable(reply) else lambda _r, v=reply: v)
        server.start()
        self.addCleanup(server.stop)
        return server

    def spawn(self, *args, env=None, timeout=10, codec_errors="strict"):
        """The shell on a pseudo-terminal of 24 rows and 100 columns; `codec_errors` is how
        output that is not UTF-8 is decoded."""
        child = pexpect.spawn(SHELL_BIN, list(args), env=env or self.env(), dimensions=(24, 100),
                              encoding="utf-8", codec_errors=codec_errors, timeout=timeout)
        self.addCleanup(child.close, True)
        return child
