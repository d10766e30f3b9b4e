#!/bin/sh
# Installs Klev Saturation from this release archive, for every user (as root, into /usr/local)
# or for the current user only (into ~/.local, ~/.vst3, ~/.lv2 and ~/.clap, where hosts look).
#   sh install.sh            system-wide when run as root, else for you
#   sh install.sh --user     for you, even as root
#   sh install.sh --system   system-wide (asks for root through sudo when needed)
#   sh install.sh --uninstall [--user|--system]
# PREFIX=/opt/klev sh install.sh --system installs the programs under another prefix; plug-ins go
# where hosts search: /usr/local/lib/{vst3,lv2,clap} (or $PREFIX/lib/... when PREFIX is set).
set -eu
# What is installed must be readable by everyone, whatever the umask of the shell (sudo with 077
# would leave the bundles readable by root alone).
umask 022
here="$(cd "$(dirname "$0")" && pwd)"
mode=""
action=install
for arg in "$@"; do
  case "$arg" in
    --user) mode=user ;;
    --system) mode=system ;;
    --uninstall) action=uninstall ;;
    -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install.sh: unknown option $arg (see --help)" >&2; exit 2 ;;
  esac
done
if [ -z "$mode" ]; then
  if [ "$(id -u)" -eq 0 ]; then mode=system; else mode=user; fi
fi

if [ "$mode" = system ]; then
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo PREFIX="${PREFIX:-}" sh "$0" "$@" --system
  fi
  prefix="${PREFIX:-/usr/local}"
  bin="$prefix/bin"; vst3="$prefix/lib/vst3"; lv2="$prefix/lib/lv2"; clap="$prefix/lib/clap"; share="$prefix/share"
else
  data="${XDG_DATA_HOME:-$HOME/.local/share}"
  bin="$HOME/.local/bin"; vst3="$HOME/.vst3"; lv2="$HOME/.lv2"; clap="$HOME/.clap"; share="$data"
fi

# VST3 presets: the system-wide folder, or the user's beside the user's plug-ins.
vst3_presets="$share/vst3/presets"
[ "$mode" = user ] && vst3_presets="$HOME/.vst3/presets"

vst3_bundle="Klev Saturation.vst3"
lv2_bundle="Klev Saturation.lv2"
clap_bundle="Klev Saturation.clap"

if [ "$action" = uninstall ]; then
  found=""
  for f in "$vst3/$vst3_bundle" "$lv2/$lv2_bundle" "$clap/$clap_bundle" "$bin/klev-saturation" "$bin/klev-render"; do
    [ -e "$f" ] && found=yes
  done
  rm -rf "$vst3/$vst3_bundle" "$lv2/$lv2_bundle" "$clap/$clap_bundle" "$bin/klev-saturation" "$bin/klev-render" \
    "$share/applications/klev-saturation.desktop" "$share/man/man1/klev-render.1.gz" \
    "$share/man/man1/klev-saturation.1.gz" "$share/doc/klev-saturation"
  rm -f "$share"/icons/hicolor/*/apps/klev-saturation.png
  # Only the factory presets: presets the user saved beside them stay.
  if [ -d "$here/share/vst3/presets" ]; then
    (cd "$here/share/vst3/presets" && find . -type f) | while read -r preset; do
      rm -f "$vst3_presets/$preset"
    done
    find "$vst3_presets/Tarnwick" -depth -type d -empty -delete 2>/dev/null || true
  fi
  if [ -n "$found" ]; then
    echo "removed Klev Saturation ($mode)"
  else
    echo "Klev Saturation was not installed ($mode): nothing to remove"
  fi
  exit 0
fi

copy_bundle() { # bundle, destination folder
  mkdir -p "$2"
  rm -rf "${2:?}/$(basename "$1")"
  cp -R "$1" "$2/"
  chmod -R u+rwX,go+rX,go-w "$2/$(basename "$1")"
  echo "installed $(basename "$1") -> $2/"
}

copy_bundle "$here/lib/vst3/$vst3_bundle" "$vst3"
copy_bundle "$here/lib/lv2/$lv2_bundle" "$lv2"
[ -e "$here/lib/clap/$clap_bundle" ] && copy_bundle "$here/lib/clap/$clap_bundle" "$clap"
# Presets, when the release has them.
if [ -d "$here/share/vst3/presets" ]; then
  mkdir -p "$vst3_presets" && cp -R "$here/share/vst3/presets/." "$vst3_presets/"
  chmod -R u+rwX,go+rX,go-w "$vst3_presets/Tarnwick"
  # Earlier releases filed them in category folders: drop those copies, so no host lists two.
  factory="$vst3_presets/Tarnwick/Klev Saturation"
  for preset in "$here/share/vst3/presets/Tarnwick/Klev Saturation"/*.vstpreset; do
    rm -f "$factory"/*/"$(basename "$preset")"
  done
  find "$factory" -mindepth 1 -type d -empty -delete 2>/dev/null || true
  echo "installed the VST3 presets -> $vst3_presets/"
fi
mkdir -p "$bin"
for program in klev-saturation klev-render; do
  install -m 755 "$here/bin/$program" "$bin/$program"
done
echo "installed klev-saturation, klev-render -> $bin/"
for f in "$here"/share/icons/hicolor/*/apps/klev-saturation.png; do
  size="$(basename "$(dirname "$(dirname "$f")")")"
  install -D -m 644 "$f" "$share/icons/hicolor/$size/apps/klev-saturation.png"
done
mkdir -p "$share/applications"
# The menu starts the app by its full path, so it works where $bin is not on the session's PATH.
sed "s|^Exec=klev-saturation\$|Exec=\"$bin/klev-saturation\"|" "$here/share/applications/klev-saturation.desktop" \
  >"$share/applications/klev-saturation.desktop"
chmod 644 "$share/applications/klev-saturation.desktop"
for page in "$here"/share/man/man1/*.1.gz; do
  install -D -m 644 "$page" "$share/man/man1/$(basename "$page")"
done
install -D -m 644 "$here/share/doc/klev-saturation/copyright" "$share/doc/klev-saturation/copyright"
echo "installed the menu entry, icons and manual pages -> $share/"

case ":$PATH:" in
  *":$bin:"*) ;;
  *) echo "note: $bin is not on your PATH; add it to run klev-render and klev-saturation by name" ;;
esac
if [ "$mode" = system ] && [ -e "$clap/$clap_bundle" ] && [ "$clap" != /usr/lib/clap ]; then
  echo "note: CLAP hosts search ~/.clap and /usr/lib/clap, and the folders in CLAP_PATH: for them to find"
  echo "      $clap/$clap_bundle, set CLAP_PATH=$clap (for example in /etc/environment),"
  echo "      or install for yourself instead (sh install.sh --user)"
fi
echo "Let your host rescan its plug-ins to find Klev Saturation."
