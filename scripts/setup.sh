#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: when all
# packages are present it changes nothing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  clang libclang-rt-dev
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils imagemagick fonts-dejavu-core libxcb1-dev
  python3-can python3-serial
  g++-mingw-w64-x86-64-posix googletest wine64
)
# Packages installed where the release has them. Qt's UiTools needs OpenGLWidgets: Debian 12 has
# them in libqt6opengl6-dev, which qt6-tools-dev does not pull; Debian 13 has them in qt6-base-dev.
where_available=(libqt6opengl6-dev)
# The Windows build (scripts/build.sh windows): Qt for Windows from its source with
# ninja, the NSIS installer, and xdotool to drive the packed console under wine.
packages+=(ninja-build nsis xdotool)
# The Debian package (cpack -G DEB): dpkg-shlibdeps computes its dependencies, file finds its programs.
packages+=(dpkg-dev file)
# The serial library on real kernel drivers (tests/qemu): a QEMU guest booting Debian's own kernel
# with its USB serial modules, busybox as its shell; zstd and xz-utils unpack compressed modules.
packages+=(qemu-system-x86 linux-image-amd64 busybox-static zstd xz-utils)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
# Whether the release has the package itself (not only a package that provides its name, as Debian
# 13's qt6-base-dev provides libqt6opengl6-dev), by the package lists apt holds now.
# (grep reads to the end: with -q it could stop apt-cache with SIGPIPE, which pipefail reports.)
available() { apt-cache show --no-all-versions "$1" 2>/dev/null | grep '^Version: ' >/dev/null; }
add_available() {
  for p in "${where_available[@]}"; do
    installed "$p" || ! available "$p" || missing+=("$p")
  done
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
add_available

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "setup: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
missing=()
add_available  # now by the release's current lists
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}" "${missing[@]}"
