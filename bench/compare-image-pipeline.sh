#!/usr/bin/env bash
# Times a new photo's save work -- from a 12-megapixel JPEG, the medium image (fitted into
# 427 x 320, quality 100) and the 128 x 128 packed-RGB thumbnail -- in Pelmo, vipsthumbnail and
# ImageMagick in one run, and prints Pelmo's time as a ratio to each (below 1.0: Pelmo is faster).
# Every program runs as a fresh process on the same file; the median of RUNS runs counts.
#   bench/compare-image-pipeline.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-15}

if ! command -v vipsthumbnail >/dev/null || ! command -v convert >/dev/null; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libvips-tools imagemagick
fi

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMO_TESTS=OFF -DPELMO_BENCH=ON >/dev/null
cmake --build "$build" -j "${PELMO_JOBS:-$(nproc)}" --target PhotoPipelineTool >/dev/null
tool="$PWD/$build/bench/PhotoPipelineTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${1:-$work/photo.jpg}
[[ -f "$photo" ]] || "$tool" --make-photo "$photo" 4000 3000
mkdir -p "$work/pelmo" "$work/vips" "$work/magick" "$work/magick-hint"

pelmo() { "$tool" "$photo" "$work/pelmo" 1; }
vips() {
  vipsthumbnail "$photo" -s 427x320 -o "$work/vips/medium.jpg[Q=100]"
  vipsthumbnail "$photo" -s '128x128!' -o "$work/vips/thumbnail.raw"
}
magick() {
  convert "$photo" -auto-orient \( +clone -resize 427x320 -quality 100 -write "$work/magick/medium.jpg" +delete \) \
    -resize '128x128!' -depth 8 "rgb:$work/magick/thumbnail.raw"
}
# ImageMagick told the size it needs, so that its JPEG reader reduces while decoding too.
magick_hint() {
  convert -define jpeg:size=854x640 "$photo" -auto-orient \
    \( +clone -resize 427x320 -quality 100 -write "$work/magick-hint/medium.jpg" +delete \) \
    -resize '128x128!' -depth 8 "rgb:$work/magick-hint/thumbnail.raw"
}

source bench/Support/timing.sh

report() {
  local label=$1
  local p v m h
  p=$(median_ms pelmo)
  v=$(median_ms vips)
  m=$(median_ms magick)
  h=$(median_ms magick_hint)
  echo "$label"
  echo "  Pelmo                        ${p} ms"
  echo "  vipsthumbnail (two runs)     ${v} ms   ratio $(ratio "$p" "$v")"
  echo "  ImageMagick convert          ${m} ms   ratio $(ratio "$p" "$m")"
  echo "  ImageMagick with size hint   ${h} ms   ratio $(ratio "$p" "$h")"
}

pelmo && vips && magick && magick_hint
for peer in pelmo vips magick magick-hint; do
  [[ $(stat -c %s "$work/$peer/thumbnail.raw") == 49152 ]] || { echo "$peer wrote no 128 x 128 RGB thumbnail"; exit 1; }
done
identify -format 'medium image: Pelmo %wx%h' "$work/pelmo/medium.jpg"
identify -format ', vipsthumbnail %wx%h' "$work/vips/medium.jpg"
identify -format ', ImageMagick %wx%h\n' "$work/magick/medium.jpg"
echo "photo: $(identify -format '%wx%h' "$photo"), $runs runs each, median wall time"
report "each program with its default threads ($(nproc) cores):"
OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1 report "every program on one thread:"
