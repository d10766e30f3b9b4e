#!/usr/bin/env bash
# Installs the built plug-ins and programs for the current user where hosts and the desktop look
# for them, building first if needed. On Linux: VST3 to ~/.vst3, LV2 to ~/.lv2, the standalone app
# as klev-saturation and the renderer as klev-render in ~/.local/bin, the application menu entry and
# its icons in ~/.local/share, CLAP (when built) to ~/.clap. On macOS: VST3, Audio Unit, LV2 and
# CLAP in ~/Library/Audio/Plug-Ins, the app in ~/Applications, the renderer in ~/.local/bin. The
# factory presets come with them: inside the LV2 bundle, and as VST3 preset files in
# ~/.vst3/presets/Tarnwick/Klev Saturation (macOS: ~/Library/Audio/Presets/Tarnwick/Klev Saturation).
# Set PREFIX_VST3, PREFIX_LV2, PREFIX_CLAP, PREFIX_AU, PREFIX_APP (the app), PREFIX_BIN (the
# renderer), PREFIX_SHARE (menu entry and icons) or PREFIX_VST3_PRESETS to install elsewhere.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
artefacts="$build_dir/KlevSaturation_artefacts/Release"

if [ ! -d "$artefacts/VST3/Klev Saturation.vst3" ] || [ ! -x "$build_dir/tools/klev-render" ] \
  || [ ! -d "$build_dir/icons/hicolor" ]; then
  bash "$root/scripts/build.sh"
fi

bin_dir="${PREFIX_BIN:-$HOME/.local/bin}"
if [ "$(uname)" = Darwin ]; then
  vst3_dir="${PREFIX_VST3:-$HOME/Library/Audio/Plug-Ins/VST3}"
  au_dir="${PREFIX_AU:-$HOME/Library/Audio/Plug-Ins/Components}"
  lv2_dir="${PREFIX_LV2:-$HOME/Library/Audio/Plug-Ins/LV2}"
  clap_dir="${PREFIX_CLAP:-$HOME/Library/Audio/Plug-Ins/CLAP}"
  app_dir="${PREFIX_APP:-$HOME/Applications}"
  vst3_presets_dir="${PREFIX_VST3_PRESETS:-$HOME/Library/Audio/Presets/Tarnwick/Klev Saturation}"
else
  vst3_dir="${PREFIX_VST3:-$HOME/.vst3}"
  au_dir=""
  lv2_dir="${PREFIX_LV2:-$HOME/.lv2}"
  clap_dir="${PREFIX_CLAP:-$HOME/.clap}"
  app_dir="${PREFIX_APP:-$bin_dir}"
  share_dir="${PREFIX_SHARE:-${XDG_DATA_HOME:-$HOME/.local/share}}"
  vst3_presets_dir="${PREFIX_VST3_PRESETS:-$vst3_dir/presets/Tarnwick/Klev Saturation}"
fi

install_bundle() { # source, destination folder
  local source="$1" dest_dir="$2"
  [ -e "$source" ] || return 0
  mkdir -p "$dest_dir"
  rm -rf "${dest_dir:?}/$(basename "$source")"
  cp -R "$source" "$dest_dir/"
  echo "installed $(basename "$source") -> $dest_dir/"
}

install_bundle "$artefacts/VST3/Klev Saturation.vst3" "$vst3_dir"
install_bundle "$artefacts/LV2/Klev Saturation.lv2" "$lv2_dir"
install_bundle "$artefacts/CLAP/Klev Saturation.clap" "$clap_dir"
# The factory presets: the LV2 ones are inside the bundle; the VST3 ones go where VST3 hosts look
# for a user's presets. Only the factory files are replaced: presets the user saved beside them stay.
if [ -d "$build_dir/presets/vst3" ]; then
  mkdir -p "$vst3_presets_dir"
  cp -R "$build_dir/presets/vst3/." "$vst3_presets_dir/"
  # Earlier releases filed them in category folders: drop those copies, so no host lists two.
  for preset in "$build_dir"/presets/vst3/*.vstpreset; do
    rm -f "$vst3_presets_dir"/*/"$(basename "$preset")"
  done
  find "$vst3_presets_dir" -mindepth 1 -type d -empty -delete 2>/dev/null || true
  echo "installed the VST3 factory presets -> $vst3_presets_dir/"
fi
mkdir -p "$bin_dir"
install -m 755 "$build_dir/tools/klev-render" "$bin_dir/klev-render"
echo "installed klev-render -> $bin_dir/"

if [ -n "$au_dir" ]; then
  install_bundle "$artefacts/AU/Klev Saturation.component" "$au_dir"
  install_bundle "$artefacts/Standalone/Klev Saturation.app" "$app_dir"
else
  mkdir -p "$app_dir"
  install -m 755 "$artefacts/Standalone/Klev Saturation" "$app_dir/klev-saturation"
  # Earlier installs named the app after the product, with a space.
  rm -f "$app_dir/Klev Saturation"
  echo "installed the app as klev-saturation -> $app_dir/"

  # The menu starts the app by its full path, so it works where ~/.local/bin is not on the PATH.
  mkdir -p "$share_dir/applications"
  sed "s|^Exec=klev-saturation\$|Exec=\"$app_dir/klev-saturation\"|" "$root/packaging/klev-saturation.desktop" \
    >"$share_dir/applications/klev-saturation.desktop"
  for icon in "$build_dir"/icons/hicolor/*/apps/klev-saturation.png; do
    size="$(basename "$(dirname "$(dirname "$icon")")")"
    install -D -m 644 "$icon" "$share_dir/icons/hicolor/$size/apps/klev-saturation.png"
  done
  echo "installed the menu entry and icons -> $share_dir/"
fi

case ":$PATH:" in
  *":$bin_dir:"*) ;;
  *) echo "note: $bin_dir is not on your PATH; add it to run klev-render by name" ;;
esac
echo "Let your host rescan its plug-ins to find Klev Saturation."
