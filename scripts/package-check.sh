#!/usr/bin/env bash
# Checks the Debian package the way a user meets it, on a fresh machine:
#   1. builds it (set-up, normal build without the tests, cpack), unless a .deb is given, and then removes
#      what the set-up installed in this run, so the machine is as it was;
#   2. `apt-get install ./<package>.deb` (no recommends) pulls every library it needs;
#   3. the menu entry passes desktop-file-validate and its icon is there in every size;
#      Debian's tools accept the package: `lintian -EvIL +pedantic` reports no error or warning
#      but the maintainer's mail host (the project has no domain), the copyright file is
#      machine-readable, changelog.gz is Debian's changelog compressed with gzip -9n, both
#      programs have manual pages man reads without a warning, no maintainer script runs
#      ldconfig (the library is private), the programs and the library are hardened (relro,
#      bind-now, stack protector, fortify), the AppStream metainfo passes
#      `appstreamcli validate --pedantic`, and the package recommends qt6-wayland;
#   4. the installed console, under Xvfb on the installed simulated adapter, opens COM1,
#      shows the frames received (rows appear in its table: compared with a screenshot
#      taken before), sends a frame that the adapter records, and ends cleanly by Exit;
#   5. `apt-get remove` and `purge` leave no file of the package behind, and once the
#      packages pulled in steps 2-3 are purged too, the file system lists as before step 2.
# Run as root (or with sudo) on a machine without the package, e.g. a fresh one (a throwaway
# virtual machine or container), from the project's root: bash scripts/package-check.sh
# Usage: scripts/package-check.sh [PACKAGE.deb]
# Screenshots and logs are left in build/package-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
package=can-adapter-console
out=$PWD/build/package-check
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

say() { echo "package-check: $*"; }
fail() { echo "package-check: FAILED: $*" >&2; exit 1; }
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort; }
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -y -q "$@" > "$out/apt.log" 2>&1 || { tail -n 30 "$out/apt.log"; fail "apt-get $*"; }; }
purge_new_packages() {  # purge_new_packages <list before>: purges what was installed since
  local new
  new=$(comm -13 "$1" <(installed_packages))
  [ -z "$new" ] || apt_get purge $new
}
# Every path under the directories packages install into; state and caches of dpkg, apt and
# the check's own processes are left out, and /etc/hosts, which netbase (pulled in by the check's
# tools) writes where a minimal system has none, as the system's file that no purge takes away;
# and empty directories, which the purge of an earlier package can leave and a later purge take.
file_system() {
  find /usr /etc /opt /var -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /etc/hosts \
    -o -path /var/log -o -path /var/tmp -o -path /var/backups -o -path "$PWD" \) -prune -o \( -type d -empty \) -o -print 2>/dev/null | sort
}

# The GUI part, run inside Xvfb: <console> <simulator> <output directory>.
if [ "${1:-}" = "--inside-xvfb" ]; then
  console=$2 simulator=$3 dir=$4
  first_line=$dir/simulator.out
  console_pid=
  "$simulator" --echo --generate --count 3 --mix tTe --record "$dir/recorded.txt" --exit-when-done > "$first_line" &
  simulator_pid=$!
  trap 'kill $console_pid $simulator_pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s "$first_line" ] && break; sleep 0.1; done
  slave=$(head -n 1 "$first_line")
  [ -n "$slave" ] || fail "the simulated adapter did not start"
  UART_COM1=$slave "$console" > "$dir/console.log" 2>&1 &
  console_pid=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Form1$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window \"Form1\" appeared"
  say "window \"Form1\" is up, COM1 is the simulated adapter on $slave"
  sleep 1
  import -window "$window" "$dir/before-open.png"

  # Places in the window (app/Unit1.ui): the buttons, and the received table's rows, 18 pixels
  # high below its header. Row n's pixels changed since the picture taken before the port was opened:
  click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
  row_changed() {
    compare -metric AE -extract "690x16+16+$(( 359 + 18 * ($1 - 1) ))" "$dir/before-open.png" "$dir/received.png" \
      null: 2>&1 | sed 's/[^0-9].*//' || true
  }
  click 379 52                            # Open COM: the adapter sends three frames, rows 1 to 3
  sleep 1
  click 416 290                           # Send: the composed frame, echoed back as row 4
  shown=
  for _ in $(seq 40); do
    sleep 0.5
    import -window "$window" "$dir/received.png"
    first=$(row_changed 1) fourth=$(row_changed 4) sixth=$(row_changed 6)
    [ "${first:-0}" -gt 50 ] && [ "${fourth:-0}" -gt 50 ] && { shown=1; break; }
  done
  [ -n "$shown" ] || fail "the table did not show four received frames (changed pixels in rows 1 and 4: ${first:-?}, ${fourth:-?}; see $dir)"
  [ "${sixth:-1}" -eq 0 ] || fail "row 6 of the table changed though only four frames came ($dir/received.png)"
  say "the table shows the received frames: rows 1 and 4 drawn ($first and $fourth pixels changed), row 6 empty ($dir/received.png)"
  [ -s "$dir/recorded.txt" ] || fail "the adapter recorded no frame from the console"
  say "the adapter recorded the frame sent: $(head -n 1 "$dir/recorded.txt")"

  click 676 292                           # Exit: closes the port and ends the program
  for _ in $(seq 100); do kill -0 "$console_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$console_pid" 2>/dev/null && fail "the console did not end after Exit"
  status=0; wait "$console_pid" || status=$?
  console_pid=
  [ "$status" -eq 0 ] || fail "the console ended with status $status after Exit"
  status=0; wait "$simulator_pid" || status=$?
  simulator_pid=
  [ "$status" -eq 0 ] || fail "the simulated adapter ended with status $status"
  say "Exit ended the console with status 0; the adapter saw the port closed and ended"
  exit 0
fi

deb=${1:+$(realpath "$1")}
mkdir -p "$out"
if [ -z "$deb" ]; then
  before_setup=$out/packages-before-setup.txt
  installed_packages > "$before_setup"
  scripts/setup.sh package
  say "building the package"
  scripts/build.sh release -DCONSOLE_TESTS=OFF > "$out/build.log" 2>&1 || { tail -n 30 "$out/build.log"; fail "build"; }
  (cd build/release && rm -f ./*.deb && cpack -G DEB > "$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack"; }
  deb=$(ls build/release/${package}_*.deb)
  cp "$deb" "$out/" && deb=$out/$(basename "$deb")
  # The build's tools pull in many of the package's libraries: away with them before the test.
  setup_added=$(comm -13 "$before_setup" <(installed_packages) | wc -l)
  purge_new_packages "$before_setup"
  say "purged the $setup_added packages the set-up installed for the build"
fi
[ -f "$deb" ] || fail "no such package file: $deb"
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed" && fail "$package is installed already; remove it first"
say "package $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version): Depends: $(dpkg-deb -f "$deb" Depends)"

# 2. Install: apt pulls the dependencies.
packages_before=$out/packages-before.txt
installed_packages > "$packages_before"
file_system > "$out/files-before.txt"
apt_get update
apt_get install --no-install-recommends "$deb"
file_system > "$out/files-installed.txt"
comm -13 "$packages_before" <(installed_packages) | grep -vx "$package" > "$out/pulled.txt" || true
say "apt-get install pulled $(wc -l < "$out/pulled.txt") packages besides $package (listed in $out/pulled.txt)"
console=$(command -v "$package") || fail "$package is not on PATH"
[ "$console" = /usr/bin/$package ] || fail "$package is at $console, not /usr/bin"
xcb_plugin=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null | sed -n '1s/^[^ ]* //p')
[ -n "$xcb_plugin" ] || fail "no Qt X11 platform plugin installed"
for binary in "$console" /usr/bin/can-adapter-simulator "$xcb_plugin"; do
  if ldd "$binary" | grep -q "not found"; then ldd "$binary"; fail "$binary misses libraries"; fi
done
libuart=$(dpkg -L "$package" | grep '/libuart\.so')
[ "$libuart" = /usr/lib/$package/libuart.so ] || fail "the serial library is installed as $libuart"
say "every library of the console, the simulator and Qt's X11 plugin resolves; libuart.so is private in /usr/lib/$package"

# 3. The menu entry and its icon (the check's tools are installed only now, after the libraries were checked).
apt_get install --no-install-recommends xvfb xauth x11-utils xdotool imagemagick desktop-file-utils \
  lintian appstream man-db binutils
entry=/usr/share/applications/$package.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
grep -qx "Exec=$package" "$entry" || fail "the entry does not start $package"
for size in 16 32 48 64 128 256; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/$package.png
  [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] || fail "$png is not a ${size}x${size} picture"
done
svg=/usr/share/icons/hicolor/scalable/apps/$package.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "$svg is not an SVG picture"
say "desktop-file-validate passes on $entry; icons in hicolor at 16 to 256 pixels (48 among them) and scalable"

# Debian's tools on the package file and what it installed.
lintian_log=$out/lintian.txt
# Its exit status mixes tags found with failures of its own (2 for both in Debian 12's): its words tell.
lintian -EvIL +pedantic "$deb" > "$lintian_log" 2>&1 || true
sed 's/^/  /' "$lintian_log"
! grep -qE 'Skipping |not a readable file|No packages selected|internal error' "$lintian_log" \
  || fail "lintian did not check the package ($lintian_log)"
# The maintainer's address (and so the changelog's) is on a host of no real domain: those two tags may stay.
complaints=$(grep -E '^[EW]: ' "$lintian_log" | grep -vE ': bogus-mail-host(-in-debian-changelog)? ' || true)
[ -z "$complaints" ] || fail "lintian reports errors or warnings: $complaints"
doc=/usr/share/doc/$package
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "$doc/copyright is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "$doc/copyright names no MIT (Expat) licence"
version=$(dpkg-query -W -f='${Version}' "$package")
gzip -t "$doc/changelog.gz" || fail "$doc/changelog.gz is not gzip"
[ "$(od -An -tu1 -j4 -N4 "$doc/changelog.gz" | tr -s ' ')" = " 0 0 0 0" ] || fail "$doc/changelog.gz holds a time stamp (not gzip -n)"
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^$package ($version) " || fail "$doc/changelog.gz does not begin with version $version"
zcat "$doc/README.md.gz" | grep -qx '## Serial ports' || fail "$doc/README.md.gz, which the manual page points to, has no Serial ports section"
zcat "$doc/docs/serial-library.md.gz" | grep -qx '# The serial library' || fail "$doc/docs/serial-library.md.gz, which the manual page points to, is missing"
for program in can-adapter-console can-adapter-simulator; do
  page=/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no manual page $page"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns on $page: $warnings"
done
rm -rf "$out/control" && dpkg-deb --control "$deb" "$out/control"
! grep -l ldconfig "$out/control"/* || fail "a maintainer script runs ldconfig"
fortified=()
for binary in "$console" /usr/bin/can-adapter-simulator "$libuart"; do
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$binary has no relro"
  readelf -dW "$binary" | grep -qE 'FLAGS.*\b(BIND_NOW|NOW)\b' || fail "$binary is not linked with bind-now"
  symbols=$(readelf --dyn-syms -W "$binary")
  grep -q '__stack_chk_fail' <<< "$symbols" || fail "$binary has no stack protector"
  # Fortify replaces only the calls whose buffer sizes the compiler knows: not every program has one.
  if grep -qE '__[a-z0-9_]+_chk\b' <<< "$symbols"; then fortified+=("$(basename "$binary")"); fi
done
[ "${#fortified[@]}" -gt 0 ] || fail "no program of the package calls a fortified function: built without _FORTIFY_SOURCE?"
metainfo=$(dpkg -L "$package" | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') || fail "no AppStream metainfo"
appstreamcli validate --pedantic --no-net "$metainfo" | sed 's/^/  /' || fail "appstreamcli validate --pedantic $metainfo"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw qt6-wayland <<< "$recommends" || fail "the package does not recommend qt6-wayland (Recommends: $recommends)"
say "lintian: no error or warning but the maintainer's mail host ($lintian_log); copyright machine-readable;" \
  "changelog.gz of $version; manual pages read without warnings; no ldconfig; relro, bind-now and stack" \
  "protector in all, fortified calls in ${fortified[*]}; AppStream valid;" \
  "Recommends: $recommends"

# 4. The console, started from its installed path.
xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-xvfb "$console" /usr/bin/can-adapter-simulator "$out"

# 5. Remove and purge: no file of the package may stay; once the packages pulled in steps 2-3 are
#    purged too, the file system must list exactly as before the install (nothing left by the
#    package's scripts or by triggers it set off).
dpkg -L "$package" | while IFS= read -r path; do [ -d "$path" ] || echo "$path"; done > "$out/package-files.txt"
apt_get remove "$package"
while IFS= read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then fail "apt-get remove left $path behind"; fi
done < "$out/package-files.txt"
# A package without conffiles or a postrm is forgotten by dpkg on removal already: purge what is left.
if dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^.[^n]'; then apt_get purge "$package"; fi
dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^.[^n]' && fail "$package is still known to dpkg"
found=$(find /usr /etc /opt /var -xdev -name "*can-adapter*" -not -path "$PWD/*" 2>/dev/null | head -n 5)
[ -z "$found" ] || fail "files named after the package are still there: $found"
say "apt-get remove and purge took away all $(wc -l < "$out/package-files.txt") files of $package"
purge_new_packages "$packages_before"
file_system > "$out/files-after.txt"
if ! cmp -s "$out/files-before.txt" "$out/files-after.txt"; then
  diff "$out/files-before.txt" "$out/files-after.txt" | grep '^[<>]' | head -n 20
  fail "after purging what the install pulled in, the file system differs from before the install"
fi
say "after purging the $(comm -13 "$out/files-before.txt" "$out/files-installed.txt" | wc -l) paths the install added" \
  "and the packages it pulled in, the file system lists exactly as before"
say "all checks passed"
