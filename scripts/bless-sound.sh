#!/usr/bin/env bash
# Re-blesses the sound fingerprints (tests/sound/fingerprints.txt) after a deliberate change to
# the sound. Say in CHANGELOG.md what changed and why, and commit both together.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
[ -d "$build_dir" ] || bash "$root/scripts/build.sh"
cmake --build "$build_dir" --target klev_tests
KLEV_BLESS_SOUND=1 "$build_dir/tests/klev_tests" --gtest_filter='SoundFingerprint.*'
git -C "$root" --no-pager diff --stat -- tests/sound/fingerprints.txt tests/sound/alias-fingerprints.txt
