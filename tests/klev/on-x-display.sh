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

# A free display number, above the host matrix's and well away from :0, which JUCE opens in the other tests when they have no
# DISPLAY: they must not find this short-lived server there. A number another server takes at the
# same moment makes ours quit at once, and the next one is tried: the number is ours once its lock
# file names our server.
ours() { # display number n, started as pid
  kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] \
    && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]
}
display=""
for n in $(seq 200 299); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp 2>"$scratch/xvfb.log" &
  pid=$!
  for _ in $(seq 1 300); do
    ours && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ours; then
    pids+=("$pid")
    display=":$n"
    break
  fi
  kill "$pid" 2>/dev/null
done
[ -n "$display" ] || { echo "no Xvfb came up:"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY="$display"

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
