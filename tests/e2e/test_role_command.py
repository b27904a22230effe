"""The `role` command against the REST stand-in: usage texts, the listing and the role
page through pipes (standard output and standard error apart), and creating, editing and
deleting with the permission picker and the confirmation on a pseudo-terminal. Every
change is checked by the body the server received."""

import os
import re
import unittest

from admin_case import (ADMIN, CATALOGUE, FETCH_FAILURES, OPERATOR, ROLES, VIEWER, AdminCase,
                        Reply, catalogue, item, role)
from harness import closed_port, paste, refused, timeless

USAGE = ("\n"
         "  role <команда> [args]\n"
         "\n"
         "  Команды:\n"
         "    list                  — список ролей\n"
         "    show <name>      — детали роли\n"
         "    create <name>    — создать\n"
         "    edit <name>      — редактировать permissions\n"
         "    delete <name>    — удалить\n"
         "\n")

LIST = ("\n"
        "  Роли:\n"
        "    admin [system]  2 permissions  Полный доступ\n"
        "    operator   2 permissions  Смена\n"
        "    viewer   0 permissions  \n"
        "\n")

ITEMS = ["[Devices] devices:read — Read devices", "[Devices] devices:create — Create devices",
         "[Users] users:read — Read users", "[Users] roles:manage — Manage roles"]

DOWN, UP, SPACE, ENTER = "\x1b[B", "\x1b[A", " ", "\r"


class RoleThroughPipesTest(AdminCase):
    def test_usage_page_for_no_word_and_unknown_words(self):
        self.serve()
        for words in ("role", "role LIST", "role Show admin", "role bogus x"):
            with self.subTest(words=words):
                out, err = self.piped(words)
                self.assertEqual(out, USAGE)
                self.assertEqual(err, "")
        self.assertEqual(self.sent(), [])

    def test_usage_page_styles(self):
        out, _ = self.piped("role", CLICOLOR_FORCE="1")
        self.assertIn("  \x1b[1mrole\x1b[0m \x1b[2m<команда> [args]\x1b[0m\n", out)
        self.assertIn("    \x1b[36mshow\x1b[0m \x1b[2m<name>\x1b[0m      — детали роли\n", out)

    def test_usage_line_of_a_sub_command_without_its_name(self):
        self.serve()
        cases = [("role show", "show"), ("role edit", "edit"), ("role delete", "delete"),
                 ("role rm", "delete")]
        for words, sub in cases:
            with self.subTest(words=words):
                out, err = self.piped(words)
                self.assertEqual(out, "")
                self.assertEqual(err, f"  Использование: role {sub} <name>\n")
        _, err = self.piped("role show", CLICOLOR_FORCE="1")
        self.assertEqual(err, "  \x1b[31mИспользование: role show <name>\x1b[0m\n")
        self.assertEqual(self.sent(), [])

    def test_list_and_its_alias_with_extra_words(self):
        self.serve()
        for words in ("role list", "role ls extra"):
            with self.subTest(words=words):
                out, err = self.piped(words)
                self.assertEqual(out, LIST)
                self.assertEqual(err, "")
        self.assertEqual(self.sent(), [("GET", "/api/roles", None)] * 2)
        self.assert_bearer()

    def test_list_styles(self):
        self.serve()
        out, _ = self.piped("role list", CLICOLOR_FORCE="1")
        self.assertIn("    \x1b[1;36madmin\x1b[0m \x1b[35m[system]\x1b[0m  \x1b[33m2\x1b[0m"
                      " permissions  \x1b[2mПолный доступ\x1b[0m\n", out)

    def test_empty_list(self):
        self.serve(roles=[])
        out, _ = self.piped("role list")
        self.assertEqual(out, "\n  Роли:\n    Нет ролей\n\n")

    def test_list_failures(self):
        port = closed_port()
        cases = [
            (Reply(403, "forbidden"), "  Ошибка: HTTP 403 Forbidden — forbidden\n"),
            ([role("r", "x", ["devices:fly"])], "  Ошибка парсинга: error decoding response body\n"),
            ({"roles": []}, "  Ошибка парсинга: error decoding response body\n"),
        ]
        for reply, expected in cases:
            with self.subTest(reply=reply):
                self.reset()
                self.serve(("GET", "/api/roles", reply))
                out, err = self.piped("role list")
                self.assertEqual((out, err), ("", expected))
        proc = self.run_shell("--server", f"http://127.0.0.1:{port}", input=b"role list\n")
        self.assertIn(
            f"  Ошибка соединения: error sending request for url (http://127.0.0.1:{port}/api/roles)"
            f": {refused(port)}\n", timeless(proc.stderr.decode()))

    def test_show_a_role(self):
        self.serve()
        out, err = self.piped("role show admin extra")
        self.assertEqual(err, "")
        self.assertEqual(out, "\n"
                              "  Роль: admin\n"
                              "  [системная — нельзя редактировать]\n"
                              "  Описание: Полный доступ\n"
                              "  Permissions: 2\n"
                              "    devices:read  Просмотр приборов\n"
                              "    roles:manage  Управление ролями\n"
                              "\n")
        out, _ = self.piped("role show viewer")
        self.assertEqual(out, "\n  Роль: viewer\n  Permissions: 0\n\n")

    def test_show_keeps_stored_order_and_an_empty_description(self):
        self.serve(roles=[role("r1", "night", ["scheduler:control", "devices:import",
                                               "devices:import"], "")])
        out, _ = self.piped("role show night")
        self.assertEqual(out, "\n"
                              "  Роль: night\n"
                              "  Описание: \n"
                              "  Permissions: 3\n"
                              "    scheduler:control  Управление планировщиком (старт/стоп)\n"
                              "    devices:import  Импорт приборов из XLS\n"
                              "    devices:import  Импорт приборов из XLS\n"
                              "\n")

    def test_every_permission_has_its_label(self):
        keys = [k for group in (
            "devices:read devices:create devices:update devices:delete devices:import",
            "facilities:read facilities:create facilities:update facilities:delete",
            "schedules:read schedules:create schedules:update schedules:delete schedules:run",
            "scheduler:control readings:read readings:export archives:read archives:delete",
            "users:read users:manage roles:read roles:manage journal:read",
            "server:config:read server:config:update") for k in group.split()]
        self.serve(roles=[role("r1", "all", keys)])
        out, _ = self.piped("role show all")
        labels = [line.strip().split("  ", 1)[1] for line in out.splitlines()[3:-1]]
        self.assertEqual(labels, [
            "Просмотр приборов", "Создание приборов", "Изменение приборов", "Удаление приборов",
            "Импорт приборов из XLS", "Просмотр объектов", "Создание объектов",
            "Изменение объектов", "Удаление объектов", "Просмотр правил опроса",
            "Создание правил", "Изменение правил", "Удаление правил", "Запуск правил вручную",
            "Управление планировщиком (старт/стоп)", "Просмотр показаний", "Экспорт показаний",
            "Просмотр архивов", "Удаление архивов", "Просмотр пользователей",
            "Управление пользователями", "Просмотр ролей", "Управление ролями",
            "Просмотр журнала событий", "Просмотр конфигурации сервера",
            "Изменение конфигурации сервера"])

    def test_lookup_is_exact_and_takes_the_first_match(self):
        self.serve(roles=[role("r1", "twin", description="first"),
                          role("r2", "twin", description="second"), OPERATOR])
        out, err = self.piped("role show twin", "role show Operator", "role show operato")
        self.assertIn("  Описание: first\n", out)
        self.assertNotIn("second", out)
        self.assertEqual(err, "  Роль не найдена: Operator\n  Роль не найдена: operato\n")
        _, err = self.piped("role show x", CLICOLOR_FORCE="1")
        self.assertEqual(err, "  \x1b[31mРоль не найдена:\x1b[0m x\n")

    def test_lookup_failures(self):
        # Every way the lookup fails has its line, and the sub-command ends there.
        cases = [
            (Reply(401, "no token\nat all"), "  Ошибка: HTTP 401 Unauthorized — no token\nat all\n"),
            (Reply(599, ""), "  Ошибка: HTTP 599 <unknown status code> — \n"),
            # A body that breaks off is shown as an empty one.
            (Reply(raw=b"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 50\r\n\r\nabc"),
             "  Ошибка: HTTP 500 Internal Server Error — \n"),
            ([], "  Роль не найдена: operator\n"),
        ]
        for reply, expected in cases:
            with self.subTest(reply=reply):
                self.reset()
                self.serve(("GET", "/api/roles", reply))
                out, err = self.piped("role show operator", "role edit operator",
                                      "role delete operator")
                self.assertEqual((out, err), ("", expected * 3))
                self.assertEqual(self.sent(), [("GET", "/api/roles", None)] * 3)
        # One bad role spoils the whole list.
        spoilt = ("unknown permission key", [OPERATOR, role("r", "x", ["devices:fly"])],
                  r"  Ошибка парсинга: error decoding response body\n")
        for case, reply, line in FETCH_FAILURES + [spoilt]:
            with self.subTest(case=case):
                self.reset()
                self.serve(("GET", "/api/roles", reply))
                out, err = self.piped("role show operator", "role edit operator",
                                      "role delete operator")
                self.assertEqual(out, "")
                self.assertRegex(err, f"^(?:{line}){{3}}$")
                self.assertEqual({p for _, p, _ in self.sent()}, {"/api/roles"})
        _, err = self.piped("role show operator", CLICOLOR_FORCE="1")
        self.assertTrue(err.startswith("  \x1b[31mОшибка парсинга:\x1b[0m "), err)

    def test_lookup_on_an_unreachable_server(self):
        port = closed_port()
        proc = self.run_shell("--server", f"http://127.0.0.1:{port}",
                              input=b"role show operator\nrole delete operator\n")
        self.assertNotIn("operator", proc.stdout.decode())
        line = (r"  Ошибка соединения: error sending request for url "
                rf"\(http://127\.0\.0\.1:{port}/api/roles\)[^\n]*\n")
        self.assertEqual(len(re.findall(line, proc.stderr.decode())), 2, proc.stderr)

    def test_system_role_is_neither_edited_nor_deleted(self):
        self.serve()
        out, err = self.piped("role edit admin", "role delete admin")
        self.assertEqual(out, "")
        self.assertEqual(err, "  Системную роль нельзя редактировать\n"
                              "  Системную роль нельзя удалить\n")
        self.assertEqual(self.sent(), [("GET", "/api/roles", None)] * 2)

    def test_without_a_terminal_nothing_is_changed(self):
        # The prompts, the picker's menu and the confirmation all fail without a terminal,
        # and each command says so once; the description prompt fails without a word.
        self.serve()
        out, err = self.piped("role create", "role create auditors", "role edit operator",
                              "role delete operator")
        self.assertEqual((out, err), ("", "  Ошибка: нужен терминал\n" * 4))
        self.assertEqual([m + " " + p for m, p, _ in self.sent()],
                         ["GET /api/permissions", "GET /api/roles", "GET /api/permissions",
                          "GET /api/roles"])


    def test_without_a_controlling_terminal_the_commands_say_why(self):
        self.serve()
        out, err = self.detached("role create auditors", "role edit operator",
                                 "role delete operator")
        self.assertEqual((out, err), ("", "  Ошибка: нужен терминал\n" * 3))
        self.assertNotIn("POST", [m for m, _, _ in self.sent()])
        _, err = self.piped("role create", CLICOLOR_FORCE="1")
        self.assertEqual(err, "  \x1b[31mОшибка:\x1b[0m нужен терминал\n")


class RoleOnTerminalTest(AdminCase):
    def picker(self, child):
        child.expect_exact("Permissions (Space — выбрать, Enter — подтвердить)")

    def test_a_role_without_an_id_is_never_sent_a_request(self):
        # On a terminal, where the picker and the confirmation would go on to the request.
        self.serve(roles=[role("", "op", ["devices:read"])])
        child = self.terminal()
        for words in ("role edit op", "role delete op"):
            with self.subTest(words=words):
                self.command(child, words)
                out = self.until_prompt(child)
                self.assertIn("  Ошибка: у роли op пустой id — запрос не отправлен\n", out)
        self.assertEqual(self.sent(), [("GET", "/api/roles", None)] * 2)
        self.leave(child)

    def test_create_asks_for_name_and_description(self):
        self.serve(("POST", "/api/roles",
                    role("r-new", "auditors-srv", ["devices:read", "users:read", "journal:read"])))
        child = self.terminal()
        self.command(child, "role create")
        child.expect_exact("Имя роли")
        child.send(ENTER)  # an empty name is asked again
        child.send("auditors" + ENTER)
        child.expect_exact("✔ Имя роли · auditors")
        child.expect_exact("Описание (Enter — пропустить)")
        child.send("   " + ENTER)
        self.picker(child)
        for text in ITEMS:
            child.expect_exact(item(text, False) if text != ITEMS[0] else text)
        # The third item checked before the first: the result keeps the catalogue's order.
        child.send(DOWN + DOWN + SPACE + UP + UP + SPACE)
        child.expect_exact("❯ ✔ " + ITEMS[0])
        child.send(ENTER)
        out = self.until_prompt(child)
        self.assertIn("  ✓ Создана роль auditors-srv (3 permissions)\n", out)
        self.assertEqual(self.sent()[-1], ("POST", "/api/roles", {
            "name": "auditors", "description": None,
            "permissions": ["devices:read", "users:read"]}))
        self.assert_bearer()
        self.leave(child)

    def test_create_with_the_name_word_and_no_permission(self):
        self.serve(("POST", "/api/roles", role("r-new", "night")))
        child = self.terminal()
        self.command(child, "role add night")
        child.expect_exact("Описание (Enter — пропустить)")
        child.send("  ночная смена " + ENTER)
        self.picker(child)
        child.send("\x1bq")  # neither Esc nor q leaves the menu
        child.send(ENTER)
        out = self.until_prompt(child)
        self.assertIn("  ✓ Создана роль night (0 permissions)\n", out)
        self.assertNotIn("Имя роли", out)
        self.assertEqual(self.sent(), [("GET", "/api/permissions", None), ("POST", "/api/roles", {
            "name": "night", "description": "  ночная смена ", "permissions": []})])
        self.leave(child)

    def test_create_whose_reply_is_not_a_role(self):
        self.serve(("POST", "/api/roles", Reply(201, {"id": "r-new"})))
        child = self.terminal()
        self.command(child, "role create night")
        child.expect_exact("Описание")
        child.send(ENTER)
        self.picker(child)
        child.send(ENTER)
        out = self.until_prompt(child)
        self.assertIn("  Ошибка парсинга: error decoding response body\n", out)
        self.assertNotIn("✓", out)
        self.leave(child)

    def test_edit_preselects_the_current_permissions(self):
        self.serve(("PATCH", "/api/roles/r-op", role("r-op", "operator", ["devices:read"])))
        child = self.terminal()
        self.command(child, "role edit operator")
        self.picker(child)
        child.expect_exact("❯ ✔ " + ITEMS[0])
        child.expect_exact(item(ITEMS[1], False))
        child.expect_exact(item(ITEMS[2], True))
        child.expect_exact(item(ITEMS[3], False))
        child.send(ENTER)
        out = self.until_prompt(child)
        self.assertIn("  ✓ Обновлена роль operator (1 permissions)\n", out)
        # The role holds users:read before devices:read; the body follows the catalogue.
        self.assertEqual(self.sent(), [
            ("GET", "/api/roles", None), ("GET", "/api/permissions", None),
            ("PATCH", "/api/roles/r-op", {"name": None, "description": None,
                                          "permissions": ["devices:read", "users:read"]})])
        self.assert_bearer()
        self.leave(child)

    def test_edit_drops_keys_outside_the_catalogue_and_repeats_a_doubled_key(self):
        both = catalogue(("Devices", [("devices:read", "Read devices")]),
                         ("Journal", [("journal:read", "Read journal"),
                                      ("devices:read", "Read devices again")]))
        current = role("r-odd", "odd", ["users:manage", "devices:read"])
        self.serve(("PATCH", "/api/roles/r-odd", current), roles=[current], permissions=both)
        child = self.terminal()
        self.command(child, "role edit odd")
        self.picker(child)
        child.expect_exact("❯ ✔ [Devices] devices:read — Read devices")
        child.expect_exact(item("[Journal] journal:read — Read journal", False))
        child.expect_exact(item("[Journal] devices:read — Read devices again", True))
        child.send(ENTER)
        self.until_prompt(child)
        self.assertNotIn("users:manage", child.before)
        self.assertEqual(self.sent()[-1][2]["permissions"], ["devices:read", "devices:read"])
        self.leave(child)

    def test_picker_failures_send_nothing_more(self):
        # Only a catalogue without entries ends the picker without a word.
        cases = [
            ("refused", Reply(401, "expired"),
             re.escape("  Ошибка: HTTP 401 Unauthorized — expired\n")),
            ("no entries", catalogue(("Devices", []), ("Users", [])), ""),
            ("unknown key", {"groups": [{"category": "X", "permissions": [
                {"key": "devices:fly", "category": "X", "description": "?"}]}]},
             r"  Ошибка парсинга: error decoding response body\n"),
        ] + FETCH_FAILURES
        for case, reply, line in cases:
            with self.subTest(case=case):
                self.reset()
                self.serve(("GET", "/api/permissions", reply))
                child = self.terminal()
                self.command(child, "role edit operator")
                self.assertRegex(self.until_prompt(child), f"^role edit operator\n{line}$")
                self.command(child, "role create night")
                child.expect_exact("Описание")
                child.send(ENTER)
                self.assertRegex(self.until_prompt(child), f"пропустить\\)[^\n]*\n{line}$")
                self.assertEqual({m for m, _, _ in self.sent()}, {"GET"})
                self.leave(child)

    def test_delete_after_confirmation(self):
        self.serve(("DELETE", "/api/roles/r-op", Reply(204)))
        child = self.terminal()
        self.command(child, "role rm operator")
        child.expect_exact("Удалить роль operator? У всех пользователей с этой ролью права будут"
                           " сняты.")
        child.send("x" + ENTER)  # other keys are ignored, Enter is the default no
        out = self.until_prompt(child)
        self.assertNotIn("✓", out)
        self.assertEqual([m for m, _, _ in self.sent()], ["GET"])
        self.command(child, "role delete operator")
        child.expect_exact("сняты.")
        child.send("Y")
        out = self.until_prompt(child)
        self.assertIn("  ✓ Удалена роль operator\n", out)
        self.assertEqual(self.sent()[-1], ("DELETE", "/api/roles/r-op", None))
        self.assert_bearer()
        self.leave(child)

    def test_a_paste_goes_on_into_the_menu_its_command_opens(self):
        # The loop's editor takes only its line; the rest of the paste is the menu's keys.
        self.serve(("DELETE", "/api/roles/r-op", Reply(204)))
        child = self.terminal()
        paste(child, "role delete operator\ry", child.before)
        out = self.until_prompt(child)
        self.assertIn("  ✓ Удалена роль operator\n", out)
        self.assertEqual(self.sent()[-1], ("DELETE", "/api/roles/r-op", None))
        self.leave(child)

    def test_role_id_is_one_path_segment(self):
        odd = [role("../users/u-ivan?x=1#y", "odd"), role("..", "dots")]
        self.serve(("DELETE", "*", Reply(204)), roles=odd)
        child = self.terminal()
        for name in ("odd", "dots"):
            self.command(child, f"role delete {name}")
            child.expect_exact("сняты.")
            child.send("y")
            self.until_prompt(child)
        self.assertEqual([t for m, t, _ in self.sent() if m == "DELETE"],
                         ["/api/roles/..%2Fusers%2Fu-ivan%3Fx%3D1%23y", "/api/roles/%2E%2E"])
        self.leave(child)

    def test_ctrl_c_in_the_picker_ends_the_shell_and_restores_the_terminal(self):
        self.serve()
        child = self.terminal_under_sh()
        child.send("role edit operator\r")
        child.expect_exact("Permissions")
        child.send("\x03")
        after = self.assert_interrupted(child)
        self.assertRegex(after, r"(?<![-\w])isig")


if __name__ == "__main__":
    unittest.main()
