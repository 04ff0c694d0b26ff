"""A loopback HTTP server that asks for credentials, for the client's authentication tests.

Usage: auth_server.py PORT_FILE USER PASSWORD DOMAIN [PROXY_SCHEME]

Paths: /basic/..., /digest/md5/..., /digest/sha256/..., /digest/stale/... (the first right answer
is told its nonce went stale), /ntlm/... (NTLMv2, all legs on one connection), /ntlm-loop/...
(answers every authenticate message with a new challenge), and any absolute-form request as a
proxy that wants Basic proxy credentials (NTLM ones when PROXY_SCHEME is "NTLM", all legs on one
connection), CONNECT tunnels (to loopback only) included. /quit stops the server. Each success answers
"ok <what>". The responses are checked here with Python's own hashes, apart from the client's.
"""

import base64
import hashlib
import hmac
import os
import select
import socket
import socketserver
import struct
import sys
import http.server

PORT_FILE, USER, PASSWORD, DOMAIN = sys.argv[1:5]
PROXY_SCHEME = sys.argv[5] if len(sys.argv) > 5 else "Basic"
REALM = "pelmo-test@127.0.0.1"


def md4(data):
    """RFC 1320, since OpenSSL 3 hides MD4 from hashlib."""
    def f(x, y, z): return (x & y) | (~x & z)
    def g(x, y, z): return (x & y) | (x & z) | (y & z)
    def h(x, y, z): return x ^ y ^ z
    def rotl(v, s): v &= 0xFFFFFFFF; return ((v << s) | (v >> (32 - s))) & 0xFFFFFFFF
    message = bytearray(data) + b"\x80"
    while len(message) % 64 != 56:
        message += b"\0"
    message += struct.pack("<Q", len(data) * 8)
    a, b, c, d = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for chunk in range(0, len(message), 64):
        x = struct.unpack("<16I", message[chunk:chunk + 64])
        aa, bb, cc, dd = a, b, c, d
        for i in range(16):
            k, s = i, (3, 7, 11, 19)[i % 4]
            a, b, c, d = d, rotl(a + f(b, c, d) + x[k], s), b, c
        for i in range(16):
            k, s = (i % 4) * 4 + i // 4, (3, 5, 9, 13)[i % 4]
            a, b, c, d = d, rotl(a + g(b, c, d) + x[k] + 0x5A827999, s), b, c
        for i in range(16):
            k = (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)[i]
            s = (3, 9, 11, 15)[i % 4]
            a, b, c, d = d, rotl(a + h(b, c, d) + x[k] + 0x6ED9EBA1, s), b, c
        a, b, c, d = (a + aa) & 0xFFFFFFFF, (b + bb) & 0xFFFFFFFF, (c + cc) & 0xFFFFFFFF, (d + dd) & 0xFFFFFFFF
    return struct.pack("<4I", a, b, c, d)


def digest_parameters(header):
    fields = {}
    rest = header[len("Digest "):]
    while rest:
        name, _, rest = rest.strip().partition("=")
        if rest.startswith('"'):
            value, rest = "", rest[1:]
            while rest and rest[0] != '"':
                if rest[0] == "\\":
                    rest = rest[1:]
                value, rest = value + rest[0], rest[1:]
            rest = rest[1:]
        else:
            value, _, rest = rest.partition(",")
            rest = "," + rest
        fields[name.strip().lower()] = value.strip()
        rest = rest.lstrip().lstrip(",")
    return fields


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_challenge = None
    stale_sent = False

    def log_message(self, *arguments):
        pass

    def answer(self, status, text, headers=()):
        body = text.encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.do_GET()

    def do_GET(self):
        if self.path.startswith("http://"):
            return self.proxy()
        if self.path == "/quit":
            self.answer(200, "bye")
            self.server.ending = True
            return
        for prefix, method in (("/basic/", self.basic), ("/digest/", self.digest), ("/ntlm", self.ntlm)):
            if self.path.startswith(prefix):
                return method()
        self.answer(404, "no such path")

    def basic(self):
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        if self.headers.get("Authorization") == expected:
            return self.answer(200, "ok basic")
        self.answer(401, "who are you", [("WWW-Authenticate", f'Basic realm="{REALM}"')])

    def digest(self):
        sha = self.path.startswith("/digest/sha256/")
        name, hash_name = ("SHA-256", "sha256") if sha else ("MD5", "md5")
        H = lambda text: hashlib.new(hash_name, text.encode()).hexdigest()
        nonce = base64.b64encode(os.urandom(12)).decode()
        header = self.headers.get("Authorization", "")
        if header.startswith("Digest "):
            p = digest_parameters(header)
            ha1 = H(f"{USER}:{REALM}:{PASSWORD}")
            ha2 = H(f"{self.command}:{p.get('uri')}")
            expected = H(f"{ha1}:{p.get('nonce')}:{p.get('nc')}:{p.get('cnonce')}:auth:{ha2}")
            if p.get("response") == expected and p.get("uri") == self.path and p.get("opaque") == "opaque-1":
                if self.path.startswith("/digest/stale/") and not Handler.stale_sent:
                    Handler.stale_sent = True
                    return self.answer(401, "stale", [("WWW-Authenticate",
                        f'Digest realm="{REALM}", qop="auth", nonce="{nonce}", opaque="opaque-1", stale=true')])
                return self.answer(200, f"ok digest {name} nc={p.get('nc')}")
        self.answer(401, "who are you", [
            ("WWW-Authenticate", f'Basic realm="{REALM}"'),
            ("WWW-Authenticate", f'Digest realm="{REALM}", qop="auth,auth-int", algorithm={name}, '
                                 f'nonce="{nonce}", opaque="opaque-1"')])

    def ntlm(self):
        status, challenge = self.ntlm_step(self.headers.get("Authorization", ""), self.path.startswith("/ntlm-loop/"))
        if status == 200:
            return self.answer(200, "ok ntlm")
        self.answer(401, "challenge", [("WWW-Authenticate", challenge)])

    def ntlm_step(self, header, loop=False):
        """200 and None when `header` proves the user, else 401 and the challenge to send."""
        message = base64.b64decode(header[5:]) if header.startswith("NTLM ") else b""
        kind = struct.unpack("<I", message[8:12])[0] if len(message) >= 12 else 0
        if kind == 1 or (kind == 3 and loop):
            self.server_challenge = os.urandom(8)
            name = "TEST".encode("utf-16-le")
            info = struct.pack("<HH", 2, len(name)) + name + struct.pack("<HH", 0, 0)
            challenge = (b"NTLMSSP\0" + struct.pack("<I", 2) + struct.pack("<HHI", len(name), len(name), 56)
                         + struct.pack("<I", 0xA2898205) + self.server_challenge + b"\0" * 8
                         + struct.pack("<HHI", len(info), len(info), 56 + len(name)) + b"\0" * 8 + name + info)
            return 401, "NTLM " + base64.b64encode(challenge).decode()
        if kind == 3 and self.server_challenge and self.check_authenticate(message):
            return 200, None
        return 401, "NTLM"

    def check_authenticate(self, message):
        def field(at):
            length, _, offset = struct.unpack("<HHI", message[at:at + 8])
            return message[offset:offset + length]
        nt, domain, user = field(20), field(28), field(36)
        key = hmac.new(md4(PASSWORD.encode("utf-16-le")),
                       (USER.upper() + DOMAIN).encode("utf-16-le"), "md5").digest()
        proof = hmac.new(key, self.server_challenge + nt[16:], "md5").digest()
        return (proof == nt[:16] and user.decode("utf-16-le") == USER
                and domain.decode("utf-16-le") == DOMAIN)

    def do_CONNECT(self):
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        host, _, port = self.path.rpartition(":")
        if PROXY_SCHEME == "NTLM":
            status, challenge = self.ntlm_step(self.headers.get("Proxy-Authorization", ""))
            if status != 200:
                return self.answer(407, "proxy wants you", [("Proxy-Authenticate", challenge)])
        elif self.headers.get("Proxy-Authorization") != expected:
            return self.answer(407, "proxy wants you", [("Proxy-Authenticate", 'Basic realm="proxy"')])
        if host not in ("localhost", "127.0.0.1"):
            return self.answer(403, "loopback only")
        upstream = socket.create_connection(("127.0.0.1", int(port)))
        self.send_response(200)
        self.end_headers()
        self.wfile.flush()
        sockets = [self.connection, upstream]
        while True:
            readable, _, _ = select.select(sockets, [], [], 30)
            if not readable:
                break
            for source in readable:
                data = source.recv(65536)
                if not data:
                    upstream.close()
                    self.close_connection = True
                    return
                (upstream if source is self.connection else self.connection).sendall(data)

    def proxy(self):
        expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        if self.headers.get("Proxy-Authorization") == expected:
            return self.answer(200, "ok proxied " + self.path)
        self.answer(407, "proxy wants you", [("Proxy-Authenticate", f'Basic realm="proxy"')])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    ending = False

    def handle_error(self, request, client_address):
        pass  # a client that hangs up between requests is no error here


server = Server(("127.0.0.1", 0), Handler)
with open(PORT_FILE + ".part", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(PORT_FILE + ".part", PORT_FILE)
server.timeout = 0.2
while not server.ending:
    server.handle_request()
