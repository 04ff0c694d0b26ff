#!/usr/bin/env bash
# The video core beside its peers, in one run:
# - encoding 500 recorder frames of 320 x 400 into an intra-only MPEG-4 QuickTime movie, through
#   the in-process transcoder (frames fed through the frame ring) and through the ffmpeg command
#   line reading the same raw YUV with the same settings; one encoder thread each, fresh processes
#   on the same cores in alternating rounds (RUNS, at least five), median and range of wall and
#   CPU time. The floor is libavcodec's own encode time for the same frames with the same codec,
#   settings and one thread (the sum of ffmpeg's per-frame encode times, -benchmark_all); it is
#   set against the CPU time of Pelmo's transcoder thread, which makes the same encode calls and
#   also takes the frames from the ring and muxes the movie. Process start and the reading of the
#   raw file belong to neither;
# - the frame converters against swscale turning the same BGRA grabs into YUV 4:2:0. swscale's
#   plain upright conversion is the yardstick for every mode: it cannot tint or turn a picture,
#   so for sepia and rotated frames it does less than Pelmo.
# Prints Pelmo's time as a ratio to the peer's and to the floor (below 1.0: Pelmo is faster).
#   bench/compare-video.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
width=320 height=400 rate=15 frames=500

build=$bench_build
build_bench "$build" VideoEncodeTool FrameConverterBench
tool="$build/bench/VideoEncodeTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
runs=$(rounds_wanted 9)
pin_to_bench_cores
ffmpeg=/usr/bin/ffmpeg
ffprobe=/usr/bin/ffprobe
"$tool" --make-frames "$work/frames.yuv" $width $height $frames
mkdir -p "$work/pelmo" "$work/ffmpeg"

pelmo() {
  rm -f "$work/pelmo/original.mov"
  "$tool" "$work/frames.yuv" $width $height $rate "$work/pelmo/original.mov"
}
ffmpeg_cli() {
  "$ffmpeg" -v error -y -f rawvideo -pix_fmt yuv420p -s ${width}x${height} -r $rate -i "$work/frames.yuv" \
    -c:v mpeg4 -qscale:v 2 -g 0 -b:v 1500k -dct fastint -idct auto -threads 1 "$work/ffmpeg/original.mov"
}

pelmo >/dev/null && ffmpeg_cli
# The same settings give the same pictures: compare the decoded frames of both movies.
digest() { "$ffmpeg" -v error -i "$1" -f framemd5 - | grep -v '^#' | awk -F, '{ print $NF }' | md5sum; }
same=$([[ "$(digest "$work/pelmo/original.mov")" == "$(digest "$work/ffmpeg/original.mov")" ]] && echo yes || echo no)
count=$("$ffprobe" -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$work/pelmo/original.mov")

# CPU time (user and system, ms) of one run of a command, each its own process; what it prints
# is left in $work/printed.
cpu_ms() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >"$work/printed" 2>&1; } 2>&1 | awk '{ printf "%.1f", ($1 + $2) * 1000 }'
}
# The CPU time of the transcoder thread that the tool printed last.
transcoder_ms() { awk '/^transcoder thread:/ { print $3 }' "$work/printed"; }

# libavcodec's own time (user and system, ms) encoding the frames, as ffmpeg reports it frame by frame.
encode_floor() {
  "$ffmpeg" -hide_banner -benchmark_all -f rawvideo -pix_fmt yuv420p -s ${width}x${height} -r $rate -i "$work/frames.yuv" \
    -c:v mpeg4 -qscale:v 2 -g 0 -b:v 1500k -dct fastint -idct auto -threads 1 -f null - 2>&1 |
    awk '/bench:.*encode_video/ { for (i = 1; i < NF; ++i) if ($(i + 1) == "user" || $(i + 1) == "sys") t += $i }
      END { printf "%.1f", t / 1000 }'
}

print_peer_versions "$ffmpeg"
echo "per unit of work, each side: start, read 500 raw YUV frames, encode each intra-only with one thread, write the movie"
timed_rounds pelmo ffmpeg_cli
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    record pelmo-cpu "$(cpu_ms pelmo)"; record pelmo-encode "$(transcoder_ms)"
    record floor "$(encode_floor)"
  else
    record floor "$(encode_floor)"
    record pelmo-cpu "$(cpu_ms pelmo)"; record pelmo-encode "$(transcoder_ms)"
  fi
  record ffmpeg-cpu "$(cpu_ms ffmpeg_cli)"
done
echo "encoding $frames frames of ${width}x${height} at $rate fps ($count frames written, same pictures as ffmpeg: $same)," \
  "cores $bench_cores, median (range) of $runs alternating rounds; load $(load_now):"
echo "  Pelmo, whole process   $(spread_of pelmo) ms wall, $(spread_of pelmo-cpu) ms CPU"
echo "  ffmpeg command line    $(spread_of ffmpeg_cli) ms wall, $(spread_of ffmpeg-cpu) ms CPU" \
  "  ratio $(ratio_spread pelmo ffmpeg_cli) (CPU $(ratio_spread pelmo-cpu ffmpeg-cpu))"
echo "  floor, like with like (mpeg4, q 2, intra only, fast integer DCT, one thread, the same frames):" \
  "libavcodec's send and receive calls in ffmpeg against Pelmo's whole transcoder thread"
echo "  Pelmo transcoder thread $(spread_of pelmo-encode) ms CPU, libavcodec's own encode $(spread_of floor) ms CPU" \
  "  ratio to the floor $(ratio_spread pelmo-encode floor)"

echo "frame converters, BGRA 320 x 400 points to YUV 4:2:0, against swscale's plain upright conversion (point):"
"$build/bench/FrameConverterBench" --benchmark_min_time=0.5 --benchmark_repetitions=$runs \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median"/ { name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); t[name] = $4 }
    END {
      point = t["convertSwscale/CopyPoint"]
      printf "  swscale, upright copy: point %6.1f us, bilinear %6.1f us; reduce: point %6.1f us, bilinear %6.1f us\n",
        point / 1000, t["convertSwscale/CopyBilinear"] / 1000, t["convertSwscale/ReducePoint"] / 1000,
        t["convertSwscale/ReduceBilinear"] / 1000
      n = split("UprightCopy UprightCopySepia RotatedCopy UprightReduce", modes, " ")
      split("copy, upright|copy, upright, sepia|copy, rotated|reduce, upright", labels, "|")
      for (i = 1; i <= n; ++i)
        printf "  Pelmo %-22s %6.1f us   ratio %.2f\n", labels[i] ":", t["convertPelmo/" modes[i]] / 1000,
          t["convertPelmo/" modes[i]] / point
    }'
