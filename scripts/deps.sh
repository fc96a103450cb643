# Sourced by run and test: installs the Debian packages that are missing.
qv_install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

QV_BUILD_PACKAGES=(cmake ninja-build pkg-config g++ libavformat-dev libavcodec-dev libavutil-dev
  libswscale-dev libswresample-dev libssl-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libasound2-dev libgtest-dev libgmock-dev libbenchmark-dev)
QV_TEST_PACKAGES=(ffmpeg libimage-exiftool-perl xvfb)

qv_configure_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$QV_ROOT" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j"$(nproc)"
}
