#!/usr/bin/env bash
# Times the fill-flash tool's two pixel operations and the rotate tool's quarter turn on a
# 12-megapixel photo against ImageMagick doing the nearest work on the same raw pixels, in one
# run, and prints Pelmo's time as a ratio (below 1.0: Pelmo is faster):
#   lift       medium luminance lift        convert -modulate 120 in HSB
#   equalize   per-channel equalisation     convert -channel RGB -equalize
#   rotate     one clockwise quarter turn   convert -rotate 90
# Both programs read and write the same raw R, G, B, A file and run as fresh processes on the same
# cores, in alternating rounds (RUNS, at least five); medians and ranges count. Pelmo's time for
# the step alone (no file I/O) is shown beside it.
#   bench/compare-flash-rotate.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
need_imagemagick

build=build/bench
build_bench "$build" FlashRotateTool PhotoPipelineTool
tool="$PWD/$build/bench/FlashRotateTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
pin_to_bench_cores
photo=${1:-$work/photo.jpg}
raw="$work/photo.rgba"
photo_as_rgba "$build" "$photo" "$raw"

pelmo() { "$tool" "$1" "$width" "$height" "$raw" "$work/pelmo.rgba"; }
magick() { "$convert" -size "$size" -depth 8 "rgba:$raw" "$@" "rgba:$work/magick.rgba"; }
lift() { pelmo lift; }
equalize() { pelmo equalize; }
rotate() { pelmo rotate; }
magick_lift() { magick -define modulate:colorspace=HSB -modulate 120,100,100; }
magick_equalize() { magick -channel RGB -equalize; }
magick_rotate() { magick -rotate 90; }
# The step alone, from the tool's own report, in milliseconds.
step_ms() { pelmo "$1" | awk '{ print $2 }'; }

print_peer_versions "$convert"
echo "per unit of work, each side: start, read the raw picture, do the step, write the raw result"
for step in lift equalize rotate; do
  timed_rounds "$step" "magick_$step"
  for ((i = 0; i < runs; i++)); do record "$step-alone" "$(step_ms "$step")"; done
done
echo "Fill flash and rotate on $size, cores $bench_cores, median (range) of $runs alternating rounds," \
  "whole processes with raw RGBA I/O; load $(load_now)"
for step in lift equalize rotate; do
  printf '  %-9s Pelmo %s ms (step alone %s ms)   ImageMagick %s ms   ratio %s\n' \
    "$step" "$(spread_of "$step")" "$(spread_of "$step-alone")" "$(spread_of "magick_$step")" \
    "$(ratio_spread "$step" "magick_$step")"
done
