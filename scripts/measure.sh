#!/usr/bin/env bash
# Regenerates the measurement report: builds klev-measure (and what it needs) if needed, runs it
# into docs/measurements/ (CSV), draws the pictures there (PNG) and writes docs/measurements.md.
# Sets the machine up first when something is missing (scripts/setup.sh: the plots need Debian's
# python3-matplotlib and python3-numpy). They are Debian's, so Debian's own python3 runs the plots.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh" >/dev/null
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
[ -f "$build_dir/build.ninja" ] || cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target klev-measure >/dev/null

data="$root/docs/measurements"
mkdir -p "$data"
start=$(date +%s%N)
"$build_dir/tools/klev-measure" --out "$data" >/dev/null
/usr/bin/python3 "$root/tools/measure/plot_report.py" "$data" "$root/docs/measurements.md" "$root/tests/sound/fingerprints.txt"
echo "measure: docs/measurements.md and $(find "$data" -type f | wc -l) files in docs/measurements/" \
  "($(( ($(date +%s%N) - start) / 1000000 )) ms)"
