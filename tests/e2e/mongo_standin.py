"""A MongoDB server of our own for the tests: the wire protocol from mockupdb, the query
and update behaviour from mongomock, bound to 127.0.0.1 on a free port.

In a test:
    with MongoStandin() as mongo:
        mongo.collection("zun", "roles").insert_one({...})   # preload
        ... run the program against mongo.uri ...
        mongo.documents("zun", "roles")                       # read back what was stored
        mongo.command_names()                                 # what the client sent

As a script it prints its connection string on standard output and serves until standard
input closes (or the process is stopped); `--preload FILE` takes a JSON object
{"<database>": {"<collection>": [documents in extended JSON]}}.
"""

import argparse
import collections
import datetime
import itertools
import sys
import threading

import bson
import bson.json_util
import mockupdb
import mongomock
from bson.binary import UuidRepresentation
from bson.codec_options import CodecOptions
from bson.int64 import Int64

# Keep every binary subtype a Binary: the default legacy UUID handling would turn a
# subtype-4 UUID into subtype 3 on its way back to the client.
mockupdb.CODEC_OPTIONS = CodecOptions(document_class=collections.OrderedDict,
                                      uuid_representation=UuidRepresentation.UNSPECIFIED)

# The wire versions of MongoDB 3.6 to 6.0; libmongoc 1.23 accepts this range.
MIN_WIRE_VERSION = 0
MAX_WIRE_VERSION = 17
SERVER_VERSION = "6.0.0"

# Commands that carry no data of their own; every other field of theirs is options.
_ENVELOPE_KEYS = {"$db", "lsid", "$readPreference", "$clusterTime", "txnNumber",
                  "autocommit", "startTransaction", "writeConcern", "readConcern",
                  "apiVersion", "apiStrict", "apiDeprecationErrors", "comment", "maxTimeMS"}


class CommandError(Exception):
    def __init__(self, code, code_name, message):
        super().__init__(message)
        self.code = code
        self.code_name = code_name
        self.message = message


class MongoStandin:
    def __init__(self):
        self.client = mongomock.MongoClient()
        self.received = []  # (command name, command document) in arrival order
        self.fail_commands = {}  # command name -> (code, message): scripted failures
        # Like MongoDB, a find without batchSize answers at most 101 documents at first,
        # so a longer walk goes through getMore.
        self.default_first_batch = 101
        self._lock = threading.RLock()
        self._cursors = {}
        self._cursor_ids = itertools.count(1)
        self._server = mockupdb.MockupDB(port=0, request_timeout=int(1e6))
        # mockupdb binds "localhost", which may resolve to ::1 or to several addresses.
        self._server._address = ("127.0.0.1", 0)
        self._server.autoresponds(self._handle)
        self.port = None

    # -- lifecycle --------------------------------------------------------------------

    def start(self):
        self.port = self._server.run()
        return self

    def stop(self):
        self._server.stop()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    @property
    def host(self):
        return "127.0.0.1:%d" % self.port

    @property
    def uri(self):
        return "mongodb://" + self.host

    # -- what tests use ---------------------------------------------------------------

    def collection(self, database, name):
        return self.client[database][name]

    def documents(self, database, name):
        with self._lock:
            return list(self.client[database][name].find({}))

    def command_names(self):
        with self._lock:
            return [name for name, _ in self.received]

    def commands(self, name):
        """The documents of every received command called `name`."""
        with self._lock:
            return [doc for n, doc in self.received if n == name]

    def fail_command(self, name, code=8000, message="stand-in failure"):
        """Answers every later `name` command (any letter case) with a server error."""
        with self._lock:
            self.fail_commands[name.lower()] = (code, message)

    # -- the server -------------------------------------------------------------------

    def _handle(self, request):
        name = (request.command_name or "").lower() if request.is_command else ""
        doc = request.doc
        with self._lock:
            self.received.append((request.command_name, doc))
            try:
                if name in self.fail_commands:
                    code, message = self.fail_commands[name]
                    raise CommandError(code, "StandinFailure", message)
                reply = self._dispatch(name, doc, request)
            except CommandError as e:
                reply = {"ok": 0, "errmsg": e.message, "code": e.code, "codeName": e.code_name}
            except Exception as e:  # a bug of ours must reach the client, not kill the thread
                reply = {"ok": 0, "errmsg": "stand-in error: %r" % (e,), "code": 1,
                         "codeName": "InternalError"}
        request.replies(reply)
        return True

    def _dispatch(self, name, doc, request):
        if not request.is_command:
            raise CommandError(352, "UnsupportedOpQueryCommand",
                               "legacy opcodes are not supported")
        if name in ("ismaster", "hello"):
            return self._hello(name)
        if name == "ping":
            return {"ok": 1}
        if name == "buildinfo":
            return {"version": SERVER_VERSION, "versionArray": [6, 0, 0, 0], "ok": 1}
        if name in ("endsessions", "killsessions"):
            return {"ok": 1}
        handler = {
            "find": self._find,
            "getmore": self._get_more,
            "killcursors": self._kill_cursors,
            "insert": self._insert,
            "update": self._update,
            "delete": self._delete,
        }.get(name)
        if handler is None:
            raise CommandError(59, "CommandNotFound",
                               "no such command: '%s'" % (request.command_name,))
        return handler(doc, request.namespace)

    def _hello(self, name):
        reply = {
            "helloOk": True,
            "isWritablePrimary" if name == "hello" else "ismaster": True,
            "maxBsonObjectSize": 16 * 1024 * 1024,
            "maxMessageSizeBytes": 48000000,
            "maxWriteBatchSize": 100000,
            "localTime": datetime.datetime.now(datetime.timezone.utc),
            "logicalSessionTimeoutMinutes": 30,
            "connectionId": 1,
            "minWireVersion": MIN_WIRE_VERSION,
            "maxWireVersion": MAX_WIRE_VERSION,
            "readOnly": False,
            "ok": 1,
        }
        return reply

    def _coll(self, database, doc, key):
        name = doc[key]
        if not isinstance(name, str) or not name:
            raise CommandError(73, "InvalidNamespace", "collection name must be a string")
        return self.client[database][name], "%s.%s" % (database, name)

    def _find(self, doc, database):
        coll, ns = self._coll(database, doc, "find")
        limit = int(doc.get("limit", 0))
        batch_size = doc.get("batchSize", self.default_first_batch)
        single_batch = bool(doc.get("singleBatch", False))
        if limit < 0:  # the old form of a single batch of |limit| documents
            limit, single_batch = -limit, True
        sort = doc.get("sort")
        cursor = coll.find(doc.get("filter") or {}, projection=doc.get("projection"),
                           skip=int(doc.get("skip", 0)), limit=limit,
                           sort=list(sort.items()) if sort else None)
        results = list(cursor)
        first = results if batch_size is None else results[:int(batch_size)]
        rest = results[len(first):]
        cursor_id = 0
        if rest and not single_batch:
            cursor_id = next(self._cursor_ids)
            self._cursors[cursor_id] = (ns, rest)
        return {"cursor": {"firstBatch": first, "id": Int64(cursor_id), "ns": ns}, "ok": 1}

    def _get_more(self, doc, database):
        cursor_id = int(doc["getMore"])
        if cursor_id not in self._cursors:
            raise CommandError(43, "CursorNotFound", "cursor id %d not found" % cursor_id)
        ns, rest = self._cursors.pop(cursor_id)
        size = doc.get("batchSize")
        batch = rest if size is None else rest[:int(size)]
        rest = rest[len(batch):]
        if rest:
            self._cursors[cursor_id] = (ns, rest)
        else:
            cursor_id = 0
        return {"cursor": {"nextBatch": batch, "id": Int64(cursor_id), "ns": ns}, "ok": 1}

    def _kill_cursors(self, doc, database):
        killed = []
        for cursor_id in doc.get("cursors", []):
            if self._cursors.pop(int(cursor_id), None) is not None:
                killed.append(cursor_id)
        return {"cursorsKilled": killed, "cursorsNotFound": [], "cursorsAlive": [],
                "cursorsUnknown": [], "ok": 1}

    def _write_reply(self, n, errors, extra=None):
        reply = {"n": n, "ok": 1}
        if extra:
            reply.update(extra)
        if errors:
            reply["writeErrors"] = errors
        return reply

    @staticmethod
    def _write_error(index, exc):
        code = getattr(exc, "code", None) or 2
        return {"index": index, "code": code, "errmsg": str(exc)}

    def _insert(self, doc, database):
        coll, _ = self._coll(database, doc, "insert")
        ordered = doc.get("ordered", True)
        n, errors = 0, []
        for index, item in enumerate(doc.get("documents", [])):
            try:
                coll.insert_one(item)
                n += 1
            except mongomock.WriteError as e:
                errors.append(self._write_error(index, e))
                if ordered:
                    break
        return self._write_reply(n, errors)

    def _update(self, doc, database):
        coll, _ = self._coll(database, doc, "update")
        ordered = doc.get("ordered", True)
        matched, modified, upserted, errors = 0, 0, [], []
        for index, statement in enumerate(doc.get("updates", [])):
            query, update = statement.get("q", {}), statement.get("u", {})
            upsert, multi = bool(statement.get("upsert", False)), bool(statement.get("multi", False))
            try:
                if isinstance(update, list):
                    raise CommandError(9, "FailedToParse",
                                       "update pipelines are not supported here")
                is_operator = bool(update) and all(k.startswith("$") for k in update)
                if any(k.startswith("$") for k in update) and not is_operator:
                    raise mongomock.WriteError("mixed operators and fields in an update", 9)
                if not is_operator:
                    if multi:
                        raise mongomock.WriteError("multi update only works with $ operators", 9)
                    result = coll.replace_one(query, update, upsert=upsert)
                elif multi:
                    result = coll.update_many(query, update, upsert=upsert,
                                              array_filters=statement.get("arrayFilters"))
                else:
                    result = coll.update_one(query, update, upsert=upsert,
                                             array_filters=statement.get("arrayFilters"))
            except mongomock.WriteError as e:
                errors.append(self._write_error(index, e))
                if ordered:
                    break
                continue
            matched += result.matched_count
            modified += result.modified_count
            if result.upserted_id is not None:
                upserted.append({"index": index, "_id": result.upserted_id})
        extra = {"nModified": modified}
        if upserted:
            extra["upserted"] = upserted
        return self._write_reply(matched + len(upserted), errors, extra)

    def _delete(self, doc, database):
        coll, _ = self._coll(database, doc, "delete")
        n = 0
        for statement in doc.get("deletes", []):
            query = statement.get("q", {})
            if int(statement.get("limit", 0)) == 1:
                n += coll.delete_one(query).deleted_count
            else:
                n += coll.delete_many(query).deleted_count
        return self._write_reply(n, [])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preload", help="JSON file of databases, collections, documents")
    args = parser.parse_args()
    standin = MongoStandin()
    if args.preload:
        with open(args.preload, encoding="utf-8") as f:
            data = bson.json_util.loads(f.read())
        for database, collections_ in data.items():
            for name, docs in collections_.items():
                if docs:
                    standin.collection(database, name).insert_many(docs)
    standin.start()
    print(standin.uri, flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    standin.stop()


if __name__ == "__main__":
    main()
