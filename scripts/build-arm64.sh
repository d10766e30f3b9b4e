#!/usr/bin/env bash
# Cross-builds everything for Linux on 64-bit ARM (aarch64) into build-arm64/, on a Debian 12
# x86-64 machine: the VST3, LV2 and CLAP (when its source is found) plug-ins, the standalone app,
# klev-render, the tests, the benchmarks and the presets; then `cmake --build build-arm64 --target
# package` writes klev-saturation_<version>_arm64.deb and klev-saturation-<version>-linux-aarch64.tar.gz.
# The compiler is Debian's cross compiler, the libraries are the arm64 packages installed beside
# the machine's own (multiarch), and the programs the build runs (JUCE's LV2 and VST3 manifest
# writers, klev-presets, klev-icons) run through qemu-user; see cmake/toolchains/aarch64-linux-gnu.cmake.
#   scripts/build-arm64.sh [--setup] [--target TARGET]... [CMake configure options...]
#     --setup   only install what the cross build needs: the arm64 architecture, the cross
#               compiler, qemu-user-static and the arm64 versions of the libraries scripts/setup.sh
#               installs (as root, or through sudo). The build does this itself when any is missing.
#     --target  build only these targets (e.g. klev_tests), not everything
# Environment: KLEV_ARM64_BUILD_DIR (default build-arm64/). scripts/test-arm64.sh runs the tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_ARM64_BUILD_DIR:-$root/build-arm64}"

say() { printf '[arm64] %s\n' "$*"; }
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The arm64 versions of the libraries the build links (lv2-dev is not among them: it is there for
# the validator, and JUCE carries the LV2 headers it uses).
# shellcheck source=scripts/packages.sh
source "$root/scripts/packages.sh"
arm64_packages() {
  printf '%s:arm64\n' "${BUILD_LIBRARIES[@]}"
}

missing_packages() {
  for p in crossbuild-essential-arm64 qemu-user-static $(arm64_packages); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

setup_arm64() {
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    say "adding the arm64 architecture to dpkg"
    as_root dpkg --add-architecture arm64
    as_root apt-get update -qq
  fi
  local missing
  missing="$(missing_packages | tr '\n' ' ')"
  if [ -z "${missing// /}" ]; then
    say "cross compiler, qemu-user and arm64 libraries: all present"
    return
  fi
  say "installing: $missing"
  as_root apt-get update -qq
  # shellcheck disable=SC2086 # one word per package
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

if [ "${1:-}" = --setup ]; then
  setup_arm64
  exit 0
fi
targets=()
while [ "${1:-}" = --target ]; do
  targets+=(--target "$2")
  shift 2
done

bash "$root/scripts/setup.sh" # the machine's own packages and JUCE's source
[ -z "$(missing_packages)" ] || setup_arm64

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" "$@"
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
