"""A scripted stand-in for the collection server's REST interface.

Bound to 127.0.0.1 on a free port, keep-alive HTTP/1.1. Each route is a method and a
path with its reply (status, headers, body) or a callable for stateful behaviour. Every
request is recorded as received: method, the raw request target exactly as sent (a
doubled "//api" and the query string kept), the headers in order with their original
case, and the body bytes.

In a test:
    server = StandIn().route("GET", "/api/status", body={"version": "1"}).start()
    ... server.url, server.requests ...
    server.stop()

As a script, `python3 standin.py --demo [--port N]` serves the demo data and prints its
address on the first line of standard output.
"""

import argparse
import collections
import json
import signal
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit


class Request:
    """One request as received."""

    def __init__(self, method, target, headers, body, client=None):
        self.client = client  # the peer's (host, port): the same for a reused connection
        self.method = method
        self.target = target
        self.headers = headers
        self.body = body

    @property
    def path(self):
        """The target without the query; for an absolute target (through a proxy), its path."""
        target = self.target
        if "://" in target.split("?", 1)[0]:
            parts = urlsplit(target)
            target = parts.path + ("?" + parts.query if parts.query else "")
        return target.split("?", 1)[0]

    @property
    def path_and_query(self):
        target = self.target
        if "://" in target.split("?", 1)[0]:
            parts = urlsplit(target)
            return parts.path + ("?" + parts.query if parts.query else "")
        return target

    def header(self, name):
        """The first value of a header by case-insensitive name, or None."""
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def header_names(self):
        return [key for key, _ in self.headers]

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def __repr__(self):
        return f"Request({self.method} {self.target} {self.headers!r} {self.body!r})"


class Reply:
    """What a route answers. `body` may be bytes, text (sent as UTF-8) or any JSON value
    (sent as JSON with Content-Type application/json). `raw`, when given, is written to the
    socket in place of a formed reply and the connection is closed: for broken replies."""

    def __init__(self, status=200, body=b"", headers=None, raw=None):
        self.status = status
        self.body = body
        self.headers = list(headers or [])
        self.raw = raw

    def encoded(self):
        headers = list(self.headers)
        body = self.body
        if isinstance(body, str):
            body = body.encode("utf-8")
        elif not isinstance(body, (bytes, bytearray)):
            body = json.dumps(body, ensure_ascii=False).encode("utf-8")
            if not any(k.lower() == "content-type" for k, _ in headers):
                headers.append(("Content-Type", "application/json"))
        return headers, bytes(body)


def dropped_on_connection(nth, reply=b""):
    """A route handler that reads the nth request of its route on each connection whole,
    then closes the connection without a byte of reply: a server that goes away between
    a request and its answer. The other requests get `reply` (a Reply, a body, or a
    callable taking the request)."""
    counts = collections.Counter()
    lock = threading.Lock()

    def handler(request):
        with lock:
            counts[request.client] += 1
            dropped = counts[request.client] == nth
        if dropped:
            return Reply(raw=b"")
        return reply(request) if callable(reply) else reply

    return handler


class Route:
    def __init__(self, method, path, reply):
        self.method = method
        self.path = path
        self.reply = reply

    def matches(self, request):
        if self.method != "*" and self.method != request.method:
            return False
        # A path holding "?" is matched with the query; one ending in "*" as a prefix.
        subject = request.path_and_query if "?" in self.path else request.path
        if self.path.endswith("*"):
            return subject.startswith(self.path[:-1])
        return subject == self.path

    def answer(self, request):
        reply = self.reply(request) if callable(self.reply) else self.reply
        if isinstance(reply, tuple):
            reply = Reply(*reply)
        elif not isinstance(reply, Reply):
            reply = Reply(200, reply)
        return reply


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes; without this, Nagle's algorithm holds
    # the body back until the client's delayed acknowledgement.
    disable_nagle_algorithm = True
    server_version = "standin"
    sys_version = ""

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def _handle(self):
        standin = self.server.standin
        # The request line as sent: the base class folds a leading "//" of self.path.
        parts = self.requestline.split(" ")
        target = parts[1] if len(parts) >= 2 else self.path
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        request = Request(self.command, target, list(self.headers.items()), body,
                          self.client_address)
        with standin.lock:
            standin.requests.append(request)
            route = next((r for r in standin.routes if r.matches(request)), None)
        try:
            reply = route.answer(request) if route else Reply(404, b"")
        except Exception as error:  # a faulty script answers 500 rather than hang the client
            reply = Reply(500, f"stand-in route failed: {error!r}")
        if reply.raw is not None:
            self.wfile.write(reply.raw)
            self.wfile.flush()
            self.close_connection = True
            return
        headers, payload = reply.encoded()
        self.send_response_only(reply.status)
        for key, value in headers:
            self.send_header(key, value)
        if not any(k.lower() == "content-length" for k, _ in headers):
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = do_OPTIONS = _handle


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class StandIn:
    def __init__(self, port=0, idle_timeout=None, tls=None):
        """`idle_timeout`: seconds after which a connection that waits for its next
        request is closed, as servers and proxies close idle keep-alive connections.
        `tls`: (certificate file, key file) to serve HTTPS with."""
        self.port = port
        self.idle_timeout = idle_timeout
        self.tls = tls
        self.routes = []
        self.requests = []
        self.lock = threading.Lock()
        self._server = None
        self._thread = None

    def route(self, method, path, status=200, body=b"", headers=None, handler=None, raw=None):
        """Adds a route; `handler(request)` may return a Reply, a (status, body[, headers])
        tuple or a body. Earlier routes win."""
        reply = handler if handler is not None else Reply(status, body, headers, raw)
        with self.lock:
            self.routes.append(Route(method, path, reply))
        return self

    def start(self):
        handler = _Handler
        if self.idle_timeout is not None:
            handler = type("_IdleClosingHandler", (_Handler,), {"timeout": self.idle_timeout})
        self._server = _Server(("127.0.0.1", self.port), handler)
        if self.tls:
            # The handshake happens on accept; a client that refuses the certificate
            # fails it there, and the server goes on accepting.
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*self.tls)
            self._server.socket = context.wrap_socket(self._server.socket, server_side=True)
        self._server.standin = self
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, args=(0.05,),
                                        daemon=True)
        self._thread.start()
        return self

    @property
    def url(self):
        return f"{'https' if self.tls else 'http'}://127.0.0.1:{self.port}"

    def requests_to(self, path):
        with self.lock:
            return [r for r in self.requests if r.path == path]

    def stop(self):
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def serve_until_signal(self):
        self.start()
        print(self.url, flush=True)
        stopped = threading.Event()
        for sig in (signal.SIGINT, signal.SIGTERM):
            signal.signal(sig, lambda *_: stopped.set())
        stopped.wait()
        self.stop()


def main(argv):
    parser = argparse.ArgumentParser(description="The REST stand-in of the collection server.")
    parser.add_argument("--demo", action="store_true", help="serve the demo data")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: free)")
    args = parser.parse_args(argv)
    server = StandIn(args.port)
    if args.demo:
        # The demo data builds its replies with this module's classes, not a second copy.
        sys.modules.setdefault("standin", sys.modules[__name__])
        import demo_data

        demo_data.install(server)
    server.serve_until_signal()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
