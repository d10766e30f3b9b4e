#!/usr/bin/env bash
# Sanitizer builds (on demand, but for realtime, which the test command runs; a cold address or thread
# build takes about half an hour on 2 cores):
#   scripts/sanitize.sh            AddressSanitizer + UndefinedBehaviorSanitizer, every test, in build-asan/
#   scripts/sanitize.sh thread     ThreadSanitizer, the plug-in editor's tests (audio thread against editors)
#                                  and the CLAP host tests (the host's main and audio threads), in
#                                  build-tsan/: a debug build, so JUCE's leak detector and assertions are on
#   scripts/sanitize.sh realtime   RealtimeSanitizer (clang 22, installed from Debian's archive if missing), in
#                                  build-rtsan/: the executables that run the processor and the engine (unit,
#                                  real-time, CLAP and LV2 host tests, klev-render) report any allocation, lock
#                                  or blocking call made inside the audio path (the functions marked
#                                  KLEV_NONBLOCKING); then the same run with an allocation planted in the
#                                  processor's audio path, which must be reported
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
  realtime)
    build_dir="${KLEV_RTSAN_BUILD_DIR:-$root/build-rtsan}"
    build_type=RelWithDebInfo
    # Debian ships the sanitizer's static runtime only: it is linked into executables, and a
    # plug-in loaded with dlopen is checked through the executable that loads it.
    flags="-fsanitize=realtime -fno-omit-frame-pointer -w" # warnings are the GCC build's to judge
    library_flags=""
    targets=(klev_tests klev_realtime_tests klev_clap_tests klev_host_tests klev-render)
    compilers=(-DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 -DKLEV_RTSAN=ON)
    ;;
  *)
    echo "usage: scripts/sanitize.sh [address|thread|realtime]" >&2
    exit 2
    ;;
esac

bash "$root/scripts/setup.sh"
if [ "$mode" = realtime ] && ! { command -v clang++-22 && [ -x /usr/lib/llvm-22/bin/llvm-symbolizer ]; } >/dev/null; then
  # Debian 12's security archive carries clang 22; llvm-22 brings the symbolizer for the reports.
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends clang-22 libclang-rt-22-dev llvm-22
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
if [ "$mode" = realtime ]; then
  # JUCE 8.0.6 declares a constructor that clang 19 and later reject however it is used
  # (AudioPluginInstance from a C array of layouts, which nothing here calls): the realtime build
  # compiles a copy of the JUCE tree without it. The tree itself is never touched.
  juce_copy="$build_dir/juce-for-clang"
  if [ ! -f "$juce_copy/.klev-copied" ]; then
    rm -rf "$juce_copy"
    mkdir -p "$build_dir"
    cp -a "$(readlink -f "$root/.deps/juce")" "$juce_copy"
    sed -i '/template <size_t numLayouts>/{N;/channelLayoutList\[numLayouts\]/d}' \
      "$juce_copy/modules/juce_audio_processors/processors/juce_AudioPluginInstance.h"
    touch "$juce_copy/.klev-copied"
  fi
  compilers+=(-DKLEV_JUCE_DIR="$juce_copy")
fi
configure() { # extra CMake options
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DKLEV_BUILD_BENCH=OFF \
    ${compilers[@]+"${compilers[@]}"} \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="${library_flags-$flags}" \
    -DCMAKE_MODULE_LINKER_FLAGS="${library_flags-$flags}" "$@"
}
configure -DKLEV_PLANTED_ALLOCATION=OFF
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"
if [ "$mode" = realtime ]; then
  # Every test of the executables that run the audio path; a report aborts the test, and so fails
  # the run.
  symbolizer=/usr/lib/llvm-22/bin/llvm-symbolizer
  export RTSAN_OPTIONS="${RTSAN_OPTIONS:-halt_on_error=true$([ -x "$symbolizer" ] && echo ":external_symbolizer_path=$symbolizer")}"
  for test in klev_tests klev_realtime_tests klev_clap_tests klev_host_tests; do
    [ -x "$build_dir/tests/$test" ] || continue
    echo "[sanitize] $test"
    "$build_dir/tests/$test" --gtest_brief=1
  done
  # The run can fail: an allocation planted in the processor's audio path must be reported.
  configure -DKLEV_PLANTED_ALLOCATION=ON >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)" --target klev_realtime_tests
  planted="$build_dir/planted.log"
  if "$build_dir/tests/klev_realtime_tests" --gtest_filter='Realtime.*' >"$planted" 2>&1; then
    echo "[sanitize] error: the allocation planted in processBlock was not reported ($planted)" >&2
    configure -DKLEV_PLANTED_ALLOCATION=OFF >/dev/null
    exit 1
  fi
  grep -m1 -A4 "RealtimeSanitizer" "$planted" || { echo "[sanitize] error: the planted run failed without a sanitizer report ($planted)" >&2; exit 1; }
  echo "[sanitize] the planted allocation was reported, as it must be"
  configure -DKLEV_PLANTED_ALLOCATION=OFF >/dev/null
  cmake --build "$build_dir" --parallel "$(nproc)" --target klev_realtime_tests
elif [ "$mode" = thread ]; then
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
  "$build_dir/tests/klev_editor_tests" --gtest_filter='SatScreen.*:SatEditor.*:ScaledEditorTest.*:PresetBarTest.*'
  if [ -x "$build_dir/tests/klev_clap_tests" ]; then
    "$build_dir/tests/klev_clap_tests" --gtest_filter='ClapHost.*:ClapPresets.*'
  fi
else
  ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
fi
