"""What the stand-in services of scripts/ share: the command line, the request log and the server's
life.

Each serves HTTP on 127.0.0.1 at a port the system picks and prints that port on the first line of
its output; --script FILE tells it how to answer and --log FILE collects the request lines. A log
is readable by its owner only and holds no secret: the values of header fields and query fields
whose names speak of keys, tokens, signatures, passwords or sessions are masked. A stand-in ends
when the process that started it ends, however that ended.
"""

import argparse
import json
import os
import select
import signal
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Parts of field names whose values are secrets (lower case).
SECRET_NAME_PARTS = ("pass", "secret", "token", "sig", "key", "auth", "session", "cookie", "frob", "verifier",
                     "appid")
MASK = "***"


def is_secret(name):
    lowered = name.lower()
    return any(part in lowered for part in SECRET_NAME_PARTS)


def masked_fields(fields):
    """A header or query dictionary with the secrets' values masked (lists of values stay lists)."""
    return {name: ([MASK] * len(value) if isinstance(value, list) else MASK) if is_secret(name) else value
            for name, value in fields.items()}


def masked_target(target):
    """A request target ("/path?query") with the secret query values masked, the rest as sent."""
    path, mark, query = target.partition("?")
    if not mark:
        return target
    pieces = []
    for piece in query.split("&"):
        name, equals, _ = piece.partition("=")
        secret = is_secret(urllib.parse.unquote_plus(name))
        pieces.append(name + equals + MASK if secret and equals else piece)
    return path + "?" + "&".join(pieces)


def append_private(path, line):
    """Appends a line to a file that only its owner may read, even when it was there before."""
    descriptor = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
    try:
        os.fchmod(descriptor, 0o600)
        os.write(descriptor, (line + "\n").encode("utf-8"))
    finally:
        os.close(descriptor)


def end_with_parent():
    """Ends this process (as SIGTERM does, so that its clean-up runs) when its parent ends, even
    by SIGKILL: nothing else would stop a stand-in whose application was killed."""
    parent = os.getppid()

    def watch():
        try:
            with os.fdopen(os.pidfd_open(parent), "rb", buffering=0) as handle:
                select.select([handle], [], [])
        except OSError:
            pass  # The parent is gone already.
        os.kill(os.getpid(), signal.SIGTERM)

    if parent != 1:
        threading.Thread(target=watch, daemon=True).start()


class StandInHandler(BaseHTTPRequestHandler):
    """Logs each request line, reads the test's script afresh and answers quietly."""

    script = None
    log = None

    def log_request_line(self):
        if self.log:
            method, _, rest = self.requestline.partition(" ")
            target, _, version = rest.rpartition(" ")
            append_private(self.log, " ".join([method, masked_target(target), version]))

    def told(self):
        """The script's object, or an empty one when there is none or it cannot be read."""
        if not self.script:
            return {}
        try:
            with open(self.script, encoding="utf-8") as file:
                return json.load(file)
        except (OSError, ValueError):
            return {}

    def reply(self, status, body, content_type):
        try:
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # The client gave up waiting, as it may.

    def log_message(self, format, *args):
        pass


def serve(handler, description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--script")
    parser.add_argument("--log")
    arguments = parser.parse_args()
    handler.script = arguments.script
    handler.log = arguments.log
    end_with_parent()
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0
