"""Flickr: the REST interface, the photo upload and the web sign-in page.

Every call's `api_sig` is recomputed (MD5 of the shared secret and the sorted names and values);
calls that need a user must carry a token the sign-in handed out; an upload's multipart form is read
with Python's email package and its photo must decode as a JPEG (PIL); setMeta and setLocation are
taken only for a photo uploaded before, in that order. The sign-in page, once approved, sends the
frob to the application's own address scheme.

Scripted failures (services fail flickr CODE): 98 (invalid token), 6, 105, or any other code of
the service, answered as <rsp stat="fail"> to the next call; hold (the answer waits 20 s);
silent (the answer waits 200 s).
"""

import email.parser
import email.policy
import hashlib
import html
import io
import secrets
import threading
import urllib.parse
from xml.sax.saxutils import escape

from _standin import Reply

SERVICE = "flickr"
SETTINGS = {
    "FlickrRESTURL": "/flickr/services/rest/",
    "FlickrUploadURL": "/flickr/services/upload/",
    "FlickrAuthURL": "/flickr/services/auth/",
}
API_KEY = "abcdef0123456789abcdef0123456789"
SHARED_SECRET = "0123456789abcdef"
CREDENTIALS = {"FlickrAPIKey": API_KEY, "FlickrSharedSecret": SHARED_SECRET}
# The callback address registered for the application's key.
CALLBACK = "pelmo://flickr-auth"
# What `services fail flickr CODE` takes; NUMBER stands for any number.
FAILURES = {"flickr": {
    "NUMBER": 'that error code as <rsp stat="fail"> to the next call (98 invalid token, 6, 105, ...)',
    "hold": "the answer waits 20 s", "silent": "the answer waits 200 s"}}
USER = {"nsid": "12345678@N00", "username": "standin-user", "fullname": "Stand-in User"}
_lock = threading.Lock()


def signature(params):
    joined = SHARED_SECRET + "".join(k + v for k, v in sorted(params.items()) if k != "api_sig")
    return hashlib.md5(joined.encode("utf-8")).hexdigest()


def _ok(inner):
    return Reply(200, f'<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok">{inner}</rsp>')


def _fail(code, message):
    return Reply(200, f'<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="fail">'
                      f'<err code="{code}" msg="{escape(message, {chr(34): "&quot;"})}" /></rsp>')


def _form(request):
    content_type = request.headers.get("Content-Type", "")
    if request.method == "GET":
        return {k: v[-1] for k, v in request.query.items()}, None
    if content_type.startswith("application/x-www-form-urlencoded"):
        return dict(urllib.parse.parse_qsl(request.body.decode("utf-8", "replace"), keep_blank_values=True)), None
    if content_type.startswith("multipart/form-data"):
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
            b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + request.body)
        fields, photo = {}, None
        for part in message.iter_parts():
            name = part.get_param("name", header="content-disposition")
            payload = part.get_payload(decode=True) or b""
            if name == "photo":
                photo = payload
            else:
                fields[name] = payload.decode("utf-8")
        return fields, photo
    return {}, None


def _auth_xml(token):
    return (f"<auth><token>{token}</token><perms>write</perms><user nsid=\"{USER['nsid']}\" "
            f"username=\"{USER['username']}\" fullname=\"{USER['fullname']}\" /></auth>")


def _checked(request, params):
    """The failure answer for a call that fails the service's checks, or None."""
    if params.get("api_key") != API_KEY:
        request.verdict = "bad api_key"
        return _fail(100, "Invalid API Key")
    if params.get("api_sig") != signature(params):
        request.verdict = "bad api_sig"
        return _fail(96, "Invalid signature")
    if request.failure and request.failure.isdigit():
        return _fail(int(request.failure), "Scripted failure")
    return None


def _tokened(request, params):
    if params.get("auth_token") not in request.state.setdefault("tokens", set()):
        request.verdict = "call without a valid token"
        return _fail(98, "Invalid auth token")
    return None


def handle_rest(request):
    params, _ = _form(request)
    with _lock:
        if request.failure in ("hold", "silent"):
            return Reply(200, _fail(0, "held").body, delay=20 if request.failure == "hold" else 200)
        failure = _checked(request, params)
        if failure:
            return failure
        method = params.get("method", "")
        if method == "flickr.auth.getToken":
            frobs = request.state.setdefault("frobs", {})
            if not frobs.get(params.get("frob", "")):
                request.verdict = "unknown or unapproved frob"
                return _fail(108, "Invalid frob")
            del frobs[params["frob"]]
            token = f"{secrets.randbelow(10 ** 17):017d}-{secrets.token_hex(8)}"
            request.state.setdefault("tokens", set()).add(token)
            return _ok(_auth_xml(token))
        failure = _tokened(request, params)
        if failure:
            return failure
        if method == "flickr.auth.checkToken":
            return _ok(_auth_xml(params["auth_token"]))
        photos = request.state.setdefault("photos", {})
        photo = photos.get(params.get("photo_id", ""))
        if method == "flickr.photos.setMeta":
            if photo is None or photo["steps"] != ["upload"]:
                request.verdict = "setMeta out of order"
                return _fail(1, "Photo not found")
            photo["steps"].append("setMeta")
            return _ok("")
        if method == "flickr.photos.geo.setLocation":
            if photo is None or photo["steps"] != ["upload", "setMeta"]:
                request.verdict = "setLocation out of order"
                return _fail(1, "Photo not found")
            photo["steps"].append("setLocation")
            return _ok("")
        request.verdict = f"unknown method {method}"
        return _fail(112, "Method not found")


def handle_upload(request):
    params, photo = _form(request)
    with _lock:
        failure = _checked(request, params) or _tokened(request, params)
        if failure:
            return failure
        try:
            from PIL import Image
            Image.open(io.BytesIO(photo or b"")).verify()
        except Exception:  # PIL names many failures; any of them means no photo.
            request.verdict = "photo part is not an image"
            return _fail(4, "Filetype was not recognised")
        photos = request.state.setdefault("photos", {})
        photo_id = str(len(photos) + 1)
        photos[photo_id] = {"steps": ["upload"], "is_public": params.get("is_public", "")}
        return _ok(f"<photoid>{photo_id}</photoid>")


def handle_auth(request):
    # The sign-in form posts its fields, so that the password stays out of addresses and logs.
    query = {**{k: v[-1] for k, v in request.query.items()}, **dict(request.form())}
    with _lock:
        # The page's own form adds the approval and the account's name and password; only the
        # application's fields are signed.
        signed = {k: v for k, v in query.items() if k not in ("approve", "user", "password")}
        if query.get("api_key") != API_KEY or query.get("api_sig") != signature(signed):
            request.verdict = "sign-in page with a bad api_key or api_sig"
            return Reply(200, "<html><body><h1>Invalid API key or signature</h1></body></html>",
                         content_type="text/html")
        if query.get("approve") == "1":
            frob = f"{secrets.randbelow(10 ** 17):017d}-{secrets.token_hex(8)}-{secrets.randbelow(10 ** 6)}"
            request.state.setdefault("frobs", {})[frob] = True
            return Reply(302, b"", headers={"Location": f"{CALLBACK}?frob={frob}"}, content_type="text/html")
        approve = urllib.parse.urlencode({**query, "approve": "1"})
        perms = html.escape(query.get("perms", ""))
        return Reply(200, "<!DOCTYPE html><html><head><title>Flickr Sign In</title></head><body>"
                          "<h1>Flickr Sign In</h1>"
                          f'<form method="post" action="."><p>Account <input type="text" name="user"></p>'
                          '<p>Password <input type="password" name="password"></p>'
                          + "".join(f'<input type="hidden" name="{html.escape(k)}" value="{html.escape(v)}">'
                                    for k, v in query.items())
                          + '<input type="hidden" name="approve" value="1">'
                          f'<p><input type="submit" value="OK, I\'ll authorize it"></p></form>'
                          f"<p>This application asks for {perms} access.</p>"
                          f'<p><a href="?{html.escape(approve)}">OK, I\'ll authorize it</a></p></body></html>',
                     content_type="text/html")


ROUTES = [
    ("/flickr/services/rest/", handle_rest),
    ("/flickr/services/upload/", handle_upload),
    ("/flickr/services/auth/", handle_auth),
]
