#!/usr/bin/env bash
# Runs pluginval, the community's plug-in validator, on the built VST3 at strictness level 10:
# headless at 44.1/48/96 kHz with block sizes from 1 to 1024, then with its editor tests under
# Xvfb when xvfb-run is there. pluginval is a test tool only (GPL-3.0); nothing of it ships.
#
# Where pluginval comes from, first found wins:
#   $KLEV_PLUGINVAL (a binary), `pluginval` on PATH, a build cached by an earlier run, or its
#   source archive ($KLEV_PLUGINVAL_SRC, or ../shared/tools/pluginval-1.0.3-src.tar.gz beside the
#   clone), built once into the cache (about 10 minutes on 2 cores). Without any of them it says
#   so and skips, so a clone without the source still tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
cache_root="${KLEV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/klev-saturation}"
version="1.0.3"
pv_src="$cache_root/pluginval-$version"
pv_build="$cache_root/pluginval-$version-build"
pv_cached="$pv_build/pluginval_artefacts/Release/pluginval"
plugin="$build_dir/KlevSaturation_artefacts/Release/VST3/Klev Saturation.vst3"

# shellcheck source=scripts/test-tool.sh
source "$root/scripts/test-tool.sh"

say() { printf '[pluginval] %s\n' "$*"; }

build_from_archive() {
  local archive="$1"
  say "building pluginval $version from $archive into $pv_build (once per machine)"
  rm -rf "$pv_src" "$pv_build"
  mkdir -p "$cache_root"
  tar xzf "$archive" -C "$cache_root"
  [ -d "$pv_src" ] || { say "error: $archive did not unpack to pluginval-$version/"; exit 1; }
  # Its JUCE submodule is empty: build against the project's own JUCE tree.
  rmdir "$pv_src/modules/juce" 2>/dev/null || rm -rf "$pv_src/modules/juce"
  ln -s "$(readlink -f "$root/.deps/juce")" "$pv_src/modules/juce"
  local launcher
  read -r -a launcher <<<"$(ccache_launcher)"
  # Debian's JUCE tree has no bundled FLAC or Ogg code; only compiler flags switch them off.
  cmake -S "$pv_src" -B "$pv_build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="-DJUCE_USE_FLAC=0 -DJUCE_USE_OGGVORBIS=0" >/dev/null
  cmake --build "$pv_build" --target pluginval --parallel "$(nproc)"
}

pluginval="$(locate_test_tool "${KLEV_PLUGINVAL:-}" pluginval "$pv_cached" build_from_archive "${KLEV_PLUGINVAL_SRC:-}" "$root/../shared/tools/pluginval-$version-src.tar.gz")"
if [ -z "$pluginval" ]; then
  say "SKIPPED: no pluginval found (set KLEV_PLUGINVAL to a binary or KLEV_PLUGINVAL_SRC to its source archive)"
  exit 0
fi

[ -d "$plugin" ] || { say "error: no built VST3 at $plugin (run scripts/build.sh)"; exit 1; }

common=(--strictness-level 10 --sample-rates 44100,48000,96000 --block-sizes 1,64,250,512,1024
        --timeout-ms 120000 --validate "$plugin")

say "headless, strictness 10: $pluginval"
"$pluginval" --skip-gui-tests "${common[@]}"

if command -v xvfb-run >/dev/null 2>&1; then
  say "with the editor tests, under Xvfb"
  xvfb-run -a "$pluginval" "${common[@]}"
else
  say "SKIPPED the editor tests: xvfb-run not found"
fi
say "passed"
