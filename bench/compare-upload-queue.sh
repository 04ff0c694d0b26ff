#!/usr/bin/env bash
# The upload queue beside its peers, each figure the best of three runs:
#   6 photos x 4 services posted to a loopback sink that answers each after 200 ms, by the queue
#   (two jobs at a time) and by curl --parallel --parallel-max 2 sending the same 24 bodies;
#   the CPU time of a 5 s hold of two jobs; the time from a stop to the queue's word that it stopped;
#   a mail's five 12-megapixel photos prepared as the share screen does and by ImageMagick's
#   convert -quality 50 on the same files.
# Usage: bench/compare-upload-queue.sh BUILD_DIR (a -DPELMO_BENCH=ON build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?build folder}"
tool="$build/bench/UploadQueueTool"
work=$(mktemp -d)
python3 "$here/Support/upload-sink.py" > "$work/port" &
sink=$!
trap 'kill $sink; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done
url="http://127.0.0.1:$(head -1 "$work/port")/slow/200"

best() { sort -n | head -1; }

queue=$(for _ in 1 2 3; do "$tool" queue "$url" 6 4; done | best)
python3 -c "
from PIL import Image
Image.new('RGB', (640, 480), (77, 128, 179)).save('$work/photo.jpg', quality=50)"
curl_time=$(for _ in 1 2 3; do
  start=$(date +%s.%N)
  args=()
  for _ in $(seq 24); do args+=(--data-binary "@$work/photo.jpg" "$url" -o /dev/null); done
  curl -s --parallel --parallel-max 2 "${args[@]}"
  echo "$(date +%s.%N) - $start" | bc
done | best)
hold=$("$tool" hold 5)
stop=$(for _ in 1 2 3; do "$tool" stop "$url"; done | best)

for i in 1 2 3 4 5; do
  python3 -c "
from PIL import Image
import random
random.seed($i)
picture = Image.effect_noise((4000, 3000), 40).convert('RGB')
picture.save('$work/big$i.jpg', quality=90)"
done
mail=$(for _ in 1 2 3; do "$tool" mail "$work"/big*.jpg; done | best)
convert_time=$(for _ in 1 2 3; do
  start=$(date +%s.%N)
  for f in "$work"/big*.jpg; do convert "$f" -quality 50 "$work/out.jpg"; done
  echo "$(date +%s.%N) - $start" | bc
done | best)

printf "queue 6x4 at 200 ms: %s s, curl --parallel-max 2: %s s, ratio %.2f\n" "$queue" "$curl_time" \
  "$(echo "$queue / $curl_time" | bc -l)"
printf "CPU during a 5 s hold: %s s\n" "$hold"
printf "stop to requestDidCancel: %s s\n" "$stop"
printf "mail of five 12 MP photos: %s s, convert -quality 50: %s s, ratio %.2f\n" "$mail" "$convert_time" \
  "$(echo "$mail / $convert_time" | bc -l)"
