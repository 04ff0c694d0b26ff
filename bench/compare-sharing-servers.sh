#!/usr/bin/env bash
# Loads Pelmo's WiFi servers and their peers side by side on loopback, in one run, over the same
# files, and prints Pelmo's figure as a ratio to the peer's (above 1.0: Pelmo does better):
#   - thumbnails, at 16 connections from one address (one browser) and at 64 from four addresses
#     (four browsers): requests a second with wrk; Pelmo turns "thumbnail.raw" into BMP once and
#     answers from the image kept in memory after that (head and image in one write; the system
#     reports changes to the file, so it is not looked at), nginx sends the same image converted
#     beforehand from its open-file cache with sendfile;
#   - originals: MB/s with wrk downloading a 64 MB photo over and over;
#   wrk runs WRK_THREADS (4) threads for these, so that the servers, not the client, are the limit;
#   each figure comes with the server's CPU use meanwhile (100% is one core);
#   - load: 100 connections from seven addresses for LOAD_SECONDS (60) a round with wrk, each
#     cycling through the photos page (a saved copy of Pelmo's for nginx), a thumbnail and a 1 MB
#     download: requests a second, errors (socket errors and non-2xx replies), the servers' CPU use
#     and largest resident memory;
#   - FTP: MB/s of one RETR of a 1 GB movie with curl, against vsftpd (anonymous, read-only,
#     otherwise its defaults), the servers' peak memory during it and Pelmo's sendfile calls (both
#     send a file with one blocking sendfile, Pelmo from a thread of the data connection's own;
#     vsftpd's memory is that of the processes under the one this script started);
#   - FTP under load: 10 sessions at once, each from a loopback address of its own, each
#     downloading the 64 MB photo twice: failed downloads and Pelmo's memory meanwhile.
# The peers run as an operator who cares would set them up: nginx with sendfile, tcp_nopush and an
# open-file cache, vsftpd as installed. nginx has one worker, as Pelmo's web server is one run
# loop: one event loop against one. Both servers run on the same cores
# (BENCH_CORES), wrk and curl on others (LOAD_CORES); rounds alternate which server goes first,
# at least five of them (RUNS), and every figure is the median with its range.
#   bench/compare-sharing-servers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
seconds=${SECONDS_PER_RUN:-5}
load_seconds=${LOAD_SECONDS:-60}
threads=${WRK_THREADS:-4}
nginx=/usr/sbin/nginx
vsftpd=/usr/sbin/vsftpd
wrk=/usr/bin/wrk
curl=/usr/bin/curl

if [[ ! -x $nginx || ! -x $vsftpd || ! -x $wrk || ! -x $curl || ! -x /usr/bin/strace ]]; then
  install_bench_packages
fi

build=$bench_build
build_bench "$build" SharingServerTool bundle
tool="$build/bench/SharingServerTool"

work=$(mktemp -d)
chmod 755 "$work"
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
four_addresses="$work/source-addresses.so"
cc -shared -fPIC -O2 -o "$four_addresses" bench/Support/source-addresses.c -ldl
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

# Pelmo, with the places every browser gets (16 connections of each address, 64 in all)
taskset -c "$bench_cores" "$tool" "$work/home" 0 0 > "$work/pelmo.out" 2> "$work/pelmo.err" &
pids+=($!)
pelmo_pid=$!
for _ in $(seq 50); do grep -q '^address' "$work/pelmo.out" 2>/dev/null && break; sleep 0.1; done
web_port=$(awk '/^web/ { print $2 }' "$work/pelmo.out")
ftp_port=$(awk '/^ftp/ { print $2 }' "$work/pelmo.out")

# nginx, one worker, files sent with sendfile and kept open between requests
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
  open_file_cache max=1000 inactive=60s;
  open_file_cache_valid 60s;
  open_file_cache_errors on;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server { listen 127.0.0.1:$nginx_port; root $docs; }
}
CONF
taskset -c "$bench_cores" "$nginx" -c "$work/nginx/nginx.conf" &
pids+=($!)

# vsftpd, anonymous and read-only, otherwise as installed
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
taskset -c "$bench_cores" "$vsftpd" "$work/vsftpd.conf" &
pids+=($!)
vsftpd_pid=$!
sleep 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Runs wrk against url $3 and records in series $2 its requests a second ($1 "req/s") or MB a
# second ($1 "MB/s"), and in series $2-cpu the CPU use of process $4 (% of one core) meanwhile.
# Then wrk's options.
wrk_with_cpu() {
  local measure=$1 series=$2 url=$3 process=$4 before after figure
  shift 4
  before=$(cpu_ticks "$process")
  figure=$(on_load_cores "$wrk" -t"$threads" -d"${seconds}s" "$@" "$url" | awk -v measure="$measure" '
    /Requests\/sec/ { requests = $2 }
    /Transfer\/sec/ { v = $2; u = substr(v, length(v) - 1); n = v + 0
      if (u == "GB") n *= 1024; else if (u == "KB") n /= 1024
      megabytes = n }
    END { print (measure == "MB/s" ? megabytes : requests) }')
  after=$(cpu_ticks "$process")
  record "$series" "$figure"
  record "$series-cpu" "$(((after - before) * 100 / $(getconf CLK_TCK) / seconds))"
}
ftp_speed() { on_load_cores "$curl" -s -o /dev/null -w '%{speed_download}\n' "$1" | awk '{ print $1 / 1048576 }'; }
peak_kb() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }
# Process $1 and every process under it: the vsftpd this script started and the sessions it forks,
# never another vsftpd on the machine.
process_tree() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do process_tree "$child"; done
}

# FTP under load: prints the failed downloads and the largest resident size of process $2 (kB).
# Each session comes from an address of its own: the server gives one address 4 sessions.
ftp_load() {
  local port=$1 pid=$2 sessions=10 size=$((64 * 1024 * 1024)) clients=() errors=0
  ( while sleep 0.05; do awk '/VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true; done ) > "$work/load.rss" &
  local watcher=$!
  for i in $(seq "$sessions"); do
    on_load_cores "$curl" -s --interface "127.0.0.$((10 + i))" -o /dev/null -o /dev/null -w '%{size_download}\n' \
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
pelmo_thumbnails() {
  wrk_with_cpu req/s "thumb$1.pelmo" "http://127.0.0.1:$web_port/Photos/1/thumbnail.raw" "$pelmo_pid" -c"$1"
}
nginx_thumbnails() {
  wrk_with_cpu req/s "thumb$1.nginx" "http://127.0.0.1:$nginx_port/Photos/1/thumbnail.bmp" "$nginx_worker" -c"$1"
}
pelmo_originals() {
  wrk_with_cpu MB/s orig.pelmo "http://127.0.0.1:$web_port/Photos/1/original.jpg" "$pelmo_pid" -c4
}
nginx_originals() {
  wrk_with_cpu MB/s orig.nginx "http://127.0.0.1:$nginx_port/Photos/1/original.jpg" "$nginx_worker" -c4
}
pelmo_ftp() { record ftp.pelmo "$(ftp_speed "ftp://127.0.0.1:$ftp_port/Videos/2.mov")"; }
vsftpd_ftp() {
  # vsftpd forks a session per client: watch the largest of its processes during the download.
  ( while sleep 0.05; do for p in $(process_tree "$vsftpd_pid"); do peak_kb "$p" 2>/dev/null || true; done; done ) >> "$work/vsftpd.rss" &
  local watcher=$!
  record ftp.vsftpd "$(ftp_speed "ftp://127.0.0.1:$vsftpd_port/Videos/2/original.mov")"
  kill "$watcher" 2>/dev/null || true; wait "$watcher" 2>/dev/null || true
}
# Runs commands $1 and $2 once a round each, $1 first in even rounds and $2 first in odd ones.
alternate() {
  local round
  for ((round = 0; round < runs; round++)); do
    if ((round % 2 == 0)); then "$1"; "$2"; else "$2"; "$1"; fi
  done
}
thumbnails16_pelmo() { pelmo_thumbnails 16; }
thumbnails16_nginx() { nginx_thumbnails 16; }
# 64 connections from four addresses, 16 from each, as four browsers would open them.
thumbnails64_pelmo() { LD_PRELOAD="$four_addresses" SOURCE_ADDRESSES=4 pelmo_thumbnails 64; }
thumbnails64_nginx() { LD_PRELOAD="$four_addresses" SOURCE_ADDRESSES=4 nginx_thumbnails 64; }

alternate thumbnails16_pelmo thumbnails16_nginx
alternate thumbnails64_pelmo thumbnails64_nginx
alternate pelmo_originals nginx_originals
pelmo_before=$(peak_kb "$pelmo_pid")
alternate pelmo_ftp vsftpd_ftp
pelmo_after=$(peak_kb "$pelmo_pid")
read -r ftp_load_errors ftp_load_rss < <(ftp_load "$ftp_port" "$pelmo_pid")
# One more download, untimed, with Pelmo's sendfile calls counted.
sendfile_calls() {
  /usr/bin/strace -f -e trace=sendfile -c -o "$work/strace.$1" -p "$2" 2>/dev/null &
  local tracer=$!
  sleep 1
  ftp_speed "$3" >/dev/null
  kill -INT "$tracer"; wait "$tracer" 2>/dev/null || true
  awk '$NF == "sendfile" { print $4 }' "$work/strace.$1"
}
pelmo_sendfiles=$(sendfile_calls pelmo "$pelmo_pid" "ftp://127.0.0.1:$ftp_port/Videos/2.mov")

# Load: the same mix on both web servers, in alternating rounds.
"$curl" -s -o "$docs/photos.html" "http://127.0.0.1:$web_port/photos"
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
# Resident kB of process $1: all of it, and its own memory alone (anonymous pages: neither the
# program nor the libraries it maps, which other processes share).
rss_kb() { awk '/VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
anon_kb() { awk '/RssAnon/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
load_rate() { awk '/Requests\/sec/ { print $2 }' "$1"; }
load_errors() {
  awk '/Socket errors/ { gsub(",", ""); n += $4 + $6 + $8 + $10 } /Non-2xx/ { n += $NF } END { print n + 0 }' "$1"
}
# One round of the mixed load on server $1 (pelmo or nginx) at url $2, process $3: its requests a
# second, errors, largest resident size (kB) and CPU use (% of one core) go to series load.$1*.
load() {
  ( while sleep 0.2; do echo "$(rss_kb "$3") $(anon_kb "$3")"; done ) > "$work/load.$1.rss" &
  local watcher=$! before after
  before=$(cpu_ticks "$3")
  LD_PRELOAD="$four_addresses" SOURCE_ADDRESSES=7 on_load_cores "$wrk" -t2 -c100 -d"${load_seconds}s" --timeout 10s \
    -s "$work/mix.$1.lua" "$2" > "$work/load.$1"
  after=$(cpu_ticks "$3")
  kill "$watcher" 2>/dev/null || true; wait "$watcher" 2>/dev/null || true
  record "load.$1" "$(load_rate "$work/load.$1")"
  record "load.$1-errors" "$(load_errors "$work/load.$1")"
  record "load.$1-rss" "$(awk '{ print $1 }' "$work/load.$1.rss" | sort -g | tail -1)"
  record "load.$1-anon" "$(awk '{ print $2 }' "$work/load.$1.rss" | sort -g | tail -1)"
  record "load.$1-cpu" "$(((after - before) * 100 / $(getconf CLK_TCK) / load_seconds))"
}
pelmo_load() { load pelmo "http://127.0.0.1:$web_port" "$pelmo_pid"; }
nginx_load() { load nginx "http://127.0.0.1:$nginx_port" "$nginx_worker"; }
alternate pelmo_load nginx_load
total_of() { awk '{ n += $1 } END { print n + 0 }' "$work/series/$1"; }
vsftpd_peak=$(sort -g "$work/vsftpd.rss" | tail -1)

# Prints one line: label $1, unit $2, Pelmo's and nginx's series.
compare() {
  printf '%-17s Pelmo %s %s (CPU %s%%)   nginx %s %s (CPU %s%%)   ratio %s\n' \
    "$1" "$(spread_of "$3")" "$2" "$(median_of "$3-cpu")" "$(spread_of "$4")" "$2" "$(median_of "$4-cpu")" \
    "$(ratio_spread "$3" "$4")"
}
print_peer_versions "$nginx" "$vsftpd" "$wrk" "$curl"
echo "per unit of work: a thumbnail GET (Pelmo: a read and one write of head and image from memory;" \
  "nginx: a writev of the head and a sendfile from open_file_cache, corked); an FTP RETR with one sendfile"
echo "servers on cores $bench_cores, wrk and curl on $load_cores; wrk with $threads threads," \
  "median (range) of $runs alternating rounds of ${seconds} s; load $(load_now)"
"$curl" -s "http://127.0.0.1:$web_port/Photos/1/thumbnail.raw" | cmp -s - "$docs/Photos/1/thumbnail.bmp" &&
  echo "thumbnail bodies byte-identical" || echo "thumbnail bodies DIFFER"
compare "thumbnails, 16" "req/s" thumb16.pelmo thumb16.nginx
compare "thumbnails, 64" "req/s" thumb64.pelmo thumb64.nginx
compare "originals" "MB/s" orig.pelmo orig.nginx
printf 'FTP RETR 1GB Pelmo %s MB/s    vsftpd %s MB/s    ratio %s   Pelmo sendfile calls %s\n' \
  "$(spread_of ftp.pelmo)" "$(spread_of ftp.vsftpd)" "$(ratio_spread ftp.pelmo ftp.vsftpd)" "${pelmo_sendfiles:-?}"
printf 'load 100 conn, %s s a round: Pelmo %s req/s (CPU %s%%)   nginx %s req/s (CPU %s%%)   ratio %s   errors in all rounds Pelmo %d, nginx %d\n' \
  "$load_seconds" "$(spread_of load.pelmo 0)" "$(median_of load.pelmo-cpu)" "$(spread_of load.nginx 0)" \
  "$(median_of load.nginx-cpu)" "$(ratio_spread load.pelmo load.nginx)" "$(total_of load.pelmo-errors)" \
  "$(total_of load.nginx-errors)"
printf 'load memory  Pelmo %s kB resident at most (its own, anonymous: %s kB), nginx worker %s kB (%s kB)\n' \
  "$(spread_of load.pelmo-rss 0)" "$(spread_of load.pelmo-anon 0)" "$(spread_of load.nginx-rss 0)" \
  "$(spread_of load.nginx-anon 0)"
printf 'peak memory  Pelmo %7d kB before the 1 GB downloads, %d kB after; vsftpd session %d kB\n' \
  "$pelmo_before" "$pelmo_after" "$vsftpd_peak"
printf 'FTP load     Pelmo, 10 sessions x 2 downloads of 64 MB: %d failed, at most %d kB resident\n' \
  "$ftp_load_errors" "$ftp_load_rss"
