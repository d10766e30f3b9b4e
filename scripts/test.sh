#!/usr/bin/env bash
# The test command: set up, build everything, run every test, build and check the Debian package
# and the release archive (scripts/check-package.sh), then the plug-in validator (pluginval, when
# its source or binary can be found; see scripts/pluginval.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"

bash "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
bash "$root/scripts/check-package.sh"
bash "$root/scripts/pluginval.sh"
