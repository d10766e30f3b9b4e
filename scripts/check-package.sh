#!/usr/bin/env bash
# Builds the Debian package and the release archive from an existing build and checks them without
# installing anything on the machine: the package's file list against packaging/files.txt, the
# binaries' libraries and symbol versions (scripts/check-portability.sh), the unpacked renderer
# (its version, a render of the demo), the desktop entry, lintian, lv2_validate on the LV2 bundle,
# the archive's installer and scripts/install.sh into scratch homes. Part of the test command.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
scratch="$(mktemp -d /tmp/klev-package.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

say() { printf '[package] %s\n' "$*"; }
fail() { printf '[package] FAILED: %s\n' "$*" >&2; exit 1; }

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build_dir/CMakeCache.txt"
# The processor the build is for, read from its renderer: this machine's, or another whose programs
# run here through qemu-user (a cross build, scripts/build-arm64.sh; KLEV_EMULATOR overrides).
case "$(LC_ALL=C readelf -h "$build_dir/tools/klev-render" | sed -n 's/^ *Machine: *//p')" in
  AArch64) processor=aarch64 ;;
  *X86-64) processor=x86_64 ;;
  *) fail "klev-render in $build_dir is built for a processor this check does not know" ;;
esac
architecture="$(dpkg-architecture -t "$processor-linux-gnu" -qDEB_HOST_ARCH 2>/dev/null)"
emulator=()
[ "$processor" = "$(uname -m)" ] || read -ra emulator <<<"${KLEV_EMULATOR:-qemu-$processor-static}"
deb="$build_dir/packages/klev-saturation_${version}_${architecture}.deb"
archive="$build_dir/packages/klev-saturation-${version}-linux-$processor.tar.gz"
rm -f "$deb" "$archive"
cmake --build "$build_dir" --target package >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack"; }
[ -f "$deb" ] && [ -f "$archive" ] || fail "cpack wrote no $(basename "$deb") or $(basename "$archive")"
say "built $(basename "$deb") and $(basename "$archive")"

# The files, as installed paths: the list, plus one VST3 preset file for each factory preset the
# build made (the host tests check those against the preset data). The list names the VST3's
# x86-64 folder; JUCE names it after the processor (aarch64-linux on 64-bit ARM).
expected="$scratch/expected.txt"
no_clap='^$'
[ -e "$build_dir/KlevSaturation_artefacts/Release/CLAP/Klev Saturation.clap" ] || no_clap='^/usr/lib/clap/'
{
  sed "s/#.*//; /^[[:space:]]*\$/d; s|/x86_64-linux/|/$processor-linux/|" "$root/packaging/files.txt" | grep -Ev "$no_clap"
  (cd "$build_dir/presets/vst3" && find . -type f -name '*.vstpreset' | sed 's|^\.|/usr/share/vst3/presets/Tarnwick/Klev Saturation|')
} | sort >"$expected"
[ "$(grep -c '\.vstpreset$' "$expected")" -ge 16 ] || fail "fewer than 16 VST3 factory presets in $build_dir/presets/vst3"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort >"$scratch/deb.txt"
missing="$(comm -23 "$expected" "$scratch/deb.txt")"
extra="$(comm -13 "$expected" "$scratch/deb.txt")"
[ -z "$missing" ] || fail "missing from the package:"$'\n'"$missing"
[ -z "$extra" ] || fail "not in packaging/files.txt:"$'\n'"$extra"
say "file list: $(wc -l <"$scratch/deb.txt") files as listed"
dpkg-deb -f "$deb" Package Version Architecture Depends | sed 's/^/[package]   /'
grep -q 'libc6' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "no computed dependencies"
# JUCE opens the X11 libraries with dlopen, where dpkg-shlibdeps cannot see them. (Fields are
# read into variables first: grep -q would end a pipe early, and pipefail count that as failure.)
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1; do
  grep -qw "$library" <<<"$depends" || fail "Depends lacks $library"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] || fail "the package's architecture is not $architecture"
if [ -e "$build_dir/KlevSaturation_artefacts/Release/CLAP/Klev Saturation.clap" ]; then
  grep -q 'CLAP' <<<"$(dpkg-deb -f "$deb" Description)" || fail "the package's description does not name the CLAP"
  # clap-juce-extensions, the CLAP headers and clap-helpers are compiled in: their MIT notices.
  notices="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/klev-saturation/copyright)"
  for part in "clap-juce-extensions/*" "clap-juce-extensions/clap-libs/clap/*" "clap-juce-extensions/clap-libs/clap-helpers/*"; do
    grep -qxF "Files: $part" <<<"$notices" || fail "the copyright file has no notice for $part"
  done
  grep -q 'Permission is hereby granted' <<<"$notices" || fail "the copyright file lacks the MIT licence's text"
fi

# FLAC, Ogg and JPEG are linked in: their notices travel with the binaries.
notices="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/klev-saturation/copyright)"
for part in flac/src/libFLAC libogg libjpeg-turbo/jpeg libjpeg-turbo/simd libjpeg-turbo; do
  grep -qxF "Files: $part/*" <<<"$notices" || fail "the copyright file has no notice for $part"
done

# Unpacked, not installed: the renderer runs from the scratch root.
root_dir="$scratch/root"
dpkg-deb -x "$deb" "$root_dir"

# Every binary runs on every current distribution: the libraries it needs and its symbol versions.
bash "$root/scripts/check-portability.sh" "$root_dir" | sed 's/^/  /' || fail "a binary that not every distribution can run"

# One version everywhere: the plug-ins' metadata and the manual pages carry the project's.
grep -q "\"Version\": \"$version\"" "$root_dir/usr/lib/vst3/Klev Saturation.vst3/Contents/Resources/moduleinfo.json" \
  || fail "the VST3's moduleinfo.json has another version"
grep -q "doap:revision \"$version\"" "$root_dir/usr/lib/lv2/Klev Saturation.lv2/dsp.ttl" \
  || fail "the LV2's dsp.ttl has another version"
for page in "$root_dir"/usr/share/man/man1/*.1.gz; do
  zcat "$page" | head -1 | grep -q "\"Klev Saturation $version\"" || fail "$(basename "$page") has another version"
done
render="$root_dir/usr/bin/klev-render"
[ "$("${emulator[@]}" "$render" --version)" = "klev-render $version" ] \
  || fail "klev-render --version says: $("${emulator[@]}" "$render" --version)"
(cd "$scratch" && "${emulator[@]}" "$render" -o demo.wav >/dev/null)
[ "$(head -c 4 "$scratch/demo.wav")" = RIFF ] && [ "$(stat -c %s "$scratch/demo.wav")" -gt 100000 ] \
  || fail "the unpacked renderer wrote no demo"
say "unpacked klev-render $version rendered the demo ($(stat -c %s "$scratch/demo.wav") bytes)"

desktop-file-validate "$root_dir/usr/share/applications/klev-saturation.desktop" || fail "desktop-file-validate"
say "desktop-file-validate: passed"

# lintian: no errors; the warnings are printed (README's packaging notes say why each is there).
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$scratch/lintian.txt" | sed 's/^/[package]   /' \
  || fail "lintian reports errors"
say "lintian: no errors, $(grep -c '^W:' "$scratch/lintian.txt" || true) warnings"

# lv2_validate: the bundle's TTL without a single error.
# lv2_validate splits paths with spaces, as the bundle's has: it runs inside the bundle on plain names.
bundle="$root_dir/usr/lib/lv2/Klev Saturation.lv2"
(cd "$bundle" && lv2_validate ./*.ttl) >"$scratch/lv2.txt" 2>&1 || true
grep -v '^Skipping file' "$scratch/lv2.txt" >"$scratch/lv2-errors.txt" || true
total="$(sed -n 's/^Found \([0-9]*\) errors.*/\1/p' "$scratch/lv2-errors.txt")"
[ -n "$total" ] || { cat "$scratch/lv2.txt"; fail "lv2_validate said nothing"; }
[ "$total" -eq 0 ] || { cat "$scratch/lv2-errors.txt"; fail "lv2_validate: $total errors"; }
# Every parameter a control port, which is what most LV2 hosts show and automate.
ports="$(grep -c 'a lv2:InputPort , lv2:ControlPort' "$bundle/dsp.ttl" || true)"
[ "$ports" -eq 10 ] || fail "the LV2 has $ports input control ports, not the 8 parameters' and the host's 2"
say "lv2_validate: no errors; the 8 parameters are control ports"

# `cmake --install --strip` into a prefix that holds other programs (as /usr/local and ~/.local
# do) strips what it installs and nothing else.
prefix="$scratch/prefix"
mkdir -p "$prefix/bin" "$prefix/lib/other"
cp "$build_dir/tools/klev-render" "$prefix/bin/someone-elses-tool"
cp "$build_dir/tools/klev-render" "$prefix/lib/other/someone-elses.so"
cmake --install "$build_dir" --prefix "$prefix" --strip >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; fail "cmake --install --strip"; }
cmp -s "$build_dir/tools/klev-render" "$prefix/bin/someone-elses-tool" \
  && cmp -s "$build_dir/tools/klev-render" "$prefix/lib/other/someone-elses.so" \
  || fail "cmake --install --strip changed files it did not install"
grep -q ', stripped' <<<"$(file "$prefix/bin/klev-render")" || fail "cmake --install --strip left klev-render unstripped"
say "cmake --install --strip: strips what it installs, leaves the prefix's other programs as they were"

# The archive: the same files under one folder, and its installer, per user into a scratch home.
tar -xzf "$archive" -C "$scratch"
top="$scratch/klev-saturation-${version}-linux-$processor"
(cd "$top" && find . -type f -o -type l | sed 's|^\./|/usr/|' | grep -v '^/usr/install\.sh$' | sort) >"$scratch/tgz.txt"
diff "$scratch/deb.txt" "$scratch/tgz.txt" || fail "the archive's files differ from the package's"
home="$scratch/home"
# An earlier release's presets in category folders, and one of the user's own beside them: the
# install drops the old factory copies (a host that looks below would list them twice), not the user's.
factory="$home/.vst3/presets/Tarnwick/Klev Saturation"
mkdir -p "$factory/Drums" "$factory/Mine"
cp "$build_dir/presets/vst3/Snare Crack.vstpreset" "$factory/Drums/"
cp "$build_dir/presets/vst3/Snare Crack.vstpreset" "$factory/Mine/My Snare.vstpreset"
# With the tightest umask: what is installed is still readable by everyone.
(umask 077 && HOME="$home" XDG_DATA_HOME="" sh "$top/install.sh" --user >/dev/null)
unreadable="$(find "$home/.vst3" "$home/.lv2" "$home/.clap" "$home/.local" \( -type d ! -perm -o=rx \) -o \( -type f ! -perm -o=r \) 2>/dev/null | head -3)"
[ -z "$unreadable" ] || fail "install.sh with umask 077 left files others cannot read: $unreadable"
[ ! -e "$factory/Drums" ] && [ -f "$factory/Mine/My Snare.vstpreset" ] && [ -f "$factory/Snare Crack.vstpreset" ] \
  || fail "install.sh --user: the presets of an earlier layout: $(cd "$factory" && find . -type f | head -3)"
rm -r "$factory/Mine"
for f in .local/bin/klev-render .local/bin/klev-saturation ".vst3/Klev Saturation.vst3" ".lv2/Klev Saturation.lv2" \
  .local/share/applications/klev-saturation.desktop .local/share/icons/hicolor/48x48/apps/klev-saturation.png; do
  [ -e "$home/$f" ] || fail "the archive's install.sh --user did not install ~/$f"
done
desktop-file-validate "$home/.local/share/applications/klev-saturation.desktop" || fail "installed desktop entry"
[ "$("${emulator[@]}" "$home/.local/bin/klev-render" --version)" = "klev-render $version" ] || fail "installed klev-render"
HOME="$home" XDG_DATA_HOME="" sh "$top/install.sh" --user --uninstall >/dev/null
[ -z "$(find "$home" -type f)" ] || fail "install.sh --uninstall left: $(find "$home" -type f)"
grep -q 'was not installed' <<<"$(HOME="$home" XDG_DATA_HOME="" sh "$top/install.sh" --user --uninstall)" \
  || fail "install.sh --uninstall with nothing installed does not say so"
say "archive: same files; install.sh --user installs and uninstalls"

# The per-user install from the build tree, into another scratch home.
home="$scratch/home-build"
mkdir -p "$home"
HOME="$home" XDG_DATA_HOME="" bash "$root/scripts/install.sh" >/dev/null
entry="$home/.local/share/applications/klev-saturation.desktop"
desktop-file-validate "$entry" || fail "scripts/install.sh's desktop entry"
[ "$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$entry")" = "$home/.local/bin/klev-saturation" ] \
  && [ -x "$home/.local/bin/klev-saturation" ] || fail "scripts/install.sh: the menu entry starts no installed app"
[ -f "$home/.local/share/icons/hicolor/256x256/apps/klev-saturation.png" ] || fail "scripts/install.sh: no icon"
[ "$("${emulator[@]}" "$home/.local/bin/klev-render" --version)" = "klev-render $version" ] || fail "scripts/install.sh: klev-render"
presets="$(find "$home/.vst3/presets/Tarnwick/Klev Saturation" -name '*.vstpreset' 2>/dev/null | wc -l)"
[ "$presets" -eq "$(find "$build_dir/presets/vst3" -name '*.vstpreset' | wc -l)" ] && [ "$presets" -ge 16 ] \
  || fail "scripts/install.sh: $presets VST3 presets in ~/.vst3/presets/Tarnwick/Klev Saturation"
[ -f "$home/.lv2/Klev Saturation.lv2/presets.ttl" ] || fail "scripts/install.sh: no LV2 presets in the bundle"
say "scripts/install.sh: renderer, app, menu entry, icons and $presets presets in a scratch home"
say "passed"
