#!/usr/bin/env bash
# Installs the Debian packages the project needs for what is about to run. Safe to run again:
# when all packages are present it changes nothing and needs no root.
# Usage: scripts/setup.sh [--list] [PURPOSE...]          (default: test)
#   --list      prints the packages the purposes need, one a line, and installs nothing
#   console     build the console and the simulated adapter and show the window (scripts/console.sh);
#               with Xvfb where there is no display
#   package     build the Debian package (cpack -G DEB in a build without tests)
#   screenshot  pictures of the window and mouse clicks under X (console.sh --screenshot)
#   test        everything: the test suite (scripts/test.sh, .ci/run), the Windows build, the package
# Installing runs apt-get as root, through sudo when not root.
set -euo pipefail

# One list per purpose; the test suite's holds the others' too.
console_packages=(cmake g++ make dpkg-dev qt6-base-dev libgl-dev fonts-dejavu-core x11-utils)
# Where no display is, the console runs under Xvfb.
headless_packages=(xvfb xauth)
# The Debian package (cpack -G DEB): dpkg-shlibdeps (dpkg-dev) computes its dependencies, file finds its programs.
package_packages=(file)
screenshot_packages=(imagemagick xdotool "${headless_packages[@]}")
test_packages=(
  "${console_packages[@]}" "${package_packages[@]}" "${screenshot_packages[@]}" pkg-config
  clang libclang-rt-dev
  qt6-tools-dev qt6-tools-dev-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev
  python3-can python3-serial
  g++-mingw-w64-x86-64-posix googletest wine64
)
# The Windows build (scripts/build.sh windows): Qt for Windows from its source with
# ninja and the NSIS installer (xdotool, in the screenshot list, drives the packed console under wine).
test_packages+=(ninja-build nsis)
# The installer under wine (packaging/windows/installer_run.py): NSIS's stub is a 32-bit program,
# which needs wine's 32-bit side from the i386 architecture.
test_packages+=(wine32:i386)
# The serial library on real kernel drivers (tests/qemu): a QEMU guest booting Debian's own kernel
# with its USB serial modules, busybox as its shell; zstd and xz-utils unpack compressed modules;
# can-utils' slcanpty, cansend, candump and cangen are the slcan adapter and its CAN bus there.
test_packages+=(qemu-system-x86 linux-image-amd64 busybox-static zstd xz-utils can-utils)
# The screen-reader walk (tests/accessibility): Orca under Xvfb with a session bus, the accessibility
# bus, openbox and speech-dispatcher's dummy module; xdotool (screenshot list) presses the keys,
# xclip reads what the console copied. The scroll-bar benchmark listens with pyatspi (Debian 12's
# Orca pulls it in, Debian 13's does not).
test_packages+=(orca at-spi2-core dbus-daemon dbus-bin openbox speech-dispatcher xclip python3-pyatspi)
# The accessibility tests switch Qt's accessibility on through its private GUI API.
test_packages+=(qt6-base-private-dev)
# Packages the tests install where the release has them. Qt's UiTools needs OpenGLWidgets: Debian 12
# has them in libqt6opengl6-dev, which qt6-tools-dev does not pull; Debian 13 has them in qt6-base-dev.
test_where_available=(libqt6opengl6-dev)

list=
if [ "${1:-}" = --list ]; then list=1; shift; fi
packages=()
where_available=()
[ $# -gt 0 ] || set -- test
for purpose in "$@"; do
  case $purpose in
    console)
      packages+=("${console_packages[@]}")
      [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || packages+=("${headless_packages[@]}") ;;
    package) packages+=("${console_packages[@]}" "${package_packages[@]}") ;;
    screenshot) packages+=("${screenshot_packages[@]}") ;;
    test) packages+=("${test_packages[@]}"); where_available+=("${test_where_available[@]}") ;;
    *) echo "usage: scripts/setup.sh [--list] [console|package|screenshot|test]..." >&2; exit 2 ;;
  esac
done
if [ -n "$list" ]; then
  printf '%s\n' "${packages[@]}" "${where_available[@]}" | awk '!seen[$0]++'
  exit 0
fi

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
  installed "$p" || [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
done
add_available

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "setup: these packages are missing: ${missing[*]}" >&2
    echo "setup: installing them needs root: run this as root, or install sudo" >&2
    exit 1
  }
  as_root=(sudo)
fi
# Waits for another apt or dpkg (an unattended upgrade, say) rather than failing on its lock.
apt_get() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
echo "setup: installing ${missing[*]}"
# Packages of the i386 architecture need it added first (once: dpkg keeps it).
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
apt_get update
missing=()
add_available  # now by the release's current lists
apt_get install -y --no-install-recommends "${packages[@]}" "${missing[@]}"
