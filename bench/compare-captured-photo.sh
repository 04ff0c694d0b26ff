#!/usr/bin/env bash
# Times a zoomed photo from the shutter to its saved files -- a 12-megapixel camera frame cropped
# to the centre half (zoom 2.0), reduced to the resolution index, with and without the date stamp,
# then saved as original.jpg, medium.jpg and thumbnail.raw -- in Pelmo (which decodes only the
# crop, at the DCT scale the resolution needs, as the camera screen does) and in one
# ImageMagick run doing the same with the same bilinear filter (its Triangle; for resolution 0
# with the jpeg:size hint, so that it too decodes at half size), and prints Pelmo's
# time as a ratio (below 1.0: Pelmo is faster). Every run is a fresh process on the same frame and
# the same cores, in alternating rounds (RUNS, at least five); medians and ranges count. Pelmo
# syncs each file, its folder and the library to disk, which ImageMagick does not: a third series
# runs Pelmo with those calls made to return at once (bench/Support/no-sync.c), to show the wait.
#   bench/compare-captured-photo.sh [FRAME.jpg]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
need_imagemagick

build=$bench_build
build_bench "$build" CapturedPhotoTool PhotoPipelineTool
tool="$build/bench/CapturedPhotoTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 9)
pin_to_bench_cores
frame=${1:-$work/frame.jpg}
make_photo_unless_given "$build" "$frame"
read -r width height < <("$identify" -format '%w %h\n' "$frame")
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf

pelmo() { "$tool" "$frame" "$work/home-$1-$2" "$1" "$2"; }
# The same with its fsync and fdatasync calls returning at once: the time without the wait for the
# disk, which ImageMagick never waits for (it syncs nothing).
no_sync="$work/no-sync.so"
cc -shared -fPIC -O2 -o "$no_sync" bench/Support/no-sync.c
unsynced() { LD_PRELOAD="$no_sync" "$tool" "$frame" "$work/unsynced-$1-$2" "$1" "$2"; }
magick() {
  local index=$1 date=$2 out="$work/magick-$1-$2" factor=1
  mkdir -p "$out"
  # Resolution 0 halves the crop: the size hint lets libjpeg decode the frame at half size, as
  # Pelmo decodes at the DCT scale the resolution needs, and the half-size crop is the photo.
  local hint=()
  [[ $index == 0 ]] && factor=0.5 && hint=(-define "jpeg:size=$((width / 2))x$((height / 2))")
  local stamp=()
  if [[ $date == 1 ]]; then
    # 100 points on a 2592-wide frame at zoom 1, one size in from the right, one line down.
    local size
    size=$(awk -v w="$width" -v f="$factor" 'BEGIN { printf "%.1f", w * 100 / (2592 * 2) * f }')
    stamp=(-gravity NorthEast -font "$font" -pointsize "$size" -fill red -annotate "+${size}+${size}" "12/12/26")
  fi
  "$convert" "${hint[@]}" "$frame" -filter Triangle -gravity center -crop 50%x50%+0+0 +repage "${stamp[@]}" \
    -quality 100 -write "$out/original.jpg" \( +clone -resize 427x320 -quality 100 -write "$out/medium.jpg" +delete \) \
    -resize '128x128!' -depth 8 "rgb:$out/thumbnail.raw"
}

print_peer_versions "$convert"
echo "per unit of work: Pelmo starts, decodes the crop at the scale the resolution needs, stamps, encodes original and medium, writes the raw thumbnail and the library row (each file synced);" \
  "ImageMagick starts, decodes the whole frame (at half size for resolution 0, with the size hint), crops, reduces bilinearly, stamps, encodes original and medium, writes the raw thumbnail"
for index in 0 1 2; do
  for date in 0 1; do
    timed_rounds "pelmo $index $date" "magick $index $date" "unsynced $index $date"
  done
done
echo "frame: ${width}x${height}, zoom 2.0, cores $bench_cores, median (range) of $runs alternating rounds," \
  "wall time; load $(load_now)"
for index in 0 1 2; do
  for date in 0 1; do
    saved=$(find "$work/home-$index-$date/Documents/Photos" -name original.jpg | head -1)
    echo "resolution $index, date $([[ $date == 1 ]] && echo on || echo off):" \
      "Pelmo $(spread_of "pelmo-$index-$date") ms ($("$identify" -format '%wx%h' "$saved"))," \
      "ImageMagick $(spread_of "magick-$index-$date") ms ($("$identify" -format '%wx%h' "$work/magick-$index-$date/original.jpg"))," \
      "ratio $(ratio_spread "pelmo-$index-$date" "magick-$index-$date");" \
      "Pelmo without waiting for the disk $(spread_of "unsynced-$index-$date") ms," \
      "ratio $(ratio_spread "unsynced-$index-$date" "magick-$index-$date")"
  done
done
