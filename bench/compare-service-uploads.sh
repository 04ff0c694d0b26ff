#!/usr/bin/env bash
# Times the share screens' uploads against curl on loopback, in one run, into the same sink (which
# reads and drops every byte), and prints Pelmo's throughput as a ratio to curl's (above 1.0:
# Pelmo is faster) with each program's peak memory:
#   - the Facebook video body of a SIZE_MB movie (default 1024) streamed from its file, against
#     `curl -F` posting the same file; peak memory is also given for a movie a tenth that size,
#     which should be the same;
#   - a YOUTUBE_MB movie (default 100) as a resumable upload in 500,000-byte pieces, against curl
#     sending the same pieces one PUT after the other.
# Every figure is the median of RUNS runs.
#   bench/compare-service-uploads.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
runs=${RUNS:-3}
size_mb=${SIZE_MB:-1024}
youtube_mb=${YOUTUBE_MB:-100}

build=build/bench
build_bench "$build" ServiceUploadTool
tool="$PWD/$build/bench/ServiceUploadTool"

work=$(mktemp -d)
sink_pid=""
cleanup() {
  [[ -n "$sink_pid" ]] && kill "$sink_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home/Documents" "$work/home/Library" "$work/home/tmp"

python3 bench/Support/upload-sink.py > "$work/port" &
sink_pid=$!
for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done
sink="http://127.0.0.1:$(head -1 "$work/port")"

head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/movie.mov"
head -c $((size_mb * 1024 * 1024 / 10)) /dev/urandom > "$work/tenth.mov"
head -c $((youtube_mb * 1024 * 1024)) /dev/urandom > "$work/youtube.mov"

# Seconds and peak kilobytes of one run of the command, as "SECONDS KB".
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; return 1; }
  cat "$work/time"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
runs_of() { for _ in $(seq "$runs"); do measure "$@"; done; }

curl_pieces() {
  local movie=$1 total offset=0 piece=500000
  total=$(stat -c %s "$movie")
  curl -s -X POST -H "Content-Type: application/atom+xml" --data "<entry/>" "$sink/resumable" >/dev/null
  while (( offset < total )); do
    local last=$(( offset + piece - 1 < total - 1 ? offset + piece - 1 : total - 1 ))
    tail -c +$((offset + 1)) "$movie" | head -c $((last - offset + 1)) |
      curl -s -X PUT -H "Content-Range: bytes $offset-$last/$total" --data-binary @- "$sink/session" >/dev/null
    offset=$((last + 1))
  done
}
export -f curl_pieces
export sink

pelmo_fb=$(runs_of "$tool" "$work/home" facebook "$sink/video" "$work/movie.mov")
curl_fb=$(runs_of curl -s -F "title=bench" -F "video=@$work/movie.mov;type=video/wmv" "$sink/video")
pelmo_tenth=$(runs_of "$tool" "$work/home" facebook "$sink/video" "$work/tenth.mov")
pelmo_yt=$(runs_of "$tool" "$work/home" youtube "$sink" "$work/youtube.mov")
curl_yt=$(runs_of bash -c "curl_pieces $work/youtube.mov")

ratio() { awk -v p="$1" -v c="$2" 'BEGIN { printf "%.2f", c / p }'; }
pfb=$(echo "$pelmo_fb" | awk '{ print $1 }' | median); cfb=$(echo "$curl_fb" | awk '{ print $1 }' | median)
pyt=$(echo "$pelmo_yt" | awk '{ print $1 }' | median); cyt=$(echo "$curl_yt" | awk '{ print $1 }' | median)
echo "Facebook body, ${size_mb} MB: Pelmo ${pfb} s, curl -F ${cfb} s, ratio $(ratio "$pfb" "$cfb")"
echo "  peak memory: Pelmo $(echo "$pelmo_fb" | awk '{ print $2 }' | median) KB" \
  "(movie a tenth the size: $(echo "$pelmo_tenth" | awk '{ print $2 }' | median) KB)," \
  "curl $(echo "$curl_fb" | awk '{ print $2 }' | median) KB"
echo "YouTube pieces, ${youtube_mb} MB: Pelmo ${pyt} s, curl ${cyt} s, ratio $(ratio "$pyt" "$cyt")"
