#!/usr/bin/env bash
# Inside a session bus of its own (dbus-run-session): PipeWire, its session manager, the
# filter-chain of CONFIG, then INPUT played into the chain's sink and its source recorded to OUTPUT.
#   pipewire-run.sh CONFIG INPUT.wav OUTPUT.wav
# Exits 3 when PipeWire does not come up with the chain's nodes or its daemon stops, 4 when the
# filter-chain's process (the plug-in's host) is gone by the end.
set -u
config="$1" input="$2" output="$3"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait' EXIT
pipewire &
daemon=$!
pids+=($daemon)
sleep 1
wireplumber & # without it the filter's ports never appear
pids+=($!)
sleep 2
pipewire -c "$config" &
chain=$!
pids+=($chain)
ready=0
for _ in $(seq 1 50); do
  pw-cli ls Node 2>/dev/null | grep -q 'node.name = "klev_out"' && { ready=1; break; }
  sleep 0.2
done
# PipeWire could not start here (a root without the system bus and logind, say): not the plug-in.
[ "$ready" = 1 ] || { echo "the filter-chain's nodes never appeared" >&2; exit 3; }
pw-record --target klev_out --format f32 --rate 48000 --channels 2 "$output" &
recorder=$!
sleep 1
pw-cat --playback --target klev_in "$input"
sleep 1
kill -INT "$recorder"
wait "$recorder"
# The daemon itself gone (as in a root without the system bus and logind): PipeWire could not run
# here. The filter-chain's process gone: the plug-in took it down.
kill -0 "$daemon" 2>/dev/null || { echo "PipeWire's daemon stopped" >&2; exit 3; }
kill -0 "$chain" 2>/dev/null || { echo "the filter-chain's process is gone" >&2; exit 4; }
