"""Google: account sign-in, Picasa Web Albums (album feeds in pages, album, photo and tag inserts) and
YouTube's resumable video upload.

Every call but the sign-in must carry a token the sign-in handed out ("GoogleLogin auth=..."), and
every upload call the developer key. Album entries and photos are parsed (Atom with ElementTree,
JPEG parts with PIL); an upload piece is only taken at the offset the service acknowledged, and the
assembled movie is kept and served back at /google/youtube/uploaded/<id> for tests.

Accounts: any name with any password but "wrong" signs in.

Each new account starts with three albums, so that its album feed comes in two pages.

Scripted failures: google (the sign-in): 403 (refused), hold (the answer waits 20 s), silent (it
waits 200 s); picasa and youtube: 401 (the call finds its token expired), hold, silent; youtube
also: quota (the upload is refused for quota), drop (the next upload piece is cut off half way,
and the service keeps the bytes it got).
"""

import hashlib
import html
import io
import secrets
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

from _standin import Reply

SERVICES = ["google", "picasa", "youtube"]
SETTINGS = {
    "GoogleAccountsURL": "/google/www",
    "PicasaWebURL": "/google/picasa",
    "YouTubeUploadURL": "/google/youtube",
}
DEVELOPER_KEY = "AI39si" + "StandInDeveloperKeyForTests-0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234"[:92]
CREDENTIALS = {"YouTubeDeveloperKey": DEVELOPER_KEY}
PAGE_SIZE = 2
# What `services fail SERVICE CODE` takes.
FAILURES = {
    "google": {"403": "the sign-in is refused", "hold": "the answer waits 20 s", "silent": "the answer waits 200 s"},
    "picasa": {"401": "the call finds its token expired", "hold": "the answer waits 20 s",
               "silent": "the answer waits 200 s"},
    "youtube": {"401": "the call finds its token expired", "quota": "the upload is refused for quota",
                "drop": "the next upload piece is cut off half way (the service keeps the bytes it got)",
                "hold": "the answer waits 20 s", "silent": "the answer waits 200 s"},
}
ATOM = "http://www.w3.org/2005/Atom"
GPHOTO = "http://schemas.google.com/photos/2007"
SEED_ALBUMS = ["Holidays", "Family", "Pets"]
_lock = threading.Lock()
# Tokens are the accounts service's and good for both the photo and the video service.
_TOKENS = {}


def _tokens(state):
    return _TOKENS


def _account(request):
    """The account of the call's token, or None."""
    header = request.headers.get("Authorization", "")
    if not header.startswith("GoogleLogin auth="):
        return None
    token = header[len("GoogleLogin auth="):]
    account = _tokens(request.state).get(token)
    if account is None:
        return None
    if request.failure == "401":
        del _tokens(request.state)[token]
        return None
    return account


def _denied(request, why, status=401):
    request.verdict = why
    body = "Token expired" if status == 401 else why
    return Reply(status, body, content_type="text/plain")


def handle_login(request):
    form = dict(urllib.parse.parse_qsl(request.body.decode("utf-8", "replace"), keep_blank_values=True))
    with _lock:
        if request.failure in ("hold", "silent"):
            return Reply(403, "Error=ServiceUnavailable\n", content_type="text/plain",
                         delay=20 if request.failure == "hold" else 200)
        if request.method != "POST" or not form.get("Email") or form.get("service") not in ("lh2", "youtube"):
            request.verdict = "sign-in without a name or service"
            return Reply(400, "Error=BadRequest\n", content_type="text/plain")
        if request.failure == "403" or form.get("Passwd", "") in ("", "wrong"):
            return Reply(403, "Error=BadAuthentication\n", content_type="text/plain")
        token = secrets.token_hex(20)
        _tokens(request.state)[token] = form["Email"]
        return Reply(200, f"SID={secrets.token_hex(8)}\nLSID={secrets.token_hex(8)}\nAuth={token}\n",
                     content_type="text/plain")


# Picasa Web Albums.

def _albums(state, user):
    albums = state.setdefault("albums", {})
    if user not in albums:
        albums[user] = [{"id": str(index + 1), "title": title, "summary": "", "access": "public", "photos": []}
                        for index, title in enumerate(SEED_ALBUMS)]
    return albums[user]


def _album_entry(base, user, album):
    return (f'<entry><id>{escape(album["id"])}</id><title type="text">{escape(album["title"])}</title>'
            f'<summary type="text">{escape(album["summary"])}</summary>'
            f'<gphoto:access>{escape(album["access"])}</gphoto:access>'
            f'<link rel="http://schemas.google.com/g/2005#feed" type="application/atom+xml" '
            f'href="{escape(base)}/data/feed/api/user/{urllib.parse.quote(user, safe="")}/albumid/{album["id"]}"/>'
            f'<link rel="edit" href="{escape(base)}/data/entry/api/user/{urllib.parse.quote(user, safe="")}'
            f'/albumid/{album["id"]}"/></entry>')


def _base(request):
    parts = urllib.parse.urlsplit(request.url)
    return f"{parts.scheme}://{parts.netloc}/google/picasa"


def _album_feed(request, user):
    albums = _albums(request.state, user)
    start = int(request.query.get("start-index", ["1"])[-1])
    page = albums[start - 1:start - 1 + PAGE_SIZE]
    base = _base(request)
    address = f"{base}/data/feed/api/user/{urllib.parse.quote(user, safe='')}"
    links = f'<link rel="http://schemas.google.com/g/2005#post" type="application/atom+xml" href="{escape(address)}"/>'
    if start - 1 + PAGE_SIZE < len(albums):
        links += (f'<link rel="next" type="application/atom+xml" '
                  f'href="{escape(address)}?kind=album&amp;start-index={start + PAGE_SIZE}&amp;max-results={PAGE_SIZE}"/>')
    entries = "".join(_album_entry(base, user, album) for album in page)
    return Reply(200, f'<?xml version="1.0" encoding="UTF-8"?>\n<feed xmlns="{ATOM}" xmlns:gphoto="{GPHOTO}">'
                      f"<title>{escape(user)}</title>{links}{entries}</feed>",
                 content_type="application/atom+xml")


def _insert_album(request, user):
    try:
        entry = ElementTree.fromstring(request.body)
    except ElementTree.ParseError:
        request.verdict = "album entry is not XML"
        return Reply(400, "Invalid entry", content_type="text/plain")
    title = entry.findtext(f"{{{ATOM}}}title", "")
    if entry.tag != f"{{{ATOM}}}entry" or not title:
        request.verdict = "album entry without a title"
        return Reply(400, "Invalid entry", content_type="text/plain")
    album = {"id": str(int(time.time() * 1000) + len(_albums(request.state, user))), "title": title,
             "summary": entry.findtext(f"{{{ATOM}}}summary", ""),
             "access": entry.findtext(f"{{{GPHOTO}}}access", "public"), "photos": []}
    _albums(request.state, user).append(album)
    return Reply(201, f'<?xml version="1.0" encoding="UTF-8"?>\n'
                      + _album_entry(_base(request), user, album).replace(
                          "<entry>", f'<entry xmlns="{ATOM}" xmlns:gphoto="{GPHOTO}">', 1),
                 content_type="application/atom+xml")


def _insert_photo(request, user, album_id):
    album = next((a for a in _albums(request.state, user) if a["id"] == album_id), None)
    if album is None:
        return _denied(request, "no such album", 404)
    body = request.body
    start = body.find(b"\xff\xd8")
    try:
        from PIL import Image
        Image.open(io.BytesIO(body[start:] if start >= 0 else b"")).verify()
    except Exception:  # PIL names many failures; any of them means no picture.
        request.verdict = "photo part is not a jpeg"
        return Reply(400, "Not an image", content_type="text/plain")
    album["photos"].append(len(body))
    photo_id = str(len(album["photos"]))
    feed = (f"{_base(request)}/data/feed/api/user/{urllib.parse.quote(user, safe='')}"
            f"/albumid/{album_id}/photoid/{photo_id}")
    return Reply(201, f'<?xml version="1.0" encoding="UTF-8"?>\n<entry xmlns="{ATOM}">'
                      f"<id>{photo_id}</id><title>photo</title>"
                      f'<link rel="http://schemas.google.com/g/2005#feed" type="application/atom+xml" '
                      f'href="{escape(feed)}"/></entry>',
                 content_type="application/atom+xml")


def _photo_tags(state, user, album_id, photo_id):
    return state.setdefault("tags", {}).setdefault((user, album_id, photo_id), [])


def _insert_tag(request, user, album_id, photo_id):
    """A tag entry into a photo's feed: an Atom entry of the tag kind with the tag as its title."""
    album = next((a for a in _albums(request.state, user) if a["id"] == album_id), None)
    if album is None or not photo_id.isdigit() or not 1 <= int(photo_id) <= len(album["photos"]):
        return _denied(request, "no such photo", 404)
    try:
        entry = ElementTree.fromstring(request.body)
    except ElementTree.ParseError:
        request.verdict = "tag entry is not XML"
        return Reply(400, "Invalid entry", content_type="text/plain")
    kinds = [c.get("term") for c in entry.findall(f"{{{ATOM}}}category")]
    title = entry.findtext(f"{{{ATOM}}}title", "")
    if f"{GPHOTO}#tag" not in kinds or not title:
        request.verdict = "tag entry without the tag kind or a title"
        return Reply(400, "Invalid entry", content_type="text/plain")
    _photo_tags(request.state, user, album_id, photo_id).append(title)
    return Reply(201, f'<?xml version="1.0" encoding="UTF-8"?>\n<entry xmlns="{ATOM}">'
                      f"<title>{escape(title)}</title></entry>", content_type="application/atom+xml")


def _tag_feed(request, user, album_id, photo_id):
    """A photo's tags in the order they came, for tests."""
    entries = "".join(f"<entry><title>{escape(tag)}</title></entry>"
                      for tag in _photo_tags(request.state, user, album_id, photo_id))
    return Reply(200, f'<?xml version="1.0" encoding="UTF-8"?>\n<feed xmlns="{ATOM}">{entries}</feed>',
                 content_type="application/atom+xml")


def handle_picasa(request):
    with _lock:
        if request.failure in ("hold", "silent"):
            return Reply(503, "busy", content_type="text/plain", delay=20 if request.failure == "hold" else 200)
        account = _account(request)
        if account is None:
            return _denied(request, "call without a valid token")
        parts = request.path.split("/")
        # /google/picasa/data/feed/api/user/<user>[/albumid/<id>]
        if len(parts) < 8 or parts[3:7] != ["data", "feed", "api", "user"]:
            return _denied(request, "unknown address", 404)
        user = urllib.parse.unquote(parts[7])
        if user != account:
            return _denied(request, "another account's feed", 403)
        if len(parts) == 8:
            if request.method == "GET":
                return _album_feed(request, user)
            if request.method == "POST":
                return _insert_album(request, user)
        if len(parts) == 10 and parts[8] == "albumid" and request.method == "POST":
            return _insert_photo(request, user, parts[9])
        if len(parts) == 12 and parts[8] == "albumid" and parts[10] == "photoid":
            if request.method == "POST":
                return _insert_tag(request, user, parts[9], parts[11])
            return _tag_feed(request, user, parts[9], parts[11])
        return _denied(request, "unknown call", 400)


# YouTube resumable upload.

def _uploads(state):
    return state.setdefault("uploads", {})


def _range_header(received):
    return {"Range": f"bytes=0-{received - 1}"} if received else {}


def _start_upload(request, account):
    if request.headers.get("X-GData-Key") != "key=" + DEVELOPER_KEY:
        request.verdict = "upload without the developer key"
        return Reply(403, "Invalid developer key", content_type="text/plain")
    if request.failure == "quota":
        return Reply(403, "<errors><error><code>too_many_recent_calls</code></error></errors>")
    try:
        entry = ElementTree.fromstring(request.body)
        total = int(request.headers.get("X-Upload-Content-Length", ""))
    except (ElementTree.ParseError, ValueError):
        request.verdict = "upload without an entry or a length"
        return Reply(400, "Invalid request", content_type="text/plain")
    media = "{http://search.yahoo.com/mrss/}"
    group = entry.find(f"{media}group")
    if group is None or not group.findtext(f"{media}title") or not request.headers.get("Slug"):
        request.verdict = "entry without a media group, a title or a slug"
        return Reply(400, "Invalid entry", content_type="text/plain")
    upload_id = secrets.token_hex(8)
    _uploads(request.state)[upload_id] = {
        "account": account, "total": total, "data": bytearray(), "title": group.findtext(f"{media}title"),
        "keywords": group.findtext(f"{media}keywords", ""), "private": group.find(
            "{http://gdata.youtube.com/schemas/2007}private") is not None,
        "point": entry.findtext(".//{http://www.opengis.net/gml}pos"), "slug": request.headers.get("Slug")}
    parts = urllib.parse.urlsplit(request.url)
    return Reply(200, b"", headers={"Location": f"{parts.scheme}://{parts.netloc}/google/youtube/session/{upload_id}"})


def _take_piece(request, upload_id):
    upload = _uploads(request.state).get(upload_id)
    if upload is None:
        return _denied(request, "no such upload", 404)
    received = len(upload["data"])
    content_range = request.headers.get("Content-Range", "")
    if content_range == f"bytes */{upload['total']}":
        return Reply(308, b"", headers=_range_header(received))
    try:
        span, total = content_range[len("bytes "):].split("/")
        first, last = (int(n) for n in span.split("-"))
    except ValueError:
        request.verdict = "piece without a Content-Range"
        return Reply(400, "Invalid Content-Range", content_type="text/plain")
    if int(total) != upload["total"] or first != received or last - first + 1 != len(request.body):
        request.verdict = f"piece at {first} but the service holds {received}"
        return Reply(308, b"", headers=_range_header(received))
    if request.state.pop("drop", False):
        upload["data"] += request.body[:len(request.body) // 2]
        return Reply(200, b"x" * 100, cut_after=10)
    upload["data"] += request.body
    if len(upload["data"]) < upload["total"]:
        return Reply(308, b"", headers=_range_header(len(upload["data"])))
    upload["sha256"] = hashlib.sha256(upload["data"]).hexdigest()
    return Reply(201, f'<?xml version="1.0" encoding="UTF-8"?>\n<entry xmlns="{ATOM}">'
                      f"<id>tag:youtube.com,2008:video:{upload_id}</id><title>{escape(upload['title'])}</title>"
                      f"</entry>", content_type="application/atom+xml")


def handle_youtube(request):
    with _lock:
        if request.path.startswith("/google/youtube/uploaded/"):
            upload = _uploads(request.state).get(request.path.rsplit("/", 1)[-1])
            if upload is None:
                return Reply(404, "no such upload", content_type="text/plain")
            return Reply(200, bytes(upload["data"]), content_type="application/octet-stream")
        if request.failure in ("hold", "silent"):
            return Reply(503, "busy", content_type="text/plain", delay=20 if request.failure == "hold" else 200)
        if request.failure == "drop":
            request.state["drop"] = True
        account = _account(request)
        if account is None:
            return _denied(request, "call without a valid token")
        if request.path.startswith("/google/youtube/resumable/") and request.method == "POST":
            return _start_upload(request, account)
        if request.path.startswith("/google/youtube/session/") and request.method == "PUT":
            return _take_piece(request, request.path.rsplit("/", 1)[-1])
        return _denied(request, "unknown call", 400)


def handle_uploads_list(request):
    with _lock:
        listing = "".join(
            f"{upload_id} {u['total']} {len(u['data'])} {u.get('sha256', '')} {u['private']} "
            f"{urllib.parse.quote(u['keywords'])} {u['point'] or '-'} {urllib.parse.quote(u['title'])}\n"
            for upload_id, u in _uploads(request.state).items())
    return Reply(200, listing, content_type="text/plain")


ROUTES = [
    ("/google/www/accounts/ClientLogin", handle_login, "google"),
    ("/google/picasa/", handle_picasa, "picasa"),
    ("/google/youtube/", handle_youtube, "youtube"),
    ("/google/youtube/uploads-list", handle_uploads_list, "youtube"),
]
