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

# The peers by the paths their packages install, so that no other program of the same name on the
# PATH stands in for them.
convert=/usr/bin/convert
identify=/usr/bin/identify

# Installs ImageMagick, the peer of the picture scripts, unless it is there already.
need_imagemagick() {
  [[ -x $convert && -x $identify ]] || apt_install imagemagick
}

# Headless software GL, as the tests draw.
use_software_gl() {
  export EGL_PLATFORM=surfaceless LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
}

# Makes the 12-megapixel camera photo at the path given second unless that file exists; the
# benchmark build's folder comes first.
make_photo_unless_given() {
  [[ -f "$2" ]] || "$PWD/$1/bench/PhotoPipelineTool" --make-photo "$2" 4000 3000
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
