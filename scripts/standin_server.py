"""What the stand-in services of scripts/ share: the command line and the server's life.

Each serves HTTP on 127.0.0.1 at a port the system picks and prints that port on the first line of
its output; --script FILE tells it how to answer and --log FILE collects the request lines.
"""

import argparse
import json
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class StandInHandler(BaseHTTPRequestHandler):
    """Logs each request line, reads the test's script afresh and answers quietly."""

    script = None
    log = None

    def log_request_line(self):
        if self.log:
            with open(self.log, "a", encoding="utf-8") as log:
                log.write(self.requestline + "\n")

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
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0
