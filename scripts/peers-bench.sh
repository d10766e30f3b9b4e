#!/usr/bin/env bash
# Side-by-side CPU cost of this plug-in's LV2 build and a peer saturator from Debian, measured by the
# offline LV2 host in ../shared/peers (lv2bench): 48 kHz stereo, 512-sample blocks, pink noise at
# -14 dBFS RMS, every character at maximum drive ("Tape" with flutter at 100 %), the peer at its
# maximum drive. Realtime factor = audio seconds per CPU second inside run(); each run on a fresh
# instance, the runs interleaved (one pass over every plug-in at a time, so that drift on the
# machine hits all of them alike), pinned to one core; the table shows the median.
#
# Usage: scripts/peers-bench.sh [LV2 bundle]
#   default bundle: "Klev Saturation.lv2" in build/ (or $KLEV_BUILD_DIR; build it first:
#   cmake --build build --target KlevSaturation_LV2)
# Environment: PEERS_DIR (the harness, default ../shared/peers next to the repository),
#   PASSES (3), SECONDS_OF_AUDIO (30), CPU (the core to pin to, 1), SCRATCH (a folder to build in),
#   BLOCK (samples per run() call, 512).
# Small blocks, as producers record with: BLOCK=64 scripts/peers-bench.sh; BLOCK=128 scripts/peers-bench.sh
# Worst case, per block rather than on average: WORST_CASE=1 scripts/peers-bench.sh prints the median,
# 99.9th percentile and maximum run() time per block at 64 and 512 samples, for "Tape" (36 dB,
# flutter 100 %) and the peer, with fixed settings and with every control moved every block (the
# continuous ones along triangles, the switches flipping each block); each figure the median of
# PASSES runs.
# Installs the harness's packages (its install-deps.sh, as root) when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
peers_dir="${PEERS_DIR:-$root/../shared/peers}"
passes="${PASSES:-3}"
seconds="${SECONDS_OF_AUDIO:-30}"
cpu="${CPU:-1}"
block="${BLOCK:-512}"
if [[ -n "${SCRATCH:-}" ]]; then
    scratch="$SCRATCH"
    mkdir -p "$scratch"
else
    scratch="$(mktemp -d /tmp/klev-peers.XXXXXX)"
    trap 'rm -rf "$scratch"' EXIT
fi

bundle="${1:-}"
if [[ -z "$bundle" ]]; then
    bundle="${KLEV_BUILD_DIR:-$root/build}/KlevSaturation_artefacts/Release/LV2/Klev Saturation.lv2"
fi
if [[ -z "$bundle" || ! -d "$bundle" ]]; then
    echo "no LV2 bundle found: build the KlevSaturation_LV2 target or pass the bundle's folder" >&2
    exit 1
fi
if [[ ! -f "$peers_dir/lv2bench.cpp" ]]; then
    echo "no harness at $peers_dir (set PEERS_DIR)" >&2
    exit 1
fi

ours="https://tarnwick.example/plugins/klev-saturation"
peer="http://calf.sourceforge.net/plugins/Saturator"

# The harness's build needs and the peer itself.
missing=0
for package in calf-plugins liblilv-dev lv2-dev pkg-config g++ make; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing=1
done
if ((missing)); then
    echo "installing the harness's packages ..." >&2
    sh "$peers_dir/install-deps.sh" >&2
fi

median_of() { printf '%s\n' "$@" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The shared folder is read-only: build in a copy.
cp -r "$peers_dir/." "$scratch/"
chmod -R u+w "$scratch"
make -s -C "$scratch" lv2bench >&2

if [[ "${WORST_CASE:-0}" == 1 ]]; then
    worst=(
        "Klev Tape, fixed|$ours|type=0 drive=36 flutter=100|"
        "Klev Tape, every parameter automated|$ours|type=0 drive=36 flutter=100|drive:0:36 tone:-100:100 flutter:0:100 mix:0:100 out:-24:12 type:0:3:jump autogain:0:1:jump bypass:0:1:jump"
        "peer Saturator, fixed|$peer|drive=10|"
        "peer Saturator, every control automated|$peer|drive=10|drive:0.1:10 level_in:0.5:4 level_out:0.5:2 mix:0:1 blend:-10:10 lp_pre_freq:2000:20000 hp_pre_freq:10:500 lp_post_freq:2000:20000 hp_post_freq:10:500 p_freq:80:8000 p_level:0.0625:16 p_q:0.1:10 pre:0:1:jump post:0:1:jump bypass:0:1:jump"
    )
    echo
    echo "$(date +%F), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), core $cpu;" \
        "lv2bench, 48 kHz stereo, ${seconds} s of pink noise at -14 dBFS, microseconds of run() per block, median of $passes runs"
    echo
    echo "| plug-in | block | median | 99.9 % | max |"
    echo "|---|---:|---:|---:|---:|"
    for worst_block in 64 512; do
        for entry in "${worst[@]}"; do
            IFS='|' read -r label uri settings moves <<<"$entry"
            automation=()
            for move in $moves; do automation+=(--automate "$move"); done
            p50s="" p999s="" maxes=""
            for ((pass = 1; pass <= passes; ++pass)); do
                # shellcheck disable=SC2086 # the settings are separate key=value words
                line="$(taskset -c "$cpu" "$scratch/lv2bench" --bundle "$bundle" -s "$seconds" -n 1 -b "$worst_block" \
                    -i pink:-14 ${automation[@]+"${automation[@]}"} "$uri" $settings | grep '^block cpu')"
                p50s+=" $(sed -n 's/.* p50 \([0-9.]*\).*/\1/p' <<<"$line")"
                p999s+=" $(sed -n 's/.* p99.9 \([0-9.]*\).*/\1/p' <<<"$line")"
                maxes+=" $(sed -n 's/.* max \([0-9.]*\).*/\1/p' <<<"$line")"
            done
            printf '| %s | %d | %s | %s | %s |\n' "$label" "$worst_block" "$(median_of $p50s)" "$(median_of $p999s)" "$(median_of $maxes)"
        done
    done
    exit 0
fi

# label | URI | settings (parameter IDs of ours: see state/Parameters.cpp)
entries=(
    "Klev Tape, 36 dB, flutter 100 %|$ours|type=0 drive=36 flutter=100"
    "Klev Tube, 36 dB|$ours|type=1 drive=36"
    "Klev Transistor, 36 dB|$ours|type=2 drive=36"
    "Klev Fuzz, 36 dB|$ours|type=3 drive=36"
    "peer Saturator, drive 10|$peer|drive=10"
)

declare -A runs
for ((pass = 1; pass <= passes; ++pass)); do
    for entry in "${entries[@]}"; do
        IFS='|' read -r label uri settings <<<"$entry"
        echo "pass $pass/$passes: $label" >&2
        # shellcheck disable=SC2086 # the settings are separate key=value words
        result="$(taskset -c "$cpu" "$scratch/lv2bench" --bundle "$bundle" -s "$seconds" -n 1 -b "$block" -i pink:-14 \
            "$uri" $settings | grep '^RESULT ')"
        rtf="$(sed -n 's/.* rtf=\([0-9.]*\).*/\1/p' <<<"$result")"
        if [[ -z "$rtf" ]]; then
            echo "no result for $label: $result" >&2
            exit 1
        fi
        runs[$label]="${runs[$label]:-} $rtf"
    done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

IFS='|' read -r peer_label _ _ <<<"${entries[${#entries[@]} - 1]}"
peer_median="$(median <<<"${runs[$peer_label]}")"

echo
echo "$(date +%F), $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), core $cpu;" \
    "lv2bench, 48 kHz stereo, ${block}-sample blocks, ${seconds} s of pink noise at -14 dBFS, median of $passes interleaved runs"
echo
echo "| plug-in | realtime factor (runs) | median | vs. peer |"
echo "|---|---|---:|---:|"
for entry in "${entries[@]}"; do
    IFS='|' read -r label _ _ <<<"$entry"
    m="$(median <<<"${runs[$label]}")"
    printf '| %s | %s | %.0f | %.2f |\n' "$label" "$(xargs <<<"${runs[$label]}" | sed 's/ / \/ /g')" "$m" \
        "$(awk -v a="$m" -v b="$peer_median" 'BEGIN { print a / b }')"
done
