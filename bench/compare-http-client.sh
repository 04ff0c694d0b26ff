#!/usr/bin/env bash
# Times Pelmo's HTTP request client against curl on loopback, in one run, from the same nginx
# (one worker), and prints Pelmo's figure as a ratio to curl's (above 1.0: Pelmo is faster):
#   - download: one 200 MB file straight to disk;
#   - keep-alive: 1,000 small requests one after the other, each program in one process reusing
#     its connection and writing every answer to its standard output (the same sink for both).
# Both clients run on the same cores, nginx on others, in alternating rounds (RUNS, at least
# five); medians and ranges count.
# Then the peak memory of Pelmo's client taking a gzip bomb (250 KB inflating to 250 MB) into
# memory, which it must refuse within its in-memory limit.
#   bench/compare-http-client.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
nginx=/usr/sbin/nginx
curl=/usr/bin/curl

if [[ ! -x $nginx || ! -x $curl ]]; then
  install_bench_packages
fi

build=$bench_build
build_bench "$build" HTTPRequestTool
tool="$build/bench/HTTPRequestTool"

work=$(mktemp -d)
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
# nginx's workers read the files as another user.
chmod 755 "$work"
nginx_pid=""
cleanup() {
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/home/Documents" "$work/home/Library" "$work/home/tmp"
head -c $((200 * 1024 * 1024)) /dev/urandom > "$work/www/large.bin"
printf 'small answer\n' > "$work/www/small.txt"
head -c $((250 * 1024 * 1024)) /dev/zero | gzip -9 > "$work/www/bomb"
chmod -R a+rX "$work/www"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
  keepalive_requests 100000;
  sendfile on;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    location = /bomb { add_header Content-Encoding gzip; }
  }
}
CONF
taskset -c "$load_cores" "$nginx" -p "$work" -e "$work/error.log" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do "$curl" -sf -o /dev/null "http://127.0.0.1:$port/small.txt" && break; sleep 0.1; done

base="http://127.0.0.1:$port"
# Both sides write every answer to their standard output, which each run sends to /dev/null once.
for ((i = 0; i < 1000; i++)); do printf 'url = "%s/small.txt"\n' "$base"; done > "$work/curl-requests"

pelmo_download() { on_bench_cores "$tool" "$work/home" download "$base/large.bin" "$work/pelmo.bin"; }
curl_download() { on_bench_cores "$curl" -sf -o "$work/curl.bin" "$base/large.bin"; }
pelmo_requests() { on_bench_cores "$tool" "$work/home" requests "$base/small.txt" 1000; }
curl_requests() { on_bench_cores "$curl" -sf -K "$work/curl-requests"; }

print_peer_versions "$curl" "$nginx"
echo "per unit of work, each side: start, connect, then either one 200 MB GET to disk or 1000 small GETs on one connection, each answer written to standard output (/dev/null)"
timed_rounds pelmo_download curl_download
cmp "$work/pelmo.bin" "$work/www/large.bin"
cmp "$work/curl.bin" "$work/www/large.bin"
timed_rounds pelmo_requests curl_requests

echo "clients on cores $bench_cores, nginx on $load_cores, median (range) of $runs alternating rounds; load $(load_now)"
echo "download 200 MB: pelmo $(spread_of pelmo_download) ms, curl $(spread_of curl_download) ms," \
  "ratio $(ratio_spread curl_download pelmo_download)"
echo "1000 keep-alive requests: pelmo $(spread_of pelmo_requests) ms, curl $(spread_of curl_requests) ms," \
  "ratio $(ratio_spread curl_requests pelmo_requests)"
echo "gzip bomb into memory: peak $("$tool" "$work/home" memory "$base/bomb" -)"
