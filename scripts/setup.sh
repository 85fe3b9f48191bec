#!/usr/bin/env bash
# Installs, on Debian 12 as root, every package that building, running and
# testing Ombrel needs. Quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  # build
  g++ clang cmake make pkg-config clang-format
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the engine's command-line decoder: sound files, MPEG audio without its notes, resampling
  libsndfile1-dev libmpg123-dev libsoxr-dev
  # its JSON lines (--json)
  nlohmann-json3-dev
  # windows (CMake's FLTK lookup fails without fluid)
  libfltk1.3-dev fluid
  # the faces the windows ask for: Nimbus Mono stands in for the memo's Courier New
  fonts-urw-base35 fonts-dejavu-core
  # installing and packaging: the icon's pictures, the Debian package and its checks
  libpng-dev dpkg-dev desktop-file-utils man-db lintian
  # capture
  portaudio19-dev libasound2-dev libpulse-dev
  # real display (with a window manager for the frame tests) and real sound server
  xvfb xauth x11-utils xdotool xclip imagemagick openbox
  sox pulseaudio pulseaudio-utils libasound2-plugins espeak-ng
  # xrdb: the HiDPI tests load the desktop's Xft.dpi into the X resources
  x11-xserver-utils
  # GSM and AMR-NB for the phone-codec test material made with sox
  libsox-fmt-base
  # ss: the window test counts the program's connections to the X server
  iproute2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]}); run this script as root to install them" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an update, an unattended upgrade) may hold the lock for a while.
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
