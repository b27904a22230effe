"""bootstrap-admin against the MongoDB stand-in: the shell reads the database address from
its server configuration file, and the tests read back what it stored. The password
prompts are driven through a pseudo-terminal; everything else goes through pipes."""

import datetime
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import crypt

from bson import ObjectId

from harness import SHELL_BIN, ShellTestCase, closed_port
from mongo_standin import CommandError, MongoStandin

PERMISSIONS = [
    "devices:read", "devices:create", "devices:update", "devices:delete", "devices:import",
    "facilities:read", "facilities:create", "facilities:update", "facilities:delete",
    "schedules:read", "schedules:create", "schedules:update", "schedules:delete",
    "schedules:run", "scheduler:control", "readings:read", "readings:export", "archives:read",
    "archives:delete", "users:read", "users:manage", "roles:read", "roles:manage",
    "journal:read", "server:config:read", "server:config:update",
]
UUID4 = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
STAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$")
ENTER = "\r"
UTC = datetime.timezone.utc

SUMMARY_TAIL = ["  ℹ перелогиньтесь, чтобы получить новый токен с правами admin", ""]
# What only bootstrap-admin needs: the database module, the MongoDB driver and libbson,
# the SASL plugins that the driver opens, and bcrypt.
DRIVER_FILES = ("zun_shell_database.so", "libmongoc", "libbson", "/sasl2/", "libcrypt.so")


def mapped_files(pid):
    """The files mapped into a running process."""
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split()[5] for line in maps if len(line.split()) > 5}


def instant(text):
    """The instant of a stored RFC 3339 text, in whichever of the two forms."""
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


def stored_role(**fields):
    role = {"id": "role-1", "name": "admin", "description": "old", "permissions": PERMISSIONS[:10],
            "is_system": True, "created_at": "2023-01-02T03:04:05Z",
            "updated_at": "2023-01-02T03:04:05Z"}
    role.update(fields)
    return role


def stored_user(**fields):
    user = {"id": "user-1", "username": "alice", "password_hash": "$2b$12$" + "x" * 53,
            "display_name": "Алиса", "created_at": "2023-02-03T04:05:06+00:00",
            "updated_at": "2023-02-03T04:05:06+00:00"}
    user.update(fields)
    return user


class BootstrapAdminCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.mongo = MongoStandin().start()
        self.addCleanup(self.mongo.stop)
        self.configure(self.mongo.uri)
        # The start-up probe of the REST server goes to a closed loopback port.
        self.server_args = ["--server", "http://127.0.0.1:%d" % closed_port()]

    def configure(self, uri, database="zun"):
        folder = os.path.join(self.config_home, "tirel-zun")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "zunserver.json"), "w", encoding="utf-8") as f:
            json.dump({"mongodb": {"uri": uri, "database": database}}, f)

    def roles(self):
        return self.mongo.documents("zun", "roles")

    def users(self):
        return self.mongo.documents("zun", "users")

    def pipe(self, *lines):
        """Runs the lines at the prompt through pipes; returns (stdout, stderr) as lines
        from the command's own first line on."""
        done = self.run_shell(*self.server_args,
                              input="".join(l + "\n" for l in lines).encode(), timeout=90)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout.decode().split("\n")
        starts = [i - 1 for i, l in enumerate(out) if l.startswith("  MongoDB: ")]
        start = starts[0] if starts else out.index("Выход.")
        return out[start:out.index("Выход.")], done.stderr.decode().split("\n")[:-1]

    def header(self, uri=None):
        return ["", "  MongoDB: " + (uri or self.mongo.uri), "  База: zun"]

    def spawn_shell(self):
        child = self.spawn(*self.server_args, env=self.env(NO_COLOR="1"), timeout=60)
        child.logfile_read = io.StringIO()  # the whole session, for what spans several expects
        child.expect_exact("zun> ")
        return child

    def type_password(self, child, first, second=None, prompted=False):
        if not prompted:
            child.expect_exact("Пароль (мин. 6 символов)")
        child.send(first + ENTER)
        child.expect_exact("Подтвердите пароль")
        child.send((first if second is None else second) + ENTER)


class FreshDatabaseTest(BootstrapAdminCase):
    def test_role_and_user_are_created_then_a_second_run_creates_nothing(self):
        child = self.spawn_shell()
        child.sendline("bootstrap-admin alice bob")
        child.expect_exact("Пользователь alice не найден — будет создан")
        self.type_password(child, "секрет")  # six letters, twelve bytes
        child.expect_exact("Готово!")
        child.expect_exact("zun> ")
        typed = child.logfile_read.getvalue()
        child.sendline("exit")
        child.expect_exact("Выход.")
        self.assertNotIn("секрет", typed)
        self.assertIn("✓ Создан пользователь alice", typed)
        self.assertIn("• alice → роль admin (26 permissions)", typed)

        role, = self.roles()
        self.assertEqual(list(role), ["_id", "id", "name", "description", "permissions",
                                      "is_system", "created_at", "updated_at"])
        self.assertIsInstance(role["_id"], ObjectId)
        self.assertRegex(role["id"], UUID4)
        self.assertEqual(role["name"], "admin")
        self.assertEqual(role["description"],
                         "Системная роль администратора. Все права. Не редактируется.")
        self.assertEqual(role["permissions"], PERMISSIONS)
        self.assertIs(role["is_system"], True)
        # Written whole by the role writer ("Z"), then stamped by the refresh ("+00:00"):
        # two texts of the one instant of the run.
        self.assertTrue(role["created_at"].endswith("Z"), role["created_at"])
        self.assertRegex(role["updated_at"], STAMP)
        self.assertEqual(instant(role["created_at"]), instant(role["updated_at"]))

        user, = self.users()
        self.assertEqual(list(user), ["_id", "id", "username", "password_hash", "display_name",
                                      "created_at", "updated_at", "role_id"])
        self.assertRegex(user["id"], UUID4)
        self.assertNotEqual(user["id"], role["id"])
        self.assertEqual(user["username"], "alice")
        self.assertIsNone(user["display_name"])
        self.assertRegex(user["password_hash"], r"^\$2b\$12\$[./A-Za-z0-9]{53}$")
        self.assertEqual(crypt.crypt("секрет", user["password_hash"]), user["password_hash"])
        self.assertNotEqual(crypt.crypt("секреТ", user["password_hash"]), user["password_hash"])
        self.assertEqual(user["role_id"], role["id"])
        self.assertEqual({user["created_at"], user["updated_at"]}, {role["updated_at"]})

        writes = [(name, doc[name]) for name, doc in self.mongo.received
                  if name in ("find", "insert", "update")]
        self.assertEqual(writes, [("find", "users"), ("find", "roles"), ("find", "roles"),
                                  ("insert", "roles"), ("update", "roles"), ("find", "users"),
                                  ("insert", "users"), ("update", "users")])
        role_find = self.mongo.commands("find")[2]
        self.assertEqual(list(role_find["filter"].items()), [("name", "admin"), ("is_system", True)])
        refresh, = [u for c in self.mongo.commands("update") if c["update"] == "roles"
                    for u in c["updates"]]
        self.assertEqual(refresh["q"], {"id": role["id"]})
        self.assertEqual(list(refresh["u"]["$set"]), ["permissions", "updated_at"])
        self.assertFalse(refresh.get("upsert", False))
        assign, = [u for c in self.mongo.commands("update") if c["update"] == "users"
                   for u in c["updates"]]
        self.assertEqual(list(assign["u"]["$set"].items()),
                         [("role_id", role["id"]), ("updated_at", role["updated_at"])])

        # The second run finds both and writes nothing new.
        self.mongo.received.clear()
        out, err = self.pipe("bootstrap-admin alice")
        self.assertEqual(err, [])
        self.assertEqual(out, self.header() + [
            "  • Роль 'admin' уже существует (26 permissions)",
            "  • Пользователь alice найден",
            "", "  Готово!", "  • alice → роль admin (26 permissions)"] + SUMMARY_TAIL)
        self.assertNotIn("insert", self.mongo.command_names())
        again, = self.users()
        self.assertEqual(again["password_hash"], user["password_hash"])
        self.assertEqual(again["created_at"], user["created_at"])
        self.assertEqual(len(self.roles()), 1)

    def test_passwords_that_differ_or_are_too_short(self):
        child = self.spawn_shell()
        child.sendline("bootstrap-admin ivan")
        child.expect_exact("Пароль (мин. 6 символов)")
        child.send(ENTER)  # an empty entry is asked again
        self.type_password(child, "first1", "other1", prompted=True)
        child.expect_exact("Пароли не совпадают")
        self.type_password(child, "абв")  # three letters, six bytes
        child.expect_exact("Пароль должен быть не менее 6 символов")
        child.expect_exact("zun> ")
        self.assertNotIn("Готово!", child.before)
        child.sendline("bootstrap-admin ivan")
        self.type_password(child, "abcde")
        child.expect_exact("Пароль должен быть не менее 6 символов")
        child.expect_exact("zun> ")
        child.sendline("exit")
        child.expect_exact("Выход.")
        self.assertEqual(self.users(), [])
        role, = self.roles()  # the role stays: created by the first run, found by the second
        self.assertEqual(role["permissions"], PERMISSIONS)

    def test_without_a_terminal_no_user_is_written(self):
        out, err = self.pipe("bootstrap-admin alice")
        self.assertEqual(out, self.header() + [
            "  ✓ Создана системная роль 'admin'",
            "  • Пользователь alice не найден — будет создан"])
        self.assertEqual(err, ["  Ошибка: нужен терминал"])
        self.assertEqual(self.users(), [])
        self.assertEqual(len(self.roles()), 1)


class StoredDataTest(BootstrapAdminCase):
    def test_existing_role_and_user_are_repaired_and_keep_the_rest(self):
        self.mongo.collection("zun", "roles").insert_one(stored_role())
        self.mongo.collection("zun", "users").insert_one(stored_user())
        out, err = self.pipe("bootstrap-admin alice")
        self.assertEqual(err, [])
        self.assertEqual(out, self.header() + [
            "  • Роль 'admin' уже существует (10 permissions)",
            "  • Пользователь alice найден",
            "", "  Готово!", "  • alice → роль admin (10 permissions)"] + SUMMARY_TAIL)
        role, = self.roles()
        self.assertEqual(role["permissions"], PERMISSIONS)
        self.assertRegex(role["updated_at"], STAMP)
        self.assertEqual((role["created_at"], role["description"]), ("2023-01-02T03:04:05Z", "old"))
        user, = self.users()
        before = stored_user()
        for key in ("password_hash", "created_at", "display_name", "id"):
            self.assertEqual(user[key], before[key], key)
        self.assertEqual(user["role_id"], "role-1")
        self.assertEqual(user["updated_at"], role["updated_at"])
        self.assertNotIn("insert", self.mongo.command_names())

    def test_only_the_named_parts_are_styled(self):
        self.mongo.collection("zun", "roles").insert_one(stored_role())
        self.mongo.collection("zun", "users").insert_one(stored_user())
        done = self.run_shell(*self.server_args, input=b"bootstrap-admin alice\nbootstrap-admin\n",
                              env=self.env(CLICOLOR_FORCE="1"), timeout=90)
        out = done.stdout.decode()
        for line in ["  \x1b[2mMongoDB:\x1b[0m \x1b[36m%s\x1b[0m\n" % self.mongo.uri,
                     "  \x1b[2mБаза:\x1b[0m \x1b[36mzun\x1b[0m\n",
                     "  \x1b[32m•\x1b[0m Роль 'admin' уже существует (10 permissions)\n",
                     "  \x1b[32m•\x1b[0m Пользователь \x1b[36malice\x1b[0m найден\n",
                     "\n  \x1b[1;32mГотово!\x1b[0m\n",
                     "  \x1b[32m•\x1b[0m \x1b[36malice\x1b[0m → роль \x1b[35madmin\x1b[0m "
                     "(10 permissions)\n",
                     "  \x1b[2mℹ\x1b[0m перелогиньтесь"]:
            self.assertIn(line, out)
        self.assertEqual(done.stderr.decode(),
                         "  \x1b[31mИспользование: bootstrap-admin <username>\x1b[0m\n")

    def test_an_admin_role_that_is_not_the_system_one_gets_a_system_one_beside_it(self):
        self.mongo.collection("zun", "roles").insert_many([
            stored_role(id="plain", is_system=False), {"id": "nosys", "name": "admin"}])
        self.mongo.collection("zun", "users").insert_one(stored_user())
        out, err = self.pipe("bootstrap-admin alice")
        self.assertIn("  ✓ Создана системная роль 'admin'", out)
        self.assertIn("  • alice → роль admin (26 permissions)", out)
        plain, nosys, created = self.roles()
        self.assertEqual(plain["permissions"], PERMISSIONS[:10])
        self.assertNotIn("permissions", nosys)
        self.assertEqual(self.users()[0]["role_id"], created["id"])

    def test_bson_date_times_are_rewritten_before_the_role_is_read(self):
        when = datetime.datetime(2024, 3, 5, 7, 8, 9, 250000)
        self.mongo.collection("zun", "roles").insert_one(
            stored_role(created_at=when, updated_at=when))
        self.mongo.collection("zun", "users").insert_many([
            stored_user(created_at=when), stored_user(id="u2", username="bob", updated_at=when),
            stored_user(id="u3", username="carol")])
        out, err = self.pipe("bootstrap-admin alice")
        self.assertEqual(err, [])
        self.assertEqual(out[:6], self.header() + [
            "  • users: нормализовано 2 datetime-записей",
            "  • roles: нормализовано 1 datetime-записей",
            "  • Роль 'admin' уже существует (10 permissions)"])
        role, = self.roles()
        self.assertEqual(role["created_at"], "2024-03-05T07:08:09.25Z")
        alice, bob, carol = self.users()
        self.assertEqual(alice["created_at"], "2024-03-05T07:08:09.25Z")
        self.assertEqual(bob["updated_at"], "2024-03-05T07:08:09.25Z")
        self.assertEqual(carol, self.mongo.collection("zun", "users").find_one({"id": "u3"}))

    def test_a_stored_role_or_user_that_does_not_read_ends_the_command(self):
        cases = [
            (stored_role(permissions=["devices:write"]), None,
             "  Ошибка чтения roles: unknown permission: devices:write"),
            (stored_role(created_at=17), None,
             "  Ошибка чтения roles: invalid type: integer `17`, expected an RFC 3339 "
             "formatted date and time string"),
            (stored_role(), stored_user(id=ObjectId()),
             "  Ошибка чтения users: invalid type: map, expected a string"),
        ]
        for role, user, line in cases:
            with self.subTest(line=line):
                self.mongo.client.drop_database("zun")
                self.mongo.collection("zun", "roles").insert_one(role)
                if user:
                    self.mongo.collection("zun", "users").insert_one(user)
                out, err = self.pipe("bootstrap-admin alice")
                self.assertEqual(err, [line])
                self.assertNotIn("  Готово!", out)
                if user:
                    self.assertNotIn("role_id", self.users()[0])


class DriverSegmentTest(BootstrapAdminCase):
    def setUp(self):
        super().setUp()
        self.mongo.collection("zun", "roles").insert_one(stored_role())
        self.mongo.collection("zun", "users").insert_one(stored_user())

    def test_a_killed_shell_leaves_no_segment_for_a_later_process_to_trip_on(self):
        # A segment left under a reused pid makes the driver warn on standard error when
        # the next shell with that pid loads it.
        child = self.spawn_shell()
        child.sendline("bootstrap-admin alice")
        child.expect_exact("Готово!")
        child.expect_exact("zun> ")
        segment = "/dev/shm/mongoc-%d" % child.pid
        self.assertFalse(os.path.exists(segment))
        child.kill(9)
        child.wait()
        self.assertFalse(os.path.exists(segment))

    def test_a_leftover_segment_of_the_same_process_id_prints_nothing(self):
        # The segment is made by the very process that then runs the shell.
        def leave_segment():
            with open("/dev/shm/mongoc-%d" % os.getpid(), "wb") as f:
                f.write(b"left by an earlier run")

        proc = subprocess.Popen([SHELL_BIN, *self.server_args], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=self.env(),
                                preexec_fn=leave_segment)
        segment = "/dev/shm/mongoc-%d" % proc.pid
        self.addCleanup(subprocess.run, ["rm", "-f", segment])
        out, err = proc.communicate(b"bootstrap-admin alice\n", timeout=90)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err, b"")
        self.assertIn("  Готово!\n", out.decode())
        self.assertFalse(os.path.exists(segment))


class DatabaseModuleTest(BootstrapAdminCase):
    def test_the_driver_is_loaded_only_when_bootstrap_admin_runs(self):
        self.mongo.collection("zun", "roles").insert_one(stored_role())
        self.mongo.collection("zun", "users").insert_one(stored_user())
        child = self.spawn_shell()
        at_prompt = mapped_files(child.pid)
        self.assertTrue(any("libcurl" in f for f in at_prompt), at_prompt)
        # ICU as well is opened only when a text needs it.
        for name in DRIVER_FILES + ("libicu",):
            self.assertFalse([f for f in at_prompt if name in f], name)
        child.sendline("bootstrap-admin alice")
        child.expect_exact("Готово!")
        child.expect_exact("zun> ")
        after = mapped_files(child.pid)
        for name in ("zun_shell_database.so", "libmongoc", "libbson", "libcrypt.so"):
            self.assertTrue([f for f in after if name in f], name)

    def test_without_the_module_the_command_says_why_and_the_shell_goes_on(self):
        # A copy of the program in a tree of its own has no module beside it.
        folder = tempfile.mkdtemp(prefix="zun-no-module-")
        self.addCleanup(shutil.rmtree, folder, True)
        os.mkdir(os.path.join(folder, "bin"))
        shell = shutil.copy2(SHELL_BIN, os.path.join(folder, "bin"))
        done = subprocess.run([shell, *self.server_args], capture_output=True, timeout=60,
                              input=b"bootstrap-admin alice\nbootstrap-admin bob\n",
                              env=self.env(CLICOLOR_FORCE="1"))
        self.assertEqual(done.returncode, 0, done.stderr)
        missing = re.escape(os.path.join(folder, "lib", "zun_shell", "zun_shell_database.so"))
        lines = done.stderr.decode().split("\n")
        self.assertEqual(len(lines), 3, lines)
        for line in lines[:2]:
            self.assertRegex(line, "^  \x1b\\[31mОшибка:\x1b\\[0m %s: cannot open shared object "
                                   "file: No such file or directory$" % missing)
        self.assertEqual(lines[2], "")
        out = done.stdout.decode()
        self.assertNotIn("MongoDB:", out)
        self.assertIn("Выход.", out)
        self.assertEqual(self.mongo.command_names(), [])


class FailureTest(BootstrapAdminCase):
    def test_usage_without_a_user_name_opens_no_connection(self):
        out, err = self.pipe("bootstrap-admin")
        self.assertEqual(err, ["  Использование: bootstrap-admin <username>"])
        self.assertEqual(out, [])
        self.assertEqual(self.mongo.command_names(), [])

    def test_unreachable_database_keeps_the_password_hidden(self):
        uri = "mongodb://root:Pa%24%24w0rd@127.0.0.1:{}/?serverSelectionTimeoutMS=300".format(
            closed_port())
        self.configure(uri)
        out, err = self.pipe("bootstrap-admin alice")
        masked = uri.replace("Pa%24%24w0rd", "***")
        self.assertEqual(out, self.header(masked))
        self.assertEqual(len(err), 3, err)
        self.assertTrue(err[0].startswith("  ⚠ миграция users: "), err)
        self.assertTrue(err[1].startswith("  ⚠ миграция roles: "), err)
        self.assertTrue(err[2].startswith("  Ошибка чтения roles: "), err)
        for text in out + err:
            self.assertNotIn("Pa%24%24w0rd", text)
            self.assertNotIn("Pa$$w0rd", text)

    def test_a_configuration_that_cannot_be_used_is_told_at_each_run(self):
        path = os.path.join(self.config_home, "tirel-zun", "zunserver.json")
        with open(path, "w", encoding="utf-8") as f:
            f.write('{"mongodb": {"uri": 1}}')
        out, err = self.pipe("bootstrap-admin alice", "bootstrap-admin alice")
        # The defaults stand in for the file, and the operator is told before they are used.
        self.assertEqual(out[:3], self.header("mongodb://127.0.0.1:27017"))
        warning = (f"  ⚠ Ошибка разбора конфигурации {path}: invalid type: integer `1`, "
                   "expected a string at line 1 column 21. Используются значения по умолчанию")
        self.assertEqual(err[0], warning)
        self.assertEqual(err.count(warning), 2, err)
        self.assertEqual(self.mongo.command_names(), [])

    def test_connection_string_that_does_not_parse(self):
        for uri in ("mongodb://root:s3cr3t@", "postgres://root:s3cr3t@127.0.0.1:1/"):
            with self.subTest(uri=uri):
                self.configure(uri)
                out, err = self.pipe("bootstrap-admin alice")
                masked = uri.replace("s3cr3t", "***")
                self.assertEqual(out, self.header(masked))
                self.assertEqual(len(err), 1, err)
                self.assertTrue(err[0].startswith("  Не удалось подключиться: "), err)
                self.assertNotIn("s3cr3t", err[0])

    def test_a_password_shows_in_no_line_whatever_the_connection_string(self):
        port = self.mongo.port
        closed = closed_port()
        refused = ('  Не удалось подключиться: Invalid URI: unescaped "@" in the user name or '
                   'password. Percent-encode it as %40')
        cases = [
            # The driver would look "mysecretpass@127.0.0.1" up as a host name.
            ("mongodb://admin:x@MySecretPass@127.0.0.1:%d/" % port,
             "mongodb://admin:***@127.0.0.1:%d/" % port, "x@MySecretPass", refused),
            ("mongodb://admin:a?b/c@127.0.0.1:1/zun", "mongodb://admin:***@127.0.0.1:1/zun",
             "a?b/c", None),
            # The driver reads the user name and the start of the password as a host and
            # its port, and quotes them ("'localhost:<port>'") when it cannot connect.
            ("mongodb://localhost:%d/x@h?serverSelectionTimeoutMS=300" % closed,
             "mongodb://localhost:***@h?serverSelectionTimeoutMS=300", "%d/x" % closed, None),
            ("mongodb://ad/min:Pw@127.0.0.1:1/zun", "mongodb://***@127.0.0.1:1/zun", "min:Pw", None),
        ]
        for uri, shown, password, error in cases:
            with self.subTest(uri=uri):
                self.configure(uri)
                out, err = self.pipe("bootstrap-admin alice")
                self.assertEqual(out[:3], self.header(shown))
                if error:
                    self.assertEqual(err, [error])
                else:
                    self.assertTrue(err, err)
                pieces = {password, password.lower()} | set(re.split(r"[@/?:]", password))
                pieces = {p for p in pieces if len(p) > 2}
                for line in out + err:
                    for piece in pieces:
                        self.assertNotIn(piece.lower(), line.lower(), (line, piece))
        self.assertEqual(self.mongo.command_names(), [])

    def test_options_that_carry_secrets_are_masked_like_the_password(self):
        closed = closed_port()
        base = "mongodb://ops:PassW0rd@127.0.0.1:%d/zun?serverSelectionTimeoutMS=300&" % closed
        shown_base = "mongodb://ops:***@127.0.0.1:%d/zun?serverSelectionTimeoutMS=300&" % closed
        cases = [
            ("tls=true&tlsCertificateKeyFilePassword=KeyS3cret&appName=zun",
             "tls=true&tlsCertificateKeyFilePassword=***&appName=zun"),
            ("TLSCERTIFICATEKEYFILEPASSWORD=KeyS3cret", "TLSCERTIFICATEKEYFILEPASSWORD=***"),
            ("sslClientCertificateKeyPassword=KeyS3cret", "sslClientCertificateKeyPassword=***"),
            ("proxyHost=127.0.0.1&proxyUsername=p&proxyPassword=KeyS3cret",
             "proxyHost=127.0.0.1&proxyUsername=p&proxyPassword=***"),
            ("authMechanism=MONGODB-AWS&authMechanismProperties=AWS_SESSION_TOKEN:KeyS3cret",
             "authMechanism=MONGODB-AWS&authMechanismProperties=AWS_SESSION_TOKEN:***"),
            ("authMechanism=MONGODB-AWS&authMechanismProperties=aws_session_token%3AKeyS3cret",
             "authMechanism=MONGODB-AWS&authMechanismProperties=aws_session_token%3A***"),
        ]
        for options, shown in cases:
            with self.subTest(options=options):
                self.configure(base + options)
                out, err = self.pipe("bootstrap-admin alice")
                self.assertEqual(out[:3], self.header(shown_base + shown))
                self.assertTrue(err, err)
                for line in out + err:
                    for piece in ("KeyS3cret", "PassW0rd"):
                        self.assertNotIn(piece.lower(), line.lower(), line)
        self.assertEqual(self.mongo.command_names(), [])

    def fail_updates_of(self, collection, message):
        original = self.mongo._update

        def update(doc, database):
            if doc["update"] == collection:
                raise CommandError(13, "Unauthorized", message)
            return original(doc, database)

        self.mongo._update = update

    def test_a_failed_refresh_of_the_role_is_reported_and_the_run_goes_on(self):
        self.mongo.collection("zun", "roles").insert_one(stored_role())
        self.mongo.collection("zun", "users").insert_one(stored_user())
        self.fail_updates_of("roles", "not allowed on roles")
        out, err = self.pipe("bootstrap-admin alice")
        self.assertEqual(len(err), 1, err)
        self.assertTrue(err[0].startswith("  ⚠ не удалось обновить права роли admin: "), err)
        self.assertIn("not allowed on roles", err[0])
        self.assertIn("  Готово!", out)
        self.assertEqual(self.roles()[0]["permissions"], PERMISSIONS[:10])
        self.assertEqual(self.users()[0]["role_id"], "role-1")

    def test_a_failed_role_assignment_ends_the_command(self):
        self.mongo.collection("zun", "users").insert_one(stored_user())
        self.fail_updates_of("users", "not allowed on users")
        out, err = self.pipe("bootstrap-admin alice")
        self.assertEqual(len(err), 1, err)
        self.assertTrue(err[0].startswith("  Не удалось назначить роль: "), err)
        self.assertIn("not allowed on users", err[0])
        self.assertNotIn("  Готово!", out)
        self.assertEqual(len(self.roles()), 1)
        self.assertNotIn("role_id", self.users()[0])

    def test_a_failed_insert_of_the_role_ends_the_command(self):
        self.mongo.fail_command("insert", message="disk full")
        out, err = self.pipe("bootstrap-admin alice")
        self.assertEqual(len(err), 1, err)
        self.assertTrue(err[0].startswith("  Не удалось создать роль admin: "), err)
        self.assertIn("disk full", err[0])
        self.assertEqual(out, self.header())
        self.assertNotIn("update", self.mongo.command_names())


if __name__ == "__main__":
    unittest.main()
