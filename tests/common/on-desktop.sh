#!/usr/bin/env bash
# Runs one test program on a desktop of its own: a virtual screen (Xvfb) with a window
# manager (openbox) and the Italian keyboard layout, as a clerk's desk has. Each run gets
# its own display, so tests run side by side.
set -u
screen_dir=$(mktemp -d)
trap 'kill $wm_pid $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$screen_dir"' EXIT

exec 3>"$screen_dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset >"$screen_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$screen_dir/display" ] && break
  sleep 0.05
done
if [ ! -s "$screen_dir/display" ]; then
  echo "Xvfb non è partito:" >&2; cat "$screen_dir/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$(head -n1 "$screen_dir/display")"
export QT_QPA_PLATFORM=xcb

setxkbmap -layout it
openbox --sm-disable >"$screen_dir/openbox.log" 2>&1 &
wm_pid=$!
# The window manager has taken the screen once it has set its check window on the root.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

"$@"
