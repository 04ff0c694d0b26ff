#!/usr/bin/env python3
"""A geocoding service for trying the geotag screen without the network.

Serves HTTP on 127.0.0.1 at a port the system picks and prints that port on the first line of its
output. "/maps/geo?q=NAME&output=csv" answers "200,8,LAT,LON" for a place of the table below and
"602,0,0,0" for any other; "/maps/geo?q=LAT,LON&output=csv" answers '200,8,"ADDRESS",LAT,LON' with the
address of the nearest place of the table within half a degree, and "602,0,0,0" when none is near.

--script FILE replaces the table with what FILE says, read again for every request, so that a test
can change the answer between requests: a JSON object with "body" (the answer's text), and
optionally "delay" (seconds to wait before answering), "pad" (that many more bytes of "x" after the
body) and "status" (the HTTP status, 200 unless given).
--log FILE appends every request line to FILE as it arrives.
Usage: scripts/geocoder-standin.py [--script FILE] [--log FILE]
"""

import json
import math
import sys
import time
import urllib.parse

from standin_server import StandInHandler, serve

# name (as typed, any case) -> latitude, longitude, address
PLACES = {
    "paris": (48.8566, 2.3522, "Place de l'Hôtel de Ville, Paris, France"),
    "bangalore": (12.9716, 77.5946, "MG Road, Bangalore, India"),
    "springfield": (39.7817, -89.6501, "Main Street, Springfield, USA"),
    "sydney": (-33.8568, 151.2153, "Bennelong Point, Sydney, Australia"),
    "reykjavik": (64.1466, -21.9426, "Reykjavik"),
    "null island": (0.0, 0.0, "Null Island, Gulf of Guinea"),
}
NOT_FOUND = "602,0,0,0"


def table_answer(query):
    place = PLACES.get(query.strip().lower())
    if place:
        return "200,8,%.6f,%.6f" % place[:2]
    try:
        latitude, longitude = (float(part) for part in query.split(","))
    except ValueError:
        return NOT_FOUND
    near = [(math.hypot(lat - latitude, lon - longitude), lat, lon, address)
            for lat, lon, address in PLACES.values()]
    distance, lat, lon, address = min(near)
    if distance > 0.5:
        return NOT_FOUND
    return '200,8,"%s",%.6f,%.6f' % (address, lat, lon)


class Handler(StandInHandler):
    def do_GET(self):
        self.log_request_line()
        status, body, delay = 200, None, 0
        if self.script:
            with open(self.script, encoding="utf-8") as file:
                told = json.load(file)
            status = told.get("status", 200)
            delay = told.get("delay", 0)
            body = (told.get("body", "") + "x" * told.get("pad", 0)).encode("utf-8")
        else:
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("q", [""])[0]
            body = table_answer(query).encode("utf-8")
        time.sleep(delay)
        self.reply(status, body, "text/plain; charset=utf-8")


if __name__ == "__main__":
    sys.exit(serve(Handler, __doc__.splitlines()[0]))
