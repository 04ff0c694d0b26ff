#!/usr/bin/env python3
"""A web proxy that asks for a login, for trying the application's login sheet without the network.

Serves HTTP on 127.0.0.1 at a port the system picks and prints that port on the first line of its
output. A request without a "Proxy-Authorization" header, or whose Basic credentials carry the
password "wrong", is answered "407 Proxy Authentication Required" with a Basic challenge for the
realm "Pelmo proxy"; any other name and password pass. CONNECT opens a tunnel and a request for an
absolute http address is forwarded, both to loopback addresses only (anything else is refused).
--log FILE appends every request line to FILE as it arrives.
Usage: scripts/proxy-standin.py [--log FILE]
"""

import base64
import http.client
import ipaddress
import select
import socket
import urllib.parse

from standin_server import StandInHandler, serve

REALM = "Pelmo proxy"
# Headers that belong to one connection (RFC 9110, 7.6.1), never passed on.
HOP_BY_HOP = {"connection", "keep-alive", "proxy-authenticate", "proxy-authorization", "te", "trailer",
              "transfer-encoding", "upgrade", "proxy-connection"}


def is_loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


class Handler(StandInHandler):
    protocol_version = "HTTP/1.1"

    def handle(self):
        try:
            super().handle()
        except (ConnectionResetError, BrokenPipeError):
            pass  # A client may drop the connection after a challenge, as it may.

    def signed_in(self):
        header = self.headers.get("Proxy-Authorization", "")
        scheme, _, token = header.partition(" ")
        if scheme.lower() != "basic":
            return False
        try:
            name, _, password = base64.b64decode(token, validate=True).decode("utf-8").partition(":")
        except ValueError:
            return False
        return bool(name) and password != "wrong"

    def challenge(self):
        body = b"Proxy authentication required\n"
        self.send_response(407)
        self.send_header("Proxy-Authenticate", 'Basic realm="%s"' % REALM)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def refuse(self, status, text):
        self.reply(status, (text + "\n").encode(), "text/plain")

    def admitted(self):
        self.log_request_line()
        if self.signed_in():
            return True
        self.challenge()
        return False

    def do_CONNECT(self):
        if not self.admitted():
            return
        host, _, port = self.path.rpartition(":")
        if not is_loopback(host) or not port.isdigit():
            self.refuse(403, "only loopback addresses are reached")
            return
        try:
            upstream = socket.create_connection((host.strip("[]"), int(port)), timeout=10)
        except OSError:
            self.refuse(502, "the address does not answer")
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        self.tunnel(upstream)

    def tunnel(self, upstream):
        ends = [self.connection, upstream]
        try:
            while True:
                ready, _, failed = select.select(ends, [], ends, 60)
                if failed or not ready:
                    return
                for end in ready:
                    data = end.recv(65536)
                    if not data:
                        return
                    (upstream if end is self.connection else self.connection).sendall(data)
        except OSError:
            return
        finally:
            upstream.close()

    def forward(self):
        if not self.admitted():
            return
        address = urllib.parse.urlsplit(self.path)
        if address.scheme != "http" or not address.hostname or not is_loopback(address.hostname):
            self.refuse(403, "only http addresses on loopback are forwarded")
            return
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        headers = {name: value for name, value in self.headers.items() if name.lower() not in HOP_BY_HOP}
        target = address.path or "/"
        if address.query:
            target += "?" + address.query
        try:
            connection = http.client.HTTPConnection(address.hostname, address.port or 80, timeout=30)
            connection.request(self.command, target, body, headers)
            answer = connection.getresponse()
            content = answer.read()
        except OSError:
            self.refuse(502, "the address does not answer")
            return
        self.send_response(answer.status, answer.reason)
        for name, value in answer.getheaders():
            if name.lower() not in HOP_BY_HOP and name.lower() != "content-length":
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = forward


if __name__ == "__main__":
    raise SystemExit(serve(Handler, "A web proxy on 127.0.0.1 that asks for a login."))
