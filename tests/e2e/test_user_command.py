"""The `user` command against the REST stand-in: usage texts, the listing and `set-role`
through pipes (standard output and standard error apart), and creating, deleting and
resetting a password with the inputs, the role menu and the confirmation on a
pseudo-terminal. Every change is checked by the body the server received."""

import io
import os
import re
import unittest

from admin_case import (ADMIN, FETCH_FAILURES, IVAN, OLGA, STAMP, AdminCase, Reply, role,
                        user)
from harness import dropped_on_connection
from screen import Screen

USAGE = ("\n"
         "  user <команда> [args]\n"
         "\n"
         "  Команды:\n"
         "    list                          — список пользователей\n"
         "    create                       — создать пользователя\n"
         "    delete <username>             — удалить\n"
         "    set-role <username> <role|--clear>    — назначить/снять роль\n"
         "    reset-password <username>    — сбросить пароль\n"
         "\n")

DOWN, ENTER = "\x1b[B", "\r"
CTRL_U, CTRL_W, BACKSPACE = "\x15", "\x17", "\x7f"


def assigned(username, role_name):
    return user("u-" + username, username, role_id=None, role_name=role_name)


class UserThroughPipesTest(AdminCase):
    def test_usage_page_for_no_word_and_unknown_words(self):
        self.serve()
        for words in ("user", "user LIST", "user ls-all", "user Set-Role ivan -"):
            with self.subTest(words=words):
                out, err = self.piped(words)
                self.assertEqual((out, err), (USAGE, ""))
        self.assertEqual(self.sent(), [])
        out, _ = self.piped("user", CLICOLOR_FORCE="1")
        self.assertIn("    \x1b[36mset-role\x1b[0m \x1b[2m<username>\x1b[0m"
                      " \x1b[2m<role|--clear>\x1b[0m    — назначить/снять роль\n", out)

    def test_usage_lines(self):
        self.serve()
        cases = [
            ("user delete", "Использование: user delete <username>"),
            ("user rm", "Использование: user delete <username>"),
            ("user set-role", "Использование: user set-role <username> <role|--clear>"),
            ("user set-role ivan", "Использование: user set-role <username> <role|--clear>"),
            ("user reset-password", "Использование: user reset-password <username>"),
        ]
        for words, usage in cases:
            with self.subTest(words=words):
                out, err = self.piped(words)
                self.assertEqual((out, err), ("", f"  {usage}\n"))
        _, err = self.piped("user rm", CLICOLOR_FORCE="1")
        self.assertEqual(err, "  \x1b[31mИспользование: user delete <username>\x1b[0m\n")
        self.assertEqual(self.sent(), [])

    def test_list(self):
        # The count is the server's total, not the number of entries.
        self.serve(users={"users": [IVAN, OLGA], "total": 7})
        for words in ("user list", "user ls x"):
            out, err = self.piped(words)
            self.assertEqual(err, "")
            self.assertEqual(out, "\n"
                                  "  Пользователи: (всего: 7)\n"
                                  "    ivan  [operator]  Иван Петров  u-ivan\n"
                                  "    olga  [—]  —  u-olga\n"
                                  "\n")
        out, _ = self.piped("user list", CLICOLOR_FORCE="1")
        self.assertIn("  \x1b[1mПользователи:\x1b[0m (всего: \x1b[36m7\x1b[0m)\n", out)
        self.assertIn("    \x1b[1;36molga\x1b[0m  \x1b[35m[—]\x1b[0m  \x1b[2m—\x1b[0m"
                      "  \x1b[2mu-olga\x1b[0m\n", out)
        self.assert_bearer()

    def test_empty_list_and_failures(self):
        cases = [
            ({"users": [], "total": 0}, "\n  Пользователи: (всего: 0)\n  Нет пользователей\n\n",
             ""),
            (Reply(500, "boom"), "", "  Ошибка: HTTP 500 Internal Server Error — boom\n"),
            ([IVAN], "", "  Ошибка парсинга: error decoding response body\n"),
        ]
        for reply, out_expected, err_expected in cases:
            with self.subTest(reply=reply):
                self.reset()
                self.serve(("GET", "/api/users", reply))
                self.assertEqual(self.piped("user list"), (out_expected, err_expected))

    def test_set_role(self):
        self.serve(("PUT", "/api/users/u-ivan/role", assigned("ivan", "viewer")))
        out, err = self.piped("user set-role ivan viewer extra")
        self.assertEqual((out, err), ("  ✓ ivan → роль: viewer\n", ""))
        self.assertEqual(self.sent(), [("GET", "/api/users", None), ("GET", "/api/roles", None),
                                       ("PUT", "/api/users/u-ivan/role", {"role_id": "r-view"})])
        self.assert_bearer()

    def test_set_role_to_a_system_role_sends_its_id(self):
        self.serve(("PUT", "/api/users/u-olga/role", assigned("olga-srv", "admin")))
        out, _ = self.piped("user set-role olga admin")
        self.assertEqual(out, "  ✓ olga-srv → роль: admin\n")
        self.assertEqual(self.sent()[-1][2], {"role_id": ADMIN["id"]})

    def test_clearing_the_role(self):
        self.serve(("PUT", "/api/users/u-ivan/role", assigned("ivan", None)))
        for word in ("-", "--clear"):
            with self.subTest(word=word):
                self.server.requests.clear()
                out, err = self.piped(f"user set-role ivan {word}")
                self.assertEqual((out, err), ("  ✓ ivan → роль: —\n", ""))
                self.assertEqual(self.sent(), [("GET", "/api/users", None),
                                               ("PUT", "/api/users/u-ivan/role",
                                                {"role_id": None})])

    def test_set_role_lookups(self):
        self.serve(("PUT", "*", assigned("ivan", None)))
        out, err = self.piped("user set-role nobody viewer", "user set-role ivan --CLEAR",
                              "user set-role Ivan -")
        self.assertEqual(out, "")
        self.assertEqual(err, "  Пользователь не найден: nobody\n"
                              "  Роль не найдена: --CLEAR\n"
                              "  Пользователь не найден: Ivan\n")
        # The unknown user stops before the roles are asked for.
        self.assertEqual([p for _, p, _ in self.sent()],
                         ["/api/users", "/api/users", "/api/roles", "/api/users"])
        _, err = self.piped("user set-role x -", CLICOLOR_FORCE="1")
        self.assertEqual(err, "  \x1b[31mПользователь не найден:\x1b[0m x\n")

    def test_user_lookup_failures(self):
        # Every way the lookup fails has its line, and the sub-command ends there.
        decode = r"  Ошибка парсинга: error decoding response body\n"
        cases = [
            ("refused", Reply(401, "who?"), re.escape("  Ошибка: HTTP 401 Unauthorized — who?\n")),
            ("negative total", {"users": [IVAN], "total": -1}, decode),
            ("user without dates", {"users": [{"id": "u", "username": "ivan"}], "total": 1},
             decode),
        ] + FETCH_FAILURES
        for case, reply, line in cases:
            with self.subTest(case=case):
                self.reset()
                self.serve(("GET", "/api/users", reply))
                out, err = self.piped("user set-role ivan -", "user delete ivan",
                                      "user reset-password ivan")
                self.assertEqual(out, "")
                self.assertRegex(err, f"^(?:{line}){{3}}$")
                self.assertEqual({p for _, p, _ in self.sent()}, {"/api/users"})
        self.reset()
        self.serve(("GET", "/api/users", Reply(raw=b"")))
        _, err = self.piped("user delete ivan", CLICOLOR_FORCE="1")
        self.assertTrue(err.startswith("  \x1b[31mОшибка соединения:\x1b[0m "), err)

    def test_role_lookup_failures_of_set_role(self):
        for case, reply, line in FETCH_FAILURES:
            with self.subTest(case=case):
                self.reset()
                self.serve(("GET", "/api/roles", reply))
                out, err = self.piped("user set-role ivan viewer")
                self.assertEqual(out, "")
                self.assertRegex(err, f"^{line}$")
                self.assertNotIn("PUT", {m for m, _, _ in self.sent()})

    def test_set_role_reply_failures(self):
        lost = ("  Ошибка соединения: error sending request for url "
                f"({self.server.url}/api/users/u-ivan/role): connection closed before the "
                "reply; the request may have reached the server\n")
        cases = [
            (Reply(409, "taken"), "  Ошибка: HTTP 409 Conflict — taken\n"),
            (Reply(200, {"id": "u-ivan"}), "  Ошибка парсинга: error decoding response body\n"),
            # The server reads the change and goes away without a word: it is not sent again.
            (dropped_on_connection(1), lost),
        ]
        for reply, expected in cases:
            with self.subTest(reply=reply):
                self.reset()
                self.serve(("PUT", "/api/users/u-ivan/role", reply))
                self.assertEqual(self.piped("user set-role ivan -"), ("", expected))
                self.assertEqual([m for m, _, _ in self.sent()], ["GET", "PUT"])

    def test_user_id_is_one_path_segment(self):
        odd = {"users": [user("../roles/r-admin?x=1#y", "odd"), user("..", "dots"),
                         user("a b/c", "spaced")], "total": 3}
        self.serve(("PUT", "*", assigned("x", None)), users=odd)
        self.piped("user set-role odd -", "user set-role dots -", "user set-role spaced -")
        self.assertEqual([t for m, t, _ in self.sent() if m == "PUT"],
                         ["/api/users/..%2Froles%2Fr-admin%3Fx%3D1%23y/role",
                          "/api/users/%2E%2E/role", "/api/users/a%20b%2Fc/role"])

    def test_without_a_terminal_nothing_is_changed(self):
        # The inputs and the confirmation fail: the refused delete is cancelled, the others
        # say why they end.
        self.serve()
        out, err = self.piped("user create", "user delete olga", "user reset-password olga")
        self.assertEqual((out, err), ("  Отменено\n", "  Ошибка: нужен терминал\n" * 2))
        self.assertEqual([m + " " + p for m, p, _ in self.sent()],
                         ["GET /api/users", "GET /api/users"])


    def test_without_a_controlling_terminal_the_commands_say_why(self):
        self.serve()
        out, err = self.detached("user create", "user delete olga", "user reset-password olga")
        self.assertEqual((out, err), ("  Отменено\n", "  Ошибка: нужен терминал\n" * 2))
        self.assertEqual([m for m, _, _ in self.sent()], ["GET", "GET"])


class UserOnTerminalTest(AdminCase):
    def test_a_user_without_an_id_is_never_sent_a_request(self):
        # On a terminal, where the confirmation and the password input would go on to the
        # request.
        self.serve(users={"users": [user("", "nobody")], "total": 1})
        child = self.terminal()
        for words in ("user delete nobody", "user rm nobody", "user set-role nobody -",
                      "user set-role nobody operator", "user reset-password nobody"):
            with self.subTest(words=words):
                self.command(child, words)
                out = self.until_prompt(child)
                self.assertIn("  Ошибка: у пользователя nobody пустой id — запрос не отправлен\n",
                              out)
        self.assertEqual(self.sent(), [("GET", "/api/users", None)] * 5)
        self.leave(child)

    def test_create_with_a_role(self):
        self.serve(("POST", "/api/users", user("u-nina", "nina-srv")))
        child = self.terminal()
        self.command(child, "user create")
        child.expect_exact("Username")
        child.send(ENTER)
        child.send("nina" + ENTER)
        child.expect_exact("Display name (Enter — пропустить)")
        child.send("   " + ENTER)
        child.expect_exact("Пароль (мин. 6)")
        child.send("secret1" + ENTER)
        child.expect_exact("Подтвердите")
        child.send("secret2" + ENTER)
        child.expect_exact("Пароли не совпадают")
        child.expect_exact("Пароль (мин. 6)")
        child.send(ENTER)  # an empty password is not taken
        child.send("secret1" + ENTER)
        child.expect_exact("Подтвердите")
        child.send("secret1" + ENTER)
        child.expect_exact("Роль")
        for text in ("(без роли)", "admin [system]", "operator", "viewer"):
            child.expect_exact(text)
        child.send(DOWN + ENTER)
        out = self.until_prompt(child)
        self.assertIn("  ✓ Создан nina-srv (id=u-nina)\n", out)
        self.assertEqual(self.sent(), [("GET", "/api/roles", None), ("POST", "/api/users", {
            "username": "nina", "password": "secret1", "display_name": None,
            "role_id": "r-admin"})])
        self.assertNotIn("secret", out)
        self.assert_bearer()
        self.leave(child)

    def test_a_role_name_with_a_line_break_stays_on_its_row(self):
        # Drawn as it is, the name would put a second "admin" under the cursor.
        forged = role("r-fake", "Оператор\n❯ Администратор системы [system]")
        self.serve(("POST", "/api/users", user("u-n", "n")), roles=[ADMIN, forged])
        child = self.terminal()
        child.logfile_read = io.StringIO()
        self.command(child, "user create")
        for prompt, answer in (("Username", "n"), ("Display name", ""), ("Пароль", "pw"),
                               ("Подтвердите", "pw")):
            child.expect_exact(prompt)
            child.send(answer + ENTER)
        child.expect_exact("Оператор ❯ Администратор системы [system]")
        screen = Screen(24, 100).feed(child.logfile_read.getvalue())
        self.assertEqual(screen.lines()[-4:], ["? Роль ›", "❯ (без роли)", "  admin [system]",
                                               "  Оператор ❯ Администратор системы [system]"])
        child.send(DOWN + DOWN + ENTER)
        out = self.until_prompt(child)
        self.assertIn("✔ Роль · Оператор ❯ Администратор системы [system]\n", out)
        self.assertEqual(self.sent()[-1][2]["role_id"], "r-fake")
        self.leave(child)

    def test_answers_that_are_not_utf8_send_nothing(self):
        self.serve(("POST", "/api/users", user("u-n", "n")))
        child = self.terminal(codec_errors="replace")  # the text input echoes the bytes
        self.command(child, "user create")
        child.expect_exact("Username")
        os.write(child.child_fd, b"ni\xffna" + ENTER.encode())
        failure = "  Ошибка: stream did not contain valid UTF-8\n"
        self.assertTrue(self.until_prompt(child).endswith(failure))
        self.command(child, "user create")
        child.expect_exact("Username")
        child.send("nina" + ENTER)
        child.expect_exact("Display name")
        os.write(child.child_fd, b"\xff" + ENTER.encode())  # skipped, as a failed input
        child.expect_exact("Пароль")
        os.write(child.child_fd, b"secret\xfe" + ENTER.encode())
        out = self.until_prompt(child)
        self.assertNotIn("Подтвердите", out)
        self.assertTrue(out.endswith(failure), out)
        self.assertEqual(self.sent(), [])
        self.leave(child)

    def test_create_with_editing_keys(self):
        self.serve(("POST", "/api/users", user("u-nina", "nina")))
        child = self.terminal()
        self.command(child, "user create")
        child.expect_exact("Username")
        child.send("old name" + CTRL_W + CTRL_W + "nina" + ENTER)
        child.expect_exact("Display name")
        child.send("Нина X" + BACKSPACE + "П." + ENTER)
        password = "wrongё" + CTRL_U + "абвгдж" + BACKSPACE + "z" + ENTER
        child.expect_exact("Пароль (мин. 6)")
        child.send(password)
        child.expect_exact("Подтвердите")
        child.send(password)
        child.expect_exact("(без роли)")
        child.send(ENTER)
        out = self.until_prompt(child)
        self.assertIn("  ✓ Создан nina (id=u-nina)\n", out)
        self.assertEqual(self.sent()[-1], ("POST", "/api/users", {
            "username": "nina", "password": "абвгдz", "display_name": "Нина П.",
            "role_id": None}))
        self.leave(child)

    def create_without_menu(self, roles_reply, display_name="", choose=None):
        self.serve(("GET", "/api/roles", roles_reply), ("POST", "/api/users", user("u-n", "n")))
        child = self.terminal()
        self.command(child, "user add")
        child.expect_exact("Username")
        child.send("n" + ENTER)
        child.expect_exact("Display name")
        child.send(display_name + ENTER)
        child.expect_exact("Пароль")
        child.send("pw" + ENTER)
        child.expect_exact("Подтвердите")
        child.send("pw" + ENTER)
        if choose is not None:
            child.expect_exact(choose)
            child.send(ENTER)
        out = self.until_prompt(child)
        self.leave(child)
        return out

    def test_create_when_the_roles_are_refused(self):
        out = self.create_without_menu(Reply(403, "no roles for you"), " Нина  П. ")
        self.assertIn("  Ошибка: HTTP 403 Forbidden — no roles for you\n", out)
        self.assertIn("  ✓ Создан n (id=u-n)\n", out)
        self.assertNotIn("(без роли)", out)
        self.assertEqual(self.sent()[-1][2], {"username": "n", "password": "pw",
                                              "display_name": " Нина  П. ", "role_id": None})

    def test_create_when_the_role_list_cannot_be_had(self):
        spoilt = ("unknown permission key", [role("r", "x", ["devices:fly"])],
                  r"  Ошибка парсинга: error decoding response body\n")
        for case, reply, line in FETCH_FAILURES + [spoilt]:
            with self.subTest(case=case):
                self.reset()
                out = self.create_without_menu(reply)
                self.assertRegex(out, f"\n{line}  ✓ Создан n \\(id=u-n\\)\n$")
                self.assertNotIn("(без роли)", out)
                self.assertEqual(self.sent()[-1], ("POST", "/api/users", {
                    "username": "n", "password": "pw", "display_name": None, "role_id": None}))

    def test_create_against_a_server_without_roles(self):
        self.create_without_menu([], choose="(без роли)")
        self.assertEqual(self.sent()[-1][2]["role_id"], None)

    def test_delete_after_confirmation(self):
        self.serve(("DELETE", "/api/users/u-olga", Reply(204)))
        child = self.terminal()
        self.command(child, "user delete olga")
        child.expect_exact("Удалить пользователя olga?")
        child.send(ENTER)
        out = self.until_prompt(child)
        self.assertIn("  Отменено\n", out)
        self.command(child, "user rm olga")
        child.expect_exact("Удалить пользователя olga?")
        child.send("y")
        out = self.until_prompt(child)
        self.assertIn("  ✓ Удалён olga\n", out)
        self.assertEqual([(m, p) for m, p, _ in self.sent()], [
            ("GET", "/api/users"), ("GET", "/api/users"), ("DELETE", "/api/users/u-olga")])
        self.assert_bearer()
        self.leave(child)

    def reset_password(self, child, password):
        """`user reset-password ivan` with `password` typed at both hidden inputs; what the
        shell wrote until the next prompt."""
        self.command(child, "user reset-password ivan")
        child.expect_exact("Новый пароль")
        child.send(password + ENTER)
        child.expect_exact("Подтвердите")
        child.send(password + ENTER)
        return self.until_prompt(child)

    def test_reset_password(self):
        self.serve(("PATCH", "/api/users/u-ivan", Reply(204)))
        child = self.terminal()
        out = self.reset_password(child, "n3w-pass")
        self.assertIn("  ✓ Пароль для ivan обновлён\n", out)
        self.assertNotIn("n3w", out)
        self.assertEqual(self.sent()[-1], ("PATCH", "/api/users/u-ivan",
                                           {"display_name": None, "password": "n3w-pass"}))
        # The terminal echoes again once the hidden input is done.
        child.send("user bogus")
        child.expect_exact("user bogus")
        child.send(ENTER)
        self.until_prompt(child)
        self.leave(child)

    def test_password_with_blanks_set_then_used_to_log_in(self):
        self.serve(("PATCH", "/api/users/u-ivan", Reply(204)),
                   ("POST", "/api/auth/login", {
                       "token": "t2", "expires_at": STAMP,
                       "user": {"id": "u-ivan", "username": "ivan", "created_at": STAMP}}))
        child = self.terminal()
        for password in ("  pass word ", "plain-pass"):
            with self.subTest(password=password):
                self.reset_password(child, password)
                self.command(child, "login")
                child.expect_exact("Пользователь")
                child.send(" ivan " + ENTER)
                child.expect_exact("Пароль")
                child.send(password + ENTER)
                self.assertIn("✓ Авторизован как ivan", self.until_prompt(child))
                patch, login = [body for _, _, body in self.sent()[-2:]]
                self.assertEqual(patch["password"], password)
                self.assertEqual(login, {"username": "ivan", "password": password})
        self.leave(child)

    def test_reset_password_refused(self):
        self.serve(("PATCH", "/api/users/u-ivan", Reply(400, "too short")))
        child = self.terminal()
        out = self.reset_password(child, "abc")
        self.assertIn("  Ошибка: HTTP 400 Bad Request — too short\n", out)
        self.assertNotIn("✓", out)
        self.leave(child)

    def test_ctrl_c_in_the_hidden_input_ends_the_shell_and_restores_the_terminal(self):
        self.serve()
        child = self.terminal_under_sh()
        child.send("user reset-password ivan\r")
        child.expect_exact("Новый пароль")
        child.send("half")
        child.send("\x03")
        self.assert_interrupted(child)
        self.assertEqual([m for m, _, _ in self.sent()], ["GET"])


if __name__ == "__main__":
    unittest.main()
