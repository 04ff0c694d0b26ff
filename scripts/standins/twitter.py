"""Twitter (REST interface and OAuth sign-in), TwitPic (photo upload) and TwitVid (video upload).

Every signed request is checked: the OAuth signature is recomputed over method, address, query and
form body; TwitPic's multipart form is read with Python's email package and its fields checked in
order; TwitVid's OAuth Echo header is recomputed for the verify-credentials address it names, and
its upload form may only carry the fields the service documents. Replies have the services' XML
shapes (fixtures/twitter/): TwitVid's <rsp> says "ok" or "fail" in its status attribute, and a
failure names its cause in <err code="..." msg="..."/>.

Scripted failures (services fail SERVICE CODE):
  twitter: 401 (invalid or expired token), 403 (refused, as for a user already followed),
           ratelimit, 304 (not modified), 503, malformed, hold (the answer waits 20 s),
           cut (the body stops half way); the sign-in's token steps take 503, malformed, hold
           and cut
  twitpic: 401, 503, nourl (a reply without an address), malformed, hold, cut
  twitvid: fail (a revoked token: the service's failure answer, code 1001), 1001 to 1004 (the
           service's failure answer with that code), sid:VALUE (an answer whose status id is VALUE),
           noid (an answer without a status id), 401 and 403 (an HTTP refusal without an answer),
           503, malformed, hold, cut
"pass" lets that answer through unchanged, so a later one can be scripted; other codes are refused.
"""

import email.parser
import email.policy
import html
import pathlib
import secrets
import threading
import urllib.parse
from xml.sax.saxutils import escape

import _oauth
from _standin import Reply

SERVICES = ["twitter", "twitpic", "twitvid"]
SETTINGS = {
    "TwitterAPIURL": "/twitter/1",
    "TwitterOAuthURL": "/twitter/oauth",
    "TwitPicAPIURL": "/twitpic",
    "TwitVidAPIURL": "/twitvid/api",
}
CONSUMER_KEY = "PelmoStandInConsumer22"
CONSUMER_SECRET = "StandInConsumerSecretForTestsOnly0123456789"
TWITPIC_KEY = "0123456789abcdef0123456789abcdef"
CREDENTIALS = {
    "TwitterConsumerKey": CONSUMER_KEY,
    "TwitterConsumerSecret": CONSUMER_SECRET,
    "TwitPicAPIKey": TWITPIC_KEY,
}
CONSUMERS = {CONSUMER_KEY: CONSUMER_SECRET}
HOLD_SECONDS = 20
TWITVID_SUCCESS = "1111"
# The test user's PIN is always the same, so that a script can type it.
TEST_USER = "tester"
TEST_USER_PIN = "1234567"
REFUSALS = {
    "1001": "Invalid token",
    "1002": "Media file missing or corrupted",
    "1003": "Message too long",
    "1004": "Internal error",
}
# What `services fail SERVICE CODE` takes, and what each code does to the next answer.
FAILURES = {
    "twitter": {"401": "invalid or expired token", "403": "refused, as for a user already followed",
                "ratelimit": "rate limit exceeded", "304": "not modified", "503": "over capacity",
                "malformed": "the XML stops half way", "hold": "the answer waits %d s" % HOLD_SECONDS,
                "cut": "the connection closes half way through the body"},
    "twitpic": {"401": "invalid or expired token", "503": "over capacity", "nourl": "a reply without an address",
                "malformed": "the XML stops half way", "hold": "the answer waits %d s" % HOLD_SECONDS,
                "cut": "the connection closes half way through the body"},
    "twitvid": {"fail": "authentication with Twitter failed",
                **{code: "refused: " + why for code, why in REFUSALS.items()},
                "sid:VALUE": "an answer whose status id is VALUE",
                "noid": "a refusal without a status id", "401": "HTTP 401, no answer of the service's",
                "403": "HTTP 403, no answer of the service's", "503": "over capacity",
                "malformed": "the XML stops half way", "hold": "the answer waits %d s" % HOLD_SECONDS,
                "cut": "the connection closes half way through the body"},
}
# What uploadAndPost reads besides the media; anything else the service drops without a word.
TWITVID_FIELDS = {"token", "message", "media_id", "playlist_id", "vidResponse_parent", "yt_username", "yt_password",
                  "user_tags", "geo_latitude", "geo_longitude", "format", "realtime", "duration", "thumbnail",
                  "source", "event_id", "media"}
TWITPIC_FIELDS = ["key", "consumer_token", "consumer_secret", "oauth_token", "oauth_secret", "message", "media"]

FIXTURES = pathlib.Path(__file__).resolve().parent / "fixtures" / "twitter"
# The sign-in's tokens are shared by the three services, whose state dicts are apart.
tokens_lock = threading.Lock()
request_tokens = {}  # token -> {"secret", "verifier", "user"}
access_tokens = {}   # token -> {"secret", "user"}
twitvid_tokens = {}  # token -> access token


def fixture(file_name, **values):
    # Plain replacement, since the pages' style sheets hold braces of their own.
    text = (FIXTURES / file_name).read_text(encoding="utf-8")
    for key, value in values.items():
        text = text.replace("{%s}" % key, str(value))
    return text


def xml_reply(status, file_name, **values):
    return Reply(status, fixture(file_name, **{k: escape(str(v)) for k, v in values.items()}))


def new_token():
    return secrets.token_hex(12)


def access_secret(token):
    with tokens_lock:
        found = access_tokens.get(token)
    return found["secret"] if found else None


def request_secret(token):
    with tokens_lock:
        found = request_tokens.get(token)
    return found["secret"] if found else None


def common_failure(request, ok):
    """The reply of a scripted failure every service knows, or the ok reply altered by it."""
    code = request.failure
    if code == "503":
        return Reply(503, "<html><body>Over capacity</body></html>", content_type="text/html")
    if code == "hold":
        ok.delay = HOLD_SECONDS
    elif code == "cut":
        ok.cut_after = len(ok.body) // 2
    elif code == "malformed":
        ok.body = ok.body[: len(ok.body) // 2]
    return ok


def user_values(user, following="false"):
    return {"user_id": user["id"], "name": user["name"], "screen_name": user["name"], "following": following}


# --- Twitter's REST interface -------------------------------------------------------------------


def handle_api(request):
    verdict, parameters = _oauth.check(request.method, request.url, request.headers.get("Authorization"),
                                       request.form(), CONSUMERS, access_secret)
    path = request.path[len("/twitter/1/"):]
    if verdict != "ok":
        request.verdict = verdict
        return xml_reply(401, "error.xml", request="/1/" + path, error="Could not authenticate you.")
    if request.failure == "401" or not parameters.get("oauth_token"):
        return xml_reply(401, "error.xml", request="/1/" + path, error="Invalid / expired Token")
    if request.failure == "403":
        return xml_reply(403, "error.xml", request="/1/" + path, error="Refused.")
    if request.failure == "304":
        return Reply(304)
    if request.failure == "ratelimit":
        return xml_reply(400, "error.xml", request="/1/" + path, error="Rate limit exceeded.")
    with tokens_lock:
        user = access_tokens[parameters["oauth_token"]]["user"]
    return common_failure(request, api_answer(request, path, user))


def api_answer(request, path, user):
    form = dict(request.form())
    if request.method == "POST" and form.get("source") is None:
        request.verdict = "no source in the form body"
    if path == "statuses/update.xml":
        return status_update(request, form, user)
    if path.startswith("friendships/create/") and path.endswith(".xml"):
        return follow(request, path[len("friendships/create/"):-len(".xml")], user)
    if path.startswith("friendships/destroy/") and path.endswith(".xml"):
        return unfollow(request, path[len("friendships/destroy/"):-len(".xml")], user)
    if path == "account/verify_credentials.xml" or path.startswith("users/show"):
        return Reply(200, '<?xml version="1.0" encoding="UTF-8"?>\n' + fixture("user.xml", **user_values(user)))
    if path.startswith("direct_messages"):
        return Reply(200, fixture("direct_messages.xml"))
    if path.startswith(("account/rate_limit_status", "help/")):
        return Reply(200, fixture("rate_limit.xml"))
    if path.startswith(("statuses/", "favorites")):
        return Reply(200, fixture("statuses.xml"))
    return xml_reply(404, "error.xml", request="/1/" + path, error="Not found")


def status_update(request, form, user):
    text = form.get("status", "")
    if not text:
        request.verdict = "no status text"
        return xml_reply(403, "error.xml", request="/1/statuses/update.xml", error="Status is empty.")
    if len(text) > 140:
        request.verdict = "status longer than 140 characters"
        return xml_reply(403, "error.xml", request="/1/statuses/update.xml", error="Status is over 140 characters.")
    statuses = request.state.setdefault("statuses", [])
    statuses.append(text)
    body = fixture("status.xml", id=1000 + len(statuses), text=escape(text), source=escape(form.get("source", "")),
                   user=fixture("user.xml", **user_values(user)))
    return Reply(200, body)


def follow(request, name, user):
    followed = request.state.setdefault("following", {}).setdefault(user["name"], set())
    if name in followed:
        return xml_reply(403, "error.xml", request="/1/friendships/create/%s.xml" % name,
                         error="Could not follow user: %s is already on your list." % name)
    followed.add(name)
    values = user_values({"id": 4000 + len(followed), "name": name}, following="true")
    return Reply(200, '<?xml version="1.0" encoding="UTF-8"?>\n' + fixture("user.xml", **values))


def unfollow(request, name, user):
    request.state.setdefault("following", {}).setdefault(user["name"], set()).discard(name)
    values = user_values({"id": 4000, "name": name}, following="false")
    return Reply(200, '<?xml version="1.0" encoding="UTF-8"?>\n' + fixture("user.xml", **values))


# --- Twitter's OAuth sign-in ----------------------------------------------------------------------


def handle_oauth(request):
    step = request.path[len("/twitter/oauth/"):]
    if step == "authorize":
        return authorize(request)
    if request.method != "POST":
        request.verdict = "token steps are POSTs"
        return Reply(405, "", content_type="text/plain")
    if step == "request_token":
        return common_failure(request, request_token(request))
    if step == "access_token":
        return common_failure(request, access_token(request))
    return Reply(404, "", content_type="text/plain")


def request_token(request):
    verdict, parameters = _oauth.check(request.method, request.url, request.headers.get("Authorization"),
                                       request.form(), CONSUMERS, request_secret)
    if verdict == "ok" and parameters.get("oauth_token"):
        verdict = "a request token step carries no token"
    if verdict == "ok" and not parameters.get("oauth_callback"):
        verdict = "missing oauth_callback"
    if verdict != "ok":
        request.verdict = verdict
        return Reply(401, "Failed to validate oauth signature and token", content_type="text/plain")
    token, secret = new_token(), new_token()
    with tokens_lock:
        request_tokens[token] = {"secret": secret, "verifier": None, "user": None}
    body = urllib.parse.urlencode({"oauth_token": token, "oauth_token_secret": secret,
                                   "oauth_callback_confirmed": "true"})
    return Reply(200, body, content_type="text/html")


def authorize(request):
    if request.method == "GET":
        token = request.query.get("oauth_token", [""])[0]
        if request_secret(token) is None:
            request.verdict = "unknown request token"
        return authorize_page(request, token, "")
    form = dict(urllib.parse.parse_qsl(request.body.decode("utf-8", "replace"), keep_blank_values=True))
    token = form.get("oauth_token", "")
    name = form.get("session[username_or_email]", "").strip()
    password = form.get("session[password]", "")
    if request_secret(token) is None:
        request.verdict = "unknown request token"
        return authorize_page(request, token, "This page is no longer valid. Start the sign-in again.")
    if not name or not password or password == "wrong":
        return authorize_page(request, token, "The username or password was not right.")
    # The test user gets a PIN a script can type; anyone else a random one, read off the page.
    pin = TEST_USER_PIN if name == TEST_USER else "%07d" % secrets.randbelow(10 ** 7)
    with tokens_lock:
        request_tokens[token]["verifier"] = pin
        request_tokens[token]["user"] = {"id": 9000 + len(access_tokens), "name": name}
    return Reply(200, fixture("pin.html", pin=pin), content_type="text/html; charset=utf-8")


def authorize_page(request, token, error):
    action = urllib.parse.urlsplit(request.url)._replace(query="").geturl()
    page = fixture("authorize.html", error=html.escape(error), action=html.escape(action), token=html.escape(token))
    return Reply(200, page, content_type="text/html; charset=utf-8")


def access_token(request):
    verdict, parameters = _oauth.check(request.method, request.url, request.headers.get("Authorization"),
                                       request.form(), CONSUMERS, request_secret)
    token = parameters.get("oauth_token", "")
    with tokens_lock:
        pending = request_tokens.get(token)
        if verdict == "ok" and not pending:
            verdict = "missing oauth_token"
        verifier = parameters.get("oauth_verifier") or dict(request.form()).get("oauth_verifier")
        if verdict == "ok" and (not pending["verifier"] or verifier != pending["verifier"]):
            verdict = "wrong oauth_verifier"
        if verdict != "ok":
            request.verdict = verdict
            return Reply(401, "Invalid oauth_verifier parameter", content_type="text/plain")
        del request_tokens[token]
        issued, secret = new_token(), new_token()
        access_tokens[issued] = {"secret": secret, "user": pending["user"]}
    user = pending["user"]
    body = urllib.parse.urlencode({"oauth_token": issued, "oauth_token_secret": secret,
                                   "user_id": user["id"], "screen_name": user["name"]})
    return Reply(200, body, content_type="text/html")


# --- Multipart forms ----------------------------------------------------------------------------


def multipart_fields(request):
    """[(name, bytes)] in the order sent, or None when the body is no multipart form."""
    content_type = request.headers.get("Content-Type", "")
    if not content_type.startswith("multipart/form-data"):
        return None
    head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % content_type).encode("latin-1")
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + request.body)
    if not message.is_multipart():
        return None
    fields = []
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        fields.append((name, part.get_payload(decode=True) or b""))
    return fields


# --- TwitPic ------------------------------------------------------------------------------------


def handle_twitpic(request):
    if request.path != "/twitpic/1/upload.xml" or request.method != "POST":
        return Reply(404, "", content_type="text/plain")
    fields = multipart_fields(request)
    if fields is None:
        request.verdict = "not a multipart form"
        return xml_reply(400, "twitpic-error.xml", code=400, error="Bad request")
    verdict = twitpic_verdict(fields)
    if verdict != "ok":
        request.verdict = verdict
        return xml_reply(401, "twitpic-error.xml", code=401, error="Could not authenticate you.")
    if request.failure == "401":
        return xml_reply(401, "twitpic-error.xml", code=401, error="Invalid / expired Token")
    values = dict(fields)
    with tokens_lock:
        user = access_tokens[values["oauth_token"].decode()]["user"]
    count = len(request.state.setdefault("uploads", [])) + 1
    request.state["uploads"].append(len(values["media"]))
    picture = "pic%04d" % count
    message = values["message"].decode("utf-8", "replace")
    if request.failure == "nourl":
        return Reply(200, '<?xml version="1.0" encoding="UTF-8"?><image><id>%s</id><text>%s</text></image>'
                     % (picture, escape(message)))
    body = fixture("twitpic.xml", id=picture, text=escape(message), url="http://twitpic.com/" + picture,
                   size=len(values["media"]), user_id=user["id"], screen_name=escape(user["name"]))
    return common_failure(request, Reply(200, body))


def twitpic_verdict(fields):
    names = [name for name, _ in fields]
    if names != TWITPIC_FIELDS:
        return "fields %s, not %s" % (",".join(map(str, names)), ",".join(TWITPIC_FIELDS))
    values = {name: value.decode("utf-8", "replace") for name, value in fields if name != "media"}
    if values["key"] != TWITPIC_KEY:
        return "unknown api key"
    if CONSUMERS.get(values["consumer_token"]) != values["consumer_secret"]:
        return "unknown consumer"
    if access_secret(values["oauth_token"]) != values["oauth_secret"]:
        return "unknown oauth token"
    if not dict(fields)["media"]:
        return "no media"
    return "ok"


# --- TwitVid ------------------------------------------------------------------------------------


def twitvid_reply(status, **fields):
    inner = "".join("<%s>%s</%s>" % (name, escape(str(value)), name) for name, value in fields.items())
    return Reply(200, fixture("twitvid.xml", status=status, fields=inner))


def twitvid_failure(code):
    return Reply(200, fixture("twitvid.xml", status="fail", fields='<err code="%s" msg="%s"/>'
                              % (code, escape(REFUSALS[code], {'"': "&quot;"}))))


def twitvid_refusal(request):
    code = request.failure or ""
    if code == "fail":
        return twitvid_failure("1001")
    if code in REFUSALS:
        return twitvid_failure(code)
    if code.startswith("sid:"):
        return twitvid_reply("ok", status_id=code[len("sid:"):])
    if code == "noid":
        return twitvid_reply("ok")
    if code in ("401", "403"):
        reason = "Unauthorized" if code == "401" else "Forbidden"
        return Reply(int(code), "<html><body>%s</body></html>" % reason, content_type="text/html")
    return None


def handle_twitvid(request):
    refusal = twitvid_refusal(request)
    if refusal:
        return refusal
    if request.method != "POST":
        return Reply(405, "", content_type="text/plain")
    if request.path == "/twitvid/api/authenticate":
        return common_failure(request, twitvid_authenticate(request))
    if request.path == "/twitvid/api/uploadAndPost":
        return common_failure(request, twitvid_upload(request))
    return Reply(404, "", content_type="text/plain")


def twitvid_authenticate(request):
    provider = request.headers.get("X-Auth-Service-Provider", "")
    header = request.headers.get("X-Verify-Credentials-Authorization", "")
    expected = urllib.parse.urlsplit(request.url)._replace(path="/twitter/1/account/verify_credentials.xml",
                                                           query="").geturl()
    verdict = "ok" if provider == expected else "service provider is not the verify-credentials address"
    if verdict == "ok":
        verdict, parameters = _oauth.check("GET", provider, header, [], CONSUMERS, access_secret)
    if verdict != "ok" or not parameters.get("oauth_token"):
        request.verdict = verdict if verdict != "ok" else "echo header without a token"
        return twitvid_failure("1001")
    token = new_token()
    with tokens_lock:
        twitvid_tokens[token] = parameters["oauth_token"]
        user = access_tokens[parameters["oauth_token"]]["user"]
    return twitvid_reply("ok", status_id=TWITVID_SUCCESS, user_id=user["name"], token=token, ttl=360)


def twitvid_upload(request):
    fields = multipart_fields(request)
    values = dict(fields or [])
    token = values.get("token", b"").decode("utf-8", "replace")
    with tokens_lock:
        known = token in twitvid_tokens
    if fields is None or not known:
        request.verdict = "not a multipart form" if fields is None else "unknown twitvid token"
        return twitvid_failure("1001")
    unknown = [name for name, _ in fields if name not in TWITVID_FIELDS]
    if unknown:
        request.verdict = "fields the service drops: " + ",".join(map(str, unknown))
    if not values.get("media"):
        request.verdict = "no media"
        return twitvid_failure("1002")
    posts = request.state.setdefault("posts", [])
    posts.append({name: (value if name == "media" else value.decode("utf-8", "replace"))
                  for name, value in fields if name != "media"})
    media = "vid%04d" % len(posts)
    return twitvid_reply("ok", status_id=TWITVID_SUCCESS, media_id=media, media_url="http://twitvid.com/" + media)


ROUTES = [
    ("/twitter/1/", handle_api, "twitter"),
    ("/twitter/oauth/", handle_oauth, "twitter"),
    ("/twitpic/", handle_twitpic, "twitpic"),
    ("/twitvid/", handle_twitvid, "twitvid"),
]
