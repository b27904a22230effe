"""The read-only listings: status, devices, objects, schedules, permissions."""

import unittest

from command_case import TOKEN, CommandTestCase, closed_port, refused, timeless
from harness import Reply

STATUS = {"version": "1.4.2", "uptime_secs": 93784, "active_connections": 3,
          "devices_total": 12, "devices_online": 9}
RULE80 = "  " + "─" * 80 + "\n"
RULE110 = "  " + "─" * 110 + "\n"

DEV1 = "0b6f2a4e-1c3d-4e5f-8a9b-0c1d2e3f4a5b"
DEV2 = "1c7a3b5f-2d4e-4f60-9bac-1d2e3f4a5b6c"


def device(id_, name, resource, enabled=True):
    return {"id": id_, "name": name, "device_type": "karat307", "resource_type": resource,
            "connection": {"client": {"host": "10.0.0.5", "port": 4001}},
            "modbus_address": 1, "serial_number": None, "location": None,
            "enabled": enabled, "created_at": "2026-01-01T00:00:00Z",
            "updated_at": "2026-01-02T00:00:00Z"}


def facility(id_, name, city, address, linked, enabled=True):
    return {"id": id_, "name": name, "city": city, "address": address, "lat": None,
            "lng": 76.95, "linked_device_ids": linked, "enabled": enabled,
            "created_at": "2026-01-01T00:00:00Z", "updated_at": "2026-01-01T00:00:00Z"}


def schedule(id_, interval, device_ids, enabled=True):
    return {"id": id_, "device_ids": device_ids, "interval_secs": interval,
            "enabled": enabled, "created_at": "2026-01-01T00:00:00Z",
            "updated_at": "2026-01-01T00:00:00Z"}


def row(*cells_and_widths):
    return "  " + "  ".join(c.ljust(w) for c, w in cells_and_widths) + "\n"


class ListingTest(CommandTestCase):
    def test_status_lines_without_a_token_even_when_one_is_held(self):
        server = self.start_standin(("GET", "/api/status", STATUS))
        self.allow_login(server)
        out, err = self.run_commands(server.url, "status", "status extra words", logged_in=True)
        page = ("\n  Версия: 1.4.2\n  Uptime: 93784 сек\n  Соединений: 3\n"
                "  Приборов: 12\n  Онлайн: 9\n\n")
        self.assertEqual(out, page * 2)
        self.assertEqual(err, "")
        for req in server.requests_to("/api/status"):
            self.assertIsNone(req.header("Authorization"))

    def test_status_ignores_the_code_and_decodes_the_body(self):
        partial = {k: v for k, v in STATUS.items() if k != "devices_online"}
        replies = [STATUS, Reply(503, {"error": "down"}), Reply(500, STATUS), partial]
        server = self.start_standin()
        self.allow_login(server)

        # Start-up's own probe comes before the login; the commands' after it.
        def status(_request):
            return replies.pop(0) if server.requests_to("/api/auth/login") else STATUS

        server.route("GET", "/api/status", handler=status)
        out, err = self.run_commands(server.url, "status", "status", "status", "status",
                                     logged_in=True)
        page = ("\n  Версия: 1.4.2\n  Uptime: 93784 сек\n  Соединений: 3\n"
                "  Приборов: 12\n  Онлайн: 9\n\n")
        self.assertEqual(out, page * 2)
        self.assertEqual(err, "  Ошибка парсинга: error decoding response body\n" * 2)

    def test_devices_table(self):
        long_name = "Теплосчётчик корпус-25"  # 22 characters, wider than its column
        server = self.start_standin(
            ("GET", "/api/status", STATUS),
            ("GET", "/api/devices", [device(DEV1, "Узел учёта", "heating"),
                                     device(DEV2, long_name, "cold_water", False)]))
        self.allow_login(server)
        out, err = self.run_commands(server.url, "devices", "ls", logged_in=True)
        table = ("\n" + row(("ID", 36), ("Название", 20), ("Ресурс", 12), ("Статус", 0))
                 + RULE80
                 + row((DEV1, 36), ("Узел учёта", 20), ("Отопление", 12), ("вкл", 0))
                 + row((DEV2, 36), (long_name, 20), ("ХВС", 12), ("выкл", 0))
                 + RULE80 + "  Всего: 2\n\n")
        self.assertEqual(out, table * 2)
        self.assertEqual(err, "")
        for req in server.requests_to("/api/devices"):
            self.assertEqual(req.target, "/api/devices")
            self.assertEqual(req.header("Authorization"), "Bearer " + TOKEN)

    def test_every_resource_label(self):
        labels = [("cold_water", "ХВС"), ("hot_water", "ГВС"), ("heating", "Отопление"),
                  ("electricity", "Электр."), ("automation", "Автомат.")]
        ids = ["%08x-0000-4000-8000-000000000000" % i for i in range(len(labels))]
        server = self.start_standin(
            ("GET", "/api/devices", [device(i, "d", r) for i, (r, _) in zip(ids, labels)]))
        out, _ = self.run_commands(server.url, "devices")
        for id_, (_, label) in zip(ids, labels):
            self.assertIn(row((id_, 36), ("d", 20), (label, 12), ("вкл", 0)), out)

    def test_facilities_table(self):
        server = self.start_standin(
            ("GET", "/api/facilities", [facility(DEV1, "Школа №5", "Алматы", "ул. Абая, 10",
                                                 [DEV2, DEV2]),
                                        facility(DEV2, "Склад", "Астана", "пр. Мира 1", [],
                                                 False)]))
        out, err = self.run_commands(server.url, "objects")
        cols = (36, 20, 15, 25, 8)
        header = ("ID", "Название", "Город", "Адрес", "Приборов")
        self.assertEqual(out, "\n" + row(*zip(header, cols), ("Статус", 0)) + RULE110
                         + row(*zip((DEV1, "Школа №5", "Алматы", "ул. Абая, 10", "2"), cols),
                               ("вкл", 0))
                         + row(*zip((DEV2, "Склад", "Астана", "пр. Мира 1", "0"), cols),
                               ("выкл", 0))
                         + RULE110 + "  Всего: 2\n\n")
        self.assertEqual(err, "")
        [req] = server.requests_to("/api/facilities")
        self.assertIsNone(req.header("Authorization"))

    def test_schedule_lines(self):
        server = self.start_standin(
            ("GET", "/api/schedules", [schedule(DEV1, 3600, [DEV1, DEV2]),
                                       schedule(DEV2, 0, [], False)]))
        out, err = self.run_commands(server.url, "schedules")
        self.assertEqual(out, "\n"
                         f"  {DEV1} | интервал: 3600с | приборов: 2 | вкл\n"
                         f"  {DEV2} | интервал: 0с | приборов: 0 | выкл\n"
                         "  Всего: 2\n\n")
        self.assertEqual(err, "")

    def test_empty_lists(self):
        server = self.start_standin(("GET", "/api/devices", []), ("GET", "/api/facilities", []),
                                    ("GET", "/api/schedules", []))
        out, err = self.run_commands(server.url, "devices", "objects", "schedules")
        self.assertEqual(out, "  Приборов нет.\n  Объектов нет.\n  Расписаний нет.\n")
        self.assertEqual(err, "")

    def test_failed_statuses(self):
        server = self.start_standin(("GET", "/api/devices", Reply(401, "no")),
                                    ("GET", "/api/facilities", Reply(403, "no")),
                                    ("GET", "/api/schedules", Reply(401, "no")))
        out, err = self.run_commands(server.url, "devices", "objects", "schedules")
        self.assertEqual(out, "")
        self.assertEqual(err, "  Ошибка: HTTP 401 Unauthorized\n"
                              "  Требуется авторизация. Используйте команду login\n"
                              "  Ошибка: HTTP 403 Forbidden\n"
                              "  Ошибка: HTTP 401 Unauthorized\n")

    def test_server_errors(self):
        server = self.start_standin(("GET", "/api/devices", Reply(500, "boom")),
                                    ("GET", "/api/facilities", Reply(401, "")),
                                    ("GET", "/api/schedules", Reply(500, "boom")),
                                    ("GET", "/api/permissions", Reply(500, "boom\nline 2")))
        out, err = self.run_commands(server.url, "devices", "objects", "schedules", "permissions")
        self.assertEqual(out, "")
        self.assertEqual(err, "  Ошибка: HTTP 500 Internal Server Error\n"
                              "  Ошибка: HTTP 401 Unauthorized\n"
                              "  Требуется авторизация. Используйте команду login\n"
                              "  Ошибка: HTTP 500 Internal Server Error\n"
                              "  Ошибка: HTTP 500 Internal Server Error — boom\nline 2\n")

    def test_undecodable_bodies(self):
        server = self.start_standin(
            ("GET", "/api/devices", [device(DEV1, "x", "steam")]),
            ("GET", "/api/facilities", Reply(200, "not json")),
            ("GET", "/api/schedules", {"id": DEV1}),
            ("GET", "/api/permissions", {"groups": [{"category": "c", "permissions": [
                {"key": "devices:fly", "category": "c", "description": "d"}]}]}))
        out, err = self.run_commands(server.url, "devices", "objects", "schedules", "permissions")
        self.assertEqual(out, "")
        self.assertEqual(err, "  Ошибка парсинга: error decoding response body\n" * 4)

    def test_transport_failure(self):
        port = closed_port()
        url = "http://127.0.0.1:%d" % port
        _, err = self.run_commands(url, "status", "devices", "objects", "schedules",
                                   "permissions")
        lines = timeless(err).splitlines()
        self.assertEqual(len(lines), 5, err)
        for line, (prefix, path) in zip(lines, [
                ("Ошибка запроса", "status"), ("Ошибка запроса", "devices"),
                ("Ошибка запроса", "facilities"), ("Ошибка запроса", "schedules"),
                ("Ошибка соединения", "permissions")]):
            self.assertEqual(line, f"  {prefix}: error sending request for url "
                                   f"({url}/api/{path}): {refused(port)}")

    def test_permission_catalogue(self):
        catalogue = {"groups": [
            {"category": "Приборы", "permissions": [
                {"key": "devices:read", "category": "Приборы", "description": "Просмотр"},
                {"key": "devices:create", "category": "Приборы", "description": "Создание"}]},
            {"category": "straße", "permissions": []}]}
        server = self.start_standin(("GET", "/api/permissions", catalogue))
        self.allow_login(server)
        page = ("\n  Permissions:\n\n  ПРИБОРЫ\n    devices:read  Просмотр\n"
                "    devices:create  Создание\n\n  STRASSE\n\n")
        out, err = self.run_commands(server.url, "permissions", "permission list extra",
                                     "permissions ls", logged_in=True)
        self.assertEqual(out, page * 3)
        self.assertEqual(err, "")
        for req in server.requests_to("/api/permissions"):
            self.assertEqual(req.header("Authorization"), "Bearer " + TOKEN)

    def test_headings_are_upper_cased_alike_in_every_locale(self):
        # Turkish rules would dot the capital I, Greek ones drop the accents; the
        # headings take the language-neutral rules whatever the operator's locale.
        catalogue = {"groups": [
            {"category": "devices и приборы", "permissions": []},
            {"category": "άδειες", "permissions": []}]}
        server = self.start_standin(("GET", "/api/permissions", catalogue))
        page = "\n  Permissions:\n\n  DEVICES И ПРИБОРЫ\n\n  ΆΔΕΙΕΣ\n\n"
        for variable in ("LANG", "LC_ALL", "LC_MESSAGES"):
            for locale in ("tr_TR.UTF-8", "el_GR.UTF-8", "az_AZ.UTF-8"):
                with self.subTest(variable=variable, locale=locale):
                    out, err = self.run_commands(server.url, "permissions",
                                                 env=self.env(**{variable: locale}))
                    self.assertEqual(out, page)
                    self.assertEqual(err, "")

    def test_permissions_usage_and_empty_catalogue(self):
        server = self.start_standin(("GET", "/api/permissions", {"groups": []}))
        out, err = self.run_commands(server.url, "permissions show", "permissions")
        self.assertEqual(out, "\n  permission list — каталог permissions\n\n"
                              "\n  Permissions:\n\n")
        self.assertEqual(err, "")
        self.assertEqual(len(server.requests_to("/api/permissions")), 1)


if __name__ == "__main__":
    unittest.main()
