#!/usr/bin/env bash
# Checks that every ELF file under a folder (an unpacked package or release archive) runs on every
# current Linux desktop: it may need only libraries that all of them ship under the same name, and
# symbol versions no newer than the oldest release the README promises (glibc 2.35 and the GCC 12
# runtime: Ubuntu 22.04, Debian 12, Fedora 36). Part of the package check.
#   scripts/check-portability.sh FOLDER
# Prints each file's libraries and highest versions; exits 1 on a library outside the list or a
# version above its floor.
set -euo pipefail
folder="${1:?usage: check-portability.sh FOLDER}"

# Libraries every desktop has under these names: glibc (and its loader), the GCC runtime, ALSA,
# FreeType, Fontconfig, libpng16 and zlib. JUCE opens the X11 libraries itself when a window opens.
allowed='^(libc\.so\.6|libm\.so\.6|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1|ld-linux-(x86-64|aarch64)\.so\.[12]|libstdc\+\+\.so\.6|libgcc_s\.so\.1|libasound\.so\.2|libfreetype\.so\.6|libfontconfig\.so\.1|libpng16\.so\.16|libz\.so\.1)$'
# The highest symbol version each versioned library may be asked for.
declare -A floor=([GLIBC]=2.35 [GLIBCXX]=3.4.30 [CXXABI]=1.3.13 [GCC]=12.0.0)

say() { printf '[portability] %s\n' "$*"; }
problems=0
complain() { printf '[portability] FAILED: %s\n' "$*" >&2; problems=$((problems + 1)); }

# The highest of a list of dotted versions, one per line.
highest() { sort -t. -k1,1n -k2,2n -k3,3n | tail -1; }
newer() { [ "$(printf '%s\n%s\n' "$1" "$2" | highest)" != "$2" ]; } # is $1 newer than $2?

files=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  files=$((files + 1))
  name="${file#"$folder"/}"
  needed="$(LC_ALL=C readelf -dW "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort)"
  while IFS= read -r library; do
    [ -z "$library" ] || [[ "$library" =~ $allowed ]] || complain "$name needs $library, which not every distribution has under that name"
  done <<<"$needed"
  # The versions the file asks for (its version-needs section), by library family.
  versions="$(LC_ALL=C readelf -VW "$file" | sed -n 's/.*Name: \(GLIBC\|GLIBCXX\|CXXABI\|GCC\)_\([0-9.]*\) .*/\1 \2/p')"
  summary=""
  for family in GLIBC GLIBCXX CXXABI GCC; do
    top="$(awk -v f="$family" '$1 == f { print $2 }' <<<"$versions" | highest)"
    [ -n "$top" ] || continue
    summary+=" ${family}_$top"
    newer "$top" "${floor[$family]}" && complain "$name asks for ${family}_$top, newer than ${family}_${floor[$family]}"
  done
  say "$name: $(tr '\n' ' ' <<<"$needed")|$summary"
done < <(find "$folder" -type f -print0 | sort -z)

[ "$files" -gt 0 ] || { complain "no ELF files under $folder"; exit 1; }
[ "$problems" -eq 0 ] || exit 1
say "passed: $files binaries need only the listed libraries, glibc ${floor[GLIBC]} and GLIBCXX ${floor[GLIBCXX]} at most"
