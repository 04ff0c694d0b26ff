#!/usr/bin/env bash
# Times the fill-flash tool's two pixel operations and the rotate tool's quarter turn on a
# 12-megapixel photo against ImageMagick doing the same work on the same raw pixels, in one run,
# and prints Pelmo's time as a ratio (below 1.0: Pelmo is faster):
#   lift       medium luminance lift        convert -colorspace HSB, the same brightness curve
#              (hue and saturation kept)    through -clut on B alone, -colorspace sRGB
#   equalize   per-channel equalisation     convert -channel RGB -equalize
#   rotate     one clockwise quarter turn   convert -rotate 90
# The lift keeps each pixel's hue and saturation and moves its brightness (the largest channel)
# along a curve that is steepest in the middle tones; ImageMagick gets that curve as a 256-entry
# lookup table made from the same formula, so both sides make the same picture (the outputs'
# PSNR is printed; ImageMagick's HSB round trip is in floating point, Pelmo's in integers).
# Both programs read and write the same raw R, G, B, A file and run as fresh processes on the same
# cores, in alternating rounds (RUNS, at least five); medians and ranges count. Pelmo's time for
# the step alone (no file I/O) is shown beside it.
#   bench/compare-flash-rotate.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
need_imagemagick

build=$bench_build
build_bench "$build" FlashRotateTool PhotoPipelineTool
tool="$build/bench/FlashRotateTool"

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
# The medium lift's brightness curve, value by value, as a 256 x 1 grey lookup table.
awk 'BEGIN { print "P2 256 1 255"
  for (v = 0; v < 256; ++v) { t = v * (256 - v) * (255 - int(v / 4)); print v + int(t / 262144) + int(t / 131072) } }' \
  > "$work/lift-curve.pgm"
magick_lift() { magick -colorspace HSB "$work/lift-curve.pgm" -channel B -clut +channel -colorspace sRGB; }
magick_equalize() { magick -channel RGB -equalize; }
magick_rotate() { magick -rotate 90; }
# The step alone, from the tool's own report, in milliseconds.
step_ms() { pelmo "$1" | awk '{ print $2 }'; }

print_peer_versions "$convert"
echo "per unit of work, each side: start, read the raw picture, do the step, write the raw result"
# How far apart the two sides' last outputs are (PSNR over R, G and B, dB; "inf": identical).
psnr() {
  "$convert" -size "$size" -depth 8 "rgba:$work/pelmo.rgba" -alpha off "$work/pelmo.png"
  "$convert" -size "$size" -depth 8 "rgba:$work/magick.rgba" -alpha off "$work/magick.png"
  /usr/bin/compare -metric PSNR "$work/pelmo.png" "$work/magick.png" null: 2>&1 || true
}
for step in lift equalize rotate; do
  timed_rounds "$step" "magick_$step"
  for ((i = 0; i < runs; i++)); do record "$step-alone" "$(step_ms "$step")"; done
  echo "$(psnr)" > "$work/psnr-$step"
done
echo "Fill flash and rotate on $size, cores $bench_cores, median (range) of $runs alternating rounds," \
  "whole processes with raw RGBA I/O; load $(load_now)"
for step in lift equalize rotate; do
  printf '  %-9s Pelmo %s ms (step alone %s ms)   ImageMagick %s ms   ratio %s   outputs %s dB apart\n' \
    "$step" "$(spread_of "$step")" "$(spread_of "$step-alone")" "$(spread_of "magick_$step")" \
    "$(ratio_spread "$step" "magick_$step")" "$(cat "$work/psnr-$step")"
done
