#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need.
# Packages that are already installed are skipped, so running it twice is cheap.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  ccache
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libmuparser-dev
  libgsl-dev
  libocct-modeling-data-dev
  locales
  libeigen3-dev
  libmujoco-dev
  liblapack-dev
  libblas-dev
  libmumps-seq-dev
  libarpack2-dev
  qt6-base-dev
  libqt6opengl6-dev
  # SVG icons drawn by the windowing layer; the theme is the source of the
  # standard icons copied into data/icons (not needed at run time)
  qt6-svg-dev
  breeze-icon-theme
  qt6-qpa-plugins
  libgl-dev
  libglu1-mesa-dev
  libpng-dev
  libjpeg-dev
  libgl1-mesa-dri
  xvfb
  xauth
  # Tests of what a person sees on a screen: a window manager, real input
  # events (XTest), screen grabs through the X server and the root window's
  # properties
  openbox
  xdotool
  imagemagick
  x11-utils
  # Checks of the desktop file and the recently-used list the program writes
  desktop-file-utils
  python3-gi
  fonts-dejavu-core
  libavformat-dev
  libavcodec-dev
  libavutil-dev
  libswscale-dev
  libgif-dev
  ffmpeg
  giflib-tools
  unrtf
  python3-numpy
  python3-scipy
  libxml2-utils
  # The drill-string module's XML documents
  libxml2-dev
  # Salted hashes of the access codes of the drill-string user modes
  libcrypt-dev
  libxlsxwriter-dev
  libzip-dev
  python3-openpyxl
  python3-docx
  python3-odf
  python3-ezdxf
  # polygon clipping areas, the peer of the ballast grains' window areas
  python3-shapely
  # GCC's ThreadSanitizer runtime (tools/sanitize.sh thread)
  libtsan2
  # 3DS sample files and their reader, the peer of the graphic converter's
  # tests (they skip without them)
  assimp-testmodels
  assimp-utils
  # The Free Pascal compiler: the tests build the Pascal source the equation
  # emitters write (they skip without it)
  fp-compiler
)

# Optional: an office suite whose headless mode the office-export tests use
# to convert the written files (ZQ_OFFICE_SUITE=1 ./tools/deps.sh).
if [ "${ZQ_OFFICE_SUITE:-0}" = 1 ]; then
  packages+=(libreoffice-calc-nogui libreoffice-writer-nogui)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
