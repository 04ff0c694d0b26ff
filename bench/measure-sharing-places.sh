#!/usr/bin/env bash
# Measures, on loopback, how Pelmo's WiFi servers share their places with crowds that used to lose
# requests or keep others out:
#   - kept-alive: KEPT_CLIENTS (24) clients from one address, each asking for a thumbnail again
#     as soon as it has read an answer, for KEPT_SECONDS (10): answers, and requests lost (sent,
#     and the connection closed or reset without an answer); a client opens a new connection only
#     when an answer says the old one closes, or after a loss;
#   - half-sent requests: 200 connections from 20 addresses that each send "G" and stop, then a
#     newcomer from another address: seconds until it is answered (it gives up after 120);
#   - half-sent FTP commands: 200 sessions from 50 addresses that each send "NOOP" without its
#     line end, then a newcomer from another address: seconds until its greeting (gives up after
#     200);
#   - crowds that hold places and move almost nothing, each left SETTLE_SECONDS (10) to fill the
#     servers and then followed by NEWCOMERS (5) newcomers one after the other, each from an
#     address of its own: seconds until each is greeted or answered (each gives up after 120).
#     64 FTP sessions from 16 addresses that send PASV and RETR of a 1 GB video and never open
#     the data connection, again on each 425; the same crowd reading its data connections at a
#     byte a second; 300 web clients from 100 addresses reading the video at a byte a second.
#     A crowd member whose connection is closed comes back at once, as a hostile client would.
# TOOL names another build's SharingServerTool, to measure it the same way.
#   bench/measure-sharing-places.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
kept_clients=${KEPT_CLIENTS:-24}
kept_seconds=${KEPT_SECONDS:-10}
settle_seconds=${SETTLE_SECONDS:-10}
newcomers=${NEWCOMERS:-5}

tool=${TOOL:-}
if [[ -z $tool ]]; then
  build_bench "$bench_build" SharingServerTool bundle
  tool="$bench_build/bench/SharingServerTool"
fi

work=$(mktemp -d)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

docs="$work/home/Documents"
mkdir -p "$docs/Photos/1" "$docs/Videos/2" "$work/home/Library" "$work/home/tmp"
head -c 49152 /dev/urandom > "$docs/Photos/1/thumbnail.raw"
head -c 1024 /dev/urandom > "$docs/Photos/1/original.jpg"
truncate -s 1G "$docs/Videos/2/original.mov"

"$tool" "$work/home" 0 0 > "$work/ports" &
server=$!
for _ in $(seq 100); do
  grep -q '^address' "$work/ports" 2>/dev/null && break
  sleep 0.1
done
web_port=$(awk '/^web/ { print $2 }' "$work/ports")
ftp_port=$(awk '/^ftp/ { print $2 }' "$work/ports")

python3 - "$web_port" "$ftp_port" "$kept_clients" "$kept_seconds" "$settle_seconds" "$newcomers" <<'PY'
import socket, sys, threading, time

web, ftp, kept_clients, kept_seconds = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
settle_seconds, newcomers = float(sys.argv[5]), int(sys.argv[6])
request = b'GET /Photos/1/thumbnail.raw HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'

def connect(source, port, timeout):
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(timeout)
    s.connect(('127.0.0.1', port))
    return s

def answer(reader):
    status = reader.readline()
    if not status:
        raise ConnectionError('closed without an answer')
    length, closing = 0, False
    while True:
        line = reader.readline()
        if line in (b'\r\n', b''):
            break
        name, _, value = line.decode().partition(':')
        if name.lower() == 'content-length':
            length = int(value)
        elif name.lower() == 'connection':
            closing = value.strip().lower() == 'close'
    if not status.startswith(b'HTTP/1.1 200') or len(reader.read(length)) != length:
        raise ConnectionError('a wrong or short answer')
    return closing

totals = {'answers': 0, 'lost': 0}
lock = threading.Lock()

def kept_alive(end):
    answers = lost = 0
    s = reader = None
    while time.time() < end:
        try:
            if s is None:
                s = connect('127.0.0.1', web, 10)
                reader = s.makefile('rb')
            s.sendall(request)
            closing = answer(reader)
            answers += 1
        except OSError:
            lost += 1
            closing = True
        if closing:
            s.close()
            s = None
    if s:
        s.close()
    with lock:
        totals['answers'] += answers
        totals['lost'] += lost

end = time.time() + kept_seconds
threads = [threading.Thread(target=kept_alive, args=(end,)) for _ in range(kept_clients)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
print('kept-alive: %d clients from one address for %g s: %d answers, %d requests lost'
      % (kept_clients, kept_seconds, totals['answers'], totals['lost']))

def newcomer_waits(port, crowd_size, addresses, opening, newcomer_source, newcomer_sends, give_up):
    crowd = []
    for n in range(crowd_size):
        s = connect('127.0.0.%d' % (10 + n * addresses // crowd_size), port, 10)
        s.sendall(opening)
        crowd.append(s)
    start = time.time()
    newcomer = connect(newcomer_source, port, give_up)
    newcomer.sendall(newcomer_sends)
    try:
        served = newcomer.recv(1) != b''
    except socket.timeout:
        served = False
    waited = time.time() - start
    newcomer.close()
    for s in crowd:
        s.close()
    return ('%.1f s' % waited) if served else ('not within %d s' % give_up)

print('half-sent requests: 200 from 20 addresses; a newcomer answered after %s'
      % newcomer_waits(web, 200, 20, b'G', '127.0.0.2', request, 120))
print('half-sent FTP commands: 200 from 50 addresses; a newcomer greeted after %s'
      % newcomer_waits(ftp, 200, 50, b'NOOP', '127.0.0.3', b'', 200))

def line(reader):
    got = reader.readline()
    if not got:
        raise ConnectionError('closed')
    return got

class Crowd:
    """Members that come back whenever their connection closes, until stopped; stopping shuts
    their sockets down so that none is left waiting on a read."""
    def __init__(self):
        self.stopped = threading.Event()
        self.sockets = set()
        self.lock = threading.Lock()
    def connect(self, source, port, timeout):
        s = connect(source, port, timeout)
        with self.lock:
            self.sockets.add(s)
        return s
    def close(self, s):
        if s:
            with self.lock:
                self.sockets.discard(s)
            s.close()
    def stop(self):
        self.stopped.set()
        with self.lock:
            for s in self.sockets:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

def read_a_byte_a_second(crowd, s):
    s.settimeout(2)
    while not crowd.stopped.is_set():
        try:
            if s.recv(1) == b'':
                return
        except socket.timeout:
            pass
        crowd.stopped.wait(1)

def ftp_stalling(crowd, source, reads_data):
    while not crowd.stopped.is_set():
        s = data = None
        try:
            s = crowd.connect(source, ftp, 120)
            f = s.makefile('rb')
            if not line(f).startswith(b'220'):
                raise ConnectionError('turned away')
            while not crowd.stopped.is_set():
                s.sendall(b'PASV\r\n')
                reply = line(f)
                fields = reply[reply.index(b'(') + 1:reply.index(b')')].split(b',')
                if reads_data:
                    data = crowd.connect(source, int(fields[4]) * 256 + int(fields[5]), 10)
                s.sendall(b'RETR /Videos/2.mov\r\n')
                reply = line(f)
                if reply.startswith(b'150') and data:
                    read_a_byte_a_second(crowd, data)
                    break
                if reply.startswith(b'150'):
                    reply = line(f)
                if not reply.startswith(b'425'):
                    break
        except (OSError, ValueError):
            pass
        crowd.close(s)
        crowd.close(data)
        crowd.stopped.wait(0.2)

def http_reading(crowd, source):
    while not crowd.stopped.is_set():
        s = None
        try:
            s = crowd.connect(source, web, 10)
            s.sendall(b'GET /Videos/2/original.mov HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
            read_a_byte_a_second(crowd, s)
        except OSError:
            pass
        crowd.close(s)
        crowd.stopped.wait(0.2)

def newcomers_behind(crowd_size, addresses, member, port, sends, first_source):
    crowd = Crowd()
    threads = [threading.Thread(target=member, args=(crowd, '127.0.0.%d' % (10 + n % addresses)))
               for n in range(crowd_size)]
    for thread in threads:
        thread.start()
    time.sleep(settle_seconds)
    waits = []
    for n in range(newcomers):
        start = time.time()
        s = connect('127.0.0.%d' % (first_source + n), port, 120)
        s.sendall(sends)
        try:
            waits.append(time.time() - start if s.recv(1) != b'' else None)
        except socket.timeout:
            waits.append(None)
        s.close()
        time.sleep(1)
    crowd.stop()
    for thread in threads:
        thread.join()
    return ', '.join('%.1f s' % w if w is not None else 'not within 120 s' for w in waits)

print('FTP sessions waiting for data connections never opened: 64 from 16 addresses; newcomers greeted after %s'
      % newcomers_behind(64, 16, lambda crowd, source: ftp_stalling(crowd, source, False), ftp, b'', 2))
print('FTP sessions reading downloads at a byte a second: 64 from 16 addresses; newcomers greeted after %s'
      % newcomers_behind(64, 16, lambda crowd, source: ftp_stalling(crowd, source, True), ftp, b'', 2))
print('web clients reading a video at a byte a second: 300 from 100 addresses; newcomers answered after %s'
      % newcomers_behind(300, 100, http_reading, web, request, 2))
PY
