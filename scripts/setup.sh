#!/usr/bin/env bash
# Prepares a fresh Debian 12 machine for building Klev Saturation:
#   1. installs the Debian packages the build needs (only those missing; needs root or sudo),
#   2. fetches JUCE 8 as Debian's source package, checks it against pinned SHA-256 sums,
#      unpacks it with Debian's patches applied into a per-version cache outside the clone,
#   3. links that tree to .deps/juce (ignored by git), where CMake looks for it.
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

JUCE_VERSION="8.0.6+ds-2"
JUCE_POOL_PATH="pool/main/j/juce"
declare -A JUCE_FILES=(
  ["juce_8.0.6+ds-2.dsc"]="875f60aa9810331de2b41dcc3b2d3af86dbcb8bbb4571b30d26e34cc3f96db58"
  ["juce_8.0.6+ds.orig.tar.xz"]="4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef"
  ["juce_8.0.6+ds-2.debian.tar.xz"]="98f781365d85d35639b5c47416b769c3d68ad9858c8559fc6c80bb95710976a1"
)

# shellcheck source=scripts/packages.sh
source "$here/scripts/packages.sh"

cache_root="${KLEV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/klev-saturation}"
juce_tree="$cache_root/juce-$JUCE_VERSION"

say() { printf '[setup] %s\n' "$*"; }
die() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else die "need root (or sudo) to run: $*"
  fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    say "Debian packages: all present"
    return
  fi
  say "installing: ${missing[*]}"
  as_root apt-get update -qq || die "apt-get update failed"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null || die "apt-get install failed for: ${missing[*]}"
}

# The Debian archive's base URL as this machine's apt is configured (no host name is kept here).
debian_archive_url() {
  apt-get indextargets --format '$(REPO_URI) $(ORIGIN)' 2>/dev/null \
    | awk '$2 == "Debian" && $1 !~ /security/ { print $1; exit }'
}

fetch_juce() {
  if [ -f "$juce_tree/CMakeLists.txt" ] && [ -f "$juce_tree/.klev-verified" ]; then
    say "JUCE $JUCE_VERSION: cached at $juce_tree"
    return
  fi
  local base
  base="$(debian_archive_url)"
  [ -n "$base" ] || die "no Debian archive found in apt's configuration (apt-get indextargets)"
  local dl="$cache_root/download-$JUCE_VERSION"
  mkdir -p "$dl"
  for f in "${!JUCE_FILES[@]}"; do
    local want="${JUCE_FILES[$f]}"
    if [ ! -f "$dl/$f" ] || ! echo "$want  $dl/$f" | sha256sum -c --status; then
      say "downloading $f"
      rm -f "$dl/$f"
      /usr/lib/apt/apt-helper download-file "${base%/}/$JUCE_POOL_PATH/$f" "$dl/$f" "SHA256:$want" >/dev/null 2>&1 \
        || die "download or checksum of $f failed (from ${base%/}/$JUCE_POOL_PATH/)"
    fi
    echo "$want  $dl/$f" | sha256sum -c --status || die "checksum mismatch for $f"
  done
  say "unpacking JUCE $JUCE_VERSION with Debian's patches"
  rm -rf "$juce_tree.tmp" "$juce_tree"
  (cd "$dl" && dpkg-source --no-check -x "juce_$JUCE_VERSION.dsc" "$juce_tree.tmp" >/dev/null) \
    || die "dpkg-source could not unpack juce_$JUCE_VERSION.dsc"
  touch "$juce_tree.tmp/.klev-verified"
  mv "$juce_tree.tmp" "$juce_tree"
}

link_juce() {
  mkdir -p "$here/.deps"
  ln -sfn "$juce_tree" "$here/.deps/juce"
}

install_packages
fetch_juce
link_juce
say "ready: JUCE at .deps/juce -> $juce_tree"
