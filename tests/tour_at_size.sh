#!/bin/sh
# The tour at one window size in a data folder of its own: fails when a screen
# does not open, is mostly one flat colour or has a text the screen's edge cuts.
# Usage: tour_at_size.sh KIDSAPP WxH
d=$(mktemp -d) || exit 1
"$1" --headless --data-dir "$d" --tour "$d/tour" --size "$2" >"$d/log" 2>&1
rc=$?
[ $rc -eq 0 ] || grep "\[TOUR\]" "$d/log" | grep -v "wrote \|stop " | tail -40
rm -rf "$d"
exit $rc
