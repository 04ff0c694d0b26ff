#!/usr/bin/env bash
# Times the colour splash's full-size apply of 20 strokes on a 12-megapixel photo against
# ImageMagick compositing the photo over its grey copy through the same strokes' full-size mask,
# in one run, and prints Pelmo's time as a ratio (below 1.0: Pelmo is faster). Both read and
# write the same raw R, G, B, A file and run as fresh processes; the median of RUNS runs counts,
# and the apply alone (no file I/O, no GL start) is shown beside it. The mask is made once,
# untimed, from Pelmo's own stamps. Then the frames a second that painting on the screen allows,
# against the screen's 60 Hz timer.
#   bench/compare-splash.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
runs=${RUNS:-5}

need_imagemagick

build=build/bench
build_bench "$build" SplashTool PhotoPipelineTool bundle
tool="$PWD/$build/bench/SplashTool"
use_software_gl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${1:-$work/photo.jpg}
raw="$work/photo.rgba"
photo_as_rgba "$build" "$photo" "$raw"
"$tool" mask "$width" "$height" "$work/mask.gray"

pelmo() { "$tool" apply "$width" "$height" "$raw" "$work/pelmo.rgba"; }
magick() {
  convert -size "$size" -depth 8 "rgba:$raw" -colorspace Gray -colorspace sRGB \
    -size "$size" -depth 8 "rgba:$raw" -size "$size" -depth 8 "gray:$work/mask.gray" \
    -composite -depth 8 "rgba:$work/magick.rgba"
}

source bench/Support/timing.sh

echo "Colour splash apply, 20 strokes on $size (median of $runs runs, whole processes with raw RGBA I/O)"
p=$(median_ms pelmo)
m=$(median_ms magick)
printf '  apply   Pelmo %8s ms (apply alone %s ms)   ImageMagick %8s ms   ratio %s\n' \
  "$p" "$(pelmo | awk '{ print $2 }')" "$m" "$(ratio "$p" "$m")"
fps=$("$tool" paint | awk '{ print $2 }')
printf '  paint   %s frames/s while painting a 320 x 436 canvas   against the 60 Hz timer: ratio %s\n' \
  "$fps" "$(ratio "$fps" 60)"
