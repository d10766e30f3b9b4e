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

# The plug-in formats (those this configuration has: the CLAP only with its source, see
# CONTRIBUTING.md; the Audio Unit only on macOS), the renderer, and the menu entry and icons, so
# that scripts/install.sh finds everything it installs built.
KLEV_BUILD_TARGETS="KlevSaturation_VST3 KlevSaturation_LV2 KlevSaturation_CLAP KlevSaturation_AU
  KlevSaturation_Standalone klev-render klev_desktop_files" bash "$root/scripts/build.sh"

artefacts="$build_dir/KlevSaturation_artefacts/Release"
renderer="$build_dir/tools/klev-render"
mkdir -p "$root/out"

if [ $# -eq 0 ]; then
  set -- -o "$root/out/demo.wav"
fi
"$renderer" "$@"

echo
echo "Built:"
standalone="Standalone/Klev Saturation"
[ "$(uname)" != Darwin ] || standalone+=.app
for format in VST3 LV2 CLAP AU Standalone; do
  case "$format" in
    VST3) bundle="VST3/Klev Saturation.vst3" ;;
    LV2) bundle="LV2/Klev Saturation.lv2" ;;
    CLAP) bundle="CLAP/Klev Saturation.clap" ;;
    AU) bundle="AU/Klev Saturation.component" ;;
    Standalone) bundle="$standalone" ;;
  esac
  if [ -e "$artefacts/$bundle" ]; then
    printf '  %-11s %s\n' "$format:" "$artefacts/$bundle"
  elif [ "$format" = CLAP ]; then
    echo "  (no CLAP: its source was not found; CONTRIBUTING.md says where the build looks)"
  fi
done
printf '  %-11s %s\n' "Renderer:" "$renderer"
echo
echo "To install them for yourself, where hosts look: bash scripts/install.sh"
