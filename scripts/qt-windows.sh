#!/usr/bin/env bash
# Builds Qt for Windows (qtbase: Core, Gui, Widgets, Test and the windows
# platform plugin) from the release's own qt6-base source package, the same
# version as the host's Qt, with the project's mingw-w64 toolchain. Built once
# per machine and kept in a cache outside the clone, keyed by the Qt version
# and a hash of this recipe; later calls only print where it is.
# Usage: scripts/qt-windows.sh    prints the Qt prefix on stdout, progress on stderr
#        scripts/qt-windows.sh --options    prints the configure options on one line
#        (the Windows package's notices quote them)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exec 3>&1 1>&2

# Everything the console does not use is off. Debian's tarball has no
# wintab.h (tablet events); DirectWrite 3 keeps qwindows.dll from linking in
# 6.4; Debian's cross patch turns on androiddeployqt and qmake. OpenGL stays
# on: without it qwindows.dll does not compile in 6.4 (qwindowswindow.cpp).
features_off=(
  tabletevent directwrite3 androiddeployqt qmake
  dbus sql network printsupport concurrent xml vulkan icu zstd jpeg gif
)
configure_args=(
  -G Ninja
  -DCONSOLE_MINGW_SHARED_RUNTIME=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_testlib=ON
)
for f in "${features_off[@]}"; do configure_args+=("-DFEATURE_$f=OFF"); done
if [ "${1:-}" = --options ]; then
  echo "${configure_args[*]}" >&3
  exit 0
fi

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
recipe_hash=$( (printf '%s\n' "${configure_args[@]}"; cat cmake/mingw-w64-x86_64.cmake) | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/can-adapter-console/qt-windows/${qt_version//[:+~]/_}-$recipe_hash
prefix=$cache/qt
if [ -f "$cache/complete" ]; then
  echo "qt-windows: cached in $prefix"
  echo "$prefix" >&3
  exit 0
fi
echo "qt-windows: building Qt $qt_version for Windows into $prefix"
rm -rf "$cache"
mkdir -p "$cache"
work=$cache/work
mkdir -p "$work"

# The source through apt, with a private sources list and state: the user's
# apt configuration stays as it is. apt checks the archive's signature on the
# Release files (the system's keyrings, as configured) and every file's hash
# from there down to the .dsc; dpkg-source checks the tarballs against the .dsc.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done
: > "$apt_dir/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$f" ] && sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f" >> "$apt_dir/sources.list"
done
if grep -rqiE 'trusted[=:] *yes|allow-insecure' "$apt_dir"/sources.list "$apt_dir"/sources.list.d; then
  echo "qt-windows: an apt source is marked trusted or insecure; refusing to use it" >&2
  exit 1
fi
apt_options=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list"
  -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User="$(id -un)"
  -o Acquire::AllowInsecureRepositories=false
  -o Acquire::AllowDowngradeToInsecureRepositories=false
)
apt-get "${apt_options[@]}" -q update
(cd "$work" && apt-get "${apt_options[@]}" -q source --only-source "qt6-base=$qt_version")
source_dir=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
[ -n "$source_dir" ] || { echo "qt-windows: no source unpacked" >&2; exit 1; }


start=$(date +%s)
cmake -S "$source_dir" -B "$work/build" "${configure_args[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCONSOLE_MINGW_EXTRA_ROOT="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" > "$cache/configure.log" 2>&1 ||
  { tail -n 60 "$cache/configure.log"; exit 1; }
cmake --build "$work/build" --parallel "$(nproc)" > "$cache/build.log" 2>&1 ||
  { grep -E -m 20 -B2 -A8 'error|FAILED' "$cache/build.log"; exit 1; }
cmake --install "$work/build" > "$cache/install.log" 2>&1
# Qt's licence texts go with the DLLs.
mkdir -p "$prefix/licenses"
cp "$source_dir"/LICENSES/LGPL-3.0-only.txt "$source_dir"/LICENSES/GPL-3.0-only.txt "$prefix/licenses/" 2>/dev/null ||
  cp "$source_dir"/LICENSE.LGPL3 "$source_dir"/LICENSE.GPL3 "$prefix/licenses/"
cp "$source_dir/debian/copyright" "$prefix/licenses/debian-copyright"
echo "$qt_version" > "$prefix/debian-version"
rm -rf "$work"
echo "qt-windows: built in $(( $(date +%s) - start )) s"
touch "$cache/complete"
echo "$prefix" >&3
