#!/usr/bin/env bash
# The README's list of what scripts/console.sh installs is the one scripts/setup.sh holds: the
# console's packages, those added where there is no display, and those --screenshot adds.
# Usage: console_packages_test.sh PROJECT_ROOT
set -euo pipefail
root=$1
list() { "$root/scripts/setup.sh" --list "$@" | tr '\n' ' ' | sed 's/ $//'; }
without() { comm -23 <(tr ' ' '\n' <<< "$1" | sort) <(tr ' ' '\n' <<< "$2" | sort) | tr '\n' ' ' | sed 's/ $//'; }
in_order() { for p in $2; do if [[ " $1 " == *" $p "* ]]; then printf "%s " "$p"; fi; done | sed "s/ $//"; }
console=$(DISPLAY=:0 list console)
all_console=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/scripts/setup.sh" --list console | tr '\n' ' ' | sed 's/ $//')
headless=$(in_order "$(without "$all_console" "$console")" "$all_console")
screenshot_list=$(list screenshot)
screenshot=$(in_order "$(without "$screenshot_list" "$all_console")" "$screenshot_list")
readme=$(tr -s ' \n' '  ' < "$root/README.md")
status=0
for told in "installs \`$console\`, and \`$headless\` where there is no display" "installs \`$screenshot\`)"; do
  if [[ "$readme" != *"$told"* ]]; then
    echo "README.md does not say: $told" >&2
    status=1
  fi
done
[ "$status" -ne 0 ] || echo "README.md lists what scripts/console.sh installs: $console; $headless; $screenshot"
exit "$status"
