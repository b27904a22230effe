import json
import os
import re
import stat
import unittest

from harness import Reply, ShellTestCase, closed_port, refused, self_signed_certificate, timeless

BANNER_TITLE = "  Tirel Zun Shell v0.1.1"
STATUS = {"version": "1.4.2", "uptime_secs": 10, "active_connections": 2,
          "devices_total": 12, "devices_online": 7}
# The members of a status body after `version`, for bodies that begin by hand.
REST_OF_STATUS = ',"uptime_secs":10,"active_connections":2,"devices_total":12,"devices_online":7}'


class StartupTest(ShellTestCase):
    def settings_path(self):
        return os.path.join(self.config_home, "tirel-zun", "shell.json")

    def save_settings(self, text):
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w") as f:
            f.write(text)

    def start_lines(self, proc):
        """What start-up printed: everything before the loop's hint line."""
        out = timeless(proc.stdout.decode())
        return out.split("\n  Введите help", 1)[0].split("\n")

    def test_reachable_server_prints_banner_server_and_status(self):
        server = self.start_standin(("GET", "/api/status", STATUS))
        proc = self.run_shell("--server", server.url)
        self.assertEqual(proc.returncode, 0)
        lines = self.start_lines(proc)
        self.assertEqual(lines[0], "")
        self.assertEqual(len(lines[1:6]), 5)
        self.assertTrue(all(line.strip() for line in lines[1:6]))
        self.assertEqual(lines[6:], ["", BANNER_TITLE, "", "  Сервер: " + server.url,
                                     "  Статус: ● v1.4.2, приборов: 12, онлайн: 7", ""])
        self.assertTrue(proc.stdout.decode().endswith("Выход.\n"))
        probe, = server.requests
        self.assertEqual(probe.target, "/api/status")
        self.assertIsNone(probe.header("Authorization"))
        self.assertFalse(os.path.exists(self.settings_path()))

    def test_failing_probe_is_not_connected(self):
        cases = [("closed port", None), ("404", 404), ("500", 500)]
        for name, status in cases:
            with self.subTest(name):
                if status is None:
                    url = f"http://127.0.0.1:{closed_port()}"
                else:
                    url = self.start_standin(("GET", "/api/status", Reply(status, "nope"))).url
                proc = self.run_shell("-s", url)
                self.assertEqual(proc.returncode, 0)
                self.assertIn("  Статус: ● Не удалось подключиться\n", proc.stdout.decode())

    def test_not_a_url_is_shown_and_fails_the_probe_but_keeps_the_token(self):
        saved = '{"auth_token": "t", "username": "op"}'
        self.save_settings(saved)
        proc = self.run_shell("--server", "not a url")
        out = proc.stdout.decode()
        self.assertIn("  Сервер: not a url\n  Статус: ● Не удалось подключиться\n"
                      "  ⚠ Не удалось проверить сохранённый токен: builder error\n\n", out)
        with open(self.settings_path()) as f:
            self.assertEqual(f.read(), saved)

    def test_undecodable_status_ends_with_the_error_chain(self):
        cases = [
            ("{}", "missing field `version` at line 1 column 2"),
            ("", "EOF while parsing a value at line 1 column 0"),
            ("<html>", "expected value at line 1 column 1"),
            (json.dumps(STATUS) + " {}", "trailing characters at line 1 column "
             + str(len(json.dumps(STATUS)) + 2)),
            # Placed after the repeated key, not after the line break and colon behind it.
            ('{"version":"1","version"\n:"2"' + REST_OF_STATUS,
             "duplicate field `version` at line 1 column 24"),
            # Placed after the bad byte, not at the end of its string.
            (b'{"version":"ab\xffcdefgh"' + REST_OF_STATUS.encode(),
             "invalid unicode code point at line 1 column 15"),
        ]
        for body, cause in cases:
            with self.subTest(body=body):
                server = self.start_standin(("GET", "/api/status", Reply(200, body)))
                self.save_settings('{"auth_token": "t"}')
                proc = self.run_shell("--server", server.url)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stderr.decode(), "Error: error decoding response body\n\n"
                                 "Caused by:\n    " + cause + "\n")
                out = proc.stdout.decode()
                self.assertTrue(out.endswith("  Сервер: " + server.url + "\n"), out)
                # Nothing after the probe runs: the token is not checked.
                self.assertEqual([r.path for r in server.requests], ["/api/status"])

    def test_saved_token_accepted_shows_the_user(self):
        server = self.start_standin(("GET", "/api/status", STATUS),
                                    ("GET", "/api/auth/me", {"id": "1"}))
        self.save_settings('{"auth_token": "tok-1", "username": "Оператор"}')
        proc = self.run_shell("--server", server.url)
        lines = self.start_lines(proc)
        self.assertEqual(lines[-3:], ["  Статус: ● v1.4.2, приборов: 12, онлайн: 7",
                                      "  Пользователь: Оператор", ""])
        me = server.requests_to("/api/auth/me")[0]
        self.assertEqual(me.header("Authorization"), "Bearer tok-1")

    def test_accepted_token_without_user_name_prints_nothing(self):
        server = self.start_standin(("GET", "/api/status", STATUS),
                                    ("GET", "/api/auth/me", {}))
        self.save_settings('{"auth_token": ""}')
        proc = self.run_shell("--server", server.url)
        self.assertEqual(self.start_lines(proc)[-2:],
                         ["  Статус: ● v1.4.2, приборов: 12, онлайн: 7", ""])
        self.assertEqual(server.requests_to("/api/auth/me")[0].header("Authorization"), "Bearer ")

    def test_refused_token_is_dropped_from_the_settings_file(self):
        server = self.start_standin(("GET", "/api/status", STATUS),
                                    ("GET", "/api/auth/me", Reply(401, "no")))
        self.save_settings('{"username": "op", "auth_token": "old", "extra": 1}')
        os.chmod(self.settings_path(), 0o644)
        proc = self.run_shell("--server", server.url)
        self.assertEqual(self.start_lines(proc)[-2:], ["  ⚠ Сохранённый токен недействителен", ""])
        with open(self.settings_path()) as f:
            self.assertEqual(f.read(), '{\n  "auth_token": null,\n  "username": "op"\n}')
        self.assertEqual(stat.S_IMODE(os.stat(self.settings_path()).st_mode), 0o600)
        self.assertEqual(os.listdir(os.path.dirname(self.settings_path())), ["shell.json"])

    def test_token_survives_a_check_that_did_not_reach_a_verdict(self):
        # Only a 401 says the token is bad; a server that is down or failing keeps it, and
        # the token goes with the next request.
        saved = '{"auth_token": "tok-1", "username": "op"}'
        cases = [
            ("closed port", None, "error sending request for url (http://127.0.0.1:{port}"
             "/api/auth/me): {refused}"),
            ("500", Reply(500, "down"), "HTTP 500 Internal Server Error"),
            ("503", Reply(503, ""), "HTTP 503 Service Unavailable"),
            ("403", Reply(403, "no"), "HTTP 403 Forbidden"),
            ("599", Reply(599, ""), "HTTP 599 <unknown status code>"),
        ]
        for name, reply, cause in cases:
            with self.subTest(name):
                self.save_settings(saved)
                if reply is None:
                    port = closed_port()
                    url = f"http://127.0.0.1:{port}"
                    cause = cause.format(port=port, refused=refused(port))
                else:
                    server = self.start_standin(("GET", "/api/status", STATUS),
                                                ("GET", "/api/auth/me", reply),
                                                ("GET", "/api/devices", []))
                    url = server.url
                proc = self.run_shell("--server", url, input=b"devices\n")
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(self.start_lines(proc)[-2:],
                                 ["  ⚠ Не удалось проверить сохранённый токен: " + cause, ""])
                self.assertNotIn("недействителен", proc.stdout.decode())
                with open(self.settings_path()) as f:
                    self.assertEqual(f.read(), saved)
                if reply is not None:
                    [listing] = server.requests_to("/api/devices")
                    self.assertEqual(listing.header("Authorization"), "Bearer tok-1")

    def test_a_401_to_a_request_without_the_token_is_no_verdict(self):
        """Through an http to https redirect the token stays behind, as it must: the bare
        request's 401 says nothing about the token. A 401 on the token's own origin does."""
        cert, key, _ = self_signed_certificate()
        secure = self.start_standin(("GET", "/api/auth/me", Reply(401, "no token")), tls=(cert, key))
        saved = '{"auth_token": "tok-1", "username": "op"}'
        cases = [
            (secure.url + "/api/auth/me",
             ["  ⚠ Не удалось проверить сохранённый токен: HTTP 401 Unauthorized — ответ с "
              f"{secure.url}/api/auth/me, куда токен не передаётся", ""], saved),
            ("/api/auth/me/again", ["  ⚠ Сохранённый токен недействителен", ""],
             '{\n  "auth_token": null,\n  "username": "op"\n}'),
        ]
        for location, lines, kept in cases:
            with self.subTest(location=location):
                self.save_settings(saved)
                server = self.start_standin(
                    ("GET", "/api/status", STATUS),
                    ("GET", "/api/auth/me/again", Reply(401, "")),
                    ("GET", "/api/auth/me", Reply(301, b"", [("Location", location)])))
                proc = self.run_shell("--server", server.url, env=self.env(SSL_CERT_FILE=cert))
                self.assertEqual(self.start_lines(proc)[-2:], lines)
                with open(self.settings_path()) as f:
                    self.assertEqual(f.read(), kept)
        self.assertEqual([r.header("Authorization") for r in secure.requests], [None])
        self.assertEqual(server.requests_to("/api/auth/me/again")[0].header("Authorization"),
                         "Bearer tok-1")

    def test_token_that_cannot_be_a_header_is_dropped_unsent(self):
        server = self.start_standin(("GET", "/api/status", STATUS),
                                    ("GET", "/api/auth/me", {}))
        self.save_settings('{"auth_token": "a\\nb", "username": "op"}')
        proc = self.run_shell("--server", server.url)
        self.assertEqual(self.start_lines(proc)[-2:], ["  ⚠ Сохранённый токен недействителен", ""])
        self.assertEqual(server.requests_to("/api/auth/me"), [])
        with open(self.settings_path()) as f:
            self.assertEqual(f.read(), '{\n  "auth_token": null,\n  "username": "op"\n}')

    def test_no_token_means_no_check(self):
        server = self.start_standin(("GET", "/api/status", STATUS))
        for text in ('{"username": "op"}', "[]", "{}", '["a", "b", "c"]', "not json"):
            with self.subTest(text=text):
                self.save_settings(text)
                self.run_shell("--server", server.url)
        self.assertEqual({r.path for r in server.requests}, {"/api/status"})

    def test_base_address_is_joined_without_normalising(self):
        server = self.start_standin(("GET", "//api/status", STATUS),
                                    ("GET", "//api/auth/me", {}))
        self.save_settings('{"auth_token": "x"}')
        proc = self.run_shell("--server", server.url + "/")
        self.assertIn("  Сервер: " + server.url + "/\n", proc.stdout.decode())
        self.assertEqual([r.target for r in server.requests], ["//api/status", "//api/auth/me"])

    def test_password_in_the_address_is_masked(self):
        server = self.start_standin(("GET", "/api/status", STATUS))
        url = server.url.replace("http://", "http://ops:s3cret@")
        proc = self.run_shell("--server", url)
        out = proc.stdout.decode()
        self.assertNotIn("s3cret", out)
        self.assertIn("  Сервер: " + server.url.replace("http://", "http://ops:***@") + "\n", out)

    def test_password_holding_a_delimiter_is_masked_in_every_line(self):
        # A parser ends the host part at the first "/", "?" or "#": "top" would be a port
        # and "/secret@..." a path, so the address is no URL. None of it shows.
        cases = [
            ("http://user:top/Secret@127.0.0.1:1", "http://user:***@127.0.0.1:1"),
            ("http://user:top?Secret@127.0.0.1:1", "http://user:***@127.0.0.1:1"),
            ("http://user:top#Secret@127.0.0.1:1", "http://user:***@127.0.0.1:1"),
        ]
        for url, shown in cases:
            with self.subTest(url=url):
                proc = self.run_shell("--server", url, input=b"devices\nlogin\nops\npw\n")
                out, err = proc.stdout.decode(), proc.stderr.decode()
                self.assertIn("  Сервер: " + shown + "\n", out)
                for line in (out + err).split("\n"):
                    for piece in ("Secret", "top", "12/"):
                        self.assertNotIn(piece.lower(), line.lower(), line)

    def test_an_address_that_reads_as_a_url_keeps_its_path_query_and_fragment(self):
        # An "@" after the host is no end of a user information; only the password of a
        # real one is masked, in the address line and in the requests' error lines.
        cases = [
            ("http://127.0.0.1:1/p@x", "http://127.0.0.1:1/p@x", "http://127.0.0.1:1/p@x"),
            ("http://127.0.0.1:1/?q=a:b@c", "http://127.0.0.1:1/?q=a:b@c",
             "http://127.0.0.1:1/?q=a:b@c"),
            ("http://user:Secret@127.0.0.1:1/a@b", "http://user:***@127.0.0.1:1/a@b",
             "http://127.0.0.1:1/a@b"),
            ("http://user:Secret@[::1]:1/a@b", "http://user:***@[::1]:1/a@b",
             "http://[::1]:1/a@b"),
            ("http://[::1]:1/p@x#f:g@h", "http://[::1]:1/p@x#f:g@h", None),
            # Host "user", port 12: a URL whose path holds what may have been meant as a
            # password is shown as the URL the requests go to.
            ("http://user:12/Secret@127.0.0.1:1", "http://user:12/Secret@127.0.0.1:1",
             "http://user:12/Secret@127.0.0.1:1"),
        ]
        for url, shown, requested in cases:
            with self.subTest(url=url):
                proc = self.run_shell("--server", url, input=b"devices\n")
                out, err = proc.stdout.decode(), proc.stderr.decode()
                self.assertIn("  Сервер: " + shown + "\n", out)
                if requested:
                    self.assertRegex(err, r"^  Ошибка запроса: error sending request for url \(" +
                                     re.escape(requested + "/api/devices") + r"\): [^\n]+\n$")
                if "user:Secret" in url:
                    self.assertNotIn("Secret", out + err)

    def test_address_from_the_configuration_file(self):
        server = self.start_standin(("GET", "/api/status", STATUS))
        port = server.url.rsplit(":", 1)[1]
        path = os.path.join(self.home, "server.json")
        cases = [
            ('{"api": {"host": "127.0.0.1", "port": %s}}' % port, f"http://127.0.0.1:{port}"),
            ('{"api": {"host": "0.0.0.0", "port": %s}}' % port, f"http://localhost:{port}"),
            ('{"api": {"host": "0.0.0.0 ", "port": 1}}', "http://0.0.0.0 :1"),
            ('{"api": ["0.0.0.0.0"]}', "http://0.0.0.0.0:3700"),
            ('{"api": {"port": 1, "port": 2}}', "http://localhost:3700"),
        ]
        for config, shown in cases:
            with self.subTest(config=config):
                with open(path, "w") as f:
                    f.write(config)
                proc = self.run_shell("--config-file", path)
                self.assertIn("  Сервер: " + shown + "\n", proc.stdout.decode())

    def test_default_search_and_explicit_server(self):
        proc = self.run_shell()
        self.assertIn("  Сервер: http://localhost:3700\n", proc.stdout.decode())
        user_file = os.path.join(self.config_home, "tirel-zun", "zunserver.json")
        os.makedirs(os.path.dirname(user_file), exist_ok=True)
        with open(user_file, "w") as f:
            f.write('{"api": {"host": "10.1.2.3", "port": 1}}')
        proc = self.run_shell(env=self.env(XDG_CONFIG_HOME="relative", HOME=self.home))
        self.assertIn("  Сервер: http://localhost:3700\n", proc.stdout.decode())
        proc = self.run_shell()
        self.assertIn("  Сервер: http://10.1.2.3:1\n", proc.stdout.decode())
        proc = self.run_shell("-s", "http://127.0.0.1:9", "-c", "/nonexistent/file.json")
        self.assertIn("  Сервер: http://127.0.0.1:9\n", proc.stdout.decode())

    def test_configuration_that_cannot_be_used_is_told_once(self):
        # The defaults take the file's place; the operator sees why, however the shell runs.
        broken = os.path.join(self.home, "broken.json")
        with open(broken, "w") as f:
            f.write('{"api": {"port": 70000}}')
        missing = os.path.join(self.home, "nope.json")
        hostile = os.path.join(self.home, "\x1b]0;owned\x07.json")
        default = ". Используются значения по умолчанию\n"
        unreadable = f"  ⚠ Не удалось прочитать {missing}: No such file or directory (os error 2)"
        undecodable = (f"  ⚠ Ошибка разбора конфигурации {broken}: invalid value: integer "
                       "`70000`, expected u16 at line 1 column 22")
        cases = [
            (["-c", missing], unreadable + default),
            (["--config-file", broken], undecodable + default),
            (["-c", self.home], f"  ⚠ Не удалось прочитать {self.home}: "),
            (["-c", hostile], f"  ⚠ Не удалось прочитать {self.home}/\ufffd]0;owned\ufffd.json: "),
            # A batch mode starts the same way, and ends as it would have.
            (["-c", missing, "--import-devices", missing], unreadable + default),
        ]
        for args, first in cases:
            with self.subTest(args=args):
                proc = self.run_shell(*args)
                err = proc.stderr.decode()
                self.assertTrue(err.startswith(first), err)
                self.assertEqual(err.count("  ⚠ "), 1, err)
                self.assertNotIn("\x1b", err)
                self.assertIn("  Сервер: http://localhost:3700\n", proc.stdout.decode())
        proc = self.run_shell("-c", missing, env=self.env(CLICOLOR_FORCE="1"))
        self.assertTrue(proc.stderr.decode().startswith("  \x1b[33m⚠\x1b[0m Не удалось прочитать "))

    def test_a_configuration_loaded_or_not_looked_for_says_nothing(self):
        server = self.start_standin(("GET", "/api/status", STATUS))
        path = os.path.join(self.home, "server.json")
        with open(path, "w") as f:
            f.write('{"api": {"host": "127.0.0.1", "port": %s}}' % server.url.rsplit(":", 1)[1])
        for args in (["-c", path], [], ["-s", server.url, "-c", "/nonexistent/file.json"]):
            with self.subTest(args=args):
                proc = self.run_shell(*args)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(proc.stderr.decode(), "")

    def test_a_broken_file_of_the_default_search_is_told_and_ends_the_search(self):
        user_file = os.path.join(self.config_home, "tirel-zun", "zunserver.json")
        os.makedirs(os.path.dirname(user_file))
        with open(user_file, "wb") as f:
            f.write(b"\xef\xbb\xbf{}")
        proc = self.run_shell()
        self.assertEqual(proc.stderr.decode(),
                         f"  ⚠ Ошибка разбора конфигурации {user_file}: expected value at line 1 "
                         "column 1. Используются значения по умолчанию\n")
        self.assertIn("  Сервер: http://localhost:3700\n", proc.stdout.decode())

    def test_prompt_colour_follows_the_token_check(self):
        for status, colour in ((200, "32"), (401, "33")):
            with self.subTest(status=status):
                server = self.start_standin(("GET", "/api/status", STATUS),
                                            ("GET", "/api/auth/me", Reply(status, "{}")))
                self.save_settings('{"auth_token": "t"}')
                child = self.spawn("--server", server.url)
                child.expect_exact("\x1b[1;" + colour + "mzun>")
                child.sendline("exit")
                child.expect_exact("Выход.")
                child.expect(pexpect_eof())
                child.close()
                self.assertEqual(child.exitstatus, 0)


def pexpect_eof():
    import pexpect
    return pexpect.EOF


if __name__ == "__main__":
    unittest.main()
