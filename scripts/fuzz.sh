#!/usr/bin/env bash
# Fuzzes the state block reader and the window-size file reader with libFuzzer (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer), each for the given number of seconds
# (default 60), starting from the committed seed corpus in tests/fuzz/corpus. On demand, not in CI.
# A hang longer than 2 s per input counts as a finding; inputs slower than 1 s are reported (and
# kept as slow-unit-* files). Findings land in build-fuzz/findings/; add the ones you fix to the
# corpus, which the normal test suite replays. Inputs are up to KLEV_FUZZ_MAX_LEN bytes (default
# 65536: the slow shapes of a parser only show in long inputs).
#   scripts/fuzz.sh [seconds] [target...]      targets: state_block scale_file (default both)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("${@:-state_block scale_file}")
max_len="${KLEV_FUZZ_MAX_LEN:-65536}"
build_dir="${KLEV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKLEV_FUZZ=ON -DKLEV_BUILD_BENCH=OFF -DKLEV_BUILD_TESTS=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build_dir" --parallel "$(nproc)" --target klev_fuzz_state_block klev_fuzz_scale_file

for target in ${targets[*]}; do
  corpus_seed="$root/tests/fuzz/corpus/$target"
  work="$build_dir/corpus/$target"
  findings="$build_dir/findings/$target"
  mkdir -p "$work" "$findings"
  echo "[fuzz] $target for ${seconds}s"
  ASAN_OPTIONS="detect_leaks=0" "$build_dir/tests/klev_fuzz_$target" "$work" "$corpus_seed" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=2 -report_slow_units=1 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" 2>&1 \
    | grep -E "stat::|Done|ERROR|SUMMARY|timeout|crash|Slowest" || true
  if compgen -G "$findings/*" >/dev/null; then
    echo "[fuzz] $target: findings in $findings" >&2
    exit 1
  fi
done
echo "[fuzz] no findings"
