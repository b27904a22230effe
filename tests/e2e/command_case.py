"""Runs operator commands through the real shell against the REST stand-in.

Pipe-driven: the command lines go to standard input, one per line, and what the commands
print is the part of standard output after the loop's hint and before "Выход."."""

import os

from harness import ShellTestCase, closed_port, refused, timeless  # noqa: F401 - the tests import them from here

HINT = "  Введите help для списка команд\n\n"
BYE = "Выход.\n"
TOKEN = "tok-123"


def commands_part(stdout):
    text = stdout.decode("utf-8")
    start = text.find(HINT)
    assert start >= 0, "no hint line in: %r" % text
    text = text[start + len(HINT):]
    assert text.endswith(BYE), "no closing line in: %r" % text
    return text[:-len(BYE)]


LOGIN_LINES = ["login", "admin", "pw"]
LOGIN_OUT = "\n  Пользователь:   Пароль:   ✓ Авторизован как admin\n\n"


def auth_reply(token=TOKEN, username="admin"):
    return {"token": token, "expires_at": "2026-05-01T00:00:00Z",
            "user": {"id": "u1", "username": username, "created_at": "2026-01-01T00:00:00Z"}}


class CommandTestCase(ShellTestCase):
    def settings_path(self):
        return os.path.join(self.config_home, "tirel-zun", "shell.json")

    def allow_login(self, server, token=TOKEN):
        """Lets `run_commands(..., logged_in=True)` take a token through the login command."""
        server.route("POST", "/api/auth/login", body=auth_reply(token))

    def run_commands(self, url, *lines, env=None, logged_in=False):
        """Returns (what the commands printed on stdout, all of stderr). With `logged_in`
        the commands run after a successful login, whose own lines are left out."""
        if logged_in:
            lines = LOGIN_LINES + list(lines)
        data = "".join(line + "\n" for line in lines).encode("utf-8")
        proc = self.run_shell("--server", url, input=data, env=env)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        out = commands_part(proc.stdout)
        if logged_in:
            self.assertTrue(out.startswith(LOGIN_OUT), out)
            out = out[len(LOGIN_OUT):]
        return out, proc.stderr.decode("utf-8")
