"""The MongoDB layer of the shell, driven through tests/tools/mongo_driver, against the
MongoDB stand-in: what it sends, what it reads, and how failures come back."""

import datetime
import os
import subprocess
import unittest

import bson.json_util
from bson import ObjectId
from bson.json_util import CANONICAL_JSON_OPTIONS

from harness import closed_port
from mongo_standin import MongoStandin

DRIVER_BIN = os.environ.get("ZUN_MONGO_DRIVER") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "tests", "mongo_driver")


def ejson(doc):
    return bson.json_util.dumps(doc, json_options=CANONICAL_JSON_OPTIONS)


def run_driver(uri, *ops, database="zun"):
    """Runs the operations in one connection; returns (exit status, answer lines)."""
    script = "".join("\t".join(op) + "\n" for op in ops)
    proc = subprocess.run([DRIVER_BIN, uri, database], input=script.encode(),
                          capture_output=True, timeout=60)
    return proc.returncode, proc.stdout.decode().splitlines(), proc.stderr.decode()


def docs_of(lines):
    return [bson.json_util.loads(line[len("doc "):]) for line in lines if line.startswith("doc ")]


class MongoLayerTest(unittest.TestCase):
    def setUp(self):
        self.mongo = MongoStandin().start()
        self.addCleanup(self.mongo.stop)

    def test_insert_then_find_one_keeps_kinds_and_key_order(self):
        when = datetime.datetime(2024, 5, 6, 7, 8, 9, 500000)
        doc = {"id": "r1", "name": "admin", "is_system": True, "display_name": None,
               "raw": b"ab", "created_at": when}
        rc, lines, err = run_driver(
            self.mongo.uri, ("insert", "roles", ejson(doc)),
            ("find-one", "roles", ejson({"name": "admin", "is_system": True})),
            ("find-one", "roles", ejson({"name": "admin", "is_system": False})))
        self.assertEqual(rc, 0, err)
        self.assertEqual(lines[0], "ok")
        self.assertEqual(lines[2], "none")
        stored, = self.mongo.documents("zun", "roles")
        self.assertIsInstance(stored["_id"], ObjectId)  # given on insertion
        self.assertEqual(list(stored), ["_id", "id", "name", "is_system", "display_name",
                                        "raw", "created_at"])
        self.assertEqual(stored["raw"], b"ab")
        self.assertEqual(stored["created_at"], when)
        found, = docs_of(lines[1:2])
        self.assertEqual(list(found), list(stored))
        self.assertEqual(found["_id"], stored["_id"])
        self.assertEqual(found["created_at"], when.replace(tzinfo=datetime.timezone.utc))
        self.assertEqual(bytes(found["raw"]), b"ab")
        find, = [c for c in self.mongo.commands("find") if c["filter"] == {"name": "admin",
                                                                        "is_system": True}]
        self.assertEqual(find["limit"], 1)

    def test_find_all_walks_every_batch_in_natural_order(self):
        self.mongo.collection("zun", "users").insert_many(
            [{"n": i, "username": "u%d" % i} for i in range(250)])
        rc, lines, err = run_driver(self.mongo.uri, ("find-all", "users"))
        self.assertEqual(rc, 0, err)
        self.assertEqual(lines[-1], "end")
        self.assertEqual([d["n"] for d in docs_of(lines)], list(range(250)))
        self.assertIn("getMore", self.mongo.command_names())
        self.assertEqual(self.mongo.commands("find")[0]["filter"], {})

    def test_find_all_of_a_missing_collection_is_empty(self):
        rc, lines, _ = run_driver(self.mongo.uri, ("find-all", "nothing"))
        self.assertEqual((rc, lines), (0, ["end"]))

    def test_an_error_in_a_later_batch_ends_the_walk(self):
        self.mongo.collection("zun", "users").insert_many([{"n": i} for i in range(150)])
        self.mongo.fail_command("getMore", message="cursor lost")
        rc, lines, _ = run_driver(self.mongo.uri, ("find-all", "users"))
        self.assertEqual(rc, 0)
        self.assertEqual(len(docs_of(lines)), 101)
        self.assertEqual(lines[-1], "error cursor lost")

    def test_update_one_sets_fields_of_the_first_match_only(self):
        coll = self.mongo.collection("zun", "users")
        coll.insert_many([{"id": "a", "username": "x", "password_hash": "h"},
                          {"id": "a", "username": "y"}])
        rc, lines, err = run_driver(
            self.mongo.uri,
            ("update", "users", ejson({"id": "a"}),
             ejson({"$set": {"role_id": "r1", "updated_at": "2024-05-06T07:08:09+00:00"}})),
            ("update", "users", ejson({"id": "missing"}), ejson({"$set": {"role_id": "r1"}})))
        self.assertEqual(rc, 0, err)
        self.assertEqual(lines, ["ok", "ok"])  # a match is not needed for success
        first, second = self.mongo.documents("zun", "users")
        self.assertEqual([k for k in first if k != "_id"],
                         ["id", "username", "password_hash", "role_id", "updated_at"])
        self.assertEqual(first["role_id"], "r1")
        self.assertNotIn("role_id", second)
        update, _ = self.mongo.commands("update")
        self.assertFalse(update["updates"][0].get("upsert", False))
        self.assertFalse(update["updates"][0].get("multi", False))
        self.assertEqual(len(self.mongo.documents("zun", "users")), 2)

    def test_replace_one_by_id_writes_the_whole_document(self):
        coll = self.mongo.collection("zun", "roles")
        oid = coll.insert_one({"name": "r", "created_at": datetime.datetime(2024, 3, 5),
                               "extra": 1}).inserted_id
        other = coll.insert_one({"name": "other"}).inserted_id
        replacement = {"_id": oid, "name": "r", "created_at": "2024-03-05T00:00:00Z"}
        rc, lines, err = run_driver(
            self.mongo.uri, ("replace", "roles", ejson({"_id": oid}), ejson(replacement)),
            ("replace", "roles", ejson({"_id": ObjectId()}), ejson({"name": "ghost"})))
        self.assertEqual(rc, 0, err)
        self.assertEqual(lines, ["ok", "ok"])
        docs = {d["_id"]: d for d in self.mongo.documents("zun", "roles")}
        self.assertEqual(len(docs), 2)  # no upsert of the ghost
        self.assertEqual(docs[oid], replacement)
        self.assertEqual(list(docs[oid]), ["_id", "name", "created_at"])
        self.assertEqual(docs[other], {"_id": other, "name": "other"})

    def test_server_errors_come_back_with_their_message(self):
        self.mongo.fail_command("insert", message="not authorized on zun")
        rc, lines, _ = run_driver(self.mongo.uri, ("insert", "roles", ejson({"id": "r"})),
                                  ("find-one", "roles", ejson({"id": "r"})))
        self.assertEqual(rc, 0)
        self.assertEqual(lines, ["error not authorized on zun", "none"])
        self.assertEqual(self.mongo.documents("zun", "roles"), [])

    def test_unreachable_server_fails_each_operation(self):
        uri = "mongodb://127.0.0.1:%d/?serverSelectionTimeoutMS=300" % closed_port()
        rc, lines, _ = run_driver(uri, ("find-one", "users", ejson({"username": "a"})),
                                  ("find-all", "users"), ("insert", "users", ejson({"a": 1})))
        self.assertEqual(rc, 0)  # connecting itself sends nothing, so it succeeds
        self.assertEqual(len(lines), 3)
        for line in lines:
            self.assertTrue(line.startswith("error "), line)
        self.assertIn("127.0.0.1", lines[0])

    def test_bad_connection_string_fails_to_connect(self):
        for uri in ("http://127.0.0.1", "mongodb://", "mongodb://user:hunter2@127.0.0.1:notaport"):
            rc, lines, _ = run_driver(uri)
            self.assertEqual(rc, 2, uri)
            self.assertTrue(lines and lines[0].startswith("connect-error "), (uri, lines))
            self.assertNotIn("hunter2", "\n".join(lines))

    def test_password_never_appears_in_driver_errors(self):
        # The stand-in knows no authentication, so the login fails at the first operation.
        uri = self.mongo.uri + "/?serverSelectionTimeoutMS=500"
        uri = uri.replace("mongodb://", "mongodb://admin:hunter2@")
        rc, lines, _ = run_driver(uri, ("find-one", "users", ejson({})))
        self.assertEqual(rc, 0)
        self.assertTrue(lines[0].startswith("error "), lines)
        self.assertNotIn("hunter2", lines[0])


if __name__ == "__main__":
    unittest.main()
