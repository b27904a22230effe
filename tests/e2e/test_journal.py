"""The journal: the query its options make, and the lines of its entries."""

import unittest

from command_case import CommandTestCase, closed_port, refused, timeless
from harness import Reply

RULE = "  " + "─" * 78 + "\n"
ID = "3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a"


def entry(action="update", entity="device", name="Узел 1", details=None,
          timestamp="2026-04-01T09:05:07Z", username="admin", **extra):
    e = {"id": ID, "user_id": "u1", "username": username, "action": action,
         "entity_type": entity, "entity_id": "e1", "timestamp": timestamp}
    if name is not None:
        e["entity_name"] = name
    if details is not None:
        e["details"] = details
    e.update(extra)
    return e


class JournalTest(CommandTestCase):
    def journal(self, *lines, body=None):
        server = self.start_standin(("GET", "/api/event-logs", [] if body is None else body))
        out, err = self.run_commands(server.url, *lines)
        return server, out, err

    def test_query_strings(self):
        cases = [
            ("journal", "limit=50"),
            ("log -n 10 -u admin", "limit=10&username=admin"),
            ("journal -a delete -e device --to 2026-05-01 --from 2026-04-01 -u x",
             "limit=50&username=x&entity_type=device&action=delete&from=2026-04-01"
             "&to=2026-05-01"),
            ("journal --user admin --user root", "limit=50&username=root"),
            ("journal -n abc", "limit=50"),
            ("journal -n 10 -n abc", "limit=50"),
            ("journal -n +7", "limit=7"),
            ("journal -n -5", "limit=-5"),
            ("journal -n", "limit=50"),
            ("journal --to", "limit=50"),
            ("journal -u -h", "limit=50&username=-h"),
            ("journal foo bar", "limit=50"),
            ("journal --from 2026-04-01T00:00:00+03:00",
             "limit=50&from=2026-04-01T00%3A00%3A00%2B03%3A00"),
            ("journal -u a&b=c", "limit=50&username=a%26b%3Dc"),
            ("journal -u Пётр", "limit=50&username=%D0%9F%D1%91%D1%82%D1%80"),
        ]
        server, out, err = self.journal(*[line for line, _ in cases])
        self.assertEqual(out, "  Журнал пуст.\n" * len(cases))
        self.assertEqual(err, "")
        targets = [r.target for r in server.requests_to("/api/event-logs")]
        self.assertEqual(targets, ["/api/event-logs?" + q for _, q in cases])

    def test_usage_page_sends_nothing(self):
        server, out, _ = self.journal("journal -h", "log foo --help", "journal --help -n 3")
        page = ("\n  journal [опции]\n\n  Опции:\n"
                "    --user, -u <name>  — фильтр по пользователю\n"
                "    --entity, -e <type>  — фильтр по типу (device/facility/schedule)\n"
                "    --action, -a <type>  — фильтр по действию (create/update/delete)\n"
                "    --from <datetime>  — начальная дата (ISO 8601)\n"
                "    --to <datetime>  — конечная дата (ISO 8601)\n"
                "    --limit, -n <N>  — макс. записей (по умолч. 50)\n"
                "\n  Примеры:\n    journal\n    journal --user admin --entity device\n"
                "    journal --action delete --limit 10\n"
                "    journal --from 2026-04-01T00:00:00Z\n\n")
        self.assertEqual(out, page * 3)
        self.assertEqual(server.requests_to("/api/event-logs"), [])

    def test_entries_and_change_lines(self):
        body = [
            entry(details={"changes": {"name": {"old": "A", "new": "B"},
                                       "enabled": {"old": True, "new": None},
                                       "x": 5,
                                       "list": {"old": [1, 2], "new": {"k": "v", "a": 1.5}},
                                       "metadata": {"floor": {"new": 3}, "note": {"old": "a"},
                                                    "street": {"old": "1", "new": "2"},
                                                    "gone": {"old": "null", "new": None}}}}),
            entry(action="login_failed", entity="auth", name=None,
                  timestamp="2026-04-01T02:30:00+03:00", username="гость"),
            entry(action="role_assign", entity="user", name="",
                  details={"changes": {}}),
            entry(action="create", entity="facility", details={"other": 1}),
            entry(action="delete", details={"changes": [1]}),
        ]
        _, out, err = self.journal("journal", body=body)
        self.assertEqual(err, "")
        self.assertEqual(out, "\n  Журнал событий (5 записей)\n" + RULE
                         + "  2026-04-01 09:05:07  admin  UPDATE  device  Узел 1\n"
                         "      name A → B\n"
                         "      enabled true → null\n"
                         "      x  → \n"
                         '      list [1,2] → {"k":"v","a":1.5}\n'
                         "      + floor = 3\n"
                         "      - note = a\n"
                         "      street 1 → 2\n"
                         "      + gone = null\n"
                         "  2026-03-31 23:30:00  гость  LOGIN-FAIL  auth  —\n"
                         "  2026-04-01 09:05:07  admin  ROLE-ASSIGN  user  \n"
                         "  2026-04-01 09:05:07  admin  CREATE  facility  Узел 1\n"
                         "  2026-04-01 09:05:07  admin  DELETE  device  Узел 1\n"
                         + RULE + "\n")

    def test_every_action_label(self):
        labels = [("create", "CREATE"), ("update", "UPDATE"), ("delete", "DELETE"),
                  ("login", "LOGIN"), ("login_failed", "LOGIN-FAIL"), ("logout", "LOGOUT"),
                  ("access_denied", "DENIED"), ("rule_start", "RULE-START"),
                  ("rule_stop", "RULE-STOP"), ("role_assign", "ROLE-ASSIGN")]
        _, out, _ = self.journal("journal", body=[entry(action=a, name="n") for a, _ in labels])
        lines = out.splitlines()[3:-2]
        self.assertEqual(lines, [f"  2026-04-01 09:05:07  admin  {label}  device  n"
                                 for _, label in labels])
        self.assertIn("(10 записей)", out)

    def test_one_entry_count(self):
        _, out, _ = self.journal("journal", body=[entry()])
        self.assertTrue(out.startswith("\n  Журнал событий (1 записей)\n"))

    def test_failures(self):
        server = self.start_standin()
        replies = [Reply(401, "token expired"), Reply(200, {"not": "a list"}),
                   Reply(200, [entry(), entry(action="reboot")]), Reply(404, "")]
        server.route("GET", "/api/event-logs", handler=lambda _r: replies.pop(0))
        out, err = self.run_commands(server.url, "journal", "journal", "journal", "journal")
        self.assertEqual(out, "")
        self.assertEqual(err, "  Ошибка: HTTP 401 Unauthorized — token expired\n"
                              "  Ошибка парсинга: error decoding response body\n"
                              "  Ошибка парсинга: error decoding response body\n"
                              "  Ошибка: HTTP 404 Not Found — \n")

    def test_transport_failure(self):
        port = closed_port()
        url = "http://127.0.0.1:%d" % port
        _, err = self.run_commands(url, "journal -u x")
        self.assertEqual(timeless(err), "  Ошибка соединения: error sending request for url "
                                        f"({url}/api/event-logs?limit=50&username=x): "
                                        f"{refused(port)}\n")


if __name__ == "__main__":
    unittest.main()
