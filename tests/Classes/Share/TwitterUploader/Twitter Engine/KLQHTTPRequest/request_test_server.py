"""A loopback HTTP server for the request client's tests: redirects, challenges, form parsing,
gzip answers and hostile answers. Writes "<http port> <stall port>" to the file named by argv[1]."""
import base64
import email.parser
import email.policy
import gzip
import hashlib
import json
import re
import os
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PASSWORD = "secret"


def parse_form(content_type, body):
    charset = re.search(r"charset=([^;\s]+)", content_type)
    charset = charset.group(1) if charset else "utf-8"
    if content_type.startswith("application/x-www-form-urlencoded"):
        pairs = urllib.parse.parse_qsl(body.decode("ascii"), keep_blank_values=True, strict_parsing=True,
                                       encoding=charset, errors="strict")
        return {"fields": dict(pairs), "files": {}}
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    if not message.is_multipart() or message.defects:
        raise ValueError("not a sound multipart body: %r" % message.defects)
    fields, files = {}, {}
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        payload = part.get_payload(decode=True)
        if part.get_filename() is None:
            fields[name] = payload.decode(charset)
        else:
            files[name] = {"filename": part.get_filename(), "content_type": part.get_content_type(),
                           "size": len(payload), "sha256": hashlib.sha256(payload).hexdigest()}
    return {"fields": fields, "files": files}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def body(self):
        """The request body, read once by route() so that a kept-alive connection stays in step."""
        return self.data

    def read_body(self):
        data = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if "gzip" in self.headers.get("Content-Encoding", ""):
            data = gzip.decompress(data)
        return data

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def do_HEAD(self):
        self.route()

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        self.data = self.read_body()
        handler = getattr(self, "route_" + parts[0], None)
        if handler is None:
            self.reply(404, b"no such page")
        else:
            handler(parts[1:], query)

    def route_redirect(self, rest, query):
        count = int(rest[0])
        if count == 0:
            self.reply(200, b"arrived")
        else:
            self.reply(302, headers=[("Location", "/redirect/%d" % (count - 1))])

    def route_loop(self, rest, query):
        self.reply(302, headers=[("Location", "/loop")])

    def route_status(self, rest, query):
        self.body()
        self.reply(int(rest[0]), headers=[("Location", query.get("to", "/echo"))])

    def route_echo(self, rest, query):
        body = self.body()
        answer = {"method": self.command, "headers": {k.lower(): v for k, v in self.headers.items()},
                  "body_length": len(body)}
        self.reply(200, json.dumps(answer, ensure_ascii=False).encode(),
                   [("Content-Type", "application/json"), ("X-Seen-Probe", self.headers.get("X-Probe", ""))])

    def route_raw(self, rest, query):
        self.reply(200, self.body(), [("Content-Type", "application/octet-stream")])

    def route_form(self, rest, query):
        try:
            answer = parse_form(self.headers.get("Content-Type", ""), self.body())
            self.reply(200, json.dumps(answer, ensure_ascii=False).encode(), [("Content-Type", "application/json")])
        except Exception as error:
            self.reply(400, str(error).encode())

    def route_gzip(self, rest, query):
        self.reply(200, gzip.compress(b"hello gzip " * 1000), [("Content-Encoding", "gzip")])

    def route_gzipbomb(self, rest, query):
        self.reply(200, gzip.compress(bytes(8 * 1024 * 1024)), [("Content-Encoding", "gzip")])

    def route_corruptgzip(self, rest, query):
        self.reply(200, b"\x1f\x8b\x08\x00 this is not deflate data", [("Content-Encoding", "gzip")])

    def route_latin1(self, rest, query):
        self.reply(200, b"caf\xe9", [("Content-Type", "text/plain")])

    def route_text(self, rest, query):
        self.reply(200, bytes.fromhex(query["hex"]), [("Content-Type", "text/plain; charset=" + query["charset"])])

    def route_utf8(self, rest, query):
        self.reply(200, "café".encode(), [("Content-Type", "text/plain; charset=utf-8")])

    def route_keepalive(self, rest, query):
        self.reply(200, b"ok", [("Connection", "Keep-Alive"), ("Keep-Alive", "timeout=15, max=%s" % query["max"])])

    def route_basic(self, rest, query):
        self.body()
        expected = "Basic " + base64.b64encode(("user:" + PASSWORD).encode()).decode()
        if self.headers.get("Authorization") == expected:
            self.reply(200, b"welcome")
        else:
            self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="pelmo"')])

    def route_cookies(self, rest, query):
        self.send_response(200)
        self.send_header("Set-Cookie", "first=1; Path=/")
        self.send_header("Set-Cookie", "second=two; HttpOnly")
        body = self.headers.get("Cookie", "").encode()
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def route_truncated(self, rest, query):
        self.send_response(200)
        self.send_header("Content-Length", "100000")
        self.end_headers()
        self.wfile.write(b"only this")
        self.wfile.flush()
        self.close_connection = True

    def route_endless(self, rest, query):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        chunk = b"4000\r\n" + b"x" * 0x4000 + b"\r\n"
        try:
            while True:
                self.wfile.write(chunk)
        except OSError:
            self.close_connection = True

    def route_trickle(self, rest, query):
        """A long answer, a byte at a time, until the client goes."""
        self.send_response(200)
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"x")
                time.sleep(0.01)
        except OSError:
            self.close_connection = True

    def route_silent(self, rest, query):
        self.body()
        time.sleep(float(query.get("seconds", "30")))
        self.close_connection = True


def hold_connections(listener):
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def watch_parent():
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


class Server(ThreadingHTTPServer):
    # Hundreds of clients may connect at once.
    request_queue_size = 512


def main():
    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    stall = socket.socket()
    stall.bind(("127.0.0.1", 0))
    stall.listen(16)
    threading.Thread(target=hold_connections, args=(stall,), daemon=True).start()
    threading.Thread(target=watch_parent, daemon=True).start()
    with open(sys.argv[1] + ".part", "w") as out:
        out.write("%d %d" % (server.server_address[1], stall.getsockname()[1]))
    os.rename(sys.argv[1] + ".part", sys.argv[1])
    server.serve_forever()


main()
