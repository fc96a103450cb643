# shellcheck shell=bash disable=SC2034
# Sourced by run and test: the Debian packages the build and the tests need,
# installing those that are missing, and a build folder that is configured once.

QV_BUILD_PACKAGES=(cmake ninja-build pkg-config g++ libavformat-dev libavcodec-dev libavutil-dev
  libswscale-dev libswresample-dev libssl-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libasound2-dev qt6-base-dev libxcb1-dev fonts-noto-cjk fonts-noto-cjk-extra libgtest-dev libgmock-dev libbenchmark-dev)
QV_TEST_PACKAGES=(ffmpeg libimage-exiftool-perl xvfb xdotool openbox)

# Prints the packages among the arguments that are not installed, one a line.
qv_missing_packages() {
  local -A installed=()
  local name status
  # One query for all of them; a package dpkg has never seen gives no line.
  while IFS=$'\t' read -r name status; do
    # "ii" installed, "hi" installed and held; anything else is not usable.
    [[ ${status:1:1} == i ]] && installed[$name]=1
  done < <(dpkg-query -W -f='${Package}\t${db:Status-Abbrev}\n' "$@" 2>/dev/null || true)
  for name in "$@"; do
    [[ -n ${installed[$name]:-} ]] || echo "$name"
  done
}

qv_install_missing() {
  local missing
  mapfile -t missing < <(qv_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing Debian packages: ${missing[*]}. Run this as root, or as a user with sudo." >&2
      return 1
    fi
    as_root=(sudo)
  fi
  # env carries the setting through sudo, which would otherwise drop it.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures the build folder (every time, so options given now, such as
# QV_WERROR, take effect on an existing folder too) and builds it.
qv_configure_build() {
  local dir=$1; shift
  cmake -S "$QV_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j"$(nproc)"
}
