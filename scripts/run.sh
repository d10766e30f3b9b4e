#!/usr/bin/env bash
# The run command: set up, build, render the built-in demo through the plug-in's own processor,
# and say where everything landed. Arguments go to the renderer (see --help), for example:
#   scripts/run.sh input.wav --type Tube --drive 18 --mix 70 -o output.wav
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"

bash "$root/scripts/build.sh"

artefacts="$build_dir/KlevSaturation_artefacts/Release"
renderer="$build_dir/tools/klev-render"
mkdir -p "$root/out"

if [ $# -eq 0 ]; then
  set -- -o "$root/out/demo.wav"
fi
"$renderer" "$@"

echo
echo "Plug-ins:"
echo "  VST3:       $artefacts/VST3/Klev Saturation.vst3   (install: copy to ~/.vst3/)"
echo "  LV2:        $artefacts/LV2/Klev Saturation.lv2     (install: copy to ~/.lv2/)"
echo "  Standalone: $artefacts/Standalone/Klev Saturation"
echo "Renderer:     $renderer"
