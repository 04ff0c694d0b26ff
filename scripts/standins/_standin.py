"""What the stand-in server hands its service modules: the request and the reply."""


class Reply:
    """status, body (bytes or text), extra headers, content type; delay holds the answer that many
    seconds; cut_after closes the connection after that many body bytes."""

    def __init__(self, status, body=b"", headers=None, content_type="text/xml", delay=0, cut_after=None):
        self.status = status
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.headers = headers or {}
        self.content_type = content_type
        self.delay = delay
        self.cut_after = cut_after


class Request:
    """method, url (as the client addressed it), path (without query), query (dict of lists),
    headers (case-insensitive), body (bytes), state (the service's dict for the server's life),
    failure (the scripted failure this request consumed, or None: taken from the queue when the
    handler first asks, so the pages and pictures a handler answers without asking leave it for
    the service call it was meant for); a handler sets verdict to what it found wrong."""

    def __init__(self, method, url, path, query, headers, body, state, take_failure):
        self.method = method
        self.url = url
        self.path = path
        self.query = query
        self.headers = headers
        self.body = body
        self.state = state
        self._take_failure = take_failure
        self._failure_taken = False
        self._failure = None
        self.verdict = "ok"

    @property
    def failure(self):
        if not self._failure_taken:
            self._failure_taken = True
            self._failure = self._take_failure()
        return self._failure

    def form(self):
        """The url-encoded form body's pairs; none unless the body says it is such a form."""
        import urllib.parse
        if not self.headers.get("Content-Type", "").startswith("application/x-www-form-urlencoded"):
            return []
        return urllib.parse.parse_qsl(self.body.decode("utf-8", "replace"), keep_blank_values=True)
