#!/usr/bin/env python3
"""An image search service for trying the web image search without the network.

Serves HTTP on 127.0.0.1 at a port the system picks and prints that port on the first line of its
output. "/xml.aspx?...&Query=TEXT&...&Image.Count=N&Image.Offset=K" answers the service's XML
document with attribute-based answers (other "Sources", several joined by "+", get one response
element each, their results titled and addressed but without pictures): TOTAL matches for any query (none for the query "nothing"),
the page of N from K, each result with a thumbnail at "/thumb/I.jpg" (60 x 45) and its picture at
"/picture/I.jpg" or "/picture/I.png" (every fourth one is a PNG). Pictures are drawn here.

--script FILE is read again for every request, so that a test can change the answers between
requests: a JSON object with any of
  "search": "normal" | "empty" (a document with total 0) | "error" (the service's error document,
            status 500) | "malformed" (a body cut short) | "huge" (well-formed, 6 MB) |
            "nothumbs" (every other result without a thumbnail) | "stall" (answers after 60 s)
  "picture": "normal" | "broken" (bytes that are no picture) | "stall" (half the picture, then
             nothing for 60 s) | "missing" (status 404)
  "total": the number of matches (45 unless given)
--log FILE appends every request line to FILE as it arrives.
Usage: scripts/bing-standin.py [--script FILE] [--log FILE]
"""

import io
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import quoteattr

from PIL import Image, ImageDraw

from standin_server import StandInHandler, serve

DEFAULT_TOTAL = 45
STALL_SECONDS = 60
PICTURE_SIZES = [(1200, 900), (800, 600), (640, 480), (900, 1200)]
COLOURS = [(200, 40, 40), (40, 160, 60), (40, 80, 200), (220, 170, 30), (140, 60, 170), (30, 170, 170)]

cache = {}
cache_lock = threading.Lock()


def is_png(index):
    return index % 4 == 3


def picture_bytes(index, thumbnail):
    key = (index, thumbnail)
    with cache_lock:
        if key in cache:
            return cache[key]
    width, height = (60, 45) if thumbnail else PICTURE_SIZES[index % len(PICTURE_SIZES)]
    colour = COLOURS[index % len(COLOURS)]
    image = Image.new("RGB", (width, height), colour)
    draw = ImageDraw.Draw(image)
    # A lighter disc and the picture's number, so that each one is told apart at a glance.
    draw.ellipse((width // 5, height // 5, width * 4 // 5, height * 4 // 5), fill=tuple(min(255, c + 70) for c in colour))
    draw.text((width // 2 - 6, height // 2 - 5), str(index + 1), fill=(255, 255, 255))
    out = io.BytesIO()
    image.save(out, "PNG" if is_png(index) and not thumbnail else "JPEG", quality=85)
    data = out.getvalue()
    with cache_lock:
        cache[key] = data
    return data


def result_element(host, index, query, with_thumbnail):
    width, height = PICTURE_SIZES[index % len(PICTURE_SIZES)]
    extension, content_type = ("png", "image/png") if is_png(index) else ("jpg", "image/jpeg")
    attributes = {
        "Title": "%s %d" % (query, index + 1),
        "MediaUrl": "http://%s/picture/%d.%s" % (host, index, extension),
        "Url": "http://%s/page/%d" % (host, index),
        "DisplayUrl": "%s/page/%d" % (host, index),
        "Width": str(width),
        "Height": str(height),
        "FileSize": str(len(picture_bytes(index, False))),
        "ContentType": content_type,
    }
    text = "<mms:ImageResult " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in attributes.items())
    if not with_thumbnail:
        return text + "/>"
    thumbnail = ' Url="http://%s/thumb/%d.jpg" ContentType="image/jpeg" Width="60" Height="45" FileSize="%d"' % (
        host, index, len(picture_bytes(index, True)))
    return text + "><mms:Thumbnail" + thumbnail + "/></mms:ImageResult>"


def document(host, query, total, offset, count, no_thumbs=False):
    results = "".join(result_element(host, index, query, not (no_thumbs and index % 2))
                      for index in range(offset, min(total, offset + count)))
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<SearchResponse xmlns="urn:standin:search:element" '
            'xmlns:mms="urn:standin:search:multimedia" Version="2.2">'
            '<Query SearchTerms=%s/><mms:Image Total="%d" Offset="%d"><mms:Results>%s</mms:Results>'
            '</mms:Image></SearchResponse>') % (quoteattr(query), total, offset, results)


# The other sources a request may ask for with "Sources" (several joined by "+"): the element of
# their response, the element of each result, and the prefix of their count and offset.
OTHER_SOURCES = {
    "web": ("web:Web", "web:WebResult", "Web"),
    "news": ("news:News", "news:NewsResult", "News"),
    "video": ("mms:Video", "mms:VideoResult", "Video"),
    "phonebook": ("pho:Phonebook", "pho:PhonebookResult", "Phonebook"),
}


def source_document(host, query, total, sources, parameters):
    """One response element per source asked for, in the order asked, each with its page of
    results; an image source gives the picture page as a lone image search does."""
    responses = []
    for source in sources:
        if source == "image":
            offset = int(parameters.get("Image.Offset", ["0"])[0] or 0)
            count = int(parameters.get("Image.Count", ["10"])[0] or 10)
            results = "".join(result_element(host, index, query, True)
                              for index in range(offset, min(total, offset + count)))
            responses.append('<mms:Image Total="%d" Offset="%d"><mms:Results>%s</mms:Results></mms:Image>'
                             % (total, offset, results))
            continue
        response, result, prefix = OTHER_SOURCES[source]
        offset = int(parameters.get(prefix + ".Offset", ["0"])[0] or 0)
        count = int(parameters.get(prefix + ".Count", ["10"])[0] or 10)
        results = "".join('<%s Title=%s Url="http://%s/%s/%d"/>' % (result, quoteattr("%s %d" % (query, index + 1)),
                                                                      host, source, index)
                          for index in range(offset, min(total, offset + count)))
        namespace = response.split(":")[0]
        responses.append('<%s Total="%d" Offset="%d"><%s:Results>%s</%s:Results></%s>'
                         % (response, total, offset, namespace, results, namespace, response))
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<SearchResponse xmlns="urn:standin:search:element" xmlns:mms="urn:standin:search:multimedia" '
            'xmlns:web="urn:standin:search:web" xmlns:news="urn:standin:search:news" '
            'xmlns:pho="urn:standin:search:phonebook" Version="2.2"><Query SearchTerms=%s/>%s</SearchResponse>'
            % (quoteattr(query), "".join(responses)))


ERROR_DOCUMENT = ('<?xml version="1.0" encoding="utf-8"?><SearchResponse Version="2.2"><Errors>'
                  '<Error Code="1002" Message="Parameter has invalid value."/></Errors></SearchResponse>')


class Handler(StandInHandler):
    def do_GET(self):
        self.log_request_line()
        told = self.told()
        parts = urllib.parse.urlsplit(self.path)
        if parts.path == "/xml.aspx":
            self.search(told, urllib.parse.parse_qs(parts.query, keep_blank_values=True))
        elif parts.path.startswith("/thumb/"):
            self.picture(parts.path, True, "normal")
        elif parts.path.startswith("/picture/"):
            self.picture(parts.path, False, told.get("picture", "normal"))
        else:
            self.reply(404, b"", "text/plain")

    def search(self, told, parameters):
        mode = told.get("search", "normal")
        query = parameters.get("Query", [""])[0]
        offset = int(parameters.get("Image.Offset", ["0"])[0] or 0)
        count = int(parameters.get("Image.Count", ["10"])[0] or 10)
        total = 0 if query == "nothing" else int(told.get("total", DEFAULT_TOTAL))
        host = self.headers.get("Host", "127.0.0.1")
        if mode == "stall":
            time.sleep(STALL_SECONDS)
        if mode == "error":
            return self.reply(500, ERROR_DOCUMENT.encode(), "text/xml")
        if mode == "empty":
            total = 0
        # "+" joins the sources; a query string reads it as a blank.
        sources = parameters.get("Sources", ["image"])[0].replace("+", " ").split()
        if sources != ["image"]:
            unknown = [source for source in sources if source != "image" and source not in OTHER_SOURCES]
            if unknown:
                return self.reply(500, ERROR_DOCUMENT.encode(), "text/xml")
            return self.reply(200, source_document(host, query, total, sources, parameters).encode("utf-8"),
                              "text/xml; charset=utf-8")
        body = document(host, query, total, offset, count, mode == "nothumbs")
        if mode == "malformed":
            body = body[: len(body) // 2]
        elif mode == "huge":
            filler = "<mms:ImageResult Title=%s/>" % quoteattr("x" * 200)
            body = body.replace("<mms:Results>", "<mms:Results>" + filler * (6 * 1024 * 1024 // len(filler)))
        self.reply(200, body.encode("utf-8"), "text/xml; charset=utf-8")

    def picture(self, path, thumbnail, mode):
        name = path.rsplit("/", 1)[1]
        try:
            index = int(name.split(".")[0])
        except ValueError:
            return self.reply(404, b"", "text/plain")
        if mode == "stall":
            return self.stall(picture_bytes(index, thumbnail))
        if mode == "missing":
            return self.reply(404, b"Not Found", "text/plain")
        if mode == "broken":
            return self.reply(200, b"\xff\xd8\xff\xe0 this is not a picture" * 50, "image/jpeg")
        data = picture_bytes(index, thumbnail)
        self.reply(200, data, "image/png" if is_png(index) and not thumbnail else "image/jpeg")

    def stall(self, data):
        """Half the picture, then nothing for a long while: a download that hangs midway."""
        try:
            self.send_response(200)
            self.send_header("Content-Type", "image/jpeg")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(STALL_SECONDS)
        except (BrokenPipeError, ConnectionResetError):
            pass


if __name__ == "__main__":
    sys.exit(serve(Handler, __doc__.splitlines()[0]))
