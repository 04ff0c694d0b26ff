#!/usr/bin/env python3
"""A map tile server for trying the geotag map without the network.

Serves HTTP on 127.0.0.1 at a port the system picks and prints that port on the first line of its
output. "/Z/X/Y.png" answers a 256 x 256 PNG tile of the slippy-map scheme: one flat colour made
from Z, X and Y (see tile_colour) with a darker one-pixel frame, and "Cache-Control: max-age=604800"
as the public tile servers send. Like them it refuses a request without a User-Agent (403) and
answers 404 outside the tile grid.

--script FILE is read again for every request: a JSON object with optionally "status" (answer every
tile with that HTTP status and no tile, to play a failing server) and "max_age" (the Cache-Control
max-age to send).
--log FILE appends every request line to FILE as it arrives.
Usage: scripts/tile-standin.py [--script FILE] [--log FILE]
"""

import re
import struct
import sys
import zlib

from standin_server import StandInHandler, serve

SIZE = 256
TILE = re.compile(r"^/(\d+)/(\d+)/(\d+)\.png$")


def tile_colour(z, x, y):
    """Red from the column, green from the row, blue from the zoom: each tile tells where it is."""
    return ((x * 37 + 40) % 256, (y * 53 + 40) % 256, (z * 20 + 60) % 256)


def png(colour):
    frame = tuple(channel // 2 for channel in colour)
    edge = bytes(frame) * SIZE
    inner = bytes(frame) + bytes(colour) * (SIZE - 2) + bytes(frame)
    rows = [edge] + [inner] * (SIZE - 2) + [edge]
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


class Handler(StandInHandler):
    def do_GET(self):
        self.log_request_line()
        told = self.told()
        if "status" in told:
            self.reply(told["status"], b"", "text/plain")
            return
        if not self.headers.get("User-Agent"):
            self.reply(403, b"a User-Agent naming the application is required", "text/plain")
            return
        match = TILE.match(self.path)
        if not match:
            self.reply(404, b"", "text/plain")
            return
        z, x, y = (int(part) for part in match.groups())
        if z > 19 or x >= 2 ** z or y >= 2 ** z:
            self.reply(404, b"", "text/plain")
            return
        body = png(tile_colour(z, x, y))
        try:
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "max-age=%d" % told.get("max_age", 604800))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


if __name__ == "__main__":
    sys.exit(serve(Handler, __doc__.splitlines()[0]))
