"""The rewrite of stored date-times of a collection, driven through tests/tools/mongo_driver
against the MongoDB stand-in: what is written back, what is left alone, and how a failing
replacement stops the walk. What the stand-in cannot hold (a date-time beyond the year 9999,
a document without _id) is covered by the unit tests of the rewrite."""

import datetime
import os
import subprocess
import unittest

from mongo_standin import CommandError, MongoStandin

DRIVER_BIN = os.environ.get("ZUN_MONGO_DRIVER") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "tests", "mongo_driver")

UTC = datetime.timezone.utc


def normalize(uri, collection):
    proc = subprocess.run([DRIVER_BIN, uri, "zun"], input=("normalize\t%s\n" % collection).encode(),
                          capture_output=True, timeout=60)
    return proc.stdout.decode().splitlines(), proc.stderr.decode().splitlines()


def when(*args, ms=0):
    return datetime.datetime(*args, ms * 1000, tzinfo=UTC)


class DateNormalizeTest(unittest.TestCase):
    def setUp(self):
        self.mongo = MongoStandin().start()
        self.addCleanup(self.mongo.stop)
        self.roles = self.mongo.collection("zun", "roles")

    def test_date_times_become_text_in_place_and_each_document_is_written_once(self):
        self.roles.insert_many([
            {"id": "a", "created_at": when(2024, 3, 5, 7, 8, 9), "name": "a",
             "updated_at": "2024-01-01T00:00:00Z"},
            {"id": "b", "created_at": when(2024, 3, 5, 7, 8, 9, ms=250),
             "updated_at": when(1969, 12, 31, 23, 59, 59, ms=999)},
            {"id": "c", "created_at": "2024-01-01T00:00:00Z", "updated_at": None},
            {"id": "d", "created_at": 17, "updated_at": {"x": 1}},
        ])
        out, err = normalize(self.mongo.uri, "roles")
        self.assertEqual(out, ["  • roles: нормализовано 2 datetime-записей", "count 2"])
        self.assertEqual(err, [])
        a, b, c, d = self.mongo.documents("zun", "roles")
        self.assertEqual(list(a), ["_id", "id", "created_at", "name", "updated_at"])
        self.assertEqual(a["created_at"], "2024-03-05T07:08:09Z")
        self.assertEqual(b["created_at"], "2024-03-05T07:08:09.25Z")
        self.assertEqual(b["updated_at"], "1969-12-31T23:59:59.999Z")
        self.assertEqual((c["updated_at"], d["created_at"], d["updated_at"]), (None, 17, {"x": 1}))
        replaced = [u["q"] for cmd in self.mongo.commands("update") for u in cmd["updates"]]
        self.assertEqual(replaced, [{"_id": a["_id"]}, {"_id": b["_id"]}])

        # A second walk finds nothing to do and says nothing.
        out, err = normalize(self.mongo.uri, "roles")
        self.assertEqual((out, err), (["count 0"], []))
        self.assertEqual(len(self.mongo.commands("update")), 1 + 1)

    def test_empty_or_missing_collection_prints_nothing(self):
        self.assertEqual(normalize(self.mongo.uri, "users"), (["count 0"], []))

    def test_a_failing_replacement_stops_the_walk_and_keeps_what_was_done(self):
        self.roles.insert_many([{"n": i, "created_at": when(2024, 1, 1 + i)} for i in range(5)])
        original = self.mongo._update
        calls = []

        def fourth_fails(doc, database):
            calls.append(doc)
            if len(calls) == 4:
                raise CommandError(11600, "InterruptedAtShutdown", "the fourth fails")
            return original(doc, database)

        self.mongo._update = fourth_fails
        out, err = normalize(self.mongo.uri, "roles")
        self.assertEqual(len(out), 1)
        self.assertTrue(out[0].startswith("error ") and "the fourth fails" in out[0], out)
        self.assertEqual(err, [])
        texts = [d["created_at"] for d in self.mongo.documents("zun", "roles")]
        self.assertEqual(texts[:3], ["2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z",
                                     "2024-01-03T00:00:00Z"])
        self.assertTrue(all(isinstance(t, datetime.datetime) for t in texts[3:]))

    def test_a_failing_find_is_returned_without_output(self):
        self.mongo.fail_command("find", message="no rights here")
        out, err = normalize(self.mongo.uri, "roles")
        self.assertEqual(err, [])
        self.assertEqual(len(out), 1)
        self.assertIn("no rights here", out[0])


if __name__ == "__main__":
    unittest.main()
