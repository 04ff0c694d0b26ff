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
#     200).
# TOOL names another build's SharingServerTool, to measure it the same way.
#   bench/measure-sharing-places.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
kept_clients=${KEPT_CLIENTS:-24}
kept_seconds=${KEPT_SECONDS:-10}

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
mkdir -p "$docs/Photos/1" "$work/home/Library" "$work/home/tmp"
head -c 49152 /dev/urandom > "$docs/Photos/1/thumbnail.raw"
head -c 1024 /dev/urandom > "$docs/Photos/1/original.jpg"

"$tool" "$work/home" 0 0 > "$work/ports" &
server=$!
for _ in $(seq 100); do
  grep -q '^address' "$work/ports" 2>/dev/null && break
  sleep 0.1
done
web_port=$(awk '/^web/ { print $2 }' "$work/ports")
ftp_port=$(awk '/^ftp/ { print $2 }' "$work/ports")

python3 - "$web_port" "$ftp_port" "$kept_clients" "$kept_seconds" <<'PY'
import socket, sys, threading, time

web, ftp, kept_clients, kept_seconds = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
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
PY
