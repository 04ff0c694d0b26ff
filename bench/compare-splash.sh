#!/usr/bin/env bash
# Times the colour splash's full-size apply of 20 strokes on a 12-megapixel photo against
# ImageMagick compositing the photo over its grey copy through the same strokes' full-size mask,
# in one run, and prints Pelmo's time as a ratio (below 1.0: Pelmo is faster). Both read and
# write the same raw R, G, B, A file and run as fresh processes on the same cores, in alternating
# rounds (RUNS, at least five); medians and ranges count, and the apply alone (no file I/O, no
# GL start) is shown beside it. The mask is made once,
# untimed, from Pelmo's own stamps. Then the frames a second that painting on the screen allows,
# against the screen's 60 Hz timer.
#   bench/compare-splash.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
need_imagemagick

build=$bench_build
build_bench "$build" SplashTool PhotoPipelineTool bundle
tool="$build/bench/SplashTool"
use_software_gl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
pin_to_bench_cores
photo=${1:-$work/photo.jpg}
raw="$work/photo.rgba"
photo_as_rgba "$build" "$photo" "$raw"
"$tool" mask "$width" "$height" "$work/mask.gray"

pelmo() { "$tool" apply "$width" "$height" "$raw" "$work/pelmo.rgba"; }
magick() {
  "$convert" -size "$size" -depth 8 "rgba:$raw" -colorspace Gray -colorspace sRGB \
    -size "$size" -depth 8 "rgba:$raw" -size "$size" -depth 8 "gray:$work/mask.gray" \
    -composite -depth 8 "rgba:$work/magick.rgba"
}

print_peer_versions "$convert"
echo "per unit of work, each side: start, read the raw picture, grey a copy, blend the two through the strokes, write the raw result"
timed_rounds pelmo magick
for ((i = 0; i < runs; i++)); do record alone "$(pelmo | awk '{ print $2 }')"; done
echo "Colour splash apply, 20 strokes on $size, cores $bench_cores, median (range) of $runs alternating rounds," \
  "whole processes with raw RGBA I/O; load $(load_now)"
printf '  apply   Pelmo %s ms (apply alone %s ms)   ImageMagick %s ms   ratio %s\n' \
  "$(spread_of pelmo)" "$(spread_of alone)" "$(spread_of magick)" "$(ratio_spread pelmo magick)"
fps=$("$tool" paint | awk '{ print $2 }')
printf '  paint   %s frames/s while painting a 320 x 436 canvas   against the 60 Hz timer: ratio %s\n' \
  "$fps" "$(ratio "$fps" 60)"
