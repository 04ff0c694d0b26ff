#!/usr/bin/env bash
# Times the editor's save render -- a 12-megapixel photo through a filter, brightness, contrast,
# saturation and sharpness in 256 x 256 tiles on OpenGL ES 1.1 (Mesa's llvmpipe), decoded from
# and encoded to JPEG -- against ImageMagick applying the same colour matrix and an unsharp mask
# to the same photo, in one run, and prints Pelmo's time as a ratio (below 1.0: Pelmo is
# faster). Each program runs as a fresh process; the median of RUNS runs counts.
#   bench/compare-effect-render.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
runs=${RUNS:-5}

need_imagemagick

build=build/bench
build_bench "$build" EffectRenderTool PhotoPipelineTool
tool="$PWD/$build/bench/EffectRenderTool"
use_software_gl

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=${1:-$work/photo.jpg}
make_photo_unless_given "$build" "$photo"
matrix=$("$tool" --color-matrix | tr '\n' ' ')

pelmo() { "$tool" "$photo" "$work/pelmo.jpg"; }
magick() { convert "$photo" -unsharp 0x1+0.5+0 -color-matrix "$matrix" -quality 90 "$work/magick.jpg"; }

source bench/Support/timing.sh

"$tool" "$photo" "$work/pelmo.jpg"
p=$(median_ms pelmo)
m=$(median_ms magick)
echo "Effect render of $(identify -format '%wx%h' "$photo") (median of $runs runs)"
echo "  Pelmo, tiled on GLES 1.1     ${p} ms"
echo "  ImageMagick convert          ${m} ms   ratio $(ratio "$p" "$m")"
