#!/usr/bin/env bash
# Times the web view on the stand-in product page and a 200 KB article from a loopback server, at
# scale 1 and 2: load (page and parts), layout, first paint, and scrolling one screen (mean and
# slowest frame against the 16.7 ms of a 60 Hz screen). Headless Chromium's --screenshot of the
# same pages at the same size runs in the same session for reference: its whole run, start-up
# included, as it has no finer timing to give.
#   bench/compare-web-view.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
runs=${RUNS:-3}

build=build/bench
build_bench "$build" WebPageTool bundle
tool="$PWD/$build/bench/WebPageTool"
export PELMO_BUNDLE="$PWD/$build/bundle"

work=$(mktemp -d)
/usr/bin/python3 scripts/web-standin.py > "$work/port" &
server=$!
trap 'kill $server; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s "$work/port" ]] && break; sleep 0.1; done
site="http://127.0.0.1:$(head -1 "$work/port")"

source bench/Support/timing.sh
chromium_shot() {
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=320,480 \
    --force-device-scale-factor="$2" --screenshot="$work/shot.png" "$1" 2>/dev/null
}

for page in product.html article.html; do
  for scale in 1 2; do
    read -r -a pelmo <<<"$("$tool" "$site/$page" "$scale")"
    c=$(median_ms chromium_shot "$site/$page" "$scale")
    printf '%-13s scale %s  load %7s ms  layout %6s ms  first paint %6s ms  scroll mean %5s / max %6s ms (16.7 ms budget)   Chromium --screenshot whole run %8s ms\n' \
      "$page" "$scale" "${pelmo[1]}" "${pelmo[3]}" "${pelmo[5]}" "${pelmo[7]}" "${pelmo[9]}" "$c"
  done
done
