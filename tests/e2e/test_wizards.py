"""add-device and add-object: the record the server receives, refusals and cancels."""

import io
import os
import re
import signal
import unittest

import pexpect

from command_case import CommandTestCase
from harness import Reply, paste

UUID_V4 = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
STAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$")
DOWN = "\x1b[B"
DEV_IDS = ["0b6f2a4e-1c3d-4e5f-8a9b-0c1d2e3f4a5b", "1c7a3b5f-2d4e-4f60-9bac-1d2e3f4a5b6c",
           "2d8b4c60-3e5f-4071-acbd-2e3f4a5b6c7d"]


def device(id_, name):
    return {"id": id_, "name": name, "device_type": "sks3", "resource_type": "heating",
            "connection": {"server": {"listen_port": 5000}}, "modbus_address": 2,
            "enabled": True, "created_at": "2026-01-01T00:00:00Z",
            "updated_at": "2026-01-01T00:00:00Z"}


class WizardCase(CommandTestCase):
    def terminal(self, server, codec_errors="strict", **env):
        """The shell on a terminal, logged in."""
        self.allow_login(server)
        child = self.spawn("--server", server.url, env=self.env(**env), codec_errors=codec_errors)
        child.logfile_read = io.StringIO()
        child.expect_exact("zun>")
        child.sendline("login")
        self.answer(child, "Пользователь", "admin")
        self.answer(child, "Пароль", "pw")
        child.expect_exact("Авторизован как")
        child.expect_exact("zun>")
        return child

    def logged_in_commands(self, url, *lines):
        return self.run_commands(url, *lines, logged_in=True)

    def answer(self, child, label, text=""):
        child.expect_exact(label)
        child.send(text + "\r")

    def assertRecordBasics(self, record):
        self.assertRegex(record["id"], UUID_V4)
        self.assertTrue(record["enabled"])
        self.assertRegex(record["created_at"], STAMP)
        self.assertRegex(record["updated_at"], STAMP)
        self.assertLessEqual(record["created_at"], record["updated_at"])


class AddDeviceTest(WizardCase):
    def test_defaults_through_the_terminal(self):
        server = self.start_standin(("POST", "/api/devices", Reply(201, "{}")))
        child = self.terminal(server)
        child.sendline("add-device")
        child.expect_exact("Добавление прибора")
        self.answer(child, "Название", "  Узел 7  ")
        self.answer(child, "Тип прибора")
        self.answer(child, "Ресурс")
        self.answer(child, "Host")
        self.answer(child, "Port")
        self.answer(child, "Modbus ID")
        self.answer(child, "Серийный номер")
        self.answer(child, "Расположение")
        child.expect(r"создан \(\x1b\[2m([0-9a-f-]{36})\x1b\[0m\)")
        shown = child.match.group(1)
        child.expect_exact("zun>")
        [req] = server.requests_to("/api/devices")
        record = req.json()
        self.assertRecordBasics(record)
        self.assertEqual(record["id"], shown)
        self.assertEqual(req.header("Authorization"), "Bearer tok-123")
        self.assertEqual({k: v for k, v in record.items()
                          if k not in ("id", "created_at", "updated_at", "metadata")},
                         {"name": "Узел 7", "device_type": "karat307",
                          "resource_type": "heating",
                          "connection": {"client": {"host": "10.100.10.1", "port": 9999}},
                          "modbus_address": 1, "serial_number": None, "location": None,
                          "enabled": True})
        self.assertEqual(record.get("metadata", {}), {})
        self.assertIn("Прибор '\x1b[36mУзел 7\x1b[0m' создан", child.logfile_read.getvalue())

    def test_choices_and_number_rules(self):
        server = self.start_standin(("POST", "/api/devices", Reply(200, "")))
        child = self.terminal(server)
        sent = []
        port_warning = "Port «%s» не является числом 0..65535, используется 9999"
        modbus_warning = "Modbus ID «%s» не является числом 0..255, используется 1"
        for port, modbus, want_port, want_modbus in [("+502", "0", 502, 0),
                                                     ("70000", "256", 9999, 1),
                                                     ("80a", "-1", 9999, 1)]:
            shown_before = len(child.logfile_read.getvalue())
            child.sendline("add-device")
            self.answer(child, "Название", "d")
            self.answer(child, "Тип прибора", DOWN * 2)  # vzlet_tsrv03x
            self.answer(child, "Ресурс", DOWN)  # cold_water, after the preselected heating
            self.answer(child, "Host", "192.168.0.9")
            self.answer(child, "Port", port)
            self.answer(child, "Modbus ID", modbus)
            self.answer(child, "Серийный номер", "SN-1")
            self.answer(child, "Расположение", "подвал")
            child.expect_exact("создан")
            child.expect_exact("zun>")
            sent.append((want_port, want_modbus))
            # A replaced number is told, in yellow, right after it was typed.
            shown = child.logfile_read.getvalue()[shown_before:]
            warnings = re.findall(r"  \x1b\[33m⚠\x1b\[0m ([^\r\n]*)\r\n", shown)
            expected = ([port_warning % port] if want_port == 9999 else []) + \
                ([modbus_warning % modbus] if want_modbus == 1 else [])
            self.assertEqual(warnings, expected)
            if warnings:
                self.assertLess(shown.index(warnings[0]), shown.index("Серийный номер"))
        records = [r.json() for r in server.requests_to("/api/devices")]
        self.assertEqual(len(records), 3)
        self.assertEqual(len({r["id"] for r in records}), 3)
        for record, (port, modbus) in zip(records, sent):
            self.assertEqual(record["device_type"], "vzlet_tsrv03x")
            self.assertEqual(record["resource_type"], "cold_water")
            self.assertEqual(record["connection"],
                             {"client": {"host": "192.168.0.9", "port": port}})
            self.assertEqual(record["modbus_address"], modbus)
            self.assertEqual((record["serial_number"], record["location"]), ("SN-1", "подвал"))

    def test_cancel_at_a_menu_and_at_a_prompt(self):
        server = self.start_standin()
        child = self.terminal(server)
        child.sendline("add-device")
        self.answer(child, "Название", "d")
        self.answer(child, "Тип прибора")
        child.expect_exact("Ресурс")
        child.send("\x1b")
        child.expect_exact("Отменено.")
        child.expect_exact("zun>")
        child.sendline("add-device")
        self.answer(child, "Название", "d")
        self.answer(child, "Тип прибора")
        self.answer(child, "Ресурс")
        child.expect_exact("Host")
        child.send("\x03")
        child.expect_exact("Отменено.")
        child.expect_exact("zun>")
        # Esc at a line prompt: alone, or before the answer typed at once after it.
        for label, keys in [("Название", "\x1b"), ("Название", "\x1babc\r"),
                            ("Host", "\x1b10.0.0.5\r")]:
            child.sendline("add-device")
            if label == "Host":
                self.answer(child, "Название", "d")
                self.answer(child, "Тип прибора")
                self.answer(child, "Ресурс")
            child.expect_exact(label)
            child.send(keys)
            child.expect_exact("Отменено.")
            child.expect_exact("zun>")
        child.sendline("exit")
        child.expect_exact("Выход.")
        self.assertEqual(server.requests_to("/api/devices"), [])

    def test_a_pasted_session_is_read_line_by_line(self):
        # Pasted at once: each line break ends one answer, the menus take the keys meant
        # for them, and what follows the wizard reaches the loop.
        server = self.start_standin(("POST", "/api/devices", Reply(201, "{}")))
        child = self.terminal(server)
        paste(child, "add-device\rУзел 7\r" + DOWN * 2 + "\r" + DOWN + "\r10.0.0.5\r502\r7\r"
              "SN-1\rподвал\rnope\r", child.logfile_read.getvalue())
        child.expect_exact("создан")
        child.expect_exact("'nope'")
        child.expect_exact("zun>")
        [req] = server.requests_to("/api/devices")
        record = req.json()
        self.assertEqual((record["name"], record["device_type"], record["resource_type"]),
                         ("Узел 7", "vzlet_tsrv03x", "cold_water"))
        self.assertEqual(record["connection"], {"client": {"host": "10.0.0.5", "port": 502}})
        self.assertEqual((record["modbus_address"], record["serial_number"], record["location"]),
                         (7, "SN-1", "подвал"))

    def test_answer_that_is_not_utf8_cancels(self):
        server = self.start_standin(("POST", "/api/devices", Reply(201, "{}")))
        child = self.terminal(server, codec_errors="replace")  # the bytes are echoed
        child.sendline("add-device")
        child.expect_exact("Название")
        os.write(child.child_fd, b"dev\xff\xfe\r")
        child.expect_exact("Отменено.")
        child.expect_exact("zun>")
        self.assertEqual(server.requests_to("/api/devices"), [])

    def test_refusals_and_failed_replies_without_a_terminal(self):
        server = self.start_standin()
        out, err = self.run_commands(server.url, "add-device")
        self.assertEqual(out, "")
        self.assertEqual(err, "  Ошибка: Сначала выполните login\n")
        self.allow_login(server)
        # Without a terminal the menu cannot be drawn: it counts as a cancel.
        out, err = self.logged_in_commands(server.url, "add-device", "   ", "add-device", "name")
        self.assertEqual(err, "  Название обязательно.\n")
        self.assertTrue(out.endswith("  Отменено.\n"), out)
        self.assertEqual(out.count("\n  Добавление прибора (Esc/Ctrl-C — отмена)\n\n"), 2)
        self.assertEqual(server.requests_to("/api/devices"), [])

    def test_failed_create_request(self):
        server = self.start_standin(("POST", "/api/devices", Reply(409, "exists")))
        child = self.terminal(server)
        child.sendline("add-device")
        for label in ("Название", "Тип прибора", "Ресурс", "Host", "Port", "Modbus ID",
                      "Серийный номер", "Расположение"):
            self.answer(child, label, "x" if label == "Название" else "")
        child.expect_exact("HTTP 409 Conflict — exists")
        child.expect_exact("zun>")
        self.assertNotIn("создан", child.logfile_read.getvalue())


class AddObjectTest(WizardCase):
    def test_created_with_picked_devices(self):
        server = self.start_standin(
            ("GET", "/api/devices", [device(i, "Прибор %d" % n) for n, i in
                                     enumerate(DEV_IDS, 1)]),
            ("POST", "/api/facilities", Reply(201, "")))
        self.allow_login(server)
        out, err = self.logged_in_commands(server.url, "add-object", " Школа ", "Алматы", "ул. Абая 1",
                                     "43.25", "76,95", "Y", "2, 2,5,x,,0,+1")
        self.assertEqual(err, "")
        self.assertIn("\n  1: Прибор 1 (%s)\n  2: Прибор 2 (%s)\n  3: Прибор 3 (%s)\n\n"
                      % tuple(DEV_IDS), out)
        [req] = server.requests_to("/api/facilities")
        record = req.json()
        self.assertRecordBasics(record)
        self.assertEqual(req.header("Authorization"), "Bearer tok-123")
        self.assertEqual(list(record), ["id", "name", "city", "address", "lat", "lng",
                                        "linked_device_ids", "enabled", "created_at",
                                        "updated_at"])
        self.assertEqual((record["name"], record["city"], record["address"]),
                         ("Школа", "Алматы", "ул. Абая 1"))
        self.assertEqual((record["lat"], record["lng"]), (43.25, None))
        self.assertEqual(record["linked_device_ids"], [DEV_IDS[1], DEV_IDS[1], DEV_IDS[0]])
        self.assertTrue(out.endswith("\n  ✓ Объект 'Школа' создан (%s)\n\n" % record["id"]), out)

    def test_no_devices_unless_asked_and_non_finite_coordinates(self):
        server = self.start_standin(("POST", "/api/facilities", Reply(201, "")))
        self.allow_login(server)
        _, err = self.logged_in_commands(server.url, "add-object", "a", "b", "c", "inf", "NaN", "",
                                   "add-object", "a", "b", "c", "", "", "yes")
        self.assertEqual(err, "")
        self.assertEqual(server.requests_to("/api/devices"), [])
        records = [r.json() for r in server.requests_to("/api/facilities")]
        self.assertEqual([(r["lat"], r["lng"], r["linked_device_ids"]) for r in records],
                         [(None, None, []), (None, None, [])])

    def test_device_list_problems_still_create(self):
        server = self.start_standin(("POST", "/api/facilities", Reply(201, "")))
        # A list refused, one that does not decode, one that breaks off, a garbled reply:
        # each is told; an empty list is not a failure.
        replies = [Reply(403, "no"), Reply(200, "[1]"),
                   Reply(raw=b"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n["),
                   Reply(raw=b"garbage\r\n\r\n"), Reply(200, []),
                   Reply(200, [device(DEV_IDS[0], "d")])]
        server.route("GET", "/api/devices", handler=lambda _r: replies.pop(0))
        self.allow_login(server)
        base = ["add-object", "a", "b", "c", "", "", "y"]
        out, err = self.logged_in_commands(server.url, *base * 6, "7")
        self.assertEqual(err, "  ⚠ Не удалось загрузить список приборов\n" * 4)
        self.assertEqual(out.count("  Приборов нет.\n"), 1)
        self.assertEqual(out.count("создан"), 6)
        records = [r.json() for r in server.requests_to("/api/facilities")]
        self.assertEqual([r["linked_device_ids"] for r in records], [[]] * 6)

    def test_required_fields_and_no_token(self):
        server = self.start_standin()
        _, err = self.run_commands(server.url, "add-object")
        self.assertEqual(err, "  Ошибка: Сначала выполните login\n")
        self.allow_login(server)
        _, err = self.logged_in_commands(server.url, "add-object", "", "add-object", "a", " ",
                                   "add-object", "a", "b", "")
        self.assertEqual(err, "  Название обязательно.\n  Город обязателен.\n"
                              "  Адрес обязателен.\n")
        self.assertEqual(server.requests_to("/api/facilities"), [])

    def test_input_ending_mid_wizard_cancels(self):
        server = self.start_standin(("POST", "/api/facilities", Reply(201, "")))
        self.allow_login(server)
        out, err = self.logged_in_commands(server.url, "add-object", "a", "b", "c")
        self.assertEqual(err, "")
        self.assertTrue(out.endswith("\n\n  Отменено.\n"), out)
        self.assertEqual(server.requests_to("/api/facilities"), [])

    def test_failed_and_unsent_create(self):
        server = self.start_standin(("POST", "/api/facilities", Reply(422, "bad\n")))
        self.allow_login(server)
        _, err = self.logged_in_commands(server.url, "add-object", "a", "b", "c", "", "", "")
        self.assertEqual(err, "  Ошибка: HTTP 422 Unprocessable Entity — bad\n\n")

    def test_cancel_at_a_prompt_and_at_the_device_numbers(self):
        for key in ("\x03", "\x1b", "\x1b1"):
            with self.subTest(key=key):
                self.cancel_at_a_prompt_and_at_the_device_numbers(key)

    def cancel_at_a_prompt_and_at_the_device_numbers(self, key):
        server = self.start_standin(("GET", "/api/devices", [device(DEV_IDS[0], "d")]),
                                    ("POST", "/api/facilities", Reply(201, "")))
        child = self.terminal(server)
        child.sendline("add-object")
        for label, text in [("Название", "a"), ("Город", "b"), ("Адрес", "c"), ("Широта", "1")]:
            self.answer(child, label, text)
        child.expect_exact("Долгота")
        child.send(key)
        child.expect_exact("Отменено.")
        child.expect_exact("zun>")
        self.assertEqual(server.requests_to("/api/facilities"), [])
        child.sendline("add-object")
        for label, text in [("Название", "a"), ("Город", "b"), ("Адрес", "c"), ("Широта", ""),
                            ("Долгота", ""), ("Привязать приборы?", "y")]:
            self.answer(child, label, text)
        child.expect_exact("Номера приборов")
        child.send(key)
        child.expect_exact("создан")
        child.expect_exact("zun>")
        [req] = server.requests_to("/api/facilities")
        self.assertEqual(req.json()["linked_device_ids"], [])
        self.assertNotIn("Отменено.", child.logfile_read.getvalue().split("Номера приборов")[1])


class CancelKeysTest(WizardCase):
    def cancel_at(self, child, key):
        """add-object up to "Долгота", cancelled there with `key`: what the shell showed
        between that prompt and the cancel line, the terminal's echo of Ctrl-C left out."""
        child.sendline("add-object")
        for label, text in [("Название", "a"), ("Город", "b"), ("Адрес", "c"), ("Широта", "")]:
            self.answer(child, label, text)
        child.expect_exact("Долгота")
        child.send(key)
        child.expect_exact("Отменено.")
        shown = child.before
        child.expect_exact("zun>")
        return re.sub(r"\x1b\[\?2004l|\^C", "", shown)

    def test_ctrl_c_and_ctrl_d_cancel_alike_on_any_terminal(self):
        server = self.start_standin(("POST", "/api/facilities", Reply(201, "")))
        for term in ("xterm", "dumb"):
            with self.subTest(term=term):
                child = self.terminal(server, TERM=term)
                by_ctrl_c = self.cancel_at(child, "\x03")
                by_ctrl_d = self.cancel_at(child, "\x04")
                self.assertEqual(by_ctrl_d, by_ctrl_c)
                # The prompt's line ends, and "  Отменено." follows on the next one.
                self.assertRegex(by_ctrl_c, r"^[^\n]*\r\n  (\x1b\[2m)?$")
                # The shell goes on: a command runs after the cancels, and Ctrl-C at the
                # prompt still leaves with the goodbye.
                child.sendline("add-object")
                for label, text in [("Название", "a"), ("Город", "b"), ("Адрес", "c"),
                                    ("Широта", ""), ("Долгота", ""), ("Привязать", "")]:
                    self.answer(child, label, text)
                child.expect_exact("создан")
                child.expect_exact("zun>")
                child.send("\x03")
                child.expect_exact("Выход.")
                child.expect(pexpect.EOF)
                child.close()
                self.assertEqual((child.exitstatus, child.signalstatus), (0, None))
        self.assertEqual(len(server.requests_to("/api/facilities")), 2)

    def test_ctrl_c_at_the_login_prompts_ends_the_shell_on_any_terminal(self):
        # As in the editing mode: the login prompts leave the interrupt to end the process.
        for term in ("xterm", "dumb"):
            for label in ("Пользователь", "Пароль"):
                with self.subTest(term=term, label=label):
                    child = self.spawn("--server", "http://127.0.0.1:9",
                                       env=self.env(TERM=term, NO_COLOR="1"))
                    child.expect_exact("zun> ")
                    child.send("login\r")
                    child.expect_exact("Пользователь")
                    if label == "Пароль":
                        child.send("admin\r")
                        child.expect_exact("Пароль")
                    child.send("\x03")
                    child.expect(pexpect.EOF)
                    self.assertNotIn("Выход.", child.before)
                    child.close()
                    self.assertEqual(child.signalstatus, signal.SIGINT)


class RedirectTest(WizardCase):
    def test_a_create_that_a_redirect_would_turn_into_a_read_fails(self):
        # As behind a proxy's trailing-slash redirect, whose target answers reads.
        for code, reason in [(301, "Moved Permanently"), (302, "Found"), (303, "See Other")]:
            with self.subTest(code=code):
                server = self.start_standin(
                    ("POST", "/api/facilities",
                     Reply(code, "moved", [("Location", "/api/facilities/")])),
                    ("*", "/api/facilities/", []))
                self.allow_login(server)
                out, err = self.logged_in_commands(server.url, "add-object", "Школа", "b", "c",
                                                   "", "", "")
                self.assertEqual(err, f"  Ошибка: HTTP {code} {reason} — moved\n")
                self.assertNotIn("создан", out)
                self.assertEqual(server.requests_to("/api/facilities/"), [])


class TransportTest(WizardCase):
    def test_connection_closed_without_a_reply(self):
        server = self.start_standin(("POST", "/api/facilities", Reply(raw=b"")))
        self.allow_login(server)
        out, err = self.logged_in_commands(server.url, "add-object", "a", "b", "c", "", "", "")
        self.assertEqual(err, f"  Ошибка: error sending request for url ({server.url}/api/facilities)"
                              ": connection closed before the reply; the request may have reached "
                              "the server\n")
        self.assertNotIn("создан", out)


if __name__ == "__main__":
    unittest.main()
