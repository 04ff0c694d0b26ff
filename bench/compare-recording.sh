#!/usr/bin/env bash
# Records the launched camera screen with the program's own recorder at QualityKey 0 (25 frames a
# second) at scale 1 and 2 (build/bench's VideoRecorderTool) and sets the new pictures in every
# 25 frames of the movie against the floor, a new picture in every frame (25 in 25; the aim is at
# least 24). Each round is a fresh process per scale, on the same cores (BENCH_CORES), the scales'
# order alternating from round to round (RUNS, at least five); it records RECORD_SECONDS (20) and
# reads the movie back with ffmpeg. Prints the median and range of the new pictures in 25 frames,
# the movie's length, the main thread's composing, the conversion and the grab (with its wait for
# the next display refresh) per frame, and the time from the stop to "VideoSavingCompleted".
#   bench/compare-recording.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
use_software_gl
ffmpeg=/usr/bin/ffmpeg
[[ -x $ffmpeg ]] || install_bench_packages
seconds=${RECORD_SECONDS:-20}

build=$bench_build
build_bench "$build" VideoRecorderTool bundle
tool="$build/bench/VideoRecorderTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
pin_to_bench_cores

# One recording at scale $1; its figures go to the series of that scale.
record_at() {
  local scale=$1 out="$work/scale$1.out"
  "$tool" "$scale" "$seconds" > "$out"
  record "new$scale" "$(awk '/^new pictures:/ { print $(NF - 4) }' "$out")"
  record "movie$scale" "$(awk '/^recording:/ { print $7 }' "$out")"
  record "composing$scale" "$(awk '/^composing/ { print $7 }' "$out")"
  record "conversion$scale" "$(awk '/^conversion per frame/ { print $5 }' "$out")"
  record "grab$scale" "$(awk '/^grab, timed apart/ { print $(NF - 5) }' "$out")"
  record "saved$scale" "$(awk '/^stop to VideoSavingCompleted/ { print $(NF - 1) }' "$out")"
}

print_peer_versions "$ffmpeg"
echo "per unit of work: start the application on the camera screen, time grabs and conversions for 5 s," \
  "record ${seconds} s at 25 frames a second, read the movie's frames back with ffmpeg (framemd5)"
for ((round = 0; round < runs; round++)); do
  if ((round % 2 == 0)); then record_at 1; record_at 2; else record_at 2; record_at 1; fi
done
echo "recording ${seconds} s at 25 fps, QualityKey 0, cores $bench_cores, median (range) of $runs alternating rounds;" \
  "load $(load_now)"
for scale in 1 2; do
  echo "scale $scale: $(spread_of "new$scale") new pictures in every 25 frames (floor 25; ratio" \
    "$(awk -v n="$(median_of "new$scale")" 'BEGIN { printf "%.2f", n / 25 }')), movie $(spread_of "movie$scale" 2) s;" \
    "per frame: composing $(spread_of "composing$scale" 2) ms, conversion $(spread_of "conversion$scale" 2) ms," \
    "grab with the refresh wait $(spread_of "grab$scale") ms; stop to saved $(spread_of "saved$scale" 0) ms"
done
