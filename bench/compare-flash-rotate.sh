#!/usr/bin/env bash
# Times the fill-flash tool's two pixel operations and the rotate tool's quarter turn on a
# 12-megapixel photo against ImageMagick doing the nearest work on the same raw pixels, in one
# run, and prints Pelmo's time as a ratio (below 1.0: Pelmo is faster):
#   lift       medium luminance lift        convert -modulate 120 in HSB
#   equalize   per-channel equalisation     convert -channel RGB -equalize
#   rotate     one clockwise quarter turn   convert -rotate 90
# Both programs read and write the same raw R, G, B, A file and run as fresh processes; the
# median of RUNS runs counts. Pelmo's time for the step alone (no file I/O) is shown beside it.
#   bench/compare-flash-rotate.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
runs=${RUNS:-5}

need_imagemagick

build=build/bench
build_bench "$build" FlashRotateTool PhotoPipelineTool
tool="$PWD/$build/bench/FlashRotateTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${1:-$work/photo.jpg}
raw="$work/photo.rgba"
photo_as_rgba "$build" "$photo" "$raw"

pelmo() { "$tool" "$1" "$width" "$height" "$raw" "$work/pelmo.rgba"; }
magick() { convert -size "$size" -depth 8 "rgba:$raw" "$@" "rgba:$work/magick.rgba"; }
lift() { pelmo lift; }
equalize() { pelmo equalize; }
rotate() { pelmo rotate; }
magick_lift() { magick -define modulate:colorspace=HSB -modulate 120,100,100; }
magick_equalize() { magick -channel RGB -equalize; }
magick_rotate() { magick -rotate 90; }
# The step alone, from the tool's own report, in milliseconds.
step_ms() { pelmo "$1" | awk '{ print $2 }'; }

source bench/Support/timing.sh

echo "Fill flash and rotate on $size (median of $runs runs, whole processes with raw RGBA I/O)"
for step in lift equalize rotate; do
  p=$(median_ms "$step")
  m=$(median_ms "magick_$step")
  printf '  %-9s Pelmo %8s ms (step alone %s ms)   ImageMagick %8s ms   ratio %s\n' \
    "$step" "$p" "$(step_ms "$step")" "$m" "$(ratio "$p" "$m")"
done
