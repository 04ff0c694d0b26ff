# Setting-up helpers shared by the side-by-side scripts (sourced, not run, from the repository's
# root).

# Installs Debian packages, through sudo unless already root.
apt_install() {
  local sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

# Builds the named targets of the Release benchmark build in the folder given first.
build_bench() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMO_TESTS=OFF -DPELMO_BENCH=ON >/dev/null
  cmake --build "$build" -j "${PELMO_JOBS:-$(nproc)}" --target "$@" >/dev/null
}
