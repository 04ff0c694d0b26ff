#!/usr/bin/env python3
"""Web pages for trying the web view without the network.

Serves HTTP on 127.0.0.1 at a port the system picks and prints that port on the first line of its
output. Pages:
  /product.html, /detail.html, /product.css, /camera.png   a styled product page with a picture
  /login.html (?multipart=1 for a multipart form)         a sign-in form posting to /session
  /session (POST)        records the fields, sets the cookie "session" and sends the browser to /welcome
  /welcome               greets the signed-in user when the cookie comes back
  /authorize             redirects to pelmo://auth?frob=<frob> (the application's own scheme)
  /wide.html             a page laid out 960 pixels wide
  /article.html          some 200 KB of text
  /large.html            the article repeated to just under the view's 4 MB page cap
  /hostile/NAME          pages that try the view's limits (nested, longline, bigpicture, endlesscss,
                         filepicture, importself, importpair, styleimport, importchain, neverends,
                         stalls, deepstyle, deeplink, titles, ampersands, reopened, tables,
                         opentables, numbered, opennumbered, attributes, quoted, quotedimportant,
                         inlineblocks, colspans, colspancells, bigstart, floats, open, deep); floats
                         are 10 x 10 floats, 20,000 or as many as ?count= says; open (20,000) and
                         deep (800,000, a 4 MB page) are a red block, 17 KB of comment and <div>
                         never closed, as many as ?count= says
  /css/NAME              the style sheets those pages import: self.css imports itself, pair-a.css
                         and pair-b.css each other, chain-N.css chain-(N+1).css without end;
                         deep.css nests its blocks 3,000 deep
  /charset/NAME          one page in a character set of its own, named where browsers look for it:
                         latin1 (the header's charset), utf16 (a byte-order mark), meta (<meta
                         charset>), httpequiv (<meta http-equiv>); sheets, a Latin-1 page whose
                         sheets are Latin-1 by their header, their @charset and the page's; paused,
                         a short page that names no character set and then falls silent
--log FILE appends one JSON line per request: method, path, cookie and the form fields it carried.
Usage: scripts/web-standin.py [--log FILE]
"""

import email.parser
import email.policy
import io
import json
import os
import struct
import time
import urllib.parse
import zlib

from standin_server import StandInHandler, serve

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web-pages")
TYPES = {".html": "text/html; charset=utf-8", ".css": "text/css", ".png": "image/png"}


def camera_png():
    from PIL import Image, ImageDraw
    picture = Image.new("RGB", (96, 72), (45, 93, 138))
    draw = ImageDraw.Draw(picture)
    draw.rounded_rectangle((8, 18, 88, 64), radius=8, fill=(235, 235, 235))
    draw.rectangle((30, 10, 52, 20), fill=(235, 235, 235))
    draw.ellipse((32, 24, 64, 56), fill=(40, 40, 40))
    draw.ellipse((40, 32, 56, 48), fill=(120, 170, 220))
    draw.rectangle((72, 24, 82, 30), fill=(230, 80, 60))
    out = io.BytesIO()
    picture.save(out, "PNG")
    return out.getvalue()


def huge_png():
    """A PNG whose header claims 65,000 x 65,000 pixels over a few bytes of data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", 65000, 65000, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b"")


def article(limit=200 * 1024):
    words = ("the quick camera takes a picture of every small thing that moves in the light of a "
             "late afternoon while the city slowly turns its windows to gold").split()
    paragraphs = []
    size = 0
    index = 0
    while size < limit:
        text = " ".join(words[(index + i) % len(words)] for i in range(120))
        paragraphs.append("<h2>Section %d</h2><p>%s.</p>" % (index + 1, text.capitalize()))
        size += len(paragraphs[-1])
        index += 1
    return ("<!DOCTYPE html><html><head><title>A long article</title><style>body { font-family: serif; "
            "margin: 12px; line-height: 1.4 } h2 { font-family: sans-serif; color: #2d5d8a }</style></head><body>"
            "<h1>A long article</h1>" + "".join(paragraphs) + "</body></html>").encode()


def open_elements(count):
    """A red block, 17 KB of comment, then `count` <div> that are never closed, nor the body."""
    return (b"<html><body><div id='first' style='background-color: #cc0000; height: 40px'></div><!--"
            + b"x" * 17000 + b"-->" + b"<div>" * count)


def floats(count):
    """`count` 10 x 10 floats, left and right in turn, all in one formatting context."""
    return (b"<html><body><p>Shown</p>" + b"".join(
        b"<div style='float:%s;width:10px;height:10px;background:#%s'></div>"
        % ((b"left", b"336699") if i % 2 == 0 else (b"right", b"993366")) for i in range(count)) + b"</body></html>")


HOSTILE = {
    "nested": lambda: ("<html><body>" + "<div>" * 10000 + "deep" + "</div>" * 10000 + "</body></html>").encode(),
    "longline": lambda: ("<html><body><p>" + "x" * (4 * 1024 * 1024 - 64) + "</p></body></html>").encode(),
    "bigpicture": lambda: b"<html><body><p>Before</p><img id='unsized' src='/huge.png'><p>After</p>"
                          b"<img id='sized' src='/huge.png' width='120' height='80'></body></html>",
    "endlesscss": lambda: b"<html><head><link rel='stylesheet' href='/endless.css'></head><body><p>Shown anyway</p></body></html>",
    "filepicture": lambda: b"<html><body><p>No local files</p><img src='file:///etc/hostname'></body></html>",
    "importself": lambda: b"<html><head><link rel='stylesheet' href='/css/self.css'></head><body><p>Styled</p></body></html>",
    "importpair": lambda: b"<html><head><link rel='stylesheet' href='/css/pair-a.css'></head><body><p>Styled</p></body></html>",
    "styleimport": lambda: b"<html><head><style>@import url(/css/self.css);</style></head><body><p>Styled</p></body></html>",
    "importchain": lambda: b"<html><head><link rel='stylesheet' href='/css/chain-1.css'></head><body><p>Styled</p></body></html>",
    "deepstyle": lambda: b"<html><head><style>" + deep_sheet() + b"</style></head><body><p>Plain</p></body></html>",
    "deeplink": lambda: b"<html><head><link rel='stylesheet' href='/css/deep.css'></head><body><p>Plain</p></body></html>",
    "titles": lambda: b"<html><body><p>Shown</p>" + b"<title>t</title>" * 240000 + b"</body></html>",
    "ampersands": lambda: b"<html><body><p>" + b"&" * (4 * 1024 * 1024 - 64) + b"</p></body></html>",
    # Each paragraph leaves its <b> open; the parser opens every one again inside the next.
    "reopened": lambda: b"<html><body>" + b"".join(b"<p><b id=%d></p>" % i for i in range(3000)) + b"</body></html>",
    # Tables in tables: each level multiplies what litehtml's table layout costs.
    "tables": lambda: b"<html><body>" + b"<table><tr><td>" * 20 + b"<p>deep</p>" + b"</td></tr></table>" * 20,
    "opentables": lambda: b"<html><body><p>Shown</p>" + b"<table><tr><td>" * 30000,
    # litehtml numbers each item by counting the ones before it.
    "numbered": lambda: b"<html><body><ol>" + b"<li>x</li>" * 30000 + b"</ol></body></html>",
    "opennumbered": lambda: b"<html><body><ol>" + b"<li>x" * 30000,
    "attributes": lambda: b"<html><body>" + (b"<p " + b" ".join(b"a%d=v%d" % (i, i) for i in range(64)) + b">x</p>") * 5000,
    # Tables in tables, each part leaving a string open in its style attribute, or asking to stay a table.
    "quoted": lambda: (b"<html><body>" + b"<table style='x:\"'><tr style='x:\"'><td style='x:\"'>" * 12
                       + b"<p>deep</p>" + b"</td></tr></table>" * 12),
    "quotedimportant": lambda: (b"<html><body>" + b"<table style='display:table !important;x:\"'><tr><td>" * 24
                                + b"<p>deep</p>" + b"</td></tr></table>" * 24),
    # Boxes sized to fit their content, each laid out more than once, nested.
    "inlineblocks": lambda: (b"<html><body>" + b"<div style='display:inline-block'>a " * 40 + b"<p>x</p>"
                             + b"</div>" * 40 + b"</body></html>"),
    # Cells spanning as many columns as they may, and more.
    "colspans": lambda: b"<html><body><p>Shown</p><table><tr>" + b"<td colspan=65534>x</td>" * 200 + b"</tr></table>",
    "colspancells": lambda: (b"<html><body><p>Shown</p><table><tr>" + b"<td colspan=1000>x</td>" * 8000
                             + b"</tr></table>"),
    # A list's numbers past the largest 32-bit integer, and a start that does not fit in one.
    "bigstart": lambda: (b"<html><body><ol start=2147483647><li>a<li>b</ol>"
                         b"<ol start=99999999999><li>c<li>d</ol></body></html>"),
}

# Lines of accented letters and of the quotes, dashes and signs that windows-1252 keeps at 0x80-0x9F.
CHARSET_TEXT = ("<!DOCTYPE html><html><head>%s<title>Caf\u00e9</title></head><body style='margin:0'>"
                "<p style='position:absolute; left:8px; top:8px; width:304px; margin:0; font-family:sans-serif; "
                "font-size:16px; line-height:20px'>Caf\u00e9 na\u00efve, fa\u00e7ade, d\u00e9j\u00e0 vu<br>"
                "cr\u00e8me br\u00fbl\u00e9e \u00e0 la m\u00f4de<br>"
                "\u20ac 5 \u2013 \u201cquoted\u201d \u2018too\u2019 \u2026<br>"
                "\u0160ko\u017e \u0152uvre \u2122 \u2022 \u0178</p></body></html>")

CHARSET_SHEETS = ("<html><head><title>Sheets</title><link rel='stylesheet' href='/charset/header.css'>"
                  "<link rel='stylesheet' href='/charset/rule.css'><link rel='stylesheet' href='/charset/plain.css'>"
                  "</head><body><p id='header' class='caf\u00e9-header'>By its header</p>"
                  "<p id='rule' class='caf\u00e9-rule'>By its rule</p>"
                  "<p id='page' class='caf\u00e9-page'>By the page</p></body></html>")

# Content-Type and bytes. The sheets of "sheets" each colour the paragraph whose class they name in
# Latin-1: read in another character set, they match none.
CHARSET_PAGES = {
    "latin1": ("text/html; charset=iso-8859-1", (CHARSET_TEXT % "").encode("cp1252")),
    "utf16": ("text/html", (CHARSET_TEXT % "").encode("utf-16")),
    "meta": ("text/html", (CHARSET_TEXT % "<meta charset='windows-1252'>").encode("cp1252")),
    "httpequiv": ("text/html", (CHARSET_TEXT % "<meta http-equiv='Content-Type' "
                                "content='text/html; charset=ISO-8859-1'>").encode("cp1252")),
    "sheets": ("text/html; charset=iso-8859-1", CHARSET_SHEETS.encode("cp1252")),
    "header.css": ("text/css; charset=iso-8859-1", ".caf\u00e9-header { color: #aa0000 }".encode("cp1252")),
    "rule.css": ("text/css", "@charset \"iso-8859-1\";\n.caf\u00e9-rule { color: #aa0000 }".encode("cp1252")),
    "plain.css": ("text/css", ".caf\u00e9-page { color: #aa0000 }".encode("cp1252")),
}

# Each sheet also colours the paragraph, so that a test sees it was taken once the cycle is cut.
STYLE_SHEETS = {
    "self.css": b"@import url(self.css);\np { color: #aa0000 }\n",
    "pair-a.css": b"@import url(pair-b.css);\np { color: #aa0000 }\n",
    "pair-b.css": b"@import url(pair-a.css);\np { background-color: #00aa00 }\n",
}


def deep_sheet():
    """A rule inside 3,000 @media blocks, each inside the one before."""
    return b"@media screen {" * 3000 + b" p { color: #aa0000 } " + b"}" * 3000


def style_sheet(name):
    if name == "deep.css":
        return deep_sheet()
    if name.startswith("chain-") and name[6:-4].isdigit():
        step = int(name[6:-4])
        return b"@import url(chain-%d.css);\np { color: #aa0000 }\n" % (step + 1)
    return STYLE_SHEETS.get(name)


def form_fields(content_type, body):
    if content_type.startswith("multipart/form-data"):
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
        return {part.get_param("name", header="content-disposition"): part.get_content()
                for part in message.iter_parts()}
    return {key: values[0] for key, values in urllib.parse.parse_qs(body.decode(), keep_blank_values=True).items()}


class WebHandler(StandInHandler):
    def record(self, fields=None):
        if not self.log:
            return
        entry = {"method": self.command, "path": self.path, "cookie": self.headers.get("Cookie", ""),
                 "content_type": self.headers.get("Content-Type", ""), "fields": fields or {}}
        with open(self.log, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        self.record()
        path = url.path
        if path == "/camera.png":
            return self.reply(200, camera_png(), "image/png")
        if path == "/huge.png":
            return self.reply(200, huge_png(), "image/png")
        if path == "/endless.css":
            return self.trickle()
        if path == "/authorize":
            return self.redirect("pelmo://auth?frob=123456-789-frob")
        if path == "/welcome":
            cookie = self.headers.get("Cookie", "")
            user = next((c.split("=", 1)[1] for c in cookie.split("; ") if c.startswith("user=")), "")
            signed = "session=" in cookie
            text = "<h1>Welcome, %s</h1>" % user if signed else "<h1>Not signed in</h1>"
            return self.reply(200, ("<html><head><title>Welcome</title></head><body>%s"
                                    "<p><a href='/authorize'>Allow Pelmo</a></p></body></html>" % text).encode(),
                              TYPES[".html"])
        if path == "/article.html":
            return self.reply(200, article(), TYPES[".html"])
        if path == "/large.html":
            return self.reply(200, article(4 * 1024 * 1024 - 8 * 1024), TYPES[".html"])
        if path == "/hostile/neverends":
            return self.never_ending_page()
        if path == "/hostile/stalls":
            return self.stalled_page()
        if path == "/charset/paused":
            return self.endless("text/html", b"<html><head><title>Paused</title></head><body>"
                                b"<p id='first'>caf\xc3\xa9</p>\n", trickle=False)
        if path.startswith("/charset/") and path[9:] in CHARSET_PAGES:
            content_type, body = CHARSET_PAGES[path[9:]]
            return self.reply(200, body, content_type)
        if path.startswith("/css/") and style_sheet(path[5:]) is not None:
            return self.reply(200, style_sheet(path[5:]), TYPES[".css"])
        if path in ("/hostile/open", "/hostile/deep"):
            count = urllib.parse.parse_qs(url.query).get("count", ["20000" if path == "/hostile/open" else "800000"])
            return self.reply(200, open_elements(int(count[0])), TYPES[".html"])
        if path == "/hostile/floats":
            count = urllib.parse.parse_qs(url.query).get("count", ["20000"])
            return self.reply(200, floats(int(count[0])), TYPES[".html"])
        if path.startswith("/hostile/") and path[9:] in HOSTILE:
            return self.reply(200, HOSTILE[path[9:]](), TYPES[".html"])
        if path == "/login.html":
            page = open(os.path.join(PAGES, "login.html"), "rb").read()
            multipart = "multipart=1" in (url.query or "")
            page = page.replace(b"ENCTYPE", b'enctype="multipart/form-data"' if multipart else b"")
            return self.reply(200, page, TYPES[".html"])
        name = os.path.basename(path)
        file = os.path.join(PAGES, name)
        if name and os.path.isfile(file):
            return self.reply(200, open(file, "rb").read(), TYPES.get(os.path.splitext(name)[1], "text/plain"))
        self.reply(404, b"<html><body>Not here</body></html>", TYPES[".html"])

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(min(length, 1 << 20))
        fields = form_fields(self.headers.get("Content-Type", ""), body)
        self.record(fields)
        if urllib.parse.urlsplit(self.path).path != "/session":
            return self.reply(404, b"", "text/plain")
        self.send_response(303)
        self.send_header("Location", "/welcome")
        self.send_header("Set-Cookie", "session=s3cr3t-session; Path=/; HttpOnly")
        self.send_header("Set-Cookie", "user=%s; Path=/" % urllib.parse.quote(fields.get("user", "")))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def never_ending_page(self):
        """A page whose first part comes at once and whose body never ends after it."""
        self.endless(TYPES[".html"], b"<html><head><title>Still coming</title></head><body>"
                     b"<p id='first' style='background-color: #00aa00'>The first part</p>\n")

    def stalled_page(self):
        """A page whose head holds 30 KB of script, then the start of its body, then silence."""
        self.endless(TYPES[".html"], b"<html><head><title>Stalled</title><script>" + b"var step = 1;\n" * 2000
                     + b"</script></head><body><p id='first' style='background-color: #00aa00'>The first part</p>\n",
                     trickle=False)

    def trickle(self):
        """A style sheet that never ends."""
        self.endless("text/css", b"p { color: #aa0000 }\n")

    def endless(self, content_type, start, trickle=True):
        """Sends `start`, then a blank now and then (or, without `trickle`, nothing more), for as
        long as the client listens."""
        try:
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.end_headers()
            self.wfile.write(start)
            self.wfile.flush()
            while trickle:
                time.sleep(0.2)
                self.wfile.write(b" ")
                self.wfile.flush()
            while self.connection.recv(4096):
                pass
        except (BrokenPipeError, ConnectionResetError):
            pass


if __name__ == "__main__":
    raise SystemExit(serve(WebHandler, __doc__.splitlines()[0]))
