#!/usr/bin/env bash
# Inside a session bus of its own (dbus-run-session): PipeWire, its session manager, the
# filter-chain of CONFIG, then INPUT played into the chain's sink and its source recorded to OUTPUT.
#   pipewire-run.sh CONFIG INPUT.wav OUTPUT.wav
# Each start gets 30 s, however busy the machine. Exits 3 when PipeWire's daemon does not answer in
# that time or stops, 5 when the chain's nodes do not appear in it, 4 when the filter-chain's
# process (the plug-in's host) is gone by the end. Which of these is the plug-in's doing is the
# caller's to tell (scripts/test-hosts.sh runs the same graph without the plug-in).
set -u
config="$1" input="$2" output="$3"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait' EXIT
# shellcheck source=tests/hosts/up-within.sh
source "$(dirname "${BASH_SOURCE[0]}")/up-within.sh"
chain_ready() { pw-cli ls Node 2>/dev/null | grep -q 'node.name = "klev_out"'; }
pipewire &
daemon=$!
pids+=($daemon)
up_within 30 "$daemon" pw-cli info 0 || { echo "PipeWire's daemon did not answer in 30 s, or stopped" >&2; exit 3; }
wireplumber & # without it the filter's ports never appear
pids+=($!)
sleep 2
pipewire -c "$config" &
chain=$!
pids+=($chain)
if ! up_within 30 "$chain" chain_ready; then
  kill -0 "$chain" 2>/dev/null || { echo "the filter-chain's process is gone" >&2; exit 4; }
  echo "the filter-chain's nodes did not appear in 30 s" >&2
  exit 5
fi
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
