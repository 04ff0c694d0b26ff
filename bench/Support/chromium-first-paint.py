#!/usr/bin/env python3
"""Times first contentful paint in one headless Chromium that keeps running between pages.

Starts /usr/bin/chromium once (headless, fresh profile in a temporary folder, the flags below) and
speaks its DevTools protocol over --remote-debugging-pipe. For each line "URL SCALE" read from
standard input it opens a new tab of 320 x 480 CSS pixels at that device scale factor with the
cache off, navigates to URL, waits for the first contentful paint and prints, on one line, the
milliseconds from the navigation's start to it as the page's own performance timeline gives them
(its 'first-contentful-paint' entry), then closes the tab. Prints "failed" for
a page that has not painted within a minute. Ends Chromium at the end of its input.
Usage: chromium-first-paint.py < requests
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]


FIRST_CONTENTFUL_PAINT = """new Promise(resolve => new PerformanceObserver((list, observer) => {
    const paint = list.getEntriesByName('first-contentful-paint')[0];
    if (paint) { observer.disconnect(); resolve(paint.startTime); }
}).observe({type: 'paint', buffered: true}))"""


class DevTools:
    """The protocol over the pipe: messages are JSON texts, each ended by a NUL byte."""

    def __init__(self, profile):
        to_chromium, self.writer = os.pipe()
        self.reader, from_chromium = os.pipe()

        def as_fds_3_and_4():
            os.dup2(to_chromium, 3)
            os.dup2(from_chromium, 4)

        self.process = subprocess.Popen(
            [CHROMIUM, *FLAGS, "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"],
            pass_fds=(3, 4), preexec_fn=as_fds_3_and_4, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chromium)
        os.close(from_chromium)
        self.pending = b""
        self.events = []
        self.last_id = 0

    def send(self, method, params=None, session=None):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.writer, json.dumps(message).encode() + b"\0")
        return self.last_id

    def receive(self, deadline):
        while b"\0" not in self.pending:
            if time.monotonic() > deadline:
                raise TimeoutError
            chunk = os.read(self.reader, 1 << 16)
            if not chunk:
                raise EOFError("Chromium closed its end of the pipe")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=60):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + timeout
        while True:
            message = self.receive(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message["result"]
            if "method" in message:
                self.events.append(message)

    def wait_for_event(self, matches, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            for index, event in enumerate(self.events):
                if matches(event):
                    return self.events.pop(index)
            self.events.append(self.receive(deadline))

    def close(self):
        self.process.terminate()
        self.process.wait()


def first_contentful_paint(tools, url, scale):
    target = tools.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = tools.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    try:
        tools.call("Emulation.setDeviceMetricsOverride",
                   {"width": 320, "height": 480, "deviceScaleFactor": scale, "mobile": False}, session)
        tools.call("Network.enable", {}, session)
        tools.call("Network.setCacheDisabled", {"cacheDisabled": True}, session)
        tools.call("Page.enable", {}, session)
        tools.call("Page.setLifecycleEventsEnabled", {"enabled": True}, session)
        loader = tools.call("Page.navigate", {"url": url}, session).get("loaderId")
        tools.wait_for_event(lambda event: event.get("method") == "Page.lifecycleEvent"
                             and event["params"]["name"] == "firstContentfulPaint"
                             and event["params"]["loaderId"] == loader)
        # The timeline may list the paint a moment after the event: wait for it there.
        answer = tools.call("Runtime.evaluate", {"expression": FIRST_CONTENTFUL_PAINT, "awaitPromise": True,
                                                 "returnByValue": True}, session)
        return answer["result"]["value"]
    finally:
        tools.call("Target.closeTarget", {"targetId": target})
        tools.events.clear()


def main():
    profile = tempfile.mkdtemp(prefix="chromium-profile-")
    tools = DevTools(profile)
    try:
        for line in sys.stdin:
            url, scale = line.split()
            try:
                print("%.1f" % first_contentful_paint(tools, url, float(scale)), flush=True)
            except (TimeoutError, RuntimeError):
                print("failed", flush=True)
    finally:
        tools.close()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
