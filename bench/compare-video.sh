#!/usr/bin/env bash
# The video core beside its peers, in one run:
# - encoding 500 recorder frames of 320 x 400 into an intra-only MPEG-4 QuickTime movie, through
#   the in-process transcoder (frames fed through the frame ring) and through the ffmpeg command
#   line reading the same raw YUV with the same settings; one encoder thread each, median wall
#   time of RUNS fresh processes;
# - the frame converters against swscale turning the same BGRA grabs into YUV 4:2:0.
# Prints Pelmo's time as a ratio to the peer's (below 1.0: Pelmo is faster).
#   bench/compare-video.sh
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-9}
width=320 height=400 rate=15 frames=500

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMO_TESTS=OFF -DPELMO_BENCH=ON >/dev/null
cmake --build "$build" -j "${PELMO_JOBS:-$(nproc)}" --target VideoEncodeTool FrameConverterBench >/dev/null
tool="$PWD/$build/bench/VideoEncodeTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --make-frames "$work/frames.yuv" $width $height $frames
mkdir -p "$work/pelmo" "$work/ffmpeg"

pelmo() {
  rm -f "$work/pelmo/original.mov"
  "$tool" "$work/frames.yuv" $width $height $rate "$work/pelmo/original.mov"
}
ffmpeg_cli() {
  ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s ${width}x${height} -r $rate -i "$work/frames.yuv" \
    -c:v mpeg4 -qscale:v 2 -g 0 -b:v 1500k -dct fastint -idct auto -threads 1 "$work/ffmpeg/original.mov"
}

source bench/Support/timing.sh

pelmo && ffmpeg_cli
# The same settings give the same pictures: compare the decoded frames of both movies.
digest() { ffmpeg -v error -i "$1" -f framemd5 - | grep -v '^#' | awk -F, '{ print $NF }' | md5sum; }
same=$([[ "$(digest "$work/pelmo/original.mov")" == "$(digest "$work/ffmpeg/original.mov")" ]] && echo yes || echo no)
count=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$work/pelmo/original.mov")

p=$(median_ms pelmo)
f=$(median_ms ffmpeg_cli)
echo "encoding $frames frames of ${width}x${height} at $rate fps ($count frames written, same pictures as ffmpeg: $same), median of $runs runs:"
echo "  Pelmo transcoder       ${p} ms"
echo "  ffmpeg command line    ${f} ms   ratio $(ratio "$p" "$f")"

echo "frame converters against swscale, BGRA 320 x 400 to YUV 4:2:0:"
"$build/bench/FrameConverterBench" --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"convert/ { gsub(/"/, "", $1); t[$1] = $3 }
    END {
      printf "  copy,   upright:         %6.1f us, swscale point %6.1f us, bilinear %6.1f us   ratio to point %.2f\n",
        t["convertPelmo/UprightCopy"] / 1000, t["convertSwscale/CopyPoint"] / 1000, t["convertSwscale/CopyBilinear"] / 1000,
        t["convertPelmo/UprightCopy"] / t["convertSwscale/CopyPoint"]
      printf "  copy,   upright, sepia:  %6.1f us                                           ratio to point %.2f\n",
        t["convertPelmo/UprightCopySepia"] / 1000, t["convertPelmo/UprightCopySepia"] / t["convertSwscale/CopyPoint"]
      printf "  copy,   rotated:         %6.1f us                                           ratio to point %.2f\n",
        t["convertPelmo/RotatedCopy"] / 1000, t["convertPelmo/RotatedCopy"] / t["convertSwscale/CopyPoint"]
      printf "  reduce, upright:         %6.1f us, swscale point %6.1f us, bilinear %6.1f us   ratio to point %.2f\n",
        t["convertPelmo/UprightReduce"] / 1000, t["convertSwscale/ReducePoint"] / 1000, t["convertSwscale/ReduceBilinear"] / 1000,
        t["convertPelmo/UprightReduce"] / t["convertSwscale/ReducePoint"]
    }'
