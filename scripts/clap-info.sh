#!/usr/bin/env bash
# Runs clap-info, the community's CLAP scanner and validator, on the built CLAP and checks what it
# reports (tests/plugin/ClapInfoTest.cpp): it loads, creates an instance, latency 78 at 48 kHz, the
# eight parameters with their real ranges and steps, the state, latency, audio-ports and GUI
# extensions, and the factory presets and user folder its preset indexer finds. clap-info is a test
# tool only (MIT); nothing of it ships.
#
# Where clap-info comes from, first found wins:
#   $KLEV_CLAP_INFO (a binary), `clap-info` on PATH, a build cached by an earlier run, or its
#   source archive ($KLEV_CLAP_INFO_SRC, or ../shared/tools/clap-info-src.tar.gz beside the clone),
#   built once into the cache (under a minute on 2 cores). Without any of them, or without a built
#   CLAP, it says so and skips.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
cache_root="${KLEV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/klev-saturation}"
commit="04c932f"
ci_src="$cache_root/clap-info-$commit"
ci_build="$cache_root/clap-info-$commit-build"
ci_cached="$ci_build/clap-info"
checks="$build_dir/tests/klev_clap_tests"

# shellcheck source=scripts/test-tool.sh
source "$root/scripts/test-tool.sh"

say() { printf '[clap-info] %s\n' "$*"; }

if [ ! -x "$checks" ]; then
  say "SKIPPED: no CLAP in this build (set KLEV_CLAP_SRC to the clap-juce-extensions archive)"
  exit 0
fi

build_from_archive() {
  local archive="$1"
  say "building clap-info $commit from $archive into $ci_build (once per machine)"
  rm -rf "$ci_src" "$ci_build" "$ci_src.tmp"
  mkdir -p "$ci_src.tmp"
  tar xzf "$archive" -C "$ci_src.tmp"
  mv "$ci_src.tmp/clap-info" "$ci_src"
  rmdir "$ci_src.tmp"
  local launcher
  read -r -a launcher <<<"$(ccache_launcher)"
  cmake -S "$ci_src" -B "$ci_build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
  cmake --build "$ci_build" --target clap-info --parallel "$(nproc)"
}

clap_info="$(locate_test_tool "${KLEV_CLAP_INFO:-}" clap-info "$ci_cached" build_from_archive "${KLEV_CLAP_INFO_SRC:-}" "$root/../shared/tools/clap-info-src.tar.gz")"
if [ -z "$clap_info" ]; then
  say "SKIPPED: no clap-info found (set KLEV_CLAP_INFO to a binary or KLEV_CLAP_INFO_SRC to its source archive)"
  exit 0
fi

say "checking the built CLAP with $clap_info"
KLEV_CLAP_INFO="$clap_info" "$checks" --gtest_filter='ClapInfo.*' --gtest_brief=1
say "passed"
