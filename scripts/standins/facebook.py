"""Facebook: the REST interface, the video upload endpoint and the sign-in and permission pages.

Every REST call is checked as the service did: `sig` is recomputed (MD5 over the sorted pairs and
the API secret for the two auth methods, the session secret otherwise), `call_id` must grow within
a session, the multipart body is read with Python's email package, a photo part must decode as a
PNG (PIL), and a video upload's Content-Length must match the body, whose movie part's SHA-256 is
kept. Answers have the service's XML shapes.

The pages speak as the service's did: the login page leads to its `next` address with the approved
`auth_token` added to the query, and the permission page leads to `next` on Allow and to
`next_cancel` on Don't Allow.

Scripted failures (services fail facebook CODE): any of the service's error codes, answered as an
"error_response" to the next REST call (102 expired session, 4 request limit, 321, 325, 261,
350 to 352, ...); hold (the answer waits 20 s); silent (the answer waits 200 s); for the next
landing page a login or permission page leads to: nolanding (it answers 404), droplanding (the
connection closes before any answer).
"""

import email.parser
import email.policy
import hashlib
import html
import io
import json
import secrets
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape

from _standin import Reply

SERVICE = "facebook"
SETTINGS = {
    "FacebookRESTURL": "/facebook/api/restserver.php",
    "FacebookVideoURL": "/facebook/video/restserver.php",
    "FacebookWebURL": "/facebook/www",
}
API_KEY = "0123456789abcdef0123456789abcdef"
API_SECRET = "fedcba9876543210fedcba9876543210"
CREDENTIALS = {"FacebookAPIKey": API_KEY, "FacebookAPISecret": API_SECRET}
USER_ID = 100000123
SESSION_LIFETIME = 24 * 3600
# What `services fail facebook CODE` takes; NUMBER stands for any number.
FAILURES = {"facebook": {
    "NUMBER": "that error code as an error_response to the next REST call (102 expired session, 4 request limit, "
              "321 album full, 325, 261, 350 to 352, ...)",
    "hold": "the answer waits 20 s", "silent": "the answer waits 200 s",
    "nolanding": "the landing page a login or permission page leads to answers 404",
    "droplanding": "the connection to that landing page closes before any answer"}}
NAMESPACE = "http://api.facebook.com/1.0/"
_lock = threading.Lock()


def _answer(method, inner):
    tag = method.replace("facebook.", "").replace(".", "_") + "_response"
    return Reply(200, f'<?xml version="1.0" encoding="UTF-8"?>\n<{tag} xmlns="{NAMESPACE}">{inner}</{tag}>')


def _error(code, message, params):
    arguments = "".join(f"<arg><key>{escape(k)}</key><value>{escape(v)}</value></arg>"
                        for k, v in params.items() if k != "sig")
    return Reply(200, f'<?xml version="1.0" encoding="UTF-8"?>\n<error_response xmlns="{NAMESPACE}">'
                      f"<error_code>{code}</error_code><error_msg>{escape(message)}</error_msg>"
                      f'<request_args list="true">{arguments}</request_args></error_response>')


def signature(params, secret):
    pairs = sorted(((k, v) for k, v in params.items() if k != "sig"), key=lambda pair: pair[0].lower())
    return hashlib.md5(("".join(f"{k}={v}" for k, v in pairs) + secret).encode("utf-8")).hexdigest()


def _multipart(request):
    """The form's text fields and its file parts (name or filename -> bytes), or None."""
    content_type = request.headers.get("Content-Type", "")
    if not content_type.startswith("multipart/form-data"):
        return None
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + request.body)
    if not message.is_multipart():
        return None
    fields, files = {}, {}
    for part in message.iter_parts():
        disposition = part.get("Content-Disposition", "")
        parameters = dict(p.strip().split("=", 1) for p in disposition.split(";")[1:] if "=" in p)
        name = parameters.get("name", "").strip('"')
        filename = parameters.get("filename", "").strip('"')
        payload = part.get_payload(decode=True) or b""
        # The client ends its body with a boundary line rather than the closing one, which leaves
        # an empty part with no name at the end; the service ignored it.
        if not name and not filename:
            continue
        if filename:
            files[filename] = (part.get_content_type(), payload)
        else:
            fields[name] = payload.decode("utf-8")
    return fields, files


def _params(request):
    if request.method == "GET":
        return {k: v[-1] for k, v in request.query.items()}, {}
    parsed = _multipart(request)
    if parsed is None:
        return None, None
    return parsed


def _sessions(state):
    return state.setdefault("sessions", {})


def _check(request, params, method):
    """What is wrong with the call, or None."""
    if params.get("api_key") != API_KEY:
        return 101, "Invalid API key"
    if params.get("v") != "1.0" or params.get("method") != method:
        return 100, "Invalid parameter"
    if method in ("facebook.auth.createToken", "facebook.auth.getSession"):
        if any(k in params for k in ("session_key", "call_id", "ss")):
            return 100, "Auth calls carry no session"
        if params.get("sig") != signature(params, API_SECRET):
            return 104, "Incorrect signature"
        return None
    session = _sessions(request.state).get(params.get("session_key", ""))
    if not session or session["expires"] < time.time():
        return 102, "Session key invalid or no longer valid"
    secret = session["secret"] if params.get("ss") == "1" else API_SECRET
    if params.get("sig") != signature(params, secret):
        return 104, "Incorrect signature"
    try:
        call_id = float(params.get("call_id", ""))
    except ValueError:
        return 103, "Invalid call_id"
    if call_id <= session["last_call_id"]:
        return 103, "Invalid call_id"
    session["last_call_id"] = call_id
    return None


def _create_token(request, params):
    token = secrets.token_hex(16)
    request.state.setdefault("tokens", {})[token] = False
    return _answer("facebook.auth.createToken", token)


def _get_session(request, params):
    tokens = request.state.setdefault("tokens", {})
    token = params.get("auth_token", "")
    if not tokens.get(token):
        return _error(100, "Invalid parameter: auth_token not approved", params)
    del tokens[token]
    key = secrets.token_hex(12) + "-" + str(USER_ID)
    secret = secrets.token_hex(16)
    expires = int(time.time()) + SESSION_LIFETIME
    _sessions(request.state)[key] = {"secret": secret, "expires": expires, "last_call_id": 0.0,
                                     "permissions": set()}
    return _answer("facebook.auth.getSession",
                   f"<session_key>{key}</session_key><uid>{USER_ID}</uid><expires>{expires}</expires>"
                   f"<secret>{secret}</secret>")


def _add_tags(request, params):
    """Tags for an uploaded photo: a JSON list of places (x and y from 0 to 99) with texts."""
    photos = request.state.setdefault("photos", [])
    pid = params.get("pid", "")
    try:
        tags = json.loads(params.get("tags", ""))
        places_ok = all(0 <= int(tag["x"]) <= 99 and 0 <= int(tag["y"]) <= 99 and isinstance(tag["tag_text"], str)
                        for tag in tags)
    except (ValueError, KeyError, TypeError):
        tags, places_ok = None, False
    if not pid.isdigit() or not 1 <= int(pid) <= len(photos):
        request.verdict = "tags for an unknown photo"
        return _error(100, "Invalid parameter", params)
    if not isinstance(tags, list) or not places_ok:
        request.verdict = "tags are not a JSON list of places"
        return _error(100, "Invalid parameter", params)
    photos[int(pid) - 1].setdefault("tags", []).extend(tag["tag_text"] for tag in tags)
    return _answer("facebook.photos.addTag", "1")


def _photo_upload(request, params, files):
    photo = files.get("photo")
    if not photo or photo[0] != "image/png":
        request.verdict = "no png photo part"
        return _error(324, "Requires upload file", params)
    try:
        from PIL import Image
        Image.open(io.BytesIO(photo[1])).verify()
    except Exception:  # PIL names many failures; any of them means no photo.
        request.verdict = "photo part is not a png"
        return _error(325, "Requires valid image", params)
    pid = str(len(request.state.setdefault("photos", [])) + 1)
    request.state["photos"].append({"caption": params.get("caption", ""), "size": len(photo[1])})
    return _answer("facebook.photos.upload", f"<pid>{pid}</pid><aid>1</aid><owner>{USER_ID}</owner>"
                                             f"<caption>{escape(params.get('caption', ''))}</caption>")


def _video_upload(request, params, files):
    declared = request.headers.get("Content-Length")
    if declared is None or int(declared) != len(request.body):
        request.verdict = f"content-length {declared} but body of {len(request.body)}"
        return _error(351, "Video file was corrupt or invalid.", params)
    session = _sessions(request.state)[params["session_key"]]
    if "video_upload" not in session["permissions"]:
        return _error(261, "Video upload not enabled", params)
    movie = files.get("somefilename.wmv")
    if not movie or not movie[1]:
        request.verdict = "no movie part"
        return _error(351, "Video file was corrupt or invalid.", params)
    digest = hashlib.sha256(movie[1]).hexdigest()
    videos = request.state.setdefault("videos", [])
    videos.append({"title": params.get("title", ""), "description": params.get("description", ""),
                   "size": len(movie[1]), "sha256": digest})
    vid = str(len(videos))
    return _answer("facebook.video.upload", f"<vid>{vid}</vid><title>{escape(params.get('title', ''))}</title>"
                                            f"<description>{escape(params.get('description', ''))}</description>")


def handle_rest(request):
    params, files = _params(request)
    if params is None:
        request.verdict = "body is not multipart/form-data"
        return Reply(400, "not a form", content_type="text/plain")
    method = params.get("method", "")
    with _lock:
        if request.failure in ("hold", "silent"):
            return Reply(200, _error(2, "Service temporarily unavailable", params).body,
                         delay=20 if request.failure == "hold" else 200)
        problem = _check(request, params, method)
        if problem:
            request.verdict = problem[1]
            return _error(problem[0], problem[1], params)
        if request.failure and request.failure.isdigit():
            return _error(int(request.failure), "Scripted failure", params)
        if request.path.startswith("/facebook/video/"):
            if method != "facebook.video.upload":
                request.verdict = "only video uploads go to the video host"
                return _error(3, "Unknown method", params)
            return _video_upload(request, params, files)
        handlers = {
            "facebook.auth.createToken": lambda: _create_token(request, params),
            "facebook.auth.getSession": lambda: _get_session(request, params),
            "facebook.photos.upload": lambda: _photo_upload(request, params, files),
            "facebook.photos.addTag": lambda: _add_tags(request, params),
            "facebook.fql.query": lambda: _answer(
                method, f'<user><uid>{USER_ID}</uid><name>Stand-in User</name></user>'),
        }
        if method not in handlers:
            request.verdict = f"unknown method {method}"
            return _error(3, "Unknown method", params)
        return handlers[method]()


def _page(title, body):
    return Reply(200, f"<!DOCTYPE html><html><head><title>{html.escape(title)}</title></head>"
                      f"<body><h1>{html.escape(title)}</h1>{body}</body></html>", content_type="text/html")


def _redirect(address):
    return Reply(302, b"", headers={"Location": address}, content_type="text/html")


def _with_query(address, values):
    return address + ("&" if "?" in address else "?") + urllib.parse.urlencode(values)


def _landing_page(request, text):
    if request.failure == "nolanding":
        return Reply(404, "not found", content_type="text/plain")
    if request.failure == "droplanding":
        return Reply(200, _page(text, "").body, content_type="text/html", cut_after=0)
    return _page(text, "")


def _login_page(request, query):
    token = query.get("auth_token", "")
    tokens = request.state.setdefault("tokens", {})
    if query.get("api_key") != API_KEY or token not in tokens:
        request.verdict = "login page without a valid api_key and auth_token"
        return _page("Error", "<p>Invalid request.</p>")
    if query.get("login") == "1":
        tokens[token] = True
        return _redirect(_with_query(query.get("next", ""), {"auth_token": token}))
    approve = urllib.parse.urlencode({**query, "login": "1"})
    return _page("Facebook Login",
                 f'<form method="post" action="login.php">'
                 + "".join(f'<input type="hidden" name="{html.escape(k)}" value="{html.escape(v)}">'
                           for k, v in query.items())
                 + '<input type="hidden" name="login" value="1">'
                 '<p>Email <input type="text" name="email"></p>'
                 '<p>Password <input type="password" name="pass"></p>'
                 '<p><input type="submit" value="Log in"></p></form>'
                 f'<p><a href="login.php?{html.escape(approve)}">Log in</a></p>'
                 f'<p><a href="{html.escape(query.get("cancel_url", ""))}">Cancel</a></p>')


def _permission_page(request, query):
    session = _sessions(request.state).get(query.get("session_key", ""))
    if query.get("api_key") != API_KEY or not session:
        request.verdict = "permission page without a valid api_key and session"
        return _page("Error", "<p>Invalid request.</p>")
    if query.get("allow") == "1":
        session["permissions"].add(query.get("ext_perm", ""))
        return _redirect(query.get("next", ""))
    allow = urllib.parse.urlencode({**query, "allow": "1"})
    return _page("Request for Permission",
                 f"<p>Allow this application to {html.escape(query.get('ext_perm', ''))}?</p>"
                 f'<p><a href="authorize.php?{html.escape(allow)}">Allow</a></p>'
                 f'<p><a href="{html.escape(query.get("next_cancel", ""))}">Don\'t Allow</a></p>')


def handle_www(request):
    # The login form posts its fields, so that the password stays out of addresses and logs.
    query = {**{k: v[-1] for k, v in request.query.items()}, **dict(request.form())}
    page = request.path.rsplit("/", 1)[-1]
    with _lock:
        if page == "login.php":
            return _login_page(request, query)
        if page == "authorize.php":
            return _permission_page(request, query)
    texts = {"login_success.html": "Success", "login_failure.html": "Cancelled",
             "permission_success.html": "Permission granted", "permission_cancel.html": "Permission refused"}
    if page in texts:
        return _landing_page(request, texts[page])
    request.verdict = f"unknown page {page}"
    return Reply(404, "not found", content_type="text/plain")


ROUTES = [
    ("/facebook/api/", handle_rest),
    ("/facebook/video/", handle_rest),
    ("/facebook/www/", handle_www),
]
