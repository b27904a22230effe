"""The HTTP client and the request helpers, as the REST stand-in receives their requests.

The driver `http_probe` sends the requests given on its command line through one client
and prints one JSON line per request (the reply, or the client's error)."""

import json
import os
import subprocess
import unittest

from harness import (HTTP_PROBE_BIN, Reply, ShellTestCase, closed_port, dropped_on_connection,
                     refused, sanitizer_env, self_signed_certificate, timeless)


class HttpClientTest(ShellTestCase):
    def probe(self, *args, env=None):
        base_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                    **sanitizer_env()}
        base_env.update(env or {})
        done = subprocess.run([HTTP_PROBE_BIN, *args], capture_output=True, env=base_env,
                              timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]

    def test_default_headers_are_host_and_accept_only(self):
        server = self.start_standin(("GET", "/api/status", {"ok": True}))
        [reply] = self.probe("--send", "GET", server.url + "/api/status")
        self.assertEqual(reply["status"], 200)
        [req] = server.requests
        self.assertEqual(req.method, "GET")
        self.assertEqual(req.target, "/api/status")
        self.assertEqual([k.lower() for k in req.header_names()], ["host", "accept"])
        self.assertEqual(req.header("Accept"), "*/*")
        self.assertEqual(req.body, b"")

    def test_helpers_send_their_method_path_and_body(self):
        cases = [
            ("GET", "/api/devices", None),
            ("POST", "/api/devices", '{"name":"Счётчик"}'),
            ("PUT", "/api/users/7/role", '{"role_id":null}'),
            ("PATCH", "/api/roles/3", '{"name":"x"}'),
            ("DELETE", "/api/roles/3", None),
        ]
        server = self.start_standin()
        args = ["--base", server.url, "--token", "t0k"]
        for method, path, body in cases:
            args += ["--api", method, path] + (["--json", body] if body else [])
        replies = self.probe(*args)
        self.assertEqual([r["status"] for r in replies], [404] * len(cases))
        self.assertEqual(len(server.requests), len(cases))
        for (method, path, body), req in zip(cases, server.requests):
            with self.subTest(method=method):
                self.assertEqual((req.method, req.target), (method, path))
                self.assertEqual(req.header("Authorization"), "Bearer t0k")
                self.assertEqual(req.header("Accept"), "*/*")
                self.assertIsNone(req.header("Expect"))
                if body is None:
                    self.assertEqual(req.body, b"")
                    self.assertIsNone(req.header("Content-Type"))
                else:
                    self.assertEqual(req.body, body.encode("utf-8"))
                    self.assertEqual(req.header("Content-Type"), "application/json")
                    self.assertEqual(req.header("Content-Length"), str(len(req.body)))

    def test_authorization_follows_the_token(self):
        server = self.start_standin()
        self.probe("--base", server.url,
                   "--token", "abc", "--api", "GET", "/api/a",
                   "--token", "", "--api", "GET", "/api/b",
                   "--no-token", "--api", "GET", "/api/c")
        auth = [(r.target, [v for k, v in r.headers if k.lower() == "authorization"])
                for r in server.requests]
        self.assertEqual(auth, [("/api/a", ["Bearer abc"]), ("/api/b", ["Bearer "]),
                                ("/api/c", [])])

    def test_base_and_path_are_joined_unchanged(self):
        server = self.start_standin()
        self.probe("--base", server.url + "/", "--api", "GET", "/api/devices",
                   "--base", server.url, "--api", "GET", "/api/event-logs?limit=5&entity_type=device")
        self.assertEqual([r.target for r in server.requests],
                         ["//api/devices", "/api/event-logs?limit=5&entity_type=device"])

    def test_large_body_is_sent_without_expect(self):
        server = self.start_standin()
        size = 3 * 1024 * 1024
        self.probe("--send", "PUT", server.url + "/big", "--filler", str(size))
        [req] = server.requests
        self.assertIsNone(req.header("Expect"))
        self.assertEqual(len(req.body), size)

    def test_json_body_keeps_a_content_type_already_set(self):
        server = self.start_standin()
        self.probe("--send", "POST", server.url + "/x", "-H", "Content-Type", "text/plain",
                   "--json", "{}",
                   "--send", "POST", server.url + "/y", "--body", "raw")
        first, second = server.requests
        self.assertEqual([v for k, v in first.headers if k.lower() == "content-type"],
                         ["text/plain"])
        self.assertIsNone(second.header("Content-Type"))
        self.assertEqual(second.body, b"raw")

    def test_builder_error_sends_nothing(self):
        server = self.start_standin()
        cases = [
            ["--send", "GET", server.url + "/api/a", "-H", "X-Test", "a\r\nInjected: 1"],
            ["--send", "GET", server.url + "/api/a", "-H", "X-Test", "a\nb"],
            ["--base", server.url, "--token", "bad\rtoken", "--api", "GET", "/api/a"],
            ["--send", "GET", server.url + "/api/a", "-H", "Bad Name", "v"],
            ["--send", "GET", "not a url"],
            ["--base", "localhost:3700", "--api", "GET", "/api/status"],
            ["--send", "GET", "ftp://127.0.0.1:%d/x" % server.port],
            ["--send", "GET", "http://"],
            ["--send", "GET", server.url + "/a b"],
        ]
        for args in cases:
            with self.subTest(args=args):
                [reply] = self.probe(*args)
                self.assertEqual(reply["error"], "builder error")
        self.assertEqual(server.requests, [])

    def test_closed_port_is_a_send_error_with_the_address_and_the_reason(self):
        port = closed_port()
        [reply] = self.probe("--send", "GET", "http://127.0.0.1:%d/api/status" % port)
        self.assertEqual(timeless(reply["error"]),
                         "error sending request for url (http://127.0.0.1:%d/api/status): %s"
                         % (port, refused(port)))
        # A password written into the server address never shows in an error line.
        [reply] = self.probe("--send", "GET", "http://ops:s3cret@127.0.0.1:%d/api/x" % port)
        self.assertEqual(timeless(reply["error"]),
                         "error sending request for url (http://127.0.0.1:%d/api/x): %s"
                         % (port, refused(port)))

    def test_tls_failures_say_why_and_openssl_variables_name_the_trusted(self):
        cert, key, trusted = self_signed_certificate()
        server = self.start_standin(("GET", "/api/status", "secure"), tls=(cert, key))
        at_ip = server.url + "/api/status"
        at_name = "https://localhost:%d/api/status" % server.port
        untrusted = "SSL certificate problem: self-signed certificate"
        wrong_name = ("SSL: no alternative certificate subject name matches target host name "
                      "'localhost'")
        cases = [
            ({}, at_ip, untrusted),
            ({"SSL_CERT_FILE": cert}, at_ip, None),
            ({"SSL_CERT_DIR": trusted}, at_ip, None),
            # Trusted, but not for that name.
            ({"SSL_CERT_FILE": cert}, at_name, wrong_name),
            # In place of the built-in bundle, not beside it.
            ({"SSL_CERT_FILE": "/nonexistent/ca.pem"}, at_ip,
             "error setting certificate file: /nonexistent/ca.pem"),
        ]
        for env, url, cause in cases:
            with self.subTest(env=env, url=url):
                [reply] = self.probe("--send", "GET", url, env=env)
                if cause is None:
                    self.assertEqual((reply.get("status"), reply.get("text")), (200, "secure"),
                                     reply)
                else:
                    self.assertEqual(reply["error"],
                                     "error sending request for url (%s): %s" % (url, cause))

    def test_redirects_are_followed_up_to_ten(self):
        def hop(request):
            left = int(request.path.rsplit("/", 1)[1])
            if left == 0:
                return Reply(200, "arrived")
            return Reply(302, b"", [("Location", "/hop/%d" % (left - 1))])

        server = self.start_standin(("*", "/hop/*", hop))
        [ten] = self.probe("--send", "GET", server.url + "/hop/10")
        self.assertEqual((ten["status"], ten["text"]), (200, "arrived"))
        [eleven] = self.probe("--send", "GET", server.url + "/hop/11")
        self.assertEqual(eleven["error"], "error following redirect for url (%s/hop/11): "
                         "Maximum (10) redirects followed" % server.url)

    def test_redirect_to_another_host_drops_the_authorization(self):
        target = self.start_standin(("*", "/landing", "ok"))
        origin = self.start_standin(
            ("*", "/same", Reply(302, b"", [("Location", "/landing")])),
            ("*", "/landing", "ok"),
            ("*", "/other",
             Reply(302, b"", [("Location", "http://localhost:%d/landing" % target.port)])),
            ("*", "/other-307",
             Reply(307, b"", [("Location", "http://localhost:%d/landing" % target.port)])))
        # A delete carries no body, so it may go where a read may, on the same terms.
        replies = self.probe("--base", origin.url, "--token", "s3cret",
                             "--api", "GET", "/same", "--api", "GET", "/other",
                             "--api", "DELETE", "/other-307")
        self.assertEqual([r["status"] for r in replies], [200, 200, 200])
        self.assertEqual(origin.requests_to("/landing")[0].header("Authorization"),
                         "Bearer s3cret")
        self.assertEqual([(r.method, r.header("Authorization"))
                          for r in target.requests_to("/landing")],
                         [("GET", None), ("DELETE", None)])

    def test_redirect_to_another_scheme_is_refused_with_its_target(self):
        server = self.start_standin(
            ("GET", "/away", Reply(302, b"", [("Location", "ftp://ops:pw@127.0.0.1/file")])),
            ("DELETE", "/away", Reply(307, b"", [("Location", "ftp://ops:pw@127.0.0.1/file")])))
        for method, reason in [("GET", 'Protocol "ftp" not supported or disabled in libcurl'),
                               ("DELETE", "URL scheme is not allowed")]:
            with self.subTest(method):
                [reply] = self.probe("--send", method, server.url + "/away")
                self.assertEqual(reply["error"], "error following redirect for url (%s/away): "
                                 "redirect to ftp://ops:***@127.0.0.1/file refused: %s"
                                 % (server.url, reason))

    def test_writes_are_not_turned_into_reads_and_bodies_stay_home(self):
        """A redirect that would send a write on as a GET, or without its body (301, 302,
        303), is not followed: that reply is the answer. A redirect of a request with a
        body goes no further than the Authorization header: the same scheme, host and
        port."""
        elsewhere = self.start_standin(("*", "*", "ok"))
        origin = self.start_standin(("*", "/landing", "ok"))
        targets = {
            "same": "/landing",
            "host": "http://localhost:%d/landing" % origin.port,
            "port": "http://127.0.0.1:%d/landing" % elsewhere.port,
            "scheme": "https://127.0.0.1:%d/landing" % origin.port,
        }
        cases = [
            # method, body, code, where, what happens: what reaches /landing
            # (method, body, Content-Type), the reply's status, or the refusal's reason
            ("POST", '{"p":1}', 307, "same", ("POST", b'{"p":1}', "application/json")),
            ("PUT", '{"p":1}', 308, "same", ("PUT", b'{"p":1}', "application/json")),
            ("DELETE", None, 308, "same", ("DELETE", b"", None)),
            ("POST", '{"p":1}', 301, "same", 301),
            ("POST", '{"p":1}', 302, "same", 302),
            ("POST", '{"p":1}', 303, "same", 303),
            ("PATCH", '{"p":1}', 302, "same", 302),
            ("PUT", '{"p":1}', 301, "same", 301),
            ("DELETE", None, 303, "same", 303),
            ("POST", None, 302, "host", 302),
            ("POST", '{"p":1}', 307, "host", "refused"),
            ("POST", '{"p":1}', 308, "port", "refused"),
            ("PUT", '{"p":1}', 307, "scheme", "refused"),
            # A read with a body: 301, 302 and 303 leave the body behind.
            ("GET", '{"p":1}', 303, "same", ("GET", b"", None)),
        ]
        for method, body, code, where, expected in cases:
            with self.subTest(method=method, code=code, where=where):
                origin.requests.clear()
                elsewhere.requests.clear()
                origin.route("*", "/r/%d/%s" % (code, where), code, "moved",
                             [("Location", targets[where])])
                [reply] = self.probe("--base", origin.url, "--token", "t0k",
                                     "--api", method, "/r/%d/%s" % (code, where),
                                     *(["--json", body] if body else []))
                landed = [r for r in origin.requests + elsewhere.requests
                          if r.path == "/landing"]
                if expected == "refused":
                    self.assertEqual(reply["error"], "error following redirect for url "
                                     "(%s/r/%d/%s): redirect to %s refused: another scheme, "
                                     "host or port" % (origin.url, code, where, targets[where]))
                    self.assertEqual(landed, [])
                    self.assertEqual(elsewhere.requests, [])
                elif isinstance(expected, int):
                    self.assertEqual((reply["status"], reply["text"]), (expected, "moved"))
                    self.assertEqual(landed, [])
                else:
                    self.assertEqual((reply["status"], reply["text"]), (200, "ok"))
                    [request] = landed
                    self.assertEqual((request.method, request.body,
                                      request.header("Content-Type")), expected)
                    self.assertEqual(request.header("Authorization"), "Bearer t0k")

    def test_redirects_with_a_body_are_followed_up_to_ten(self):
        def hop(request):
            left = int(request.path.rsplit("/", 1)[1])
            if left == 0:
                return Reply(200, request.body)
            return Reply(307, b"", [("Location", "/hop/%d" % (left - 1))])

        server = self.start_standin(("*", "/hop/*", hop))
        [ten] = self.probe("--send", "POST", server.url + "/hop/10", "--body", "b0dy")
        self.assertEqual((ten["status"], ten["text"]), (200, "b0dy"))
        too_many = "error following redirect for url (%s/%s): Maximum (10) redirects followed"
        [eleven] = self.probe("--send", "POST", server.url + "/hop/11", "--body", "b0dy")
        self.assertEqual(eleven["error"], too_many % (server.url, "hop/11"))
        # A 303 partway hands the rest of a read's chain, bodiless, to the same budget.
        server.route("*", "/see/9", 303, b"", [("Location", "/hop/9")])
        server.route("*", "/see/10", 303, b"", [("Location", "/hop/10")])
        [ten] = self.probe("--send", "GET", server.url + "/see/9", "--body", "b0dy")
        self.assertEqual((ten["status"], ten["text"]), (200, ""))
        [eleven] = self.probe("--send", "GET", server.url + "/see/10", "--body", "b0dy")
        self.assertEqual(eleven["error"], too_many % (server.url, "see/10"))

    def test_text_is_decoded_by_charset(self):
        cases = [
            ("text/plain; charset=utf-8", "Привет".encode("utf-8"), "Привет"),
            (None, "Привет".encode("utf-8"), "Привет"),
            ("text/plain; charset=windows-1251", "Привет".encode("cp1251"), "Привет"),
            ('text/html; charset="KOI8-R"', "Привет".encode("koi8_r"), "Привет"),
            ("text/plain;charset=iso-8859-1", b"caf\xe9", "café"),
            ("text/plain; charset=latin1", b"\x80", "€"),
            ("text/plain; charset=us-ascii", b"abc", "abc"),
            ("text/plain; charset=no-such-set", "ё".encode("utf-8"), "ё"),
            ("text/plain", b"ok\xff\xfe!", "ok\ufffd\ufffd!"),
            ("text/plain; charset=utf-8", b"\xef\xbb\xbfbom", "bom"),
        ]
        server = self.start_standin()
        args = []
        for i, (content_type, body, _) in enumerate(cases):
            headers = [("Content-Type", content_type)] if content_type else []
            server.route("GET", "/t/%d" % i, handler=lambda _r, b=body, h=headers: Reply(200, b, h))
            args += ["--send", "GET", server.url + "/t/%d" % i]
        replies = self.probe(*args)
        for (content_type, body, expected), reply in zip(cases, replies):
            with self.subTest(content_type=content_type, body=body):
                self.assertEqual(reply["text"], expected)
                self.assertEqual(bytes.fromhex(reply["bytes"]), body)

    def test_reply_headers_are_kept(self):
        server = self.start_standin(
            ("GET", "/h", Reply(201, "x", [("X-Request-Id", "42"), ("Content-Type", "text/plain")])))
        [reply] = self.probe("--send", "GET", server.url + "/h")
        self.assertEqual(reply["status"], 201)
        self.assertIn(["X-Request-Id", "42"], reply["headers"])

    def test_body_that_breaks_off_is_a_body_error_not_a_send_error(self):
        raw = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"ver"
        server = self.start_standin(("GET", "/api/status", Reply(raw=raw)))
        [reply] = self.probe("--send", "GET", server.url + "/api/status")
        self.assertEqual(reply["status"], 200)
        self.assertEqual(reply["body_error"], "request or response body error")
        self.assertEqual((reply["text"], reply["bytes"]), ("", ""))

    def test_connection_is_reused(self):
        server = self.start_standin()
        self.probe("--base", server.url, "--api", "GET", "/a", "--api", "POST", "/b",
                   "--json", "{}", "--api", "GET", "/c")
        self.assertEqual(len({r.client for r in server.requests}), 1)

    def test_a_write_whose_connection_dies_before_the_reply_is_sent_once(self):
        """The server reads the whole request and closes the connection without a byte of
        reply. A write is never sent again, on this connection or another: it fails, and
        says that it may have arrived."""
        died = ("connection closed before the reply; the request may have reached the "
                "server")
        cases = [
            # method, body, the cause, whether the write shares the reads' connection
            ("POST", '{"batch":2}', died, True),
            ("PUT", '{"role_id":null}', died, True),
            ("PATCH", '{"name":"x"}', died, True),
            # Nothing to rewind: a write without a body goes on a connection of its own,
            # where a dead connection is no reused one to try again.
            ("DELETE", None, "Empty reply from server", False),
            ("POST", None, "Empty reply from server", False),
        ]
        for method, body, cause, shared in cases:
            with self.subTest(method=method, body=body):
                server = self.start_standin(("GET", "/warm", "ok"),
                                            ("*", "/write", dropped_on_connection(1)))
                args = ["--base", server.url, "--api", "GET", "/warm", "--api", method, "/write"]
                args += ["--json", body] if body else []
                first, write, after = self.probe(*args, "--api", "GET", "/warm")
                self.assertEqual(first["status"], 200)
                self.assertEqual(write["error"], "error sending request for url (%s/write): %s"
                                 % (server.url, cause))
                [received] = server.requests_to("/write")
                self.assertEqual((received.method, received.body),
                                 (method, (body or "").encode()))
                self.assertEqual(received.client == server.requests[0].client, shared)
                # The next request finds a fresh connection.
                self.assertEqual(after["status"], 200)

    def test_a_connection_closed_while_idle_is_no_failure(self):
        server = self.start_standin(("GET", "/warm", "ok"), ("*", "/write", "done"),
                                    idle_timeout=0.2)
        replies = self.probe("--base", server.url, "--api", "GET", "/warm",
                             "--pause", "1000", "--api", "POST", "/write", "--json", "{}",
                             "--pause", "1000", "--api", "DELETE", "/write")
        self.assertEqual([r.get("status") for r in replies], [200, 200, 200], replies)
        self.assertEqual([r.method for r in server.requests_to("/write")], ["POST", "DELETE"])
        self.assertEqual(len({r.client for r in server.requests}), 3)

    def test_proxies_from_the_environment(self):
        proxy = self.start_standin(("*", "*", "via proxy"))
        other_proxy = self.start_standin(("*", "*", "via other proxy"))
        target = self.start_standin(("GET", "/api/status", "direct"))
        url = target.url + "/api/status"
        cases = [
            ({"HTTP_PROXY": proxy.url}, "via proxy"),
            ({"http_proxy": proxy.url}, "via proxy"),
            ({"ALL_PROXY": proxy.url}, "via proxy"),
            ({"http_proxy": proxy.url, "HTTP_PROXY": other_proxy.url}, "via proxy"),
            ({"HTTP_PROXY": proxy.url, "NO_PROXY": "127.0.0.1"}, "direct"),
            ({"HTTP_PROXY": proxy.url, "no_proxy": "example.org,127.0.0.1"}, "direct"),
            ({"HTTPS_PROXY": proxy.url}, "direct"),
        ]
        for env, expected in cases:
            with self.subTest(env=env):
                [reply] = self.probe("--send", "GET", url, env=env)
                self.assertEqual(reply.get("text"), expected, reply)
        self.assertEqual({r.target for r in proxy.requests}, {url})
        self.assertEqual(other_proxy.requests, [])


if __name__ == "__main__":
    unittest.main()
