#!/usr/bin/env bash
# Runs a command on an X display of its own with a window manager (Xvfb and openbox), for the tests
# of windows the window manager places and focuses. Each run picks a free display, so ctest may run
# several at once. Without Xvfb, openbox or xdotool it exits 77, which ctest counts as skipped.
set -uo pipefail
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done

scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it is listening.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 1 300); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "Xvfb did not come up:"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"

HOME="$scratch" openbox >"$scratch/openbox.log" 2>&1 &
pids+=($!)
# Up once it names itself on the root window.
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
  || { echo "openbox did not come up:"; cat "$scratch/openbox.log"; exit 1; }

export KLEV_OWN_X_DISPLAY=1 # the tests that type may run here
"$@"
