#!/usr/bin/env bash
# The run command: set up, build what it runs and shows (the plug-ins, the standalone app and
# klev-render; not the tests, benchmarks or other tools), render the built-in demo through the
# plug-in's own processor, and say where everything landed. Arguments go to the renderer (see
# --help), for example:
#   scripts/run.sh input.wav --type Tube --drive 18 --mix 70 -o output.wav
# The test command (scripts/test.sh) builds everything.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

# Configured as scripts/build.sh does, ccache shared between clones alike.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release

# The formats this configuration has: the CLAP only with its source (see CONTRIBUTING.md), the
# Audio Unit only on macOS.
available="$(cmake --build "$build_dir" --target help)"
formats=() targets=()
for format in VST3 LV2 CLAP AU Standalone; do
  if grep -q "^KlevSaturation_$format:" <<<"$available"; then
    formats+=("$format") targets+=("KlevSaturation_$format")
  fi
done
# With the menu entry and icons, so that scripts/install.sh finds everything it installs built.
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}" klev-render klev_desktop_files

artefacts="$build_dir/KlevSaturation_artefacts/Release"
renderer="$build_dir/tools/klev-render"
mkdir -p "$root/out"

if [ $# -eq 0 ]; then
  set -- -o "$root/out/demo.wav"
fi
"$renderer" "$@"

echo
echo "Built:"
for format in "${formats[@]}"; do
  case "$format" in
    VST3) printf '  %-11s %s\n' "VST3:" "$artefacts/VST3/Klev Saturation.vst3" ;;
    LV2) printf '  %-11s %s\n' "LV2:" "$artefacts/LV2/Klev Saturation.lv2" ;;
    CLAP) printf '  %-11s %s\n' "CLAP:" "$artefacts/CLAP/Klev Saturation.clap" ;;
    AU) printf '  %-11s %s\n' "AU:" "$artefacts/AU/Klev Saturation.component" ;;
    Standalone) printf '  %-11s %s\n' "Standalone:" "$artefacts/Standalone/Klev Saturation$([ "$(uname)" = Darwin ] && echo .app)" ;;
  esac
done
printf '  %-11s %s\n' "Renderer:" "$renderer"
grep -qx CLAP < <(printf '%s\n' "${formats[@]}") \
  || echo "  (no CLAP: its source was not found; CONTRIBUTING.md says where the build looks)"
echo
echo "To install them for yourself, where hosts look: bash scripts/install.sh"
