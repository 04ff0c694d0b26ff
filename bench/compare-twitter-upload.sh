#!/usr/bin/env bash
# Times the Twitter photo upload (a 5 MB photo through the TwitPic step of the photo request)
# against curl -F posting the same fields and file to the same TwitPic stand-in, in one run, and
# prints Pelmo's time over curl's (below 1.0: Pelmo is faster), then the delay from the stand-in's
# answer to the job thread's callback. The stand-in starts on the load cores; the tool then moves
# itself, and the curl it starts, onto the benchmark cores. RUNS rounds (at least five) alternate
# which side goes first; medians and ranges.
#   bench/compare-twitter-upload.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
curl=/usr/bin/curl
[[ -x $curl ]] || install_bench_packages

build=$bench_build
build_bench "$build" TwitterPhotoUploadTool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
mkdir -p "$work/home/Documents" "$work/home/Library" "$work/home/tmp"
head -c $((5 * 1024 * 1024)) /dev/urandom > "$work/photo.jpg"

print_peer_versions "$curl"
echo "per unit of work, each side: one TLS connection to the stand-in, one multipart POST of 6 fields" \
  "and the 5 MB photo, then the stand-in's answer; Pelmo on a new job thread of the running tool," \
  "curl in a new process (its start counts against it)"
echo "clients on cores $bench_cores, stand-in on $load_cores, median (range) of $runs alternating rounds"
taskset -c "$load_cores" "$build/bench/TwitterPhotoUploadTool" "$work/home" "$work/photo.jpg" "$runs" "$bench_cores"
echo "load $(load_now)"
