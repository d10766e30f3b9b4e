#!/usr/bin/env bash
# Installs the built plug-ins for the current user where hosts look for them, building first if
# needed: VST3 to ~/.vst3, LV2 to ~/.lv2, CLAP (when built) to ~/.clap and the standalone app to
# ~/.local/bin on Linux; VST3, Audio Unit, CLAP and the app to ~/Library/Audio/Plug-Ins and
# ~/Applications on macOS.
# Set PREFIX_VST3, PREFIX_LV2, PREFIX_CLAP, PREFIX_AU or PREFIX_APP to install elsewhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
artefacts="$build_dir/KlevSaturation_artefacts/Release"

if [ ! -d "$artefacts/VST3/Klev Saturation.vst3" ]; then
  bash "$root/scripts/build.sh"
fi

if [ "$(uname)" = Darwin ]; then
  vst3_dir="${PREFIX_VST3:-$HOME/Library/Audio/Plug-Ins/VST3}"
  au_dir="${PREFIX_AU:-$HOME/Library/Audio/Plug-Ins/Components}"
  lv2_dir="${PREFIX_LV2:-$HOME/Library/Audio/Plug-Ins/LV2}"
  clap_dir="${PREFIX_CLAP:-$HOME/Library/Audio/Plug-Ins/CLAP}"
  app_dir="${PREFIX_APP:-$HOME/Applications}"
else
  vst3_dir="${PREFIX_VST3:-$HOME/.vst3}"
  au_dir=""
  lv2_dir="${PREFIX_LV2:-$HOME/.lv2}"
  clap_dir="${PREFIX_CLAP:-$HOME/.clap}"
  app_dir="${PREFIX_APP:-$HOME/.local/bin}"
fi

install_bundle() { # source, destination folder
  local source="$1" dest_dir="$2"
  [ -e "$source" ] || return 0
  mkdir -p "$dest_dir"
  rm -rf "$dest_dir/$(basename "$source")"
  cp -R "$source" "$dest_dir/"
  echo "installed $(basename "$source") -> $dest_dir/"
}

install_bundle "$artefacts/VST3/Klev Saturation.vst3" "$vst3_dir"
install_bundle "$artefacts/LV2/Klev Saturation.lv2" "$lv2_dir"
install_bundle "$artefacts/CLAP/Klev Saturation.clap" "$clap_dir"
if [ -n "$au_dir" ]; then
  install_bundle "$artefacts/AU/Klev Saturation.component" "$au_dir"
  install_bundle "$artefacts/Standalone/Klev Saturation.app" "$app_dir"
else
  install_bundle "$artefacts/Standalone/Klev Saturation" "$app_dir"
fi
echo "Let your host rescan its plug-ins to find Klev Saturation."
