#!/usr/bin/env bash
# Runs the 64-bit ARM test suite on this x86-64 machine: builds build-arm64/ (scripts/build-arm64.sh),
# then ctest there, every test program (and gtest's listing of its tests) run through qemu-user, the
# emulator cmake/toolchains/aarch64-linux-gnu.cmake names. Nothing is left out for the emulator: the
# tests that skip themselves do so as on x86-64 (listed at the end with their reasons: an X display,
# clap-info, JUCE's LV2 host), and scripts/test-hosts.sh, scripts/pluginval.sh and
# scripts/clap-info.sh, which drive native hosts and validators, stay x86-64's.
#   scripts/test-arm64.sh [--engine] [ctest options...]
#     --engine  only the engine's and the sound's tests (tests/engine, tests/sound), and only the
#               test program they are in is built
# Environment: KLEV_ARM64_BUILD_DIR (default build-arm64/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_ARM64_BUILD_DIR:-$root/build-arm64}"

if [ "${1:-}" = --engine ]; then
  shift
  suites="$(grep -ohE '^TEST(_F|_P)? *\( *[A-Za-z0-9_]+' "$root"/tests/engine/*.cpp "$root"/tests/sound/*.cpp \
    | sed -E 's/.*\( *//' | sort -u | paste -sd'|')"
  bash "$root/scripts/build-arm64.sh" --target klev_tests
  set -- -R "^([A-Za-z0-9_]+/)?($suites)\\." "$@"
else
  bash "$root/scripts/build-arm64.sh"
fi

status=0
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 1800 "$@" || status=$?

# The tests that skipped themselves, each with the reason it gave (gtest prints it after "Skipped").
# A listing that cannot be read must not replace ctest's verdict.
awk '/^\[ RUN      \] / { test = $4 } /: Skipped$/ { getline reason; print "[arm64] skipped: " test ": " reason }' \
  "$build_dir/Testing/Temporary/LastTest.log" | sort -u || echo "[arm64] no test log to list the skipped tests from"
exit "$status"
