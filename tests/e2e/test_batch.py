"""The three import modes end to end: the real shell, a saved token checked at start-up,
and the REST stand-in recording every request as received."""

import json
import os
import re
import subprocess
import unittest
import uuid

from harness import SHELL_BIN, Reply, ShellTestCase, dropped_on_connection

STATUS = {"version": "1.4.2", "uptime_secs": 5, "active_connections": 0,
          "devices_total": 0, "devices_online": 0}
NO_TOKEN = ("  Ошибка: Токен не найден. Сначала выполните login в интерактивном режиме\n")
TOKEN_REFUSED = "  Ошибка: Токен недействителен. Выполните login\n"
RFC3339_UTC = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?Z$")


class BatchTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.settings_path = os.path.join(self.config_home, "tirel-zun", "shell.json")

    def save_token(self, token="tok-1", username="admin"):
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "w", encoding="utf-8") as f:
            json.dump({"auth_token": token, "username": username}, f)

    def server(self, *routes, me_status=200):
        """A stand-in that passes the start-up probe and the token check."""
        return self.start_standin(("GET", "/api/status", STATUS),
                                  ("GET", "/api/auth/me", Reply(me_status, {"username": "admin"})),
                                  *routes)

    def write(self, name, content):
        path = os.path.join(self.home, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode("utf-8"))
        return path

    def run_batch(self, server, *args):
        proc = self.run_shell("--server", server.url, *args, timeout=120)
        return proc, proc.stdout.decode(), proc.stderr.decode()

    def run_styled(self, server, *args):
        """With styles forced on through the pipe."""
        proc = self.run_shell("--server", server.url, *args, timeout=60,
                              env=self.env(CLICOLOR_FORCE="1"))
        return proc, proc.stdout.decode(), proc.stderr.decode()

    def after_startup(self, out):
        """What the batch frame printed: everything after the start-up's user line."""
        marker = "  Пользователь: admin\n"
        self.assertIn(marker, out)
        return out.split(marker, 1)[1]

    def imports(self, server, path):
        return [r for r in server.requests if r.path == path]


class SpreadsheetUploadTest(BatchTestCase):
    def test_upload_sends_the_file_unchanged_and_prints_the_summary(self):
        self.save_token()
        errors = [f"строка {i}: нет модели" for i in range(1, 13)]
        server = self.server(("POST", "/api/devices/import-xls",
                              {"imported": 5, "skipped": 2, "errors": errors}))
        content = b"\xd0\xcf\x11\xe0\x00\r\n--not-a-boundary\r\n\xff"
        path = self.write("data/list.xls", content)
        proc, out, err = self.run_batch(server, "--import-devices-xls", path)

        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(err, "")
        self.assertEqual(self.after_startup(out),
                         f"\n  ✓ Файл {path} ({len(content)} байт)\n"
                         "  → Отправка на сервер...\n"
                         "\n"
                         "  ✓ Импорт завершён: 5 приборов импортировано\n"
                         "  ⚠ Пропущено: 2 записей\n"
                         "  ⚠ Ошибки:\n" +
                         "".join(f"    {i}: строка {i}: нет модели\n" for i in range(1, 11)) +
                         "    ... и ещё 2\n"
                         "\n")
        [request] = self.imports(server, "/api/devices/import-xls")
        self.assertEqual(request.method, "POST")
        self.assertEqual(request.header("Authorization"), "Bearer tok-1")
        content_type = request.header("Content-Type")
        match = re.fullmatch(r"multipart/form-data; boundary=(\S+)", content_type)
        self.assertIsNotNone(match, content_type)
        boundary = match.group(1).encode()
        self.assertEqual(request.body,
                         b"--" + boundary + b"\r\n"
                         b"Content-Disposition: form-data; name=\"file\"; filename=\"list.xls\"\r\n"
                         b"Content-Type: application/xml\r\n"
                         b"\r\n" + content + b"\r\n"
                         b"--" + boundary + b"--\r\n")

    def test_part_file_name_is_escaped(self):
        cases = [
            ('odd"na\\me.xls', 'odd\\"na\\\\me.xls'),
            # Line breaks could end the part header early; they go percent-encoded.
            ("a\r\nX-Injected: 1\r\n\r\n.xls", "a%0D%0AX-Injected: 1%0D%0A%0D%0A.xls"),
            ("line\nbreak.xls", "line%0Abreak.xls"),
        ]
        for name, written in cases:
            with self.subTest(name=name):
                self.save_token()
                server = self.server(("POST", "/api/devices/import-xls",
                                      {"imported": 0, "skipped": 0, "errors": []}))
                path = self.write("dir/" + name, b"x")
                proc, out, err = self.run_batch(server, "--import-devices-xls", path)
                self.assertEqual(proc.returncode, 0, err)
                # On the terminal a carriage return before a line feed is dropped.
                shown = path.replace("\r\n", "\n")
                self.assertIn(f"  ✓ Файл {shown} (1 байт)\n", out)
                [request] = self.imports(server, "/api/devices/import-xls")
                boundary = request.header("Content-Type").split("boundary=", 1)[1]
                head, _, _ = request.body.partition(b"\r\n\r\n")
                self.assertEqual(head.decode().split("\r\n"), [
                    "--" + boundary,
                    'Content-Disposition: form-data; name="file"; filename="%s"' % written,
                    "Content-Type: application/xml"])

    def test_empty_file_and_exactly_ten_errors(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import-xls",
                              {"imported": 0, "skipped": 0, "errors": [str(i) for i in range(10)]}))
        path = self.write("empty.xls", b"")
        proc, out, err = self.run_batch(server, "--import-devices-xls", path)
        self.assertEqual(proc.returncode, 0)
        tail = self.after_startup(out)
        self.assertTrue(tail.startswith(f"\n  ✓ Файл {path} (0 байт)\n"))
        self.assertIn("    10: 9\n", tail)
        self.assertNotIn("и ещё", tail)
        self.assertNotIn("Пропущено", tail)

    def test_refused_and_undecodable_replies_fail(self):
        cases = [
            (Reply(401, "no"), TOKEN_REFUSED),
            (Reply(500, "boom\n"), "  Ошибка: HTTP 500 Internal Server Error — boom\n\n"),
            (Reply(599, ""), "  Ошибка: HTTP 599 <unknown status code> — \n"),
            # The server took the file; that its answer is lost is said.
            (Reply(200, "<html><body>OK</body></html>", [("Content-Type", "text/html")]),
             "  Ошибка парсинга: error decoding response body\n"),
        ]
        path = self.write("a.xls", b"data")
        for reply, expected_err in cases:
            with self.subTest(status=reply.status):
                self.save_token()
                server = self.server(("POST", "/api/devices/import-xls", reply))
                proc, out, err = self.run_batch(server, "--import-devices-xls", path)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(err, expected_err)
                self.assertTrue(self.after_startup(out).endswith("  → Отправка на сервер...\n\n"))
                # The refusal does not touch the saved token.
                with open(self.settings_path, encoding="utf-8") as f:
                    self.assertEqual(json.load(f)["auth_token"], "tok-1")

    def test_a_long_refused_reply_shows_its_first_64_kib(self):
        path = self.write("a.xls", b"data")
        # The letter at the limit would be cut in two, so the line stops before it.
        head = "x" * (64 * 1024 - 1)
        cases = [
            (head + "y", head + "y"),
            (head + "yz", head + "y… (ещё 1 байт не показано)"),
            (head + "ж" + "z" * 300000, head + "… (ещё 300002 байт не показано)"),
        ]
        for body, shown in cases:
            with self.subTest(length=len(body.encode())):
                self.save_token()
                server = self.server(("POST", "/api/devices/import-xls", Reply(500, body)))
                proc, out, err = self.run_batch(server, "--import-devices-xls", path)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(err, "  Ошибка: HTTP 500 Internal Server Error — %s\n" % shown)

    def test_missing_file_and_lost_connection(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import-xls", Reply(raw=b"")))
        missing = os.path.join(self.home, "nope.xls")
        proc, out, err = self.run_batch(server, "--import-devices-xls", missing)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(self.after_startup(out), "\n\n")
        self.assertEqual(err, f"  Не удалось прочитать {missing}: "
                         "No such file or directory (os error 2)\n")
        self.assertEqual(self.imports(server, "/api/devices/import-xls"), [])

        proc, out, err = self.run_batch(server, "--import-devices-xls", self.write("a.xls", b"x"))
        self.assertEqual(proc.returncode, 1)
        self.assertTrue(err.startswith("  Ошибка: error sending request for url ("), err)

    def test_an_upload_whose_connection_dies_before_the_reply_is_sent_once(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import-xls", dropped_on_connection(1)))
        proc, out, err = self.run_batch(server, "--import-devices-xls", self.write("a.xls", b"x"))
        self.assertEqual(proc.returncode, 1)
        self.assertTrue(self.after_startup(out).endswith("  → Отправка на сервер...\n\n"), out)
        self.assertEqual(err, "  Ошибка: error sending request for url "
                              f"({server.url}/api/devices/import-xls): connection closed before "
                              "the reply; the request may have reached the server\n")
        [upload] = self.imports(server, "/api/devices/import-xls")
        # The start-up's connection carried it.
        self.assertEqual(upload.client, server.requests[0].client)


def device_records(n):
    return [{"name": "ВКТ-7", "device_number": str(1000 + i), "network_address": str(i % 256),
             "device_status": "Работает", "comment": f"r{i}"} for i in range(n)]


def imported_all(request):
    return {"imported": len(request.json())}


class DeviceImportTest(BatchTestCase):
    def test_batches_of_hundred_and_a_refused_one_that_does_not_stop_the_mode_but_fails_it(self):
        self.save_token()
        calls = []

        def answer(request):
            calls.append(request)
            if len(calls) == 2:
                return Reply(500, "база недоступна")
            return imported_all(request)

        server = self.server(("POST", "/api/devices/import", answer))
        path = self.write("devices.json", json.dumps(device_records(250), ensure_ascii=False))
        proc, out, err = self.run_batch(server, "--import-devices", path)

        self.assertEqual(proc.returncode, 1, err)
        self.assertEqual(self.after_startup(out),
                         f"\n  ✓ Прочитано 250 записей из {path}\n"
                         "  Пакет 1: импортировано 100 устройств\n"
                         "  Пакет 3: импортировано 50 устройств\n"
                         "\n"
                         "  ⚠ Импорт завершён: 150/250\n"
                         "\n")
        self.assertEqual(err, "  Ошибка: Пакет 2: HTTP 500 Internal Server Error — база недоступна\n")
        requests = self.imports(server, "/api/devices/import")
        self.assertEqual([len(r.json()) for r in requests], [100, 100, 50])
        for r in requests:
            self.assertEqual(r.method, "POST")
            self.assertEqual(r.header("Authorization"), "Bearer tok-1")
            self.assertEqual(r.header("Content-Type"), "application/json")
        devices = [d for r in requests for d in r.json()]
        self.assertEqual([d["serial_number"] for d in devices], [str(1000 + i) for i in range(250)])
        ids = {d["id"] for d in devices}
        self.assertEqual(len(ids), 250)
        for d in devices[:3] + devices[-3:]:
            self.assertEqual(uuid.UUID(d["id"]).version, 4)
            self.assertEqual(str(uuid.UUID(d["id"])), d["id"])
            self.assertRegex(d["created_at"], RFC3339_UTC)
            self.assertRegex(d["updated_at"], RFC3339_UTC)
        first = dict(devices[7])
        for key in ("id", "created_at", "updated_at"):
            del first[key]
        self.assertEqual(first, {
            "name": "ВКТ-7 #1007", "device_type": "vkt7", "resource_type": "heating",
            "connection": {"server": {"listen_port": 0}}, "modbus_address": 7,
            "serial_number": "1007", "location": None, "enabled": True,
            "metadata": {"comment": "r7"}})
        # Compact JSON with the keys in declaration order.
        body = requests[0].body.decode()
        self.assertTrue(body.startswith('[{"id":"'), body[:40])
        self.assertIn('"name":"ВКТ-7 #1000","device_type":"vkt7","resource_type":"heating",'
                      '"connection":{"server":{"listen_port":0}},"modbus_address":0,'
                      '"serial_number":"1000","location":null,"enabled":true,"created_at":"', body)

    def test_skipped_records_are_listed_and_a_record_without_metadata_omits_it(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import", imported_all))
        records = [5] * 15 + [{"name": "ТВ7", "device_status": "В ремонте"}]
        path = self.write("d.json", json.dumps(records, ensure_ascii=False))
        proc, out, err = self.run_batch(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(self.after_startup(out),
                         f"\n  ✓ Прочитано 16 записей из {path}\n"
                         "  ⚠ Пропущено 15 записей:\n" +
                         "".join(f"    #{i}: запись не является объектом\n" for i in range(10)) +
                         "    ... и ещё 5\n"
                         "  Пакет 1: импортировано 1 устройств\n"
                         "\n"
                         "  ✓ Импорт завершён: 1/1\n"
                         "\n")
        [request] = self.imports(server, "/api/devices/import")
        [device] = request.json()
        self.assertEqual(device["name"], "ТВ7 #?")
        self.assertFalse(device["enabled"])
        self.assertNotIn("metadata", device)
        self.assertTrue(request.body.decode().endswith('Z"}]'))

    def test_replaced_numbers_are_listed_and_sent_as_the_rule_gives_them(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import", imported_all))
        records = [
            {"name": "ТВ7", "port": " 80", "network_address": "7 "},
            {"name": "ТВ7", "port": "4001", "network_address": "+7"},
            {"name": "ТВ7", "port": 4001},
            5,
            {"name": "ТВ7"},
            {"name": "ТВ7", "port": None, "network_address": "256"},
        ]
        path = self.write("d.json", json.dumps(records, ensure_ascii=False))
        proc, out, err = self.run_styled(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn(f"  {sgr(33, '⚠')} Пропущено 1 записей:\n"
                      "    #3: запись не является объектом\n"
                      f"  {sgr(33, '⚠')} Заменено 4 значений:\n"
                      "    #0: port « 80» → 0\n"
                      "    #0: network_address «7 » → 1\n"
                      "    #2: port «4001» → 0\n"
                      "    #5: network_address «256» → 1\n"
                      "  Пакет ", out)
        [request] = self.imports(server, "/api/devices/import")
        self.assertEqual([(d["connection"]["server"]["listen_port"], d["modbus_address"])
                          for d in request.json()], [(0, 1), (4001, 7), (0, 1), (0, 1), (0, 1)])

        # Nothing replaced: no list; more than ten: the first ten and the rest counted.
        path = self.write("ok.json", json.dumps(device_records(3)))
        proc, out, _ = self.run_batch(server, "--import-devices", path)
        self.assertNotIn("Заменено", out)
        path = self.write("many.json", json.dumps([{"port": str(70000 + i)} for i in range(12)]))
        proc, out, _ = self.run_batch(server, "--import-devices", path)
        self.assertIn("  ⚠ Заменено 12 значений:\n" +
                      "".join(f"    #{i}: port «{70000 + i}» → 0\n" for i in range(10)) +
                      "    ... и ещё 2\n  Пакет 1: ", out)
        # The value shown comes from the file: its controls never reach the terminal.
        path = self.write("esc.json", json.dumps([{"port": "8\x1b]0;X\x07\u202e"}]))
        proc, out, _ = self.run_batch(server, "--import-devices", path)
        self.assertIn("    #0: port «8\ufffd]0;X\ufffd\ufffd» → 0\n", out)
        self.assertNotIn("\x1b", out)

    def test_a_401_or_an_undecodable_accepted_reply_ends_the_mode_at_once(self):
        cases = [
            (Reply(401, ""), 250, TOKEN_REFUSED),
            ({"imported": -1}, 150, "  Ошибка парсинга: error decoding response body\n"
             "  Импорт прерван на пакете 1: отправлено 100 из 150 записей\n"),
        ]
        for reply, count, expected_err in cases:
            with self.subTest(records=count):
                self.save_token()
                server = self.server(("POST", "/api/devices/import", reply))
                path = self.write("d.json", json.dumps(device_records(count)))
                proc, out, err = self.run_batch(server, "--import-devices", path)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(err, expected_err)
                self.assertEqual(self.after_startup(out),
                                 f"\n  ✓ Прочитано {count} записей из {path}\n\n")
                self.assertEqual(len(self.imports(server, "/api/devices/import")), 1)

    def test_accepted_html_reply_is_explained_with_the_place_it_stopped(self):
        html = Reply(200, "<!DOCTYPE html><p>ok</p>", [("Content-Type", "text/html")])
        cases = [("devices", "/api/devices/import", device_records(250), "устройств"),
                 ("objects", "/api/facilities/import",
                  [{"name": f"Дом {i}"} for i in range(250)], "объектов")]
        for option, api, records, word in cases:
            for bad_batch, sent in ((2, 200), (3, 250)):
                with self.subTest(option=option, batch=bad_batch):
                    self.save_token()
                    calls = []

                    def answer(request, bad_batch=bad_batch, calls=calls):
                        calls.append(request)
                        return html if len(calls) == bad_batch else imported_all(request)

                    server = self.server(("POST", api, answer))
                    path = self.write("list.json", json.dumps(records, ensure_ascii=False))
                    proc, out, err = self.run_batch(server, "--import-" + option, path)
                    self.assertEqual(proc.returncode, 1)
                    self.assertEqual(err, "  Ошибка парсинга: error decoding response body\n"
                                     f"  Импорт прерван на пакете {bad_batch}: отправлено {sent}"
                                     " из 250 записей\n")
                    self.assertEqual(self.after_startup(out),
                                     f"\n  ✓ Прочитано 250 записей из {path}\n" +
                                     "".join(f"  Пакет {b}: импортировано 100 {word}\n"
                                             for b in range(1, bad_batch)) + "\n")
                    self.assertEqual(len(self.imports(server, api)), bad_batch)

    def test_unreachable_server_reports_every_batch_and_fails(self):
        self.save_token()
        holder = {}

        def stop_listening(_request):
            # Answer the token check, then close the listening socket: every import
            # request after it finds nobody there.
            holder["server"]._server.shutdown()
            holder["server"]._server.server_close()
            return Reply(200, {"username": "admin"}, headers=[("Connection", "close")])

        server = self.start_standin(("GET", "/api/status", STATUS),
                                    ("GET", "/api/auth/me", stop_listening))
        holder["server"] = server
        path = self.write("d.json", json.dumps(device_records(201)))
        proc, out, err = self.run_batch(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 1, err)
        self.assertEqual(self.after_startup(out),
                         f"\n  ✓ Прочитано 201 записей из {path}\n\n  ⚠ Импорт завершён: 0/201\n\n")
        lines = err.splitlines()
        self.assertEqual(len(lines), 3, err)
        for b, line in enumerate(lines, 1):
            self.assertTrue(line.startswith(f"  Ошибка: Пакет {b}: error sending request for url ("
                                            f"{server.url}/api/devices/import)"), line)

    def test_unreadable_and_malformed_files(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import", imported_all))
        directory = os.path.join(self.home, "dir")
        os.makedirs(directory)
        cases = [
            (os.path.join(self.home, "missing.json"),
             "  Не удалось прочитать {path}: No such file or directory (os error 2)\n"),
            (directory, "  Не удалось прочитать {path}: Is a directory (os error 21)\n"),
            (self.write("latin1.json", b'[{"name":"\xe9"}]'),
             "  Не удалось прочитать {path}: stream did not contain valid UTF-8\n"),
            (self.write("object.json", '{"name": "ТВ7"}'),
             "  Ошибка парсинга JSON: invalid type: map, expected a sequence at line 1 column 0\n"),
            (self.write("number.json", ' 5'),
             "  Ошибка парсинга JSON: invalid type: integer `5`, expected a sequence"
             " at line 1 column 2\n"),
            (self.write("cut.json", '[{"name": "ТВ7"},\n'),
             "  Ошибка парсинга JSON: EOF while parsing a value at line 2 column 0\n"),
            (self.write("two.json", '[] []'),
             "  Ошибка парсинга JSON: trailing characters at line 1 column 4\n"),
            (self.write("escape.json", '[{"name": "\\uG234"}]'),
             "  Ошибка парсинга JSON: invalid escape at line 1 column 14\n"),
        ]
        for path, expected in cases:
            with self.subTest(path=path):
                proc, out, err = self.run_batch(server, "--import-devices", path)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(err, expected.format(path=path))
                self.assertEqual(self.after_startup(out), "\n\n")
        self.assertEqual(self.imports(server, "/api/devices/import"), [])

    def test_two_shells_at_once_give_no_id_twice(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import", imported_all))
        path = self.write("devices.json", json.dumps(device_records(300), ensure_ascii=False))
        command = [SHELL_BIN, "--server", server.url, "--import-devices", path]
        shells = [subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=self.env()) for _ in range(2)]
        for shell in shells:
            _, err = shell.communicate(timeout=120)
            self.assertEqual(shell.returncode, 0, err.decode())
        ids = [uuid.UUID(d["id"]) for r in self.imports(server, "/api/devices/import")
               for d in r.json()]
        self.assertEqual(len(ids), 600)
        self.assertEqual(len(set(ids)), 600)
        self.assertEqual({(u.version, u.variant) for u in ids}, {(4, uuid.RFC_4122)})

    def test_empty_array_has_nothing_to_import(self):
        self.save_token()
        server = self.server()
        path = self.write("empty.json", " [ ] \n")
        proc, out, err = self.run_batch(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(self.after_startup(out), f"\n  ✓ Прочитано 0 записей из {path}\n\n")
        self.assertEqual(err, "  Ошибка: Нет устройств для импорта\n")


class FacilityImportTest(BatchTestCase):
    def test_hundred_and_one_facilities_give_two_batches(self):
        self.save_token()
        server = self.server(("POST", "/api/facilities/import", imported_all))
        linked = "6f1c2a9e-3b4d-4e5f-8a7b-0c1d2e3f4a5b"
        records = [{"name": f"Котельная {i}", "city": "Город", "lat": 55.5, "longitude": 37,
                    "linked_device_ids": [linked.upper(), 5], "enabled": False, "note": "x"}
                   for i in range(101)]
        records.insert(3, {"city": "без имени"})
        path = self.write("objects.json", json.dumps(records, ensure_ascii=False))
        proc, out, err = self.run_batch(server, "--import-objects", path)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual(err, "")
        self.assertEqual(self.after_startup(out),
                         f"\n  ✓ Прочитано 102 записей из {path}\n"
                         "  ⚠ Пропущено 1 записей:\n"
                         "    #3: отсутствует поле name\n"
                         "  Пакет 1: импортировано 100 объектов\n"
                         "  Пакет 2: импортировано 1 объектов\n"
                         "\n"
                         "  ✓ Импорт завершён: 101/101\n"
                         "\n")
        requests = self.imports(server, "/api/facilities/import")
        self.assertEqual([len(r.json()) for r in requests], [100, 1])
        self.assertEqual(requests[1].header("Authorization"), "Bearer tok-1")
        facility = requests[1].json()[0]
        self.assertEqual(uuid.UUID(facility["id"]).version, 4)
        self.assertRegex(facility["created_at"], RFC3339_UTC)
        self.assertEqual(list(facility), ["id", "name", "city", "address", "lat", "lng",
                                          "linked_device_ids", "enabled", "created_at",
                                          "updated_at"])
        self.assertEqual({k: facility[k] for k in list(facility)[1:8]}, {
            "name": "Котельная 100", "city": "Город", "address": "", "lat": 55.5, "lng": 37.0,
            "linked_device_ids": [linked], "enabled": False})
        self.assertIn('"lng":37.0,', requests[1].body.decode())

    def test_all_skipped_and_a_refused_batch(self):
        self.save_token()
        server = self.server(("POST", "/api/facilities/import", Reply(422, "плохо")))
        path = self.write("objects.json", '[{"name": ""}, "x"]')
        proc, out, err = self.run_batch(server, "--import-objects", path)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(self.after_startup(out),
                         f"\n  ✓ Прочитано 2 записей из {path}\n"
                         "  ⚠ Пропущено 2 записей:\n"
                         "    #0: отсутствует поле name\n"
                         "    #1: запись не является объектом\n"
                         "\n")
        self.assertEqual(err, "  Ошибка: Нет объектов для импорта\n")

        path = self.write("one.json", '[{"name": " "}]')
        proc, out, err = self.run_batch(server, "--import-objects", path)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(err, "  Ошибка: Пакет 1: HTTP 422 Unprocessable Entity — плохо\n")
        self.assertTrue(self.after_startup(out).endswith("\n  ⚠ Импорт завершён: 0/1\n\n"))

    def test_summary_warns_and_fails_when_any_batch_was_refused(self):
        # A role without devices:import has every batch refused; one refusal among good
        # batches fails the import too; with none refused it succeeds.
        cases = [("every batch 403", {1, 2, 3}, "0/201", 1),
                 ("one batch 403", {2}, "101/201", 1),
                 ("none refused", set(), "201/201", 0)]
        for name, refused, counts, status in cases:
            with self.subTest(name):
                self.save_token()
                calls = []

                def answer(request, refused=refused, calls=calls):
                    calls.append(request)
                    if len(calls) in refused:
                        return Reply(403, "нет права devices:import")
                    return imported_all(request)

                server = self.server(("POST", "/api/facilities/import", answer))
                records = [{"name": f"Дом {i}"} for i in range(201)]
                path = self.write("objects.json", json.dumps(records, ensure_ascii=False))
                proc, out, err = self.run_styled(server, "--import-objects", path)
                self.assertEqual(proc.returncode, status, err)
                sign = sgr(33, "⚠") if refused else sgr(32, "✓")
                done, total = counts.split("/")
                self.assertTrue(out.endswith(f"\n\n  {sign} Импорт завершён: {sgr(36, done)}/"
                                             f"{sgr(36, total)}\n\n"), out)
                self.assertEqual(err.count("403 Forbidden"), len(refused))
                self.assertEqual(len(self.imports(server, "/api/facilities/import")), 3)



def sanitized_binary():
    """A sanitized shell reserves far more address space than any limit the tests set."""
    with open(SHELL_BIN, "rb") as f:
        return b"__asan_init" in f.read()


class InputFileTest(BatchTestCase):
    """What the three modes share: the reading of their input file."""

    MODES = [("--import-devices-xls", "/api/devices/import-xls"),
             ("--import-devices", "/api/devices/import"),
             ("--import-objects", "/api/facilities/import")]

    @unittest.skipIf(sanitized_binary(), "a sanitized binary cannot run under an address limit")
    def test_an_endless_input_under_a_memory_limit_is_a_read_failure(self):
        self.save_token()
        server = self.server(*[("POST", path, imported_all) for _, path in self.MODES])
        limit = 256 << 20

        def limit_memory():
            import resource
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        for option, path in self.MODES:
            with self.subTest(option=option):
                proc = subprocess.run([SHELL_BIN, "--server", server.url, option, "/dev/zero"],
                                      capture_output=True, env=self.env(), timeout=60,
                                      preexec_fn=limit_memory)
                out, err = proc.stdout.decode(), proc.stderr.decode()
                self.assertEqual(proc.returncode, 1, err)
                self.assertEqual(err, "  Не удалось прочитать /dev/zero: "
                                      "Cannot allocate memory (os error 12)\n")
                self.assertEqual(self.after_startup(out), "\n\n")
                self.assertEqual(self.imports(server, path), [])

    def test_a_file_name_that_would_drive_the_terminal_is_shown_sanitized(self):
        from test_hostile_text import HOSTILE, SHOWN
        self.save_token()
        server = self.server()
        for option, _ in self.MODES:
            with self.subTest(option=option):
                proc, out, err = self.run_batch(server, option, os.path.join(self.home, HOSTILE))
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(err, f"  Не удалось прочитать {self.home}/{SHOWN}: "
                                      "No such file or directory (os error 2)\n")

    def test_pipes_are_read_to_their_end(self):
        # As from a process substitution: a path under /dev/fd naming a pipe.
        self.save_token()
        server = self.server(*[("POST", path, imported_all) for _, path in self.MODES[1:]] +
                             [("POST", self.MODES[0][1],
                               {"imported": 1, "skipped": 0, "errors": []})])
        contents = {"--import-devices-xls": b"\xd0\xcf\x11\xe0" * 70000,
                    "--import-devices": json.dumps(device_records(150)).encode(),
                    "--import-objects": json.dumps([{"name": "Котельная"}] * 3).encode()}
        for option, path in self.MODES:
            with self.subTest(option=option):
                read_end, write_end = os.pipe()
                writer = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=write_end)
                os.close(write_end)
                try:
                    proc = subprocess.Popen(
                        [SHELL_BIN, "--server", server.url, option, f"/dev/fd/{read_end}"],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env(),
                        pass_fds=(read_end,))
                    os.close(read_end)
                    writer.communicate(contents[option])
                    out, err = proc.communicate(timeout=60)
                finally:
                    writer.wait()
                self.assertEqual(proc.returncode, 0, err.decode())
                [*_, request] = self.imports(server, path)
                if option == "--import-devices-xls":
                    self.assertIn(contents[option], request.body)
        self.assertEqual([len(r.json()) for r in self.imports(server, self.MODES[1][1])],
                         [100, 50])
        self.assertEqual(len(self.imports(server, self.MODES[2][1])), 1)


def second_batch_times_out(request):
    """As a gateway that gave up waiting for the server: 504 to the second batch."""
    return Reply(504, "upstream timed out") if request.json()[0]["name"].endswith(
        ("#1100", "Дом 100")) else imported_all(request)


class LostBatchTest(BatchTestCase):
    def test_a_batch_whose_outcome_is_unknown_is_counted_apart(self):
        """Batch 2 reaches the server, and then its connection dies without a reply or a
        gateway answers 504: it is not sent again, batch 3 follows, the summary counts
        batch 2 as not imported and says that its records may be on the server."""
        died = ("error sending request for url ({url}{api}): connection closed before the "
                "reply; the request may have reached the server")
        modes = [
            ("--import-devices", "/api/devices/import", device_records(250), "устройств"),
            ("--import-objects", "/api/facilities/import",
             [{"name": f"Дом {i}"} for i in range(250)], "объектов"),
        ]
        losses = [
            # The second batch of its connection is read whole, then the connection closes.
            ("connection dies", lambda: dropped_on_connection(2, imported_all), died),
            ("gateway timeout", lambda: second_batch_times_out,
             "HTTP 504 Gateway Timeout — upstream timed out"),
        ]
        for option, api, records, word in modes:
            for loss, answer, error in losses:
                with self.subTest(option=option, loss=loss):
                    self.save_token()
                    server = self.server(("POST", api, answer()))
                    path = self.write("list.json", json.dumps(records, ensure_ascii=False))
                    proc, out, err = self.run_batch(server, option, path)
                    self.assertEqual(proc.returncode, 1, err)
                    self.assertEqual(self.after_startup(out),
                                     f"\n  ✓ Прочитано 250 записей из {path}\n"
                                     f"  Пакет 1: импортировано 100 {word}\n"
                                     f"  Пакет 3: импортировано 50 {word}\n"
                                     "\n"
                                     "  ⚠ Импорт завершён: 150/250\n"
                                     "  ⚠ Исход неизвестен для 100 записей: проверьте сервер "
                                     "перед повторным импортом\n"
                                     "\n")
                    self.assertEqual(err, "  Ошибка: Пакет 2: "
                                     + error.format(url=server.url, api=api) + "\n")
                    batches = self.imports(server, api)
                    self.assertEqual([len(r.json()) for r in batches], [100, 100, 50])
                    ids = [record["id"] for r in batches for record in r.json()]
                    self.assertEqual(len(set(ids)), 250)
                    # Batches share a connection; only a lost one's ends.
                    self.assertEqual(batches[0].client, batches[1].client)
                    self.assertEqual(batches[1].client != batches[2].client,
                                     loss == "connection dies")

    def test_unknown_outcomes_add_up_and_the_sign_is_yellow(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import", Reply(504, "")))
        path = self.write("d.json", json.dumps(device_records(150)))
        proc, out, err = self.run_styled(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 1, err)
        self.assertTrue(out.endswith(f"  {sgr(33, '⚠')} Исход неизвестен для 150 записей: "
                                     "проверьте сервер перед повторным импортом\n\n"), out)


class BatchFrameTest(BatchTestCase):
    def test_without_a_token_no_mode_runs(self):
        server = self.server(("POST", "*", imported_all))
        path = self.write("a.json", "[{}]")
        proc, out, err = self.run_batch(server, "--import-objects", path, "--import-devices", path,
                                        "--import-devices-xls", path)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(err, NO_TOKEN)
        self.assertTrue(out.endswith(f"онлайн: 0\n"), out)
        self.assertEqual([r.method for r in server.requests], ["GET"])

    def test_token_refused_at_start_up_counts_as_none(self):
        self.save_token()
        server = self.server(("POST", "*", imported_all), me_status=401)
        path = self.write("a.json", "[{}]")
        proc, out, err = self.run_batch(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(err, NO_TOKEN)
        self.assertTrue(out.endswith("  ⚠ Сохранённый токен недействителен\n"), out)
        self.assertEqual([r for r in server.requests if r.method == "POST"], [])

    def test_token_kept_by_a_failed_check_runs_the_mode(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import", imported_all), me_status=502)
        path = self.write("a.json", '[{"name": "КМ-5"}]')
        proc, out, err = self.run_batch(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn("  ⚠ Не удалось проверить сохранённый токен: HTTP 502 Bad Gateway\n\n"
                      f"  ✓ Прочитано 1 записей из {path}\n", out)
        [request] = self.imports(server, "/api/devices/import")
        self.assertEqual(request.header("Authorization"), "Bearer tok-1")

    def test_first_present_option_wins(self):
        self.save_token()
        server = self.server(("POST", "*", imported_all))
        devices = self.write("d.json", '[{"name": "КМ-5"}]')
        objects = self.write("o.json", '[{"name": "Дом"}]')
        proc, out, err = self.run_batch(server, "--import-objects", objects,
                                        "--import-devices", devices)
        self.assertEqual(proc.returncode, 0, err)
        self.assertEqual([r.path for r in server.requests if r.method == "POST"],
                         ["/api/devices/import"])
        self.assertNotIn("Выход.", out)


def sgr(code, text):
    return f"\x1b[{code}m{text}\x1b[0m"


class StyledOutputTest(BatchTestCase):
    """The colours of the batch lines, with styles forced on through a pipe."""

    def test_json_import_lines(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import", imported_all))
        path = self.write("d.json", '[5, {"name": "ТВ7"}]')
        proc, out, err = self.run_styled(server, "--import-devices", path)
        self.assertEqual(proc.returncode, 0, err)
        self.assertTrue(out.endswith(
            f"\n  {sgr(32, '✓')} Прочитано {sgr(36, '2')} записей из {path}\n"
            f"  {sgr(33, '⚠')} Пропущено 1 записей:\n"
            "    #0: запись не является объектом\n"
            f"  Пакет {sgr(2, '1')}: импортировано {sgr(36, '1')} устройств\n"
            "\n"
            f"  {sgr(32, '✓')} Импорт завершён: {sgr(36, '1')}/{sgr(36, '1')}\n"
            "\n"), out)

    def test_spreadsheet_lines_and_missing_token(self):
        self.save_token()
        server = self.server(("POST", "/api/devices/import-xls",
                              {"imported": 3, "skipped": 1, "errors": ["плохо"]}))
        path = self.write("a.xls", b"xy")
        proc, out, err = self.run_styled(server, "--import-devices-xls", path)
        self.assertEqual(proc.returncode, 0, err)
        self.assertTrue(out.endswith(
            f"\n  {sgr(32, '✓')} Файл {path} ({sgr(36, '2')} байт)\n"
            f"  {sgr(2, '→')} Отправка на сервер...\n"
            "\n"
            f"  {sgr(32, '✓')} Импорт завершён: {sgr(36, '3')} приборов импортировано\n"
            f"  {sgr(33, '⚠')} Пропущено: {sgr(33, '1')} записей\n"
            f"  {sgr(33, '⚠')} Ошибки:\n"
            f"    {sgr(2, '1')}: плохо\n"
            "\n"), out)

        os.remove(self.settings_path)
        proc, out, err = self.run_styled(server, "--import-devices-xls", path)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(err, f"  {sgr(31, 'Ошибка:')} Токен не найден. Сначала выполните "
                              f"{sgr(33, 'login')} в интерактивном режиме\n")


if __name__ == "__main__":
    unittest.main()
