#!/usr/bin/env bash
# Loads Pelmo's WiFi servers and their peers side by side on loopback, in one run, over the same
# files, and prints Pelmo's figure as a ratio to the peer's (above 1.0: Pelmo does better):
#   - thumbnails, at 16 and at 64 connections: requests a second with wrk; Pelmo turns
#     "thumbnail.raw" into BMP once and serves it from its cache after that, nginx serves the same
#     image converted beforehand;
#   - originals: MB/s with wrk downloading a 64 MB photo over and over;
#   wrk runs WRK_THREADS (4) threads for these, so that the servers, not the client, are the limit;
#   each figure comes with the server's CPU use meanwhile (100% is one core, all either server
#   uses here);
#   - load: 100 connections for LOAD_SECONDS (60) with wrk, each cycling through the photos page
#     (a saved copy of Pelmo's for nginx), a thumbnail and a 1 MB download: requests a second,
#     errors (socket errors and non-2xx replies) and the servers' largest resident memory;
#   - FTP: MB/s of one RETR of a 1 GB movie with curl, against vsftpd (anonymous, read-only),
#     and the servers' peak memory during it;
#   - FTP under load: 10 sessions at once, each from a loopback address of its own, each
#     downloading the 64 MB photo twice: failed downloads and Pelmo's memory meanwhile.
# Both web servers run one worker; every figure is the median of RUNS runs. wrk opens all its
# connections from one address, where Pelmo gives one browser 16 of its 64: Pelmo runs with all 64
# open to one address here, as they would be to four browsers.
#   bench/compare-sharing-servers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
runs=${RUNS:-3}
seconds=${SECONDS_PER_RUN:-5}
load_seconds=${LOAD_SECONDS:-60}
threads=${WRK_THREADS:-4}

if ! command -v nginx >/dev/null || ! command -v vsftpd >/dev/null || ! command -v wrk >/dev/null; then
  apt_install nginx-light vsftpd wrk curl
fi

build=build/bench
build_bench "$build" SharingServerTool bundle
tool="$PWD/$build/bench/SharingServerTool"

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The same library for every server.
docs="$work/home/Documents"
mkdir -p "$docs/Photos/1" "$docs/Photos/3" "$docs/Videos/2" "$work/home/Library" "$work/home/tmp"
head -c 49152 /dev/urandom > "$docs/Photos/1/thumbnail.raw"
head -c 49152 /dev/urandom > "$docs/Photos/3/thumbnail.raw"
head -c $((1024 * 1024)) /dev/urandom > "$docs/Photos/3/original.jpg"
head -c $((64 * 1024 * 1024)) /dev/urandom > "$docs/Photos/1/original.jpg"
head -c $((1024 * 1024 * 1024)) /dev/zero > "$docs/Videos/2/original.mov"
python3 - "$docs/Photos/1/thumbnail.raw" "$docs/Photos/1/thumbnail.bmp" <<'PY'
import struct, sys
raw = open(sys.argv[1], 'rb').read()
rows = [raw[i * 384:(i + 1) * 384] for i in range(128)][::-1]
pixels = b''.join(bytes(b for p in range(128) for b in row[p * 3:p * 3 + 3][::-1]) for row in rows)
head = b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, 128, 128, 1, 24, 0, len(pixels), 0, 0, 0, 0)
open(sys.argv[2], 'wb').write(head + info + pixels)
PY
chmod -R a+rX "$docs"
cat "$docs/Photos/1/thumbnail.raw" "$docs/Photos/1/original.jpg" "$docs/Videos/2/original.mov" > /dev/null

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Pelmo
"$tool" "$work/home" 0 0 64 > "$work/pelmo.out" 2> "$work/pelmo.err" &
pids+=($!)
pelmo_pid=$!
for _ in $(seq 50); do grep -q '^address' "$work/pelmo.out" 2>/dev/null && break; sleep 0.1; done
web_port=$(awk '/^web/ { print $2 }' "$work/pelmo.out")
ftp_port=$(awk '/^ftp/ { print $2 }' "$work/pelmo.out")

# nginx, one worker, files sent with sendfile
nginx_port=$(free_port)
mkdir -p "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server { listen 127.0.0.1:$nginx_port; root $docs; }
}
CONF
nginx -c "$work/nginx/nginx.conf" &
pids+=($!)

# vsftpd, anonymous and read-only
vsftpd_port=$(free_port)
mkdir -p /var/run/vsftpd/empty
cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$vsftpd_port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$docs
no_anon_password=YES
seccomp_sandbox=NO
pasv_enable=YES
pasv_min_port=40000
pasv_max_port=40100
xferlog_enable=NO
CONF
vsftpd "$work/vsftpd.conf" &
pids+=($!)
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Runs wrk against url $3 and appends to file $2 its requests a second ($1 "req/s") or MB a
# second ($1 "MB/s") and the CPU use of process $4 (% of one core) meanwhile. Then wrk's options.
wrk_with_cpu() {
  local measure=$1 into=$2 url=$3 process=$4 before after figure
  shift 4
  before=$(cpu_ticks "$process")
  figure=$(wrk -t"$threads" -d"${seconds}s" "$@" "$url" | awk -v measure="$measure" '
    /Requests\/sec/ { requests = $2 }
    /Transfer\/sec/ { v = $2; u = substr(v, length(v) - 1); n = v + 0
      if (u == "GB") n *= 1024; else if (u == "KB") n /= 1024
      megabytes = n }
    END { print (measure == "MB/s" ? megabytes : requests) }')
  after=$(cpu_ticks "$process")
  echo "$figure $(((after - before) * 100 / $(getconf CLK_TCK) / seconds))" >> "$into"
}
ftp_speed() { curl -s -o /dev/null -w '%{speed_download}\n' "$1" | awk '{ print $1 / 1048576 }'; }
peak_kb() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }

# FTP under load: prints the failed downloads and the largest resident size of process $2 (kB).
# Each session comes from an address of its own: the server gives one address 4 sessions.
ftp_load() {
  local port=$1 pid=$2 sessions=10 size=$((64 * 1024 * 1024)) clients=() errors=0
  ( while sleep 0.05; do awk '/VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true; done ) > "$work/load.rss" &
  local watcher=$!
  for i in $(seq "$sessions"); do
    curl -s --interface "127.0.0.$((10 + i))" -o /dev/null -o /dev/null -w '%{size_download}\n' \
      "ftp://127.0.0.1:$port/Photos/1.jpg" "ftp://127.0.0.1:$port/Photos/1.jpg" > "$work/load.$i" &
    clients+=($!)
  done
  for client in "${clients[@]}"; do wait "$client" || true; done
  kill "$watcher" 2>/dev/null || true; wait "$watcher" 2>/dev/null || true
  for i in $(seq "$sessions"); do
    errors=$((errors + 2 - $(grep -cx "$size" "$work/load.$i" || true)))
  done
  echo "$errors $(sort -g "$work/load.rss" | tail -1)"
}

nginx_worker=$(pgrep -P "$(cat "$work/nginx/nginx.pid")" | head -1)
for _ in $(seq "$runs"); do
  for connections in 16 64; do
    wrk_with_cpu req/s "$work/thumb$connections.pelmo" "http://127.0.0.1:$web_port/Photos/1/thumbnail.raw" "$pelmo_pid" -c$connections
    wrk_with_cpu req/s "$work/thumb$connections.nginx" "http://127.0.0.1:$nginx_port/Photos/1/thumbnail.bmp" "$nginx_worker" -c$connections
  done
  wrk_with_cpu MB/s "$work/orig.pelmo" "http://127.0.0.1:$web_port/Photos/1/original.jpg" "$pelmo_pid" -c4
  wrk_with_cpu MB/s "$work/orig.nginx" "http://127.0.0.1:$nginx_port/Photos/1/original.jpg" "$nginx_worker" -c4
done
pelmo_before=$(peak_kb "$pelmo_pid")
for _ in $(seq "$runs"); do
  ftp_speed "ftp://127.0.0.1:$ftp_port/Videos/2.mov" >> "$work/ftp.pelmo"
  # vsftpd forks a session per client: watch the largest of its processes during the download.
  ( while sleep 0.05; do for p in $(pgrep -x vsftpd); do peak_kb "$p" 2>/dev/null || true; done; done ) >> "$work/vsftpd.rss" &
  watcher=$!
  ftp_speed "ftp://127.0.0.1:$vsftpd_port/Videos/2/original.mov" >> "$work/ftp.vsftpd"
  kill "$watcher" 2>/dev/null || true; wait "$watcher" 2>/dev/null || true
done
pelmo_after=$(peak_kb "$pelmo_pid")
read -r ftp_load_errors ftp_load_rss < <(ftp_load "$ftp_port" "$pelmo_pid")

# Load: the same mix on both web servers, one after the other.
curl -s -o "$docs/photos.html" "http://127.0.0.1:$web_port/photos"
mix_script() {
  cat <<LUA
local paths = { "$1", "$2", "$3" }
local next = 0
request = function()
  next = next % #paths + 1
  return wrk.format("GET", paths[next])
end
LUA
}
mix_script /photos /Photos/1/thumbnail.raw /Photos/3/original.jpg > "$work/mix.pelmo.lua"
mix_script /photos.html /Photos/1/thumbnail.bmp /Photos/3/original.jpg > "$work/mix.nginx.lua"
rss_kb() { awk '/VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
load() { # name url process
  ( while sleep 0.2; do rss_kb "$3"; done ) > "$work/load.$1.rss" &
  local watcher=$!
  wrk -t2 -c100 -d"${load_seconds}s" --timeout 10s -s "$work/mix.$1.lua" "$2" > "$work/load.$1"
  kill "$watcher" 2>/dev/null || true; wait "$watcher" 2>/dev/null || true
}
load pelmo "http://127.0.0.1:$web_port" "$pelmo_pid"
load nginx "http://127.0.0.1:$nginx_port" "$nginx_worker"
load_rate() { awk '/Requests\/sec/ { print $2 }' "$1"; }
load_errors() {
  awk '/Socket errors/ { gsub(",", ""); n += $4 + $6 + $8 + $10 } /Non-2xx/ { n += $NF } END { print n + 0 }' "$1"
}
load_peak() { sort -g "$1" | tail -1; }

# The median run of file $1 by its figure: "figure cpu%".
median_run() { sort -g "$1" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'; }
ftp_pelmo=$(median < "$work/ftp.pelmo"); ftp_vsftpd=$(median < "$work/ftp.vsftpd")
vsftpd_peak=$(sort -g "$work/vsftpd.rss" | tail -1)

# Prints one line: label $1, unit $2, the files of Pelmo's and nginx's runs.
compare() {
  read -r pelmo pelmo_cpu < <(median_run "$3")
  read -r nginx nginx_cpu < <(median_run "$4")
  printf '%-17s Pelmo %9.1f %s (CPU %3d%%)   nginx %9.1f %s (CPU %3d%%)   ratio %s\n' \
    "$1" "$pelmo" "$2" "$pelmo_cpu" "$nginx" "$2" "$nginx_cpu" "$(ratio "$pelmo" "$nginx")"
}
echo "web server, wrk with $threads threads, median of $runs runs of ${seconds} s; load $(cut -d' ' -f1-3 /proc/loadavg)"
curl -s "http://127.0.0.1:$web_port/Photos/1/thumbnail.raw" | cmp -s - "$docs/Photos/1/thumbnail.bmp" &&
  echo "thumbnail bodies byte-identical" || echo "thumbnail bodies DIFFER"
compare "thumbnails, 16" "req/s" "$work/thumb16.pelmo" "$work/thumb16.nginx"
compare "thumbnails, 64" "req/s" "$work/thumb64.pelmo" "$work/thumb64.nginx"
compare "originals" "MB/s" "$work/orig.pelmo" "$work/orig.nginx"
printf 'FTP RETR 1GB Pelmo %10.1f MB/s    vsftpd %10.1f MB/s    ratio %s\n' "$ftp_pelmo" "$ftp_vsftpd" "$(ratio "$ftp_pelmo" "$ftp_vsftpd")"
printf 'load 100 conn Pelmo %9.0f req/s   nginx  %10.0f req/s   ratio %s   errors Pelmo %d, nginx %d\n' \
  "$(load_rate "$work/load.pelmo")" "$(load_rate "$work/load.nginx")" \
  "$(ratio "$(load_rate "$work/load.pelmo")" "$(load_rate "$work/load.nginx")")" \
  "$(load_errors "$work/load.pelmo")" "$(load_errors "$work/load.nginx")"
printf 'load memory  Pelmo %7d kB resident at most, nginx worker %d kB\n' \
  "$(load_peak "$work/load.pelmo.rss")" "$(load_peak "$work/load.nginx.rss")"
printf 'peak memory  Pelmo %7d kB before the 1 GB downloads, %d kB after; vsftpd session %d kB\n' \
  "$pelmo_before" "$pelmo_after" "$vsftpd_peak"
printf 'FTP load     Pelmo, 10 sessions x 2 downloads of 64 MB: %d failed, at most %d kB resident\n' \
  "$ftp_load_errors" "$ftp_load_rss"
