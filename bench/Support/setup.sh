# Setting-up helpers shared by the side-by-side scripts (sourced, not run, from the repository's
# root).
#
# The benchmark build is a Release build of its own, kept outside the checkout so that timing a
# checkout writes nothing into it and leaves the builds of ./run and ./test alone: in
# $PELMO_BENCH_BUILD, or else in ~/.cache/pelmo-bench/ followed by the checkout's own path (one
# build a checkout, kept between runs, so that a second run only builds what changed).
# Packages are never upgraded: a missing one is installed from the benchmark list of
# scripts/install-deps, which installs only what is absent.

bench_build=${PELMO_BENCH_BUILD:-${XDG_CACHE_HOME:-$HOME/.cache}/pelmo-bench$PWD}

# Installs those of the benchmarks' packages that are absent.
install_bench_packages() { scripts/install-deps --bench; }

# Builds the named targets of the Release benchmark build in the folder given first.
build_bench() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMO_TESTS=OFF -DPELMO_BENCH=ON >/dev/null
  cmake --build "$build" -j "${PELMO_JOBS:-$(nproc)}" --target "$@" >/dev/null
}

# The peers by the paths their packages install, so that no other program of the same name on the
# PATH stands in for them.
convert=/usr/bin/convert
identify=/usr/bin/identify

# Installs ImageMagick, the peer of the picture scripts, unless it is there already.
need_imagemagick() {
  [[ -x $convert && -x $identify ]] || install_bench_packages
}

# Headless software GL, as the tests draw.
use_software_gl() {
  export EGL_PLATFORM=surfaceless LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
}

# Makes the 12-megapixel camera photo at the path given second unless that file exists; the
# benchmark build's folder comes first.
make_photo_unless_given() {
  [[ -f "$2" ]] || "$1/bench/PhotoPipelineTool" --make-photo "$2" 4000 3000
}

# The photo at the path given second (made first, as above, unless it exists) as raw R, G, B, A
# bytes at the path given third; sets size ("WxH"), width and height for the caller.
photo_as_rgba() {
  make_photo_unless_given "$1" "$2"
  size=$("$identify" -format '%wx%h' "$2")
  width=${size%x*}
  height=${size#*x}
  "$convert" "$2" -alpha opaque -depth 8 "rgba:$3"
}
