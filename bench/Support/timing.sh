# Shell helpers shared by the side-by-side scripts (sourced, not run, after setup.sh and after
# the script has made its $work folder).
#
# A comparison must not flatter: the program and its peer run on the same cores (BENCH_CORES), a
# load generator on others (LOAD_CORES), in rounds that alternate which side goes first, at least
# five of them; every figure is a median with its range, and the machine's load is printed with
# it, since other work on the machine moves every figure.

bench_cores=${BENCH_CORES:-2,3}
load_cores=${LOAD_CORES:-4-7}

# The number of rounds: RUNS, or the script's own default ($1), but never fewer than five.
rounds_wanted() {
  local n=${RUNS:-$1}
  ((n < 5)) && n=5
  echo "$n"
}

# A program put in the background through these runs in a subshell whose id $! gives: start a
# server with taskset itself, so that $! is the server.
on_bench_cores() { taskset -c "$bench_cores" "$@"; }
on_load_cores() { taskset -c "$load_cores" "$@"; }

# Puts this script, and so every program it starts from now on, on the benchmark cores.
pin_to_bench_cores() { taskset -cp "$bench_cores" $$ >/dev/null; }

load_now() { cut -d' ' -f1-3 /proc/loadavg; }

# One line per peer program: its path and the Debian package and version that installed it, so
# that no other program of the same name can stand in for it unnoticed.
print_peer_versions() {
  local program real package
  for program; do
    [[ -x "$program" ]] || { echo "peer $program is missing" >&2; exit 1; }
    real=$(readlink -f "$program")
    package=$(dpkg -S "$real" 2>/dev/null | head -1 | cut -d: -f1)
    [[ -n "$package" ]] || { echo "peer $program belongs to no package" >&2; exit 1; }
    echo "peer $program: $package $(dpkg-query -W -f='${Version}' "$package")"
  done
}

# Wall time in milliseconds of one run of a command. The shell's own clock, not a date process:
# starting one costs milliseconds on a loaded machine.
wall_ms() {
  local start end
  start=$EPOCHREALTIME
  "$@" >/dev/null
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}

# Appends one figure to the series NAME.
record() {
  mkdir -p "$work/series"
  echo "$2" >> "$work/series/$1"
}

# Runs every named command (a shell function or program) once a round, for $runs rounds, the
# order reversed every other round, and records each one's wall time in the series of its name.
# A name's extra words are its arguments: "pelmo 0 1" records into series "pelmo-0-1".
timed_rounds() {
  local round name order
  for ((round = 0; round < runs; round++)); do
    order=("$@")
    if ((round % 2 == 1)); then
      order=()
      for ((i = $#; i >= 1; i--)); do order+=("${!i}"); done
    fi
    for name in "${order[@]}"; do
      # shellcheck disable=SC2086
      record "${name// /-}" "$(wall_ms $name)"
    done
  done
}

# The median of series NAME.
median_of() { sort -g "$work/series/$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# "median (lowest-highest)" of series NAME, with DIGITS (default 1) decimals.
spread_of() {
  sort -g "$work/series/$1" | awk -v d="${2:-1}" '{ v[NR] = $1 }
    END { f = "%." d "f"; printf f " (" f "-" f ")", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# Series A over series B, round by round: "median (lowest-highest)" of the ratios, two decimals.
ratio_spread() {
  paste -d' ' "$work/series/$1" "$work/series/$2" | awk '{ print $1 / $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# A over B, two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Starts bench/Support/upload-sink.py on the load cores and ends it, and removes $work, when the
# script exits; sets sink to its address ("http://127.0.0.1:PORT").
start_upload_sink() {
  taskset -c "$load_cores" python3 bench/Support/upload-sink.py > "$work/port" &
  sink_pid=$!
  trap 'kill "$sink_pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 100); do [[ -s "$work/port" ]] && break; sleep 0.1; done
  sink="http://127.0.0.1:$(head -1 "$work/port")"
}
