#!/usr/bin/env bash
# Prints the share of one core a process used over some seconds, in percent: its user and system
# ticks from /proc/PID/stat (fields 14 and 15, 100 a second).
#   cpu-share.sh PID SECONDS
set -euo pipefail
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
before="$(ticks "$1")"
sleep "$2"
after="$(ticks "$1")"
awk -v d="$((after - before))" -v s="$2" 'BEGIN { printf "%.1f\n", d / s }'
