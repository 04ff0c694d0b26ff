#!/usr/bin/env bash
# Times the editor's save render -- a 12-megapixel photo through a filter, brightness, contrast,
# saturation and sharpness in 256 x 256 tiles on OpenGL ES 1.1 (Mesa's llvmpipe), decoded from
# and encoded to JPEG -- against ImageMagick applying the same colour matrix and an unsharp mask
# to the same photo, in one run, and prints Pelmo's time as a ratio (below 1.0: Pelmo is
# faster). Each program runs as a fresh process on the same cores, in alternating rounds (RUNS, at
# least five); medians and ranges count.
#   bench/compare-effect-render.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
need_imagemagick

build=$bench_build
build_bench "$build" EffectRenderTool PhotoPipelineTool
tool="$build/bench/EffectRenderTool"
use_software_gl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
pin_to_bench_cores
photo=${1:-$work/photo.jpg}
make_photo_unless_given "$build" "$photo"
matrix=$("$tool" --color-matrix | tr '\n' ' ')

pelmo() { "$tool" "$photo" "$work/pelmo.jpg"; }
magick() { "$convert" "$photo" -unsharp 0x1+0.5+0 -color-matrix "$matrix" -quality 90 "$work/magick.jpg"; }

print_peer_versions "$convert"
echo "per unit of work, each side: start, decode the JPEG, sharpen, one colour matrix, encode the JPEG"
"$tool" "$photo" "$work/pelmo.jpg"
timed_rounds pelmo magick
echo "Effect render of $("$identify" -format '%wx%h' "$photo"), cores $bench_cores," \
  "median (range) of $runs alternating rounds; load $(load_now)"
echo "  Pelmo, tiled on GLES 1.1     $(spread_of pelmo) ms"
echo "  ImageMagick convert          $(spread_of magick) ms   ratio $(ratio_spread pelmo magick)"
