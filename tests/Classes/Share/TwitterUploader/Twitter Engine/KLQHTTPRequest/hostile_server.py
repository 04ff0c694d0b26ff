"""A loopback HTTP server that misbehaves on purpose, one mode per path ("/<mode>..."), for the
request client's hostile-server table. Writes "<port> 0" to the file named by argv[1]; every
request it reads is counted per mode in "<mode>.count" beside that file, written before it answers.
Requests in absolute form (through a proxy) count under "proxied-<mode>"."""
import gzip
import os
import socket
import sys
import threading
import time
import zlib

FOLDER = os.path.dirname(os.path.abspath(sys.argv[1]))
COUNTS = {}
LOCK = threading.Lock()
BOMB = []


def count(mode):
    with LOCK:
        COUNTS[mode] = COUNTS.get(mode, 0) + 1
        seen = COUNTS[mode]
        with open(os.path.join(FOLDER, mode + ".count"), "w") as out:
            out.write(str(seen))
    return seen


def gzip_bomb():
    """About 250 KB of gzip that inflates to 250 MB of zeros, made once."""
    with LOCK:
        if not BOMB:
            packer = zlib.compressobj(9, zlib.DEFLATED, 31)
            block = bytes(1 << 20)
            BOMB.append(b"".join(packer.compress(block) for _ in range(250)) + packer.flush())
    return BOMB[0]


def read_head(connection, pending):
    while b"\r\n\r\n" not in pending:
        data = connection.recv(65536)
        if not data:
            return None, pending
        pending += data
    head, _, rest = pending.partition(b"\r\n\r\n")
    return head.decode("latin-1"), rest


def read_body(connection, head, pending):
    length = 0
    for line in head.split("\r\n")[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "content-length":
            length = int(value.strip())
    pending = bytearray(pending)
    while len(pending) < length:
        data = connection.recv(65536)
        if not data:
            break
        pending += data
    return bytes(pending[:length]), bytes(pending[length:])


def answer(status, body=b"", headers=()):
    lines = ["HTTP/1.1 %s" % status] + ["%s: %s" % pair for pair in headers]
    lines.append("Content-Length: %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


def header(head, name):
    for line in head.split("\r\n")[1:]:
        field, _, value = line.partition(":")
        if field.strip().lower() == name.lower():
            return value.strip()
    return None


def serve(connection):
    """Answers requests on one connection until a mode ends it; False from a mode closes it."""
    pending = b""
    while True:
        head, pending = read_head(connection, pending)
        if head is None:
            return
        target = head.split(" ")[1]
        proxied = target.startswith("http://")
        if proxied:
            target = "/" + target.split("/", 3)[3]
        mode = target.lstrip("/").split("?")[0].split("/")[0]
        if mode.startswith("unaskedcontinue"):
            # A 100 Continue nobody asked for, sent while the body comes, then the real answer
            # after the whole body: the body's size. The small receive buffer keeps the client
            # sending long after the 100 arrived.
            count(mode)
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 16)
            connection.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            body, pending = read_body(connection, head, pending)
            connection.sendall(answer("200 OK", b"%d" % len(body), [("Connection", "keep-alive")]))
            continue
        if mode.startswith("upload413"):
            # Answers from the head alone and never reads the body.
            count(mode)
            connection.sendall(answer("413 Payload Too Large", b"too large", [("Connection", "close")]))
            connection.shutdown(socket.SHUT_WR)
            time.sleep(0.5)
            return
        body, pending = read_body(connection, head, pending)
        seen = count(("proxied-" if proxied else "") + mode)
        # "<mode>-<anything>" counts apart but behaves as <mode>.
        if not MODES.get(mode.split("-")[0], mode_ok)(connection, head, body, seen):
            return


def mode_ok(connection, head, body, seen):
    connection.sendall(answer("200 OK", b"ok", [("Connection", "keep-alive")]))
    return True


def mode_dropfirst(connection, head, body, seen):
    # The first request is read and the connection dropped without a word; later ones are answered.
    if seen == 1:
        return False
    return mode_ok(connection, head, body, seen)


def mode_silent(connection, head, body, seen):
    time.sleep(10)
    return False


def mode_stale(connection, head, body, seen):
    challenge = 'Digest realm="r", nonce="n%d", qop="auth", stale=true' % seen
    if header(head, "Authorization") is None:
        challenge = 'Digest realm="r", nonce="n%d", qop="auth"' % seen
    connection.sendall(answer("401 Unauthorized", b"", [("WWW-Authenticate", challenge)]))
    return True


def mode_proxyauth(connection, head, body, seen):
    connection.sendall(answer("407 Proxy Authentication Required", b"no",
                              [("Proxy-Authenticate", 'Basic realm="Type your bank password here"')]))
    return True


def mode_stray(connection, head, body, seen):
    # A 204, then, while the connection waits for its next request, an answer nobody asked for.
    connection.sendall(answer("204 No Content").replace(b"Content-Length: 0\r\n", b""))
    time.sleep(0.2)
    connection.sendall(answer("200 OK", b"stray"))
    with open(os.path.join(FOLDER, "stray.sent"), "w"):
        pass
    return True


def redirect_to(location):
    def mode(connection, head, body, seen):
        connection.sendall(answer("302 Found", b"", [("Location", location)]))
        return True
    return mode


def raw(data, close=True):
    def mode(connection, head, body, seen):
        connection.sendall(data)
        return not close
    return mode


def mode_bomb(connection, head, body, seen):
    connection.sendall(answer("200 OK", gzip_bomb(), [("Content-Encoding", "gzip")]))
    return True


def mode_endlessheaders(connection, head, body, seen):
    connection.sendall(b"HTTP/1.1 200 OK\r\n")
    try:
        for i in range(100000):
            connection.sendall(b"X-Filler-%d: %s\r\n" % (i, b"a" * 64))
    except OSError:
        pass
    return False


def mode_endlesschunks(connection, head, body, seen):
    connection.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
    try:
        while True:
            connection.sendall(b"10000\r\n" + bytes(65536) + b"\r\n")
    except OSError:
        pass
    return False


def mode_range(connection, head, body, seen):
    # Honours a Range only for "/range/honour"; "/range/busy" answers 503, "/range/unsatisfiable"
    # 416 and "/range/moved" sends to "/range/honour", each with a body of its own; otherwise it
    # sends the whole file with 200.
    whole = b"0123456789" * 10
    asked = header(head, "Range")
    target = head.split(" ")[1]
    if "/busy" in target:
        connection.sendall(answer("503 Service Unavailable", b"busy, come back later"))
    elif "/unsatisfiable" in target:
        connection.sendall(answer("416 Range Not Satisfiable", b"no such range",
                                  [("Content-Range", "bytes */%d" % len(whole))]))
    elif "/moved" in target:
        connection.sendall(answer("302 Found", b"moved", [("Location", "/range/honour")]))
    elif asked and "/honour" in target:
        start = int(asked.split("=")[1].rstrip("-"))
        part = whole[start:]
        connection.sendall(answer("206 Partial Content", part,
                                  [("Content-Range", "bytes %d-%d/%d" % (start, len(whole) - 1, len(whole)))]))
    else:
        connection.sendall(answer("200 OK", whole))
    return True


def mode_pac(connection, head, body, seen):
    port = connection.getsockname()[1]
    script = ('function FindProxyForURL(url, host) {'
              ' if (shExpMatch(url, "*viaproxy*")) return "SOCKS 127.0.0.1:1; PROXY 127.0.0.1:%d; DIRECT";'
              ' return "DIRECT"; }' % port)
    connection.sendall(answer("200 OK", script.encode(), [("Content-Type", "application/x-ns-proxy-autoconfig")]))
    return True


def mode_pacregexp(connection, head, body, seen):
    # Each test of the regular expression backtracks through a hundred million steps or so (well
    # under the engine's own cap of a billion), and a built-in calls it a thousand times without
    # running a line of the script in between; were the script not stopped it would name a proxy
    # that is not there.
    script = ('function FindProxyForURL(url, host) {'
              ' var text = "aaaaaaaaaaaaaaaaaaaaaaa!", list = [];'
              ' for (var i = 0; i < 1000; i++) list.push(text);'
              ' list.map(RegExp.prototype.test, /(a+)+b/);'
              ' return "PROXY 127.0.0.1:1"; }')
    connection.sendall(answer("200 OK", script.encode(), [("Content-Type", "application/x-ns-proxy-autoconfig")]))
    return True


MODES = {
    "dropfirst": mode_dropfirst,
    "silent": mode_silent,
    "stale": mode_stale,
    "proxyauth": mode_proxyauth,
    "stray": mode_stray,
    "tofile": redirect_to("file:///etc/passwd"),
    "toftp": redirect_to("ftp://127.0.0.1/x"),
    "toapp": redirect_to("pelmo://open"),
    "tomalformed": redirect_to("http://[nonsense/"),
    "loop": redirect_to("/loop"),
    "twolocations": raw(b"HTTP/1.1 302 Found\r\nLocation: /ok\r\nLocation: /tofile\r\nContent-Length: 0\r\n\r\n"),
    "nultrailer": raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-T: a\0b\r\n\r\n"),
    "folded": raw(b"HTTP/1.1 200 OK\r\nX-Folded: one\r\n two\r\nContent-Length: 2\r\n\r\nok", close=False),
    "identityx": raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: identityx\r\n\r\nnot a body"),
    "badlength": raw(b"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nhello"),
    "shortbody": raw(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello"),
    "http10": raw(b"HTTP/1.0 200 OK\r\n\r\nold server body"),
    "bomb": mode_bomb,
    "endlessheaders": mode_endlessheaders,
    "endlesschunks": mode_endlesschunks,
    "range": mode_range,
    "pac": mode_pac,
    "pacregexp": mode_pacregexp,
}


def accept(listener):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=handle, args=(connection,), daemon=True).start()


def handle(connection):
    try:
        serve(connection)
    except OSError:
        pass
    finally:
        connection.close()


def watch_parent():
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    threading.Thread(target=watch_parent, daemon=True).start()
    with open(sys.argv[1] + ".new", "w") as out:
        out.write("%d 0" % listener.getsockname()[1])
    os.rename(sys.argv[1] + ".new", sys.argv[1])
    accept(listener)


if __name__ == "__main__":
    main()
