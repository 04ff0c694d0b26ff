#!/usr/bin/env bash
# Times the share screens' uploads against curl on loopback, in one run, into the same sink (which
# reads and drops every byte), and prints Pelmo's time over curl's (below 1.0: Pelmo is faster)
# with each program's peak memory:
#   - the Facebook video body of a SIZE_MB movie (default 1024) streamed from its file, against
#     `curl -F` posting the same fields and file; peak memory is also given for a movie a tenth
#     that size, which should be the same;
#   - a YOUTUBE_MB movie (default 100) as a resumable upload in 500,000-byte pieces, against one
#     curl sending the same opening POST and the same pieces one PUT after the other on one
#     connection;
#   - the same movie through the TwitVid upload form, against `curl -F` posting the same fields.
# Neither side asks the sink to confirm with 100 Continue before the body. Both clients run on the
# same cores, the sink on others, in alternating rounds (RUNS, at least five); medians and ranges.
#   bench/compare-service-uploads.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
size_mb=${SIZE_MB:-1024}
youtube_mb=${YOUTUBE_MB:-100}
curl=/usr/bin/curl
piece=500000

[[ -x $curl && -x /usr/bin/time ]] || install_bench_packages

build=$bench_build
build_bench "$build" ServiceUploadTool
tool="$build/bench/ServiceUploadTool"

work=$(mktemp -d)
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
start_upload_sink
mkdir -p "$work/home/Documents" "$work/home/Library" "$work/home/tmp" "$work/pieces"

head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/movie.mov"
head -c $((size_mb * 1024 * 1024 / 10)) /dev/urandom > "$work/tenth.mov"
head -c $((youtube_mb * 1024 * 1024)) /dev/urandom > "$work/youtube.mov"
split -b $piece -d -a 5 "$work/youtube.mov" "$work/pieces/"

# curl's side of the resumable upload: the session's POST, then every piece on the same connection.
youtube_total=$(stat -c %s "$work/youtube.mov")
{
  printf 'url = "%s/resumable"\ndata = "<entry/>"\nheader = "Content-Type: application/atom+xml; charset=UTF-8"\n' "$sink"
  printf 'output = "/dev/null"\n'
  offset=0
  for file in "$work"/pieces/*; do
    size=$(stat -c %s "$file")
    printf 'next\nurl = "%s/session"\nrequest = "PUT"\nupload-file = "%s"\n' "$sink" "$file"
    printf 'header = "Content-Type: video/quicktime"\nheader = "Content-Range: bytes %d-%d/%d"\n' \
      "$offset" $((offset + size - 1)) "$youtube_total"
    printf 'header = "Expect:"\noutput = "/dev/null"\n'
    offset=$((offset + size))
  done
} > "$work/youtube-requests"

# Pelmo's Facebook form carries these fields before the movie; curl sends the same.
facebook_fields=(-F title=bench -F method=facebook.video.upload -F api_key=key -F v=1.0 -F format=XML
  -F session_key=session -F call_id=1765000000.123456 -F ss=1 -F sig=0123456789abcdef0123456789abcdef)

# Each side's peak kilobytes go beside its times.
peak() {
  local series=$1
  shift
  on_bench_cores /usr/bin/time -f %M -a -o "$work/series/$series.kb" "$@"
}
pelmo_facebook() { peak pelmo_facebook "$tool" "$work/home" facebook "$sink/video" "$work/movie.mov"; }
curl_facebook() {
  peak curl_facebook "$curl" -sf -o /dev/null -H "Expect:" -H "User-Agent: FacebookConnect" "${facebook_fields[@]}" \
    -F "video=@$work/movie.mov;filename=somefilename.wmv;type=video/wmv" "$sink/video"
}
pelmo_youtube() { on_bench_cores "$tool" "$work/home" youtube "$sink" "$work/youtube.mov"; }
curl_youtube() { on_bench_cores "$curl" -sf -K "$work/youtube-requests"; }
pelmo_twitvid() { on_bench_cores "$tool" "$work/home" twitvid "$sink" "$work/youtube.mov"; }
curl_twitvid() {
  on_bench_cores "$curl" -sf -o /dev/null -H "Expect:" -F token= -F message=bench -F realtime=0 \
    -F "media=@$work/youtube.mov;type=video/quicktime" "$sink/uploadAndPost"
}

print_peer_versions "$curl"
echo "per unit of work, each side: start, connect, then the Facebook form (9 fields, ${size_mb} MB movie from its file);" \
  "or one POST and $(ls "$work/pieces" | wc -l) PUTs of 500,000 bytes on one connection (${youtube_mb} MB);" \
  "or the TwitVid form (3 fields, ${youtube_mb} MB movie from its file)"
mkdir -p "$work/series"
timed_rounds pelmo_facebook curl_facebook
timed_rounds pelmo_youtube curl_youtube
timed_rounds pelmo_twitvid curl_twitvid
tenth_kb=$(peak pelmo_tenth "$tool" "$work/home" facebook "$sink/video" "$work/tenth.mov" && cat "$work/series/pelmo_tenth.kb")

kb() { sort -g "$work/series/$1.kb" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "clients on cores $bench_cores, sink on $load_cores, median (range) of $runs alternating rounds; load $(load_now)"
echo "Facebook body, ${size_mb} MB: pelmo $(spread_of pelmo_facebook) ms, curl -F $(spread_of curl_facebook) ms," \
  "ratio $(ratio_spread pelmo_facebook curl_facebook)"
echo "  peak memory: pelmo $(kb pelmo_facebook) KB (movie a tenth the size: ${tenth_kb} KB), curl $(kb curl_facebook) KB"
echo "YouTube pieces, ${youtube_mb} MB: pelmo $(spread_of pelmo_youtube) ms, curl $(spread_of curl_youtube) ms," \
  "ratio $(ratio_spread pelmo_youtube curl_youtube)"
echo "TwitVid form, ${youtube_mb} MB: pelmo $(spread_of pelmo_twitvid) ms, curl -F $(spread_of curl_twitvid) ms," \
  "ratio $(ratio_spread pelmo_twitvid curl_twitvid)"
