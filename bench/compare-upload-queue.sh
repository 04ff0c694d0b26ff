#!/usr/bin/env bash
# The upload queue beside its peers, in one run:
#   - 6 photos x 4 services posted to a loopback sink that answers each after 200 ms, by the queue
#     (two jobs at a time) and by curl --parallel --parallel-max 2 sending the same 24 bodies (the
#     queue's own JPEG) to the same address; the queue's time over curl's (below 1.0: the queue is
#     faster);
#   - the CPU time of a 5 s hold of two jobs, and the time from a stop to the queue's word that it
#     stopped;
#   - a mail's five 12-megapixel photos prepared as the share screen does and by ImageMagick's
#     convert -quality 50 on the same files.
# Pelmo and its peer run on the same cores, the sink on others, in alternating rounds (RUNS, at
# least five); every figure is a median with its range.
#   bench/compare-upload-queue.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
curl=/usr/bin/curl

[[ -x $curl ]] || install_bench_packages
need_imagemagick

build=$bench_build
build_bench "$build" UploadQueueTool PhotoPipelineTool
tool="$build/bench/UploadQueueTool"

work=$(mktemp -d)
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
start_upload_sink
url="$sink/slow/200"

"$tool" photo "$work/photo.jpg"
for i in $(seq 24); do
  ((i > 1)) && echo next
  printf 'url = "%s"\ndata-binary = "@%s"\noutput = "/dev/null"\n' "$url" "$work/photo.jpg"
done > "$work/curl-requests"
for i in 1 2 3 4 5; do make_photo_unless_given "$build" "$work/big$i.jpg"; done

pelmo_queue() { on_bench_cores "$tool" queue "$url" 6 4; }
curl_queue() { on_bench_cores "$curl" -sf --no-progress-meter --parallel --parallel-max 2 -K "$work/curl-requests"; }
pelmo_mail() { on_bench_cores "$tool" mail "$work"/big*.jpg; }
convert_mail() { for f in "$work"/big*.jpg; do on_bench_cores "$convert" "$f" -quality 50 "$work/out.jpg"; done; }

print_peer_versions "$curl" "$convert"
echo "per unit of work, queue: one process posting 24 copies of a $(stat -c %s "$work/photo.jpg")-byte JPEG," \
  "two at a time, each answered after 200 ms; curl: one process, the same 24 POSTs, two at a time"
echo "per unit of work, mail: Pelmo decodes each of five 12 MP JPEGs, redraws it upright and encodes it at" \
  "quality 0.5 in one process; convert decodes and encodes each at quality 50, one process a photo"
timed_rounds pelmo_queue curl_queue
timed_rounds pelmo_mail convert_mail
for ((round = 0; round < runs; round++)); do
  record hold "$(on_bench_cores "$tool" hold 5)"
  record stop "$(on_bench_cores "$tool" stop "$url")"
done

echo "pelmo and peers on cores $bench_cores, sink on $load_cores, median (range) of $runs rounds; load $(load_now)"
echo "queue 6x4 at 200 ms: pelmo $(spread_of pelmo_queue) ms, curl --parallel-max 2 $(spread_of curl_queue) ms," \
  "ratio $(ratio_spread pelmo_queue curl_queue)"
echo "CPU during a 5 s hold: $(spread_of hold 4) s"
echo "stop to requestDidCancel: $(spread_of stop 3) ms"
echo "mail of five 12 MP photos: pelmo $(spread_of pelmo_mail) ms, convert -quality 50 $(spread_of convert_mail) ms," \
  "ratio $(ratio_spread pelmo_mail convert_mail)"
