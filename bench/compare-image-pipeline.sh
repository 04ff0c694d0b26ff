#!/usr/bin/env bash
# Times a new photo's save work -- from a 12-megapixel JPEG, the medium image (fitted into
# 427 x 320, quality 100) and the 128 x 128 packed-RGB thumbnail -- in Pelmo, vipsthumbnail and
# ImageMagick in one run, and prints Pelmo's time as a ratio to each (below 1.0: Pelmo is faster)
# and to the floor: libjpeg-turbo's djpeg decoding the same file at 1/8 scale, the least any of
# them must do. Every peer does the work Pelmo does, once per photo:
#   - vipsthumbnail pays 50-60 ms to start and one process per output size, so it runs over a
#     batch of BATCH copies of the photo, the medium image from each photo and the thumbnail from
#     each medium image (one decode of the photo, as in Pelmo), and counts per photo;
#   - ImageMagick makes both outputs from one decode with Pelmo's bilinear filter (its Triangle),
#     once without and once with the size hint that lets its JPEG reader reduce while decoding as
#     Pelmo's does (the fair one); vipsthumbnail offers no choice of filter and keeps its own.
# Pelmo, ImageMagick and djpeg run as a fresh process per photo, all on the same cores, in
# alternating rounds (RUNS, at least five); medians and ranges count.
#   bench/compare-image-pipeline.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
batch=${BATCH:-16}
vipsthumbnail=/usr/bin/vipsthumbnail
djpeg=/usr/bin/djpeg

if [[ ! -x $vipsthumbnail || ! -x $convert || ! -x $djpeg ]]; then
  install_bench_packages
fi

build=$bench_build
build_bench "$build" PhotoPipelineTool
tool="$build/bench/PhotoPipelineTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 15)
pin_to_bench_cores
photo=${1:-$work/photo.jpg}
[[ -f "$photo" ]] || "$tool" --make-photo "$photo" 4000 3000
mkdir -p "$work/pelmo" "$work/vips" "$work/magick" "$work/magick-hint"
for ((n = 0; n < batch; n++)); do ln -sf "$photo" "$work/vips/$n.jpg"; done

pelmo() { "$tool" "$photo" "$work/pelmo" 1; }
# A batch in two processes: every photo's medium image, then every medium image's thumbnail.
vips_batch() {
  "$vipsthumbnail" "$work"/vips/[0-9]*.jpg -s 427x320 -o '%s-medium.jpg[Q=100]'
  "$vipsthumbnail" "$work"/vips/*-medium.jpg -s '128x128!' -o '%s-thumbnail.raw'
}
magick() {
  "$convert" "$photo" -filter Triangle -auto-orient \( +clone -resize 427x320 -quality 100 -write "$work/magick/medium.jpg" +delete \) \
    -resize '128x128!' -depth 8 "rgb:$work/magick/thumbnail.raw"
}
# ImageMagick told the size it needs, so that its JPEG reader reduces while decoding too.
magick_hint() {
  "$convert" -define jpeg:size=854x640 "$photo" -filter Triangle -auto-orient \
    \( +clone -resize 427x320 -quality 100 -write "$work/magick-hint/medium.jpg" +delete \) \
    -resize '128x128!' -depth 8 "rgb:$work/magick-hint/thumbnail.raw"
}

# The floor: decoding the photo at 1/8 scale, which every reducing reader does first.
floor() { "$djpeg" -scale 1/8 -outfile /dev/null "$photo"; }

report() {
  rm -rf "$work/series"
  timed_rounds pelmo vips_batch magick magick_hint floor
  awk -v n="$batch" '{ print $1 / n }' "$work/series/vips_batch" > "$work/series/vips"
  echo "$1"
  echo "  Pelmo                               $(spread_of pelmo) ms   ratio to the floor $(ratio_spread pelmo floor)"
  echo "  vipsthumbnail, per photo of $batch     $(spread_of vips) ms   ratio $(ratio_spread pelmo vips)"
  echo "  ImageMagick convert                 $(spread_of magick) ms   ratio $(ratio_spread pelmo magick)"
  echo "  ImageMagick with size hint (fair)   $(spread_of magick_hint) ms   ratio $(ratio_spread pelmo magick_hint)"
  echo "  floor: djpeg -scale 1/8             $(spread_of floor) ms"
}

pelmo && vips_batch && magick && magick_hint
for output in pelmo/thumbnail.raw vips/0-medium-thumbnail.raw magick/thumbnail.raw magick-hint/thumbnail.raw; do
  [[ $(stat -c %s "$work/$output") == 49152 ]] || { echo "$output is no 128 x 128 RGB thumbnail"; exit 1; }
done
print_peer_versions "$vipsthumbnail" "$convert" "$djpeg"
echo "per unit of work, each side: decode the photo (reduced where it can), fit the medium image and encode it, squeeze the raw thumbnail"
"$identify" -format 'medium image: Pelmo %wx%h' "$work/pelmo/medium.jpg"
"$identify" -format ', vipsthumbnail %wx%h' "$work/vips/0-medium.jpg"
"$identify" -format ', ImageMagick %wx%h\n' "$work/magick/medium.jpg"
echo "photo: $("$identify" -format '%wx%h' "$photo"), cores $bench_cores, median (range) of $runs alternating rounds," \
  "wall time; load $(load_now)"
report "each program with its default threads (cores $bench_cores):"
OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1 report "every program on one thread:"
