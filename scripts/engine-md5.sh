#!/usr/bin/env bash
# Bit-identity check for work on the engine's speed: renders a matrix with klev-render (5 rates from
# 22.05 to 192 kHz, the 4 characters, flutter 0/60 %, drive 0/36 dB, tone 0/50 %, mix 100/60 %, and
# blocks of 7, 512 and 4096 samples at the plain settings, and each character with auto gain off;
# 32-bit float output) and compares the MD5 of every render with bench/engine-md5.txt. On demand,
# like the benchmarks: the sums hold on one compiler and C library, which is what a change to the
# engine's speed is checked on.
#   scripts/engine-md5.sh            compare (exit 1 on any difference)
#   scripts/engine-md5.sh --bless    write the list anew (after a deliberate change to the sound)
#   scripts/engine-md5.sh --every-clone
#                                    compare the renderer built with each narrower set of the vector
#                                    loops' instruction sets (baseline only, then AVX2 and baseline:
#                                    build-clones-*/, about a minute each with a warm ccache), so one
#                                    machine checks every path the loader can pick
#   scripts/engine-md5.sh --peak-diff [REFERENCE]
#                                    compare, and render every differing case again with the
#                                    reference renderer (default build/tools/klev-render): the peak
#                                    difference per render in dBFS; passes when none is above
#                                    KLEV_PEAK_TOLERANCE_DB (default -90), for another processor's
#                                    build (64-bit ARM: 25 renders differ, by -106 dBFS at most)
# Environment: KLEV_RENDER (the renderer, default build/tools/klev-render; a command, such as a cross
# build's tools/klev-render-emulated, which runs it through qemu-user).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = --every-clone ]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  for variant in baseline avx2; do
    case "$variant" in
      baseline) options=(-DCMAKE_CXX_FLAGS=-DKLEV_NO_VECTOR_CLONES -DKLEV_AVX512=ON) ;;
      avx2) options=(-DCMAKE_CXX_FLAGS= -DKLEV_AVX512=OFF) ;;
    esac
    dir="$root/build-clones-$variant"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
    cmake --build "$dir" --target klev-render >/dev/null
    echo "engine-md5: $variant clones"
    KLEV_RENDER="$dir/tools/klev-render" bash "$0"
  done
  exit 0
fi
render="${KLEV_RENDER:-${KLEV_BUILD_DIR:-$root/build}/tools/klev-render}"
reference=""
[ "${1:-}" = --peak-diff ] && reference="${2:-$root/build/tools/klev-render}"
list="$root/bench/engine-md5.txt"
scratch="$(mktemp -d /tmp/klev-md5.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

# Two seconds of sines and gated noise at each rate, with a full-scale sample every 9973.
python3 - "$scratch" <<'PY'
import math, random, struct, sys, wave
random.seed(5)
for rate in (22050, 44100, 48000, 96000, 192000):
    frames = bytearray()
    for i in range(rate * 2):
        t = i / rate
        for ch in range(2):
            gate = 1 if (i // (rate // 4)) % 2 else 0.01
            v = 0.4 * math.sin(2 * math.pi * 110 * (ch + 1) * t) + 0.3 * (random.random() * 2 - 1) * gate
            if i % 9973 == 0:
                v = 0.99
            frames += struct.pack('<i', max(-8388607, min(8388607, int(v * 8388607))))[:3]
    with wave.open(f'{sys.argv[1]}/in{rate}.wav', 'wb') as w:
        w.setnchannels(2); w.setsampwidth(3); w.setframerate(rate); w.writeframes(bytes(frames))
PY

# render NAME OPTIONS...: one render of the rate's input, and its sum.
render() {
  local name="$1"
  shift
  "$render" "$scratch/in$rate.wav" "$@" --bits 32f -o "$scratch/$name.wav" >/dev/null
  local sum
  sum="$(md5sum <"$scratch/$name.wav" | cut -d' ' -f1)"
  echo "$sum $name"
  if [ -n "$reference" ] && ! grep -qx "$sum $name" "$list"; then
    "$reference" "$scratch/in$rate.wav" "$@" --bits 32f -o "$scratch/reference.wav" >/dev/null
    echo "$name $(peak_difference "$scratch/$name.wav" "$scratch/reference.wav")" >>"$scratch/peaks.txt"
  fi
  rm -f "$scratch/$name.wav" "$scratch/reference.wav"
}

# peak_difference A B: the largest sample difference between two 32-bit float WAV files, in dBFS
# (-inf where the samples are the same and only the files differ, inf where their lengths differ).
peak_difference() {
  python3 - "$1" "$2" <<'PY'
import array, math, struct, sys
def samples(path):
    data = open(path, 'rb').read()
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if tag == b'data':
            return array.array('f', data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    sys.exit(f'{path}: no data chunk')
a, b = samples(sys.argv[1]), samples(sys.argv[2])
if len(a) != len(b):
    sys.exit(print('inf'))  # renders of different lengths: no tolerance covers that
peak = max(abs(x - y) for x, y in zip(a, b))
print(f'{20 * math.log10(peak):.1f}' if peak > 0 else '-inf')
PY
}

for rate in 22050 44100 48000 96000 192000; do
  for type in Tape Tube Transistor Fuzz; do
    for flutter in 0 60; do
      for drive in 0 36; do
        for tone in 0 50; do
          for mix in 100 60; do
            for block in 512 7 4096; do
              [ "$block" != 512 ] && { [ "$mix" != 100 ] || [ "$tone" != 0 ]; } && continue
              render "$rate-$type-$flutter-$drive-$tone-$mix-$block" --type "$type" --flutter "$flutter" \
                --drive "$drive" --tone "$tone" --mix "$mix" --block "$block"
            done
          done
        done
      done
    done
    render "$rate-$type-autogain-off" --type "$type" --drive 36 --autogain Off
  done
done >"$scratch/sums.txt"

if [ "${1:-}" = --bless ]; then
  cp "$scratch/sums.txt" "$list"
  echo "engine-md5: wrote $(wc -l <"$list") sums to $list"
elif diff -q "$list" "$scratch/sums.txt" >/dev/null; then
  echo "engine-md5: all $(wc -l <"$list") renders bit-identical"
elif [ -n "$reference" ]; then
  tolerance="${KLEV_PEAK_TOLERANCE_DB:--90}"
  echo "engine-md5: $(wc -l <"$scratch/peaks.txt") of $(wc -l <"$list") renders differ; peak difference from $reference:"
  awk '{ printf "  %s %s dBFS\n", $1, $2 }' "$scratch/peaks.txt"
  worst="$(cut -d' ' -f2 "$scratch/peaks.txt" | sort -g | tail -1)"
  if awk -v worst="$worst" -v tolerance="$tolerance" 'BEGIN { exit !(worst + 0 <= tolerance + 0) }'; then
    echo "engine-md5: the largest, $worst dBFS, is within the tolerance of $tolerance dBFS"
  else
    echo "engine-md5: the largest, $worst dBFS, is above the tolerance of $tolerance dBFS" >&2
    exit 1
  fi
else
  diff "$list" "$scratch/sums.txt" | grep '^>' | cut -d' ' -f3 >"$scratch/differ.txt" || true
  echo "engine-md5: $(wc -l <"$scratch/differ.txt") of $(wc -l <"$list") renders differ (up to 20 shown):" >&2
  head -20 "$scratch/differ.txt" >&2
  exit 1
fi
