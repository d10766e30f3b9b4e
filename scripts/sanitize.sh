#!/usr/bin/env bash
# Sanitizer builds, on demand (not part of CI; a cold build takes about half an hour on 2 cores):
#   scripts/sanitize.sh            AddressSanitizer + UndefinedBehaviorSanitizer, every test, in build-asan/
#   scripts/sanitize.sh thread     ThreadSanitizer, the plug-in editor's tests (audio thread against editors)
#                                  and the CLAP host tests (the host's main and audio threads), in
#                                  build-tsan/: a debug build, so JUCE's leak detector and assertions are on
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-address}"

case "$mode" in
  address)
    build_dir="${KLEV_ASAN_BUILD_DIR:-$root/build-asan}"
    build_type=RelWithDebInfo
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    targets=(all)
    ;;
  thread)
    build_dir="${KLEV_TSAN_BUILD_DIR:-$root/build-tsan}"
    build_type=Debug
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    targets=(klev_editor_tests klev_clap_tests)
    ;;
  *)
    echo "usage: scripts/sanitize.sh [address|thread]" >&2
    exit 2
    ;;
esac

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DKLEV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$flags"
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
if [ "$mode" = thread ]; then
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
  "$build_dir/tests/klev_editor_tests" --gtest_filter='SatScreen.*:SatEditor.*:ScaledEditorTest.*:PresetBarTest.*'
  if [ -x "$build_dir/tests/klev_clap_tests" ]; then
    "$build_dir/tests/klev_clap_tests" --gtest_filter='ClapHost.*:ClapPresets.*'
  fi
else
  ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
fi
