"""The REST stand-in as tools/demo runs it: a script that prints its address and serves the
demo data, with the login that the demo tells newcomers to use."""

import json
import os
import signal
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))


class DemoStandInTest(unittest.TestCase):
    def setUp(self):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "standin.py"), "--demo"],
                                     stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop)
        self.url = self.proc.stdout.readline().strip()
        self.assertTrue(self.url.startswith("http://127.0.0.1:"), self.url)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.proc.wait(timeout=10), 0)
        self.proc.stdout.close()

    def call(self, method, path, body=None, token=None):
        request = urllib.request.Request(self.url + path, method=method,
                                         data=None if body is None else json.dumps(body).encode())
        if token is not None:
            request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                raw = reply.read()
                return reply.status, json.loads(raw) if raw else None
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"null")

    def test_login_then_listings(self):
        status, body = self.call("GET", "/api/status")
        self.assertEqual(status, 200)
        self.assertEqual(body["devices_total"], 4)

        self.assertEqual(self.call("POST", "/api/auth/login",
                                   {"username": "admin", "password": "wrong"})[0], 401)
        status, auth = self.call("POST", "/api/auth/login", {"username": "admin", "password": "admin"})
        self.assertEqual(status, 200)
        self.assertEqual(auth["user"]["username"], "admin")
        token = auth["token"]
        self.assertEqual(self.call("GET", "/api/auth/me", token=token)[0], 200)
        self.assertEqual(self.call("GET", "/api/auth/me", token="other")[0], 401)

        self.assertEqual(self.call("GET", "/api/devices")[0], 401)
        for path in ["/api/devices", "/api/facilities", "/api/schedules", "/api/roles",
                     "/api/event-logs?limit=10"]:
            with self.subTest(path=path):
                status, body = self.call("GET", path, token=token)
                self.assertEqual(status, 200)
                self.assertTrue(body)
        status, users = self.call("GET", "/api/users", token=token)
        self.assertEqual(users["total"], len(users["users"]))
        status, catalogue = self.call("GET", "/api/permissions", token=token)
        self.assertEqual(sum(len(g["permissions"]) for g in catalogue["groups"]), 26)

    def test_created_records_show_in_the_next_listing(self):
        token = self.call("POST", "/api/auth/login",
                          {"username": "admin", "password": "admin"})[1]["token"]
        status, role = self.call("POST", "/api/roles",
                                 {"name": "Диспетчер", "description": None,
                                  "permissions": ["devices:read"]}, token=token)
        self.assertEqual(status, 201)
        names = [r["name"] for r in self.call("GET", "/api/roles", token=token)[1]]
        self.assertIn("Диспетчер", names)
        self.assertEqual(self.call("DELETE", "/api/roles/" + role["id"], token=token)[0], 204)
        names = [r["name"] for r in self.call("GET", "/api/roles", token=token)[1]]
        self.assertNotIn("Диспетчер", names)


if __name__ == "__main__":
    unittest.main()
