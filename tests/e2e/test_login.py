"""login: the request it sends and the session's new token."""

import io
import json
import os
import unittest

from command_case import TOKEN, CommandTestCase, auth_reply, closed_port, refused, timeless
from harness import SHELL_BIN, JobShell, Reply, dropped_on_connection

AUTH = auth_reply("new-tok", "Оператор")
PROMPTS = "\n  Пользователь:   Пароль: "


class LoginTest(CommandTestCase):
    def test_success_replaces_the_token(self):
        server = self.start_standin(("GET", "/api/devices", []))
        replies = [auth_reply("old-tok"), AUTH]
        server.route("POST", "/api/auth/login", handler=lambda _r: replies.pop(0))
        out, err = self.run_commands(server.url, "login", "admin", "pw", "devices",
                                     "login extra", "  оператор \t", " s3 cret ", "devices")
        self.assertEqual(out, PROMPTS + "  ✓ Авторизован как admin\n\n  Приборов нет.\n"
                         + PROMPTS + "  ✓ Авторизован как Оператор\n\n  Приборов нет.\n")
        self.assertEqual(err, "")
        first, second = server.requests_to("/api/auth/login")
        # The user name is trimmed, the password goes as typed.
        self.assertEqual(second.body, '{"username":"оператор","password":" s3 cret "}'.encode())
        self.assertEqual(second.header("Content-Type"), "application/json")
        # A held token never goes with a login.
        self.assertIsNone(second.header("Authorization"))
        self.assertEqual([r.header("Authorization") for r in server.requests_to("/api/devices")],
                         ["Bearer old-tok", "Bearer new-tok"])
        # The file holds exactly the last token and the reply's user name.
        with open(self.settings_path(), encoding="utf-8") as f:
            self.assertEqual(f.read(), '{\n  "auth_token": "new-tok",\n'
                                       '  "username": "Оператор"\n}')
        self.assertEqual(os.stat(self.settings_path()).st_mode & 0o777, 0o600)

    def test_failures_keep_the_session(self):
        server = self.start_standin(("GET", "/api/devices", []))
        replies = [auth_reply(), Reply(401, ""), Reply(409, "taken\n"),
                   Reply(200, {"user": AUTH["user"], "expires_at": AUTH["expires_at"]}),
                   Reply(200, "garbage")]
        server.route("POST", "/api/auth/login", handler=lambda _r: replies.pop(0))
        lines = []
        for _ in range(4):
            lines += ["login", "admin", "pw"]
        out, err = self.run_commands(server.url, *lines, "devices", logged_in=True)
        self.assertEqual(out, PROMPTS * 4 + "  Приборов нет.\n")
        self.assertEqual(err, "  Ошибка: HTTP 401 Unauthorized — \n"
                              "  Ошибка: HTTP 409 Conflict — taken\n\n"
                              "  Ошибка: error decoding response body\n"
                              "  Ошибка: error decoding response body\n")
        [listing] = server.requests_to("/api/devices")
        self.assertEqual(listing.header("Authorization"), "Bearer " + TOKEN)
        with open(self.settings_path(), encoding="utf-8") as f:
            self.assertEqual(json.load(f), {"auth_token": TOKEN, "username": "admin"})

    def test_password_line_end_is_the_only_thing_taken_off(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH))
        proc = self.run_shell("--server", server.url,
                              input=b"login\nadmin\n\tpw \r\nlogin\nadmin\npw\r\n")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual([r.json()["password"] for r in server.requests_to("/api/auth/login")],
                         ["\tpw ", "pw"])

    def test_empty_fields_send_nothing(self):
        server = self.start_standin()
        out, err = self.run_commands(server.url, "login", "   ", "pw", "login", "admin", "\t")
        self.assertEqual(out, PROMPTS * 2)
        self.assertEqual(err, "  Пустые поля.\n" * 2)
        self.assertEqual(server.requests_to("/api/auth/login"), [])
        self.assertFalse(os.path.exists(self.settings_path()))

    def test_fields_that_are_not_utf8_are_empty_ones(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH))
        proc = self.run_shell("--server", server.url,
                              input=b"login\nad\xffmin\npw\nlogin\nadmin\np\xfe\xffw\n")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stderr.decode(), "  Пустые поля.\n" * 2)
        self.assertEqual(server.requests_to("/api/auth/login"), [])

    def test_unwritable_settings_still_log_in_and_say_so(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH),
                                    ("GET", "/api/devices", []))
        # The settings directory cannot be made: a file stands in its place.
        with open(os.path.join(self.config_home, "tirel-zun"), "w") as f:
            f.write("x")
        out, err = self.run_commands(server.url, "login", "admin", "pw", "devices")
        self.assertEqual(out, PROMPTS + "  ✓ Авторизован как Оператор\n\n  Приборов нет.\n")
        self.assertEqual(err, "  ⚠ Токен не сохранён в " + self.settings_path()
                         + ": Not a directory (os error 20)\n")
        [listing] = server.requests_to("/api/devices")
        self.assertEqual(listing.header("Authorization"), "Bearer new-tok")
        with open(os.path.join(self.config_home, "tirel-zun")) as f:
            self.assertEqual(f.read(), "x")

    def test_settings_warning_is_yellow(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH))
        with open(os.path.join(self.config_home, "tirel-zun"), "w") as f:
            f.write("x")
        proc = self.run_shell("--server", server.url, input=b"login\nadmin\npw\n",
                              env=self.env(CLICOLOR_FORCE="1"))
        err = proc.stderr.decode()
        self.assertTrue(err.startswith("  \x1b[33m⚠\x1b[0m Токен не сохранён в "), err)

    def test_next_run_starts_with_the_saved_token(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH),
                                    ("GET", "/api/devices", []),
                                    ("GET", "/api/auth/me", AUTH["user"]))
        self.run_commands(server.url, "login", "admin", "pw")
        self.run_commands(server.url, "devices")
        [listing] = server.requests_to("/api/devices")
        self.assertEqual(listing.header("Authorization"), "Bearer new-tok")

    def test_transport_failure(self):
        port = closed_port()
        url = "http://127.0.0.1:%d" % port
        _, err = self.run_commands(url, "login", "admin", "pw")
        self.assertEqual(timeless(err), "  Ошибка: error sending request for url "
                                        f"({url}/api/auth/login): {refused(port)}\n")

    def test_a_login_whose_connection_dies_before_the_reply_is_sent_once(self):
        server = self.start_standin(("POST", "/api/auth/login", dropped_on_connection(1, AUTH)))
        out, err = self.run_commands(server.url, "login", "admin", "pw")
        self.assertEqual(out, PROMPTS)
        self.assertEqual(err, "  Ошибка: error sending request for url "
                              f"({server.url}/api/auth/login): connection closed before the "
                              "reply; the request may have reached the server\n")
        [status, login] = server.requests
        # It went on the connection of the start-up's status probe, and nowhere else.
        self.assertEqual((login.path, login.client), ("/api/auth/login", status.client))
        self.assertFalse(os.path.exists(self.settings_path()))

    def test_a_redirect_elsewhere_never_gets_the_password(self):
        # The same machine under another name is another host to the shell.
        elsewhere = self.start_standin(("POST", "/api/auth/login", AUTH))
        server = self.start_standin()
        for code in (307, 308):
            server.route("POST", "/api/auth/login", code, b"",
                         [("Location", "http://localhost:%d/api/auth/login" % elsewhere.port)])
            with self.subTest(code=code):
                out, err = self.run_commands(server.url, "login", "admin", "hunter2")
                self.assertEqual(out, PROMPTS)
                # Where it points, so that the operator sees which address to use.
                self.assertEqual(err, "  Ошибка: error following redirect for url "
                                      f"({server.url}/api/auth/login): redirect to "
                                      f"http://localhost:{elsewhere.port}/api/auth/login "
                                      "refused: another scheme, host or port\n")
                self.assertEqual(elsewhere.requests, [])
                self.assertFalse(os.path.exists(self.settings_path()))
            server.routes.clear()

    def test_terminal_hides_password_and_prompt_turns_green(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH))
        child = self.spawn("--server", server.url)
        child.logfile_read = io.StringIO()
        child.expect_exact("\x1b[1;33mzun>")
        child.sendline("login")
        child.expect_exact("Пользователь")
        child.sendline("admin")
        child.expect_exact("Пароль")
        child.sendline("hunter2")
        child.expect_exact("Авторизован как")
        child.expect_exact("\x1b[1;32mzun>")
        child.sendline("exit")
        child.expect_exact("Выход.")
        self.assertNotIn("hunter2", child.logfile_read.getvalue())
        [req] = server.requests_to("/api/auth/login")
        self.assertEqual(req.json(), {"username": "admin", "password": "hunter2"})


    def test_editing_keys_at_the_password(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH))
        child = self.spawn("--server", server.url, env=self.env(NO_COLOR="1"))
        for typed, sent in (("adm\x15admin", "admin"), ("pass wrong\x17\x7f", "pass")):
            with self.subTest(typed=typed):
                child.expect_exact("zun> ")
                child.send("login\r")
                child.expect_exact("Пользователь")
                child.send("admin\r")
                child.expect_exact("Пароль")
                child.send(typed + "\r")
                child.expect_exact("Авторизован как")
                self.assertEqual(server.requests_to("/api/auth/login")[-1].json()["password"],
                                 sent)
        child.sendline("exit")
        child.expect_exact("Выход.")

    def test_stop_at_the_password_and_continue(self):
        server = self.start_standin(("POST", "/api/auth/login", AUTH))
        job = JobShell(self, [SHELL_BIN, "--server", server.url], self.env(NO_COLOR="1"))
        child = job.child
        child.expect_exact("zun> ")
        child.send("login\r")
        child.expect_exact("Пользователь")
        child.send("admin\r")
        child.expect_exact("Пароль")
        child.send("hun\x1a")
        job.expect_stopped()
        self.assertTrue(job.echoes())
        job.fg()
        child.expect_exact("  Пароль: ")
        self.assertFalse(job.echoes())
        child.send("ter2\r")
        child.expect_exact("Авторизован как")
        child.expect_exact("zun> ")
        self.assertNotIn("ter2", child.before)
        [req] = server.requests_to("/api/auth/login")
        self.assertEqual(req.json(), {"username": "admin", "password": "hunter2"})
        child.send("exit\r")
        child.expect_exact("Выход.")


if __name__ == "__main__":
    unittest.main()
