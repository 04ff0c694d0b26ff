#!/usr/bin/env bash
# Times the Twitter photo upload (a 5 MB photo through the TwitPic step of the photo request)
# against curl -F posting the same fields to the same TwitPic stand-in, in one run, and prints the
# ratio (above 1.0: Pelmo is faster), then the delay from the stand-in's answer to the job
# thread's callback. COUNT uploads of each (5 unless given).
#   bench/compare-twitter-upload.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh

build=build/bench
build_bench "$build" TwitterPhotoUploadTool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/Documents" "$work/home/Library" "$work/home/tmp"
head -c $((5 * 1024 * 1024)) /dev/urandom > "$work/photo.jpg"
"$PWD/$build/bench/TwitterPhotoUploadTool" "$work/home" "$work/photo.jpg" "${COUNT:-5}"
