#!/usr/bin/env bash
# Sets up (packages, JUCE) if needed, then configures and builds every target into build/.
# Extra arguments go to the CMake configure step, e.g. -DKLEV_LTO=ON. KLEV_BUILD_TARGETS names the
# targets to build instead of all; those this configuration does not have (the CLAP without its
# source, the Audio Unit off macOS) are left out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

# Let ccache share results between clones in different folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
targets=()
if [ -n "${KLEV_BUILD_TARGETS:-}" ]; then
  available="$(cmake --build "$build_dir" --target help)"
  for target in $KLEV_BUILD_TARGETS; do
    if grep -qE "(^|/)$target: " <<<"$available"; then targets+=(--target "$target"); fi
  done
fi
cmake --build "$build_dir" --parallel "$(nproc)" ${targets[@]+"${targets[@]}"}
