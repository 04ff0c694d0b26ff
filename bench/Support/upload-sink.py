#!/usr/bin/env python3
"""A loopback HTTP server that takes uploads and keeps nothing, for the upload side-by-sides.

Prints its port on the first line. POST and PUT bodies are read in 1 MB pieces and dropped, so the
figures measure the sender. Answers as the services do: a POST to /video answers a Facebook video
upload, a POST to /resumable opens an upload at /session, and a PUT there answers 308 with the
range held until the last byte, then 201. A POST to /uploadAndPost answers as the video service
does. A POST to /slow/MS answers after MS milliseconds, as a
busy service would.
"""

import re
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Sink(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def drain(self):
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            piece = self.rfile.read(min(left, 1 << 20))
            if not piece:
                break
            left -= len(piece)

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.drain()
        slow = re.match(r"/slow/(\d+)", self.path)
        if slow:
            time.sleep(int(slow.group(1)) / 1000)
            self.answer(200, b"ok")
        elif self.path.startswith("/uploadAndPost"):
            self.answer(200, b'<rsp status="ok"><status_id>1</status_id></rsp>', [("Content-Type", "text/xml")])
        elif self.path.startswith("/resumable"):
            port = self.server.server_address[1]
            self.answer(200, headers=[("Location", f"http://127.0.0.1:{port}/session")])
        else:
            self.answer(200, b"<facebook_video_upload_response><vid>1</vid></facebook_video_upload_response>",
                        [("Content-Type", "text/xml")])

    def do_PUT(self):
        self.drain()
        match = re.match(r"bytes (\d+)-(\d+)/(\d+)", self.headers.get("Content-Range", ""))
        if match and int(match.group(2)) + 1 < int(match.group(3)):
            self.answer(308, headers=[("Range", f"bytes=0-{match.group(2)}")])
        else:
            self.answer(201, b"<entry><id>1</id></entry>", [("Content-Type", "application/atom+xml")])

    def log_message(self, format, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Sink)
print(server.server_address[1], flush=True)
server.serve_forever()
