#!/usr/bin/env bash
# The test command: set up, build everything, run every test, the same tests of the audio path under
# RealtimeSanitizer (scripts/sanitize.sh realtime), check the documents' links, paths
# and commands (scripts/check-docs.sh), build and check the Debian package
# and the release archive (scripts/check-package.sh), then the plug-in validators (pluginval and
# clap-info, when their source or binary can be found; see scripts/pluginval.sh and
# scripts/clap-info.sh), and the host matrix: the plug-in in Debian's own hosts
# (scripts/test-hosts.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"

# Warnings in our own sources fail the build here (not JUCE's, the wrappers' or the validators').
bash "$root/scripts/build.sh" -DKLEV_WERROR=ON
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
# RealtimeSanitizer over the audio path (clang 22 from Debian's archive, in build-rtsan/); about two
# minutes cold on a 15-core machine. KLEV_RTSAN=0 leaves it out.
if [ "${KLEV_RTSAN:-1}" != 0 ]; then
  bash "$root/scripts/sanitize.sh" realtime
fi
bash "$root/scripts/check-docs.sh"
bash "$root/scripts/check-package.sh"
bash "$root/scripts/pluginval.sh"
bash "$root/scripts/clap-info.sh"
bash "$root/scripts/test-hosts.sh"
# Clean Debian 12 and 13 roots, on request (KLEV_DISTROS=1): the package and the archive installed
# and tried in each release's own hosts. A root costs minutes and a download the first time.
if [ "${KLEV_DISTROS:-0}" = 1 ]; then
  bash "$root/scripts/test-distros.sh"
fi
# 64-bit ARM, on request (KLEV_ARM64=1): the cross build, its tests under qemu-user and its package
# check. It would double a cold run, so the default leaves it to scripts/test-arm64.sh.
if [ "${KLEV_ARM64:-0}" = 1 ]; then
  bash "$root/scripts/test-arm64.sh"
  KLEV_BUILD_DIR="$root/build-arm64" bash "$root/scripts/check-package.sh"
fi
