#!/usr/bin/env python3
"""One stand-in server for every web service the application talks to, for tests and the simulator.

Serves HTTPS on 127.0.0.1 at a port the system picks: the port is the first line of its output, the
PEM file of the test certificate authority made at start the second (with --plain it serves HTTP
and the second line is empty). Each module scripts/standins/NAME.py (names starting with "_" are
helpers; _standin.py holds the Request and Reply they use) plays one or more services:
  SERVICE = "name" or SERVICES = ["a", "b"]
  ROUTES = [("/prefix/", handler) or ("/prefix/", handler, "service"), ...]  (longest prefix wins)
  SETTINGS = {"SettingKey": "/path"}      the settings pointed at https://127.0.0.1:PORT/path
  CREDENTIALS = {"EntryName": "value"}    test keys written for that run only
  FAILURES = {"service": {"code": "what it does"}}   the codes a failure may be scripted with
                                          ("NUMBER" stands for any number, "PREFIX:VALUE" for the prefix with any value;
                                           "pass" every service takes)
A handler takes a Request and returns a Reply. It may set request.verdict to what it found wrong.

Control endpoints:
  GET  /_standin/settings                 {"settings": {key: address}, "credentials": {name: value}}
  GET  /_standin/failures                 {service: {code: what it does}}
  POST /_standin/fail?service=S&code=C    queues C as the next scripted failure of S (a code S does
                                          not know is refused with 400)
  GET  /_standin/log                      every request so far, with its verdict
(?format=plist gives the settings, the failures and the log as an XML property list instead.)
--log FILE also appends each log entry to FILE as a JSON line (readable by its owner only). The log
masks the values of secrets: header and query fields whose names speak of keys, tokens,
signatures, passwords or sessions. The server ends when the process that started it ends.
Usage: scripts/services-standin.py [--plain] [--log FILE]
"""

import argparse
import datetime
import importlib.util
import ipaddress
import json
import os
import pathlib
import plistlib
import signal
import socket
import ssl
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = pathlib.Path(__file__).resolve().parent
MODULES = HERE / "standins"
sys.path.insert(0, str(MODULES))

from _standin import Reply, Request  # noqa: E402 (found through the path set just above)
from standin_server import append_private, end_with_parent, masked_fields  # noqa: E402 (this folder)


# A module's failure code that stands for any number, and the code every service takes.
ANY_NUMBER = "NUMBER"
PASS = "the next answer goes through unchanged, so that a later one can be scripted"


class Services:
    """The loaded modules, each service's state and scripted failures, and the request log."""

    def __init__(self, log_file):
        self.routes = []  # (prefix, handler, service)
        self.settings = {}
        self.credentials = {}
        self.state = {}
        self.failures = {}
        self.known_failures = {}
        self.log = []
        self.log_file = log_file
        self.lock = threading.Lock()
        for path in sorted(MODULES.glob("*.py")):
            if not path.name.startswith("_"):
                self.add(self.load(path))
        for codes in self.known_failures.values():
            codes["pass"] = PASS

    @staticmethod
    def load(path):
        spec = importlib.util.spec_from_file_location("standin_" + path.stem, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        return module

    def add(self, module):
        names = getattr(module, "SERVICES", None) or [module.SERVICE]
        routes = getattr(module, "ROUTES", None) or [("/%s/" % names[0], module.handle)]
        for route in routes:
            prefix, handler = route[0], route[1]
            self.routes.append((prefix, handler, route[2] if len(route) > 2 else names[0]))
        for name in names:
            self.state.setdefault(name, {})
            self.known_failures.setdefault(name, {})
        for name, codes in getattr(module, "FAILURES", {}).items():
            self.known_failures.setdefault(name, {}).update(codes)
        self.settings.update(getattr(module, "SETTINGS", {}))
        self.credentials.update(getattr(module, "CREDENTIALS", {}))

    def route(self, path):
        found = [route for route in self.routes if path.startswith(route[0])]
        return max(found, key=lambda route: len(route[0])) if found else None

    def take_failure(self, service):
        with self.lock:
            queued = self.failures.get(service)
            return queued.pop(0) if queued else None

    def knows_failure(self, service, code):
        codes = self.known_failures.get(service, {})
        # "PREFIX:VALUE" in the table takes that prefix with any value after it (sid:VALUE).
        prefixes = [known[: known.index(":") + 1] for known in codes if known.endswith(":VALUE")]
        return (code in codes or (ANY_NUMBER in codes and code.isdigit())
                or any(code.startswith(prefix) and len(code) > len(prefix) for prefix in prefixes))

    def script_failure(self, service, code):
        with self.lock:
            self.failures.setdefault(service, []).append(code)

    def record(self, entry):
        entry = dict(entry, headers=masked_fields(entry["headers"]), query=masked_fields(entry["query"]))
        with self.lock:
            self.log.append(entry)
            if self.log_file:
                append_private(self.log_file, json.dumps(entry))

    def log_copy(self):
        with self.lock:
            return list(self.log)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    services = None
    base = None

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def do_PUT(self):
        self.dispatch()

    def do_DELETE(self):
        self.dispatch()

    def log_message(self, format, *args):
        pass

    def dispatch(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        parts = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        if parts.path.startswith("/_standin/"):
            return self.send(self.control(parts.path, query))
        route = self.services.route(parts.path)
        if route is None:
            return self.send(Reply(404, b"no stand-in here", content_type="text/plain"))
        prefix, handler, service = route
        scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
        url = "%s://%s%s" % (scheme, self.headers.get("Host", ""), self.path)
        request = Request(self.command, url, parts.path, query, self.headers, body,
                          self.services.state[service], lambda: self.services.take_failure(service))
        try:
            reply = handler(request)
        except Exception as error:  # a fault of the stand-in, not of the client: say so in the log
            request.verdict = "stand-in fault: %r" % error
            reply = Reply(500, b"stand-in fault", content_type="text/plain")
        self.services.record({
            "service": service, "method": self.command, "path": parts.path, "query": query,
            "headers": dict(self.headers.items()), "body_size": len(body), "verdict": request.verdict,
        })
        self.send(reply)

    def control(self, path, query):
        as_plist = query.get("format") == ["plist"]
        if path == "/_standin/settings":
            settings = {key: self.base + value for key, value in self.services.settings.items()}
            return data_reply({"settings": settings, "credentials": self.services.credentials}, as_plist)
        if path == "/_standin/fail" and self.command == "POST":
            service = query.get("service", [""])[0]
            code = query.get("code", [""])[0]
            if service not in self.services.state:
                return Reply(404, b"no such service", content_type="text/plain")
            if not self.services.knows_failure(service, code):
                return Reply(400, b"no such failure", content_type="text/plain")
            self.services.script_failure(service, code)
            return Reply(204)
        if path == "/_standin/failures":
            return data_reply(self.services.known_failures, as_plist)
        if path == "/_standin/log":
            return data_reply(self.services.log_copy(), as_plist)
        return Reply(404, b"", content_type="text/plain")

    def send(self, reply):
        try:
            if reply.delay:
                time.sleep(reply.delay)
            self.send_response(reply.status)
            if reply.status != 204:
                self.send_header("Content-Type", reply.content_type)
            for name, value in reply.headers.items():
                self.send_header(name, value)
            # When the answer left, for benchmarks of how soon a client hands it on.
            self.send_header("X-Standin-Sent", "%.6f" % time.time())
            self.send_header("Content-Length", str(len(reply.body)))
            if reply.cut_after is not None:
                self.send_header("Connection", "close")
            self.end_headers()
            if reply.cut_after is None:
                self.wfile.write(reply.body)
                return
            self.wfile.write(reply.body[:reply.cut_after])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            self.close_connection = True  # The client gave up waiting, as it may.


def data_reply(value, as_plist):
    if as_plist:
        return Reply(200, plistlib.dumps(value, sort_keys=False), content_type="application/x-plist")
    return Reply(200, json.dumps(value).encode("utf-8"), content_type="application/json")


def make_certificates(folder):
    """A certificate authority and a certificate for 127.0.0.1 and localhost that it signed."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    now = datetime.datetime.now(datetime.timezone.utc)
    authority_key = ec.generate_private_key(ec.SECP256R1())
    authority_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Pelmo stand-in test authority")])
    authority = (x509.CertificateBuilder().subject_name(authority_name).issuer_name(authority_name)
                 .public_key(authority_key.public_key()).serial_number(x509.random_serial_number())
                 .not_valid_before(now - datetime.timedelta(hours=1)).not_valid_after(now + datetime.timedelta(days=2))
                 .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
                 .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
                 .sign(authority_key, hashes.SHA256()))
    server_key = ec.generate_private_key(ec.SECP256R1())
    server = (x509.CertificateBuilder()
              .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
              .issuer_name(authority_name).public_key(server_key.public_key())
              .serial_number(x509.random_serial_number())
              .not_valid_before(now - datetime.timedelta(hours=1)).not_valid_after(now + datetime.timedelta(days=2))
              .add_extension(x509.SubjectAlternativeName([x509.DNSName("localhost"),
                                                          x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                             critical=False)
              .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
              .sign(authority_key, hashes.SHA256()))
    pem = serialization.Encoding.PEM
    authority_file = os.path.join(folder, "authority.pem")
    server_file = os.path.join(folder, "server.pem")
    with open(authority_file, "wb") as out:
        out.write(authority.public_bytes(pem))
    with open(server_file, "wb") as out:
        out.write(server.public_bytes(pem) + server_key.private_bytes(
            pem, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))
    return authority_file, server_file


class Server(ThreadingHTTPServer):
    daemon_threads = True
    context = None

    def get_request(self):
        connection, address = super().get_request()
        if self.context:
            # The handshake happens on the request's own thread, so a silent client blocks only itself.
            connection = self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address

    def finish_request(self, request, client_address):
        if isinstance(request, ssl.SSLSocket):
            try:
                request.settimeout(30)
                request.do_handshake()
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plain", action="store_true", help="serve plain HTTP")
    parser.add_argument("--log", help="append every request's log entry to this file")
    arguments = parser.parse_args()
    # Ending by SIGTERM (how the application stops it) still removes the certificates' folder.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    end_with_parent()
    Handler.services = Services(arguments.log)
    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    authority_file = ""
    folder = tempfile.TemporaryDirectory(prefix="services-standin-")
    if not arguments.plain:
        authority_file, server_file = make_certificates(folder.name)
        server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.context.load_cert_chain(server_file)
    Handler.base = "%s://127.0.0.1:%d" % ("http" if arguments.plain else "https", port)
    print(port, flush=True)
    print(authority_file, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        folder.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main())
