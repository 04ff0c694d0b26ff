#!/usr/bin/env bash
# Compares the web view with headless Chromium on the same pages, served by the stand-in pages
# (scripts/web-standin.py) from loopback: the product page, a 200 KB article and the article
# repeated to just under the web view's 4 MB page cap, each at scale 1 and 2 in a 320 x 480 view.
#
# Both sides do the same work, already running, on the same cores (BENCH_CORES; the stand-in
# server runs on LOAD_CORES):
# - Chromium (/usr/bin/chromium, its package's version printed first) is started once with
#   --headless --no-sandbox --disable-gpu --disable-quic --no-first-run
#   --disable-background-networking --disable-component-update --disable-sync and a fresh
#   --user-data-dir, and driven over its DevTools protocol (bench/Support/chromium-first-paint.py):
#   a new tab per page, cache off, and the time from navigation start to first contentful paint.
# - Pelmo (bench/WebPageTool, Release build) shows the page and then a small one first, as the
#   running application would have seen pages before, then times the request to the first part of
#   the page on screen: its first paint, set against Chromium's. Beside it, on a row of its own, the
#   request to the whole page and its parts laid out plus the first paint of the window ("total").
#   It also prints the most processor time the main thread spent on other work while an event
#   posted to it waited, the mean and slowest scroll frame (one frame every 16.7 ms, 8 points a
#   frame) and the peak resident memory, the last three against their bounds.
# - Then Pelmo alone opens pages that try its limits (scripts/web-standin.py's /hostile/: elements
#   never closed, 20,000 and 30,000 of them after 17 KB of comment; the same 100,000 and 800,000
#   deep, the last a 4 MB page; 240,000 titles; 4 MB of '&'; formatting elements the parser opens
#   again in every paragraph; 20 tables in tables, 30,000 never closed; 30,000 numbered items,
#   closed and not; 5,000 tags of 64 attributes), each left for the product page once it has ended or after three
#   seconds, and prints how far its memory rose, the longest a call put at the head of the layout
#   thread's queue once the page was left waited for its turn (as long as a new page can wait behind
#   it), and when the next page showed.
# Each side sees every page once before the rounds. Rounds alternate which side goes first, at
# least five (RUNS); every figure is the median with the range, the ratio is taken round by round,
# and the load average is printed with each line.
#   bench/compare-web-view.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh

chromium=/usr/bin/chromium
build=build/bench
build_bench "$build" WebPageTool bundle
tool="$PWD/$build/bench/WebPageTool"
export PELMO_BUNDLE="$PWD/$build/Resources"

work=$(mktemp -d)
source bench/Support/timing.sh
runs=$(rounds_wanted 5)
print_peer_versions "$chromium"

taskset -c "$load_cores" /usr/bin/python3 scripts/web-standin.py > "$work/port" &
server=$!
coproc browser { on_bench_cores /usr/bin/python3 bench/Support/chromium-first-paint.py; }
browser_pid=$browser_PID
# The end of its input ends Chromium.
trap 'kill "$server" 2>/dev/null || true; eval "exec ${browser[1]}>&-"; wait "$browser_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s "$work/port" ]] && break; sleep 0.1; done
site="http://127.0.0.1:$(head -1 "$work/port")"

# The main thread may be held at most this long at once; a scroll frame may take at most one
# frame of a 60 Hz screen; a page's peak, the whole process included, stays within the budget the
# README gives.
block_bound=100
frame_bound=16.7
memory_bound=384

chromium_fcp() {
  echo "$1 $2" >&"${browser[1]}"
  local answer
  read -r answer <&"${browser[0]}"
  [[ $answer != failed ]] || { echo "Chromium did not paint $1" >&2; exit 1; }
  echo "$answer"
}

# Runs the web view on one page and records each of its figures in a series of its own.
pelmo_run() {
  local key=$1 figures name
  read -r -a figures <<<"$(on_bench_cores "$tool" "$site/$2" "$3")"
  for ((i = 0; i + 1 < ${#figures[@]}; i += 2)); do
    name=${figures[i]}
    [[ $name == title ]] && break
    record "$key-pelmo-$name" "${figures[i + 1]}"
  done
}

chromium_run() { record "$1-chromium" "$(chromium_fcp "$site/$2" "$3")"; }

pages=(product.html article.html large.html)
# Each side sees every page once before the rounds: what is timed is the running program.
for page in "${pages[@]}"; do
  for scale in 1 2; do
    chromium_fcp "$site/$page" "$scale" >/dev/null
  done
done

for ((round = 0; round < runs; round++)); do
  for page in "${pages[@]}"; do
    for scale in 1 2; do
      key="${page%.html}-$scale"
      if ((round % 2 == 0)); then
        pelmo_run "$key" "$page" "$scale"
        chromium_run "$key" "$page" "$scale"
      else
        chromium_run "$key" "$page" "$scale"
        pelmo_run "$key" "$page" "$scale"
      fi
    done
  done
done

within() { awk -v v="$(median_of "$1")" -v b="$2" 'BEGIN { print (v <= b ? "within" : "OVER") }'; }

echo "First paint: Pelmo = request to the first part of the page on screen; Chromium = navigation start to first contentful paint (ms, median (range) of $runs rounds)"
for page in "${pages[@]}"; do
  for scale in 1 2; do
    key="${page%.html}-$scale"
    printf '%-13s scale %s  Pelmo %s  Chromium %s  Pelmo/Chromium %s  load average %s\n' \
      "$page" "$scale" "$(spread_of "$key-pelmo-first-content")" "$(spread_of "$key-chromium")" \
      "$(ratio_spread "$key-pelmo-first-content" "$key-chromium")" "$(load_now)"
    printf '%-13s          whole page: request to page and parts laid out + first paint %s\n' \
      "" "$(spread_of "$key-pelmo-total")"
    printf '%-13s          main thread held at most %s ms (%s %s)  scroll frame mean %s, slowest %s ms (%s %s)  peak %s MB (%s %s)\n' \
      "" "$(spread_of "$key-pelmo-main-block")" "$(within "$key-pelmo-main-block" $block_bound)" "$block_bound" \
      "$(spread_of "$key-pelmo-scroll-mean" 2)" "$(spread_of "$key-pelmo-scroll-max")" \
      "$(within "$key-pelmo-scroll-max" $frame_bound)" "$frame_bound" \
      "$(spread_of "$key-pelmo-peak-mb" 0)" "$(within "$key-pelmo-peak-mb" $memory_bound)" "$memory_bound"
  done
done

# Hostile pages, Pelmo alone: each round opens every one once, at scale 1.
hostile=("open?count=20000" "open?count=30000" "deep?count=100000" "deep?count=800000" titles ampersands reopened
  tables opentables numbered opennumbered attributes)
for ((round = 0; round < runs; round++)); do
  for page in "${hostile[@]}"; do
    key="hostile-${page//[?=]/-}"
    read -r -a figures <<<"$(on_bench_cores "$tool" --hostile "$site/hostile/$page" "$site/product.html" 1)"
    for ((i = 0; i + 1 < ${#figures[@]}; i += 2)); do
      record "$key-${figures[i]}" "${figures[i + 1]}"
    done
  done
done

echo "Hostile pages, each left for the product page once it has ended or after 3 s (median (range) of $runs rounds; ms unless said)"
for page in "${hostile[@]}"; do
  key="hostile-${page//[?=]/-}"
  printf '%-18s  refused %s of %s  first part %s  next page shown after %s  layout queue waited at most %s  memory rose %s MB (%s %s)  load average %s\n' \
    "$page" "$(awk '{ n += $1 } END { print n }' "$work/series/$key-refused")" "$runs" \
    "$(spread_of "$key-hostile-first")" "$(spread_of "$key-next")" "$(spread_of "$key-layout-hold")" \
    "$(spread_of "$key-peak-mb" 0)" "$(within "$key-peak-mb" $memory_bound)" "$memory_bound" "$(load_now)"
done
