#!/usr/bin/env bash
# The host matrix: the built plug-in in Debian's own hosts, headless, installed per user into a
# scratch home (so nothing of the machine's own setup is read or changed):
#   Ardour (ardourN-lua, the newest installed, Dummy backend): each factory preset found by its name
#     in the plug-in's preset list and loaded in both formats, a user preset the plug-in saved found
#     in the VST3's list and loaded, a session saved and reopened, a
#     bounce through the plug-in against klev-render (the LV2 also at 8x and 16x);
#   Qtractor: its scanner's view of the CLAP; a session with the CLAP, one with the LV2, opened
#     under Xvfb and still up with the plug-in loaded;
#   jalv: the LV2 editor shown in jalv's window (its pixels), the presets listed, every
#     parameter's value told to the host, a state saved with an earlier release reopened;
#   Audacity, through its script pipe: drive set by a preset of Audacity's, and a factory preset
#     by its label, each render against klev-render's;
#   MusE, under JACK: a song's drive played against klev-render, its generic controls, its state
#     saved and reopened, a song saved with an earlier release reopened;
#   Mixxx: the LV2 accepted and loaded in an effect unit;
#   lv2file (no bounded block lengths): a render against klev-render, shifted by the latency;
#   ffmpeg's lv2 filter (and mpv's, through it), lv2apply, GStreamer's lv2 element and PipeWire's
#     filter-chain: drive set through the control port from each one's own interface, the render
#     against klev-render's;
#   the LV2 editor in a host window at the host's scale (tests/plugin/Lv2UiScaleTest.cpp).
# A host, or a program a check needs (Xvfb for a screen, jackd, xdotool...), that is not installed
# is skipped with a one-line reason (scripts/setup.sh installs them); so is PipeWire where it runs
# no graph even without the plug-in. Nothing else skips: a host, a screen or a JACK server that does
# not come up in its time (a generous one, for a busy machine's first run) fails its checks.
# Prints one line per check and a summary; exits 1 if any check failed.
# KLEV_HOSTS_INSTALLED=user|system checks an installed plug-in instead of the build tree's (the
# package's, or the release archive's install.sh): nothing is copied, klev-render is the one on
# PATH, a per-user install is read from the user's own home (a system-wide one with a scratch home,
# so that nothing per user is found), and the checks that need the build tree are skipped;
# scripts/test-distros.sh runs it so in clean Debian roots. KLEV_HOSTS_WORK sets the folder of logs
# and sessions; KLEV_HOSTS_RESULTS names a file that gets each check as one tab-separated line;
# KLEV_HOSTS_ONLY="jalv ardour" runs only those hosts' checks.
# The checks (the list "checks" below) run side by side, each as a job of its own: this script run
# again with KLEV_HOSTS_JOB naming the check, in a folder of its own (KLEV_HOSTS_WORK/CHECK, its
# output in CHECK.log beside it) with its own home, XDG folders, X screen, window manager and JACK
# server, each started only when one of its checks asks for it. KLEV_HOSTS_JOBS of them run at a
# time (the cores, by default); 1 runs the checks one after another in one process, the default for
# an installed plug-in and the only way for a per-user one, whose one home the checks would share.
# The GUI checks start first, as they take longest; KLEV_HOSTS_GUI_JOBS bounds how many of them run
# at once (all, by default).
# A job that stops without a result, or is not done in KLEV_HOSTS_JOB_TIMEOUT seconds (2400), is a
# failure. The summary lists the checks in the list's order. On the 15-core build machine
# (2027-01-05) the matrix took 1446 s one after another (17 checks then); side by side its 21 take
# about 750 s, the GUI check in Ardour's the longest job, and 803 s on 2 cores (taskset -c 0,1):
# CONTRIBUTING.md, "The editor in the hosts' windows".
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
artefacts="$build_dir/KlevSaturation_artefacts/Release"
renderer="$build_dir/tools/klev-render"
hosts_dir="$root/tests/hosts"
lv2_uri="https://tarnwick.example/plugins/klev-saturation"
vst3_uid="ABCDEF019182FAEB54726E774B765374"
latency_48k=78 # round(1.5 ms x 48 kHz) + the oversampler's 6 samples

installed="${KLEV_HOSTS_INSTALLED:-}"
case "$installed" in
  "") work="${KLEV_HOSTS_WORK:-$build_dir/hosts-test}" ;;
  user | system) work="${KLEV_HOSTS_WORK:-$HOME/klev-hosts-test}" ;;
  *) echo "[hosts] error: KLEV_HOSTS_INSTALLED is user or system, not $installed" >&2; exit 2 ;;
esac

# The checks, in the summary's order: each is a function run_CHECK (here or in tests/hosts/gui*.sh)
# and a job of its own, so that one needs nothing another left behind.
checks=(lv2_ui_scale ardour qtractor jalv audacity muse mixxx lv2file ffmpeg mpv lv2apply gstreamer pipewire
  gui_jalv gui_qtractor gui_ardour gui_muse
  gui_hidpi_jalv gui_hidpi_ardour gui_hidpi_qtractor gui_hidpi_standalone)
selected=()
for check in "${checks[@]}"; do
  [ -z "${KLEV_HOSTS_ONLY:-}" ] || [[ " $KLEV_HOSTS_ONLY " == *" $check "* ]] || continue
  selected+=("$check")
done
# Inside a job: its one check. Otherwise, how many jobs at a time. A per-user install has the
# user's own home, which side-by-side checks would share (a user preset Ardour's check saves there
# would be in the menu the GUI checks click through), so an installed plug-in is checked one check
# after another unless asked otherwise (and then never a per-user one).
job="${KLEV_HOSTS_JOB:-}"
if [ -n "$job" ]; then
  [[ " ${checks[*]} " == *" $job "* ]] || { echo "[hosts] error: no check $job (KLEV_HOSTS_JOB)" >&2; exit 2; }
  selected=("$job") jobs=1
else
  jobs="${KLEV_HOSTS_JOBS:-$([ -z "$installed" ] && nproc || echo 1)}"
  [[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "[hosts] error: KLEV_HOSTS_JOBS is a number of jobs, not $jobs" >&2; exit 2; }
  [ "$installed" != user ] || jobs=1
  [ "$jobs" -le "${#selected[@]}" ] || jobs="${#selected[@]}"
  [ "$jobs" -ge 1 ] || jobs=1
fi
# The parent of side-by-side jobs runs no check itself: it only starts them and gathers their results.
parent=0
[ -z "$job" ] && [ "$jobs" -gt 1 ] && parent=1

rm -rf "$work"
mkdir -p "$work"
if [ "$parent" = 0 ]; then
  mkdir -p "$work/home" "$work/out"
  if [ "$installed" != user ]; then
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  fi
  export XDG_RUNTIME_DIR="$work/runtime"
  # A plug-in's editor code (JUCE) opens :0.0 when DISPLAY is unset or empty: a check without a
  # screen of its own would use whatever server holds :0 then (a sibling job's, as Xvfb -displayfd
  # takes the lowest number free) and end with it. A name no server has keeps such a check off
  # every screen; the checks with a screen name it themselves.
  export DISPLAY=":klev-no-screen"
  # The build tree's plug-in is found through LV2_PATH; an installed one where hosts look by default.
  [ -z "$installed" ] && export LV2_PATH="$work/home/.lv2"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

passed=0 failed=0 skipped=0 notes=0
results=()
tally() { # status host check detail: counted and kept for the summary
  results+=("$(printf '%-5s %-9s %-44s %s' "$1" "$2" "$3" "$4")")
  case "$1" in
    PASS) passed=$((passed + 1)) ;;
    FAIL) failed=$((failed + 1)) ;;
    NOTE) notes=$((notes + 1)) ;;
    *) skipped=$((skipped + 1)) ;;
  esac
  [ -z "${KLEV_HOSTS_RESULTS:-}" ] || printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$KLEV_HOSTS_RESULTS"
}
record() { # status host check detail
  tally "$@"
  printf '[hosts] %s %s: %s %s\n' "$1" "$2" "$3" "$4"
}
have() { command -v "$1" >/dev/null 2>&1; }

# --- the plug-in: the build tree's, installed for the scratch user; or one installed already ---
if [ -z "$installed" ]; then
  for f in "$artefacts/LV2/Klev Saturation.lv2" "$artefacts/VST3/Klev Saturation.vst3" "$renderer"; do
    [ -e "$f" ] || { echo "[hosts] error: $f is missing (run scripts/build.sh)" >&2; exit 1; }
  done
fi

# --- side by side: each check a job of this script's, KLEV_HOSTS_JOBS of them at a time ---
if [ "$parent" = 1 ]; then
  self="$root/scripts/$(basename "${BASH_SOURCE[0]}")"
  job_timeout="${KLEV_HOSTS_JOB_TIMEOUT:-2400}"
  gui_jobs="${KLEV_HOSTS_GUI_JOBS:-$jobs}"
  # JACK's registry in /dev/shm is every server's on the machine: the jobs' servers leave it, and it
  # goes at the end if this run made it and no server is left (a job removing it could take it from
  # a sibling's server starting that moment).
  jack_registry_was_there=0
  [ -e /dev/shm/jack-shm-registry ] && jack_registry_was_there=1
  declare -A job_of=() job_started=() job_seconds=() job_status=()
  running=0 gui_running=0
  # shellcheck disable=SC2317 # run by the trap
  stop_jobs() {
    local pid
    for pid in "${!job_of[@]}"; do kill "$pid" 2>/dev/null; done # timeout passes it on to the job's processes
    wait 2>/dev/null
    if [ "$jack_registry_was_there" = 0 ] && ! pgrep -x jackd >/dev/null; then
      rm -f /dev/shm/jack-shm-registry
    fi
  }
  trap stop_jobs EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  # The GUI checks first: they take longest, and a long one started last would make the run longer.
  pending=()
  for check in "${selected[@]}"; do [[ "$check" == gui_* ]] && pending+=("$check"); done
  for check in "${selected[@]}"; do [[ "$check" == gui_* ]] || pending+=("$check"); done
  echo "[hosts] ${#selected[@]} checks, $jobs at a time (at most $gui_jobs GUI checks), each in $work/CHECK"
  started=$(date +%s)
  while [ ${#pending[@]} -gt 0 ] || [ "$running" -gt 0 ]; do
    # Start what may start: the first waiting check that a free place allows.
    while [ "$running" -lt "$jobs" ] && [ ${#pending[@]} -gt 0 ]; do
      next=""
      for i in "${!pending[@]}"; do
        if [[ "${pending[$i]}" != gui_* ]] || [ "$gui_running" -lt "$gui_jobs" ]; then
          next="${pending[$i]}"
          unset "pending[$i]"
          pending=("${pending[@]}")
          break
        fi
      done
      [ -n "$next" ] || break
      # timeout gives a job that is not done a TERM (its cleanup stops what it started), a KILL a
      # minute later; the job's own processes get them too.
      KLEV_HOSTS_JOB="$next" KLEV_HOSTS_WORK="$work/$next" KLEV_HOSTS_RESULTS="$work/$next.tsv" \
        timeout -k 60 "$job_timeout" bash "$self" </dev/null >"$work/$next.log" 2>&1 &
      job_of[$!]="$next" job_started[$next]=$SECONDS
      running=$((running + 1))
      [[ "$next" == gui_* ]] && gui_running=$((gui_running + 1))
    done
    done_pid=""
    wait -n -p done_pid
    status=$?
    if [ -z "$done_pid" ]; then
      [ "$status" = 127 ] && break # no job left to wait for, though some were counted: said below
      continue
    fi
    [ -n "${job_of[$done_pid]:-}" ] || continue
    check="${job_of[$done_pid]}"
    unset "job_of[$done_pid]"
    running=$((running - 1))
    [[ "$check" == gui_* ]] && gui_running=$((gui_running - 1))
    job_seconds[$check]=$((SECONDS - job_started[$check])) job_status[$check]=$status
    grep '^\[hosts\] ' "$work/$check.log"
    echo "[hosts] $check done in ${job_seconds[$check]} s (status $status; $work/$check.log)"
  done
  # The results in the list's order, each job's as it recorded them; a job that stopped without
  # saying why, or ran out of time, a failure of its own.
  for check in "${selected[@]}"; do
    touch "$work/$check.tsv"
    while IFS=$'\t' read -r s host name detail; do
      tally "$s" "$host" "$name" "$detail"
    done <"$work/$check.tsv"
    status="${job_status[$check]:-unknown, never waited for}"
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
      tally FAIL "$check" "job done in its time" "(stopped after $job_timeout s, KLEV_HOSTS_JOB_TIMEOUT; $work/$check.log)"
    elif [ ! -s "$work/$check.tsv" ] || { [ "$status" != 0 ] && ! grep -q '^FAIL' "$work/$check.tsv"; }; then
      tally FAIL "$check" "job recorded its checks" "(status $status: $(tail -1 "$work/$check.log"); $work/$check.log)"
    fi
  done
  echo
  echo "Host matrix ($(date -u +%Y-%m-%d), $(($(date +%s) - started)) s, $jobs jobs at a time):"
  printf '%s\n' "${results[@]}"
  for check in "${selected[@]}"; do printf '%s %s s, ' "$check" "${job_seconds[$check]:-?}"; done | sed 's/, $/\n/'
  echo "$passed passed, $failed failed, $skipped skipped, $notes noted (a host's own limit)"
  [ "$failed" -eq 0 ]
  exit
fi

if [ -z "$installed" ]; then
  mkdir -p "$HOME/.lv2" "$HOME/.vst3/presets/Tarnwick" "$HOME/.clap"
  cp -R "$artefacts/LV2/Klev Saturation.lv2" "$HOME/.lv2/"
  cp -R "$artefacts/VST3/Klev Saturation.vst3" "$HOME/.vst3/"
  # Ardour trusts its scan of a VST3 only when the cache file is newer than the module by whole
  # seconds, and a copy and a scan within the same second would leave the plug-in unknown to it.
  find "$HOME/.vst3/Klev Saturation.vst3" -exec touch -d '-1 minute' {} +
  cp -R "$build_dir/presets/vst3" "$HOME/.vst3/presets/Tarnwick/Klev Saturation"
  [ -e "$artefacts/CLAP/Klev Saturation.clap" ] && cp "$artefacts/CLAP/Klev Saturation.clap" "$HOME/.clap/"
else
  renderer="$(command -v klev-render)" || { echo "[hosts] error: no klev-render on PATH" >&2; exit 1; }
fi
if [ "$installed" = system ]; then
  # The package's /usr, or install.sh's /usr/local.
  prefix=/usr
  [ -e "/usr/local/lib/vst3/Klev Saturation.vst3" ] && prefix=/usr/local
  vst3="$prefix/lib/vst3/Klev Saturation.vst3" clap="$prefix/lib/clap/Klev Saturation.clap"
  vst3_presets="$prefix/share/vst3/presets/Tarnwick/Klev Saturation"
else
  vst3="$HOME/.vst3/Klev Saturation.vst3" clap="$HOME/.clap/Klev Saturation.clap"
  vst3_presets="$HOME/.vst3/presets/Tarnwick/Klev Saturation"
fi
[ -e "$vst3" ] || { echo "[hosts] error: no VST3 at $vst3" >&2; exit 1; }
# The factory presets' names, as the VST3 preset files name them (the LV2's carry the same).
preset_names="$(find "$vst3_presets" -name '*.vstpreset' 2>/dev/null | sed 's|.*/||; s|\.vstpreset$||' | sort)"
preset_count="$(grep -c . <<<"$preset_names")"

# --- a screen and a JACK server of the checks' own, stopped on exit ---
# Each is started when a check first asks for it (lacking, below): a job needs only its own, and
# JACK serves at most 8 servers on a machine at once.
pids=()
jack_registry_was_there=0
[ -e /dev/shm/jack-shm-registry ] && jack_registry_was_there=1
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  # JACK's shared memory: the server's own files (named after it, and not after a sibling's whose
  # name begins with it), and the registry if this run made it and no other server is left to use
  # it. In a job the run's parent sees to the registry, once every job is done.
  [ -n "${JACK_DEFAULT_SERVER:-}" ] \
    && rm -f /dev/shm/jack_"$JACK_DEFAULT_SERVER"_* /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
  if [ -z "$job" ] && [ "$jack_registry_was_there" = 0 ] && ! pgrep -x jackd >/dev/null; then
    rm -f /dev/shm/jack-shm-registry
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM # the cleanup, when a job's time is over
# Each gets 30 s to come up; one that does not is a failure (of every check that needs it), not a
# skip.
# shellcheck source=tests/hosts/up-within.sh
source "$hosts_dir/up-within.sh"
display="" screen_asked=0
screen_start() { # [size, 1280x800 unless given]
  [ "$screen_asked" = 0 ] || return 0
  screen_asked=1
  local n xvfb
  for n in $(seq 90 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${1:-1280x800}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    # The number is this server's once its lock file names it: two jobs can pick the same free
    # number, and the server that loses the lock stops, maybe only after the other's socket is there.
    up_within 30 "$xvfb" x_server_is "$n" "$xvfb" && { display=":$n"; break; }
    # Gone: another server took the number meanwhile, so the next one. Up but silent: no.
    kill -0 "$xvfb" 2>/dev/null && break
  done
  [ -n "$display" ] || record FAIL Xvfb "a screen for the checks" "(none up in 30 s; $work/xvfb.log)"
}
x_server_is() { # display number, pid
  [ -e "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ]
}
# JACK serves at most 8 servers on a machine, every user's and run's together, and a server
# starting beyond them may hang rather than say so. So the matrix's servers (a job's, and the one
# MusE's check starts of its own) each hold one of 5 places, a file of jack_places locked while the
# job lives (matrix runs side by side share them), and 3 are left to others.
jack_places="${TMPDIR:-/tmp}/klev-hosts-jack-places"
jack_place_fd=""
jack_place() { # waits until a place is free, and keeps it open in jack_place_fd; status 1 after 20 min
  local n fd deadline=$((SECONDS + 1200))
  jack_place_fd=""
  have flock || return 0
  [ -d "$jack_places" ] || { mkdir "$jack_places" && chmod 1777 "$jack_places"; } 2>/dev/null || return 0
  while :; do
    for n in 1 2 3 4 5; do
      [ -e "$jack_places/$n" ] || { : >"$jack_places/$n" && chmod 666 "$jack_places/$n"; } 2>/dev/null
      { exec {fd}<"$jack_places/$n"; } 2>/dev/null || continue
      if flock -n "$fd"; then
        jack_place_fd="$fd"
        return 0
      fi
      exec {fd}<&-
    done
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 1
  done
}
jack_up=0 jack_asked=0
jack_start() {
  [ "$jack_asked" = 0 ] || return 0
  jack_asked=1
  if ! jack_place; then
    record FAIL jackd "a JACK server for the checks" "(none of the matrix's 5 places free in 20 minutes: $jack_places)"
    return
  fi
  export JACK_DEFAULT_SERVER="klev-hosts-$$"
  # A server that finds JACK's 8 places taken (by other runs on the machine) stops at once: it tries
  # again while 5 minutes last.
  local pid deadline=$((SECONDS + 300))
  while :; do
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    pid=$!
    if up_within 30 "$pid" jack_lsp; then
      pids+=("$pid")
      jack_up=1
      return
    fi
    kill -0 "$pid" 2>/dev/null && { pids+=("$pid"); break; }
    if ! grep -q "Too many servers" "$work/jackd.log" || [ "$SECONDS" -ge "$deadline" ]; then break; fi
    sleep 5
  done
  local why="not up in 30 s"
  grep -q "Too many servers" "$work/jackd.log" && why="JACK's 8 servers a machine taken for 5 minutes"
  record FAIL jackd "a JACK server for the checks" "($why; $work/jackd.log)"
}
# What a check needs and lacks, recorded: a program not installed skips it; Xvfb or jackd installed
# but not up fails it. Status 0 when something is lacking (the check is then not run).
lacking() { # host, check, what it needs (Xvfb, jackd, or programs)...
  local host="$1" check="$2" need absent=() down=()
  shift 2
  for need in "$@"; do
    case "$need" in
      Xvfb) if ! have Xvfb; then absent+=(Xvfb); else screen_start; [ -n "$display" ] || down+=("Xvfb: $work/xvfb.log"); fi ;;
      jackd) if ! have jackd || ! have jack_lsp; then absent+=("jackd and jack_lsp")
             else jack_start; [ "$jack_up" = 1 ] || down+=("jackd: $work/jackd.log"); fi ;;
      *) have "$need" || absent+=("$need") ;;
    esac
  done
  if [ ${#down[@]} -gt 0 ]; then
    record FAIL "$host" "$check" "(not up in 30 s: $(IFS=,; echo "${down[*]}"))"
  elif [ ${#absent[@]} -gt 0 ]; then
    record SKIP "$host" "$check" "(needs ${absent[*]}, not installed)"
  else
    return 1
  fi
}

# --- Ardour ---
# The newest Ardour installed: 7 on Debian 12, 8 on Debian 13.
ardour_major="$(compgen -c ardour | sed -n 's/^ardour\([0-9][0-9]*\)-lua$/\1/p' | sort -n | tail -1)"
ardour_lib="/usr/lib/ardour$ardour_major"
ardour_lua() { # script, extra environment...
  local script="$1"
  shift
  env LD_LIBRARY_PATH="$ardour_lib" KLEV_HOSTS_DIR="$hosts_dir" KLEV_HOST_WORK="$work/ardour" \
    KLEV_LV2_URI="$lv2_uri" KLEV_VST3_UID="$vst3_uid" KLEV_PRESET_NAMES="$preset_names" "$@" \
    timeout 120 "ardour$ardour_major-lua" "$hosts_dir/$script" 2>&1
}

# Settings away from the defaults on every parameter but flutter (whose drift is seeded per instance)
# and bypass: plain for klev-render and the LV2's controls, 0..1 for Ardour's VST3 controls.
settings=(KLEV_SETTINGS="type=3 drive=24 tone=-40 autogain=0 mix=70 out=-6"
          KLEV_SETTINGS_NORMALISED="type=1 drive=0.6666666667 tone=0.3 autogain=0 mix=0.7 out=0.5")
render_settings=(--type Fuzz --drive 24 --tone -40 --autogain Off --mix 70 --out -6)

run_ardour() {
  if [ -z "$ardour_major" ]; then
    record SKIP Ardour "all checks" "(no ardourN-lua installed: apt-get install ardour)"
    return
  fi
  local version
  version="$(dpkg-query -W -f '${Version}' ardour 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')"
  mkdir -p "$work/ardour"
  LD_LIBRARY_PATH="$ardour_lib" timeout 120 "$ardour_lib/ardour-vst3-scanner" \
    "$vst3" >"$work/ardour/scan.log" 2>&1 \
    || record FAIL "Ardour $version" "VST3 scan" "(see $work/ardour/scan.log)"

  # Presets: every factory preset found by its name in the plug-in's own preset list (what Ardour's
  # plug-in window offers) and loaded, in both formats; the last one's values in the saved session.
  local check_preset="Snare Crack" out
  out="$(ardour_lua ardour-presets.lua KLEV_CHECK_PRESET="$check_preset")"
  echo "$out" >"$work/ardour/presets.log"
  "$renderer" --preset "$check_preset" --save-state "$work/ardour/preset.state" -o "$work/out/preset.wav" >/dev/null
  for format in LV2 VST3; do
    local found loaded listed
    found="$(sed -n "s/^FOUND $format //p" <<<"$out")"
    loaded="$(sed -n "s/^LOADED $format //p" <<<"$out")"
    listed="$(sed -n "s/^INFO $format //p" <<<"$out")"
    if [ "$preset_count" -ge 16 ] && [ "$found" = "$preset_count" ] && [ "$loaded" = "$preset_count" ]; then
      record PASS "Ardour $version" "$format presets found by name and each loaded" "($found of $preset_count)"
    else
      record FAIL "Ardour $version" "$format presets found by name and each loaded" \
        "(found ${found:-none}, loaded ${loaded:-none} of $preset_count; $work/ardour/presets.log)"
    fi
    # Ardour's VST3 plug-in info (get_presets, behind its favourites list) holds only the presets
    # in the user's folder: a system-wide install shows none there, though the plug-in lists them all.
    [ "$format" = LV2 ] || [ "$listed" = "$preset_count" ] \
      || record NOTE "Ardour $version" "$format presets in Ardour's plug-in info" "(${listed:-none} of $preset_count; Ardour reads only ~/.vst3/presets for it)"
    if detail="$(python3 "$hosts_dir/ardour_state.py" "$work/ardour/presets/presets.ardour" "$format" "$work/ardour/preset.state" 2>&1)"; then
      record PASS "Ardour $version" "$format preset's values in the plug-in and host" "($check_preset)"
    else
      record FAIL "Ardour $version" "$format preset's values in the plug-in and host" "($detail)"
    fi
  done

  # A user preset saved by the plug-in's own code (the preset bar's, through klev-render) is in the
  # VST3's preset list and loads its values. A user's own preset of that name (a per-user install
  # checks the user's home) is left alone: the check takes the first name free.
  local user_preset="Klev Check User" user_file user_out="" n=1
  user_file="$HOME/.vst3/presets/Tarnwick/Klev Saturation/$user_preset.vstpreset"
  while [ -e "$user_file" ]; do
    n=$((n + 1)) user_preset="Klev Check User $n"
    user_file="$HOME/.vst3/presets/Tarnwick/Klev Saturation/$user_preset.vstpreset"
  done
  "$renderer" --preset "$check_preset" --drive 21 --save-preset "$user_preset" \
    --save-state "$work/ardour/user.state" -o "$work/out/user.wav" >/dev/null
  user_out="$(ardour_lua ardour-user-preset.lua KLEV_USER_PRESET="$user_preset")"
  echo "$user_out" >"$work/ardour/user-preset.log"
  rm -f "$user_file"
  if grep -q '^FOUND .*(user)' <<<"$user_out" \
    && detail="$(python3 "$hosts_dir/ardour_state.py" "$work/ardour/user-preset/user-preset.ardour" VST3 "$work/ardour/user.state" 2>&1)"; then
    record PASS "Ardour $version" "VST3 user preset saved by the plug-in listed and loaded" "($user_preset)"
  else
    record FAIL "Ardour $version" "VST3 user preset saved by the plug-in listed and loaded" \
      "(${detail:-see $work/ardour/user-preset.log})"
  fi

  # The LV2's parameters are control ports: Ardour's own controls show what the preset set (drive
  # 18 dB, type Transistor).
  local drive_shown type_shown
  drive_shown="$(sed -n 's/^CONTROL drive //p' <<<"$out")" type_shown="$(sed -n 's/^CONTROL type //p' <<<"$out")"
  if [ "${drive_shown%%.*}" = 18 ] && [ "${type_shown%%.*}" = 2 ]; then
    record PASS "Ardour $version" "LV2 controls show the preset's values" "(drive $drive_shown, type $type_shown)"
  else
    record FAIL "Ardour $version" "LV2 controls show the preset's values" \
      "(drive ${drive_shown:-not shown}, type ${type_shown:-not shown}; the preset has 18 and 2)"
  fi

  # A session saved and reopened.
  "$renderer" "${render_settings[@]}" --save-state "$work/ardour/settings.state" -o "$work/out/settings.wav" >/dev/null
  ardour_lua ardour-session.lua "${settings[@]}" >"$work/ardour/session-save.log"
  ardour_lua ardour-session.lua KLEV_PHASE=reopen >"$work/ardour/session-reopen.log"
  for format in LV2 VST3; do
    if grep -q '^REOPENED' "$work/ardour/session-reopen.log" \
      && detail="$(python3 "$hosts_dir/ardour_state.py" "$work/ardour/session/session.ardour" "$format" "$work/ardour/settings.state" 2>&1)"; then
      record PASS "Ardour $version" "$format settings survive save and reopen" ""
    else
      record FAIL "Ardour $version" "$format settings survive save and reopen" "(${detail:-see $work/ardour/session-reopen.log})"
    fi
  done

  # A session that Ardour 7.3 saved with an earlier release, whose LV2 had no control ports yet
  # (tests/hosts/fixtures/ardour-7.3-lv2): it reopens with every value the plug-in had.
  local fixture="$hosts_dir/fixtures/ardour-7.3-lv2"
  mkdir -p "$work/ardour-fixture"
  cp -R "$fixture" "$work/ardour-fixture/session"
  ardour_lua ardour-session.lua KLEV_PHASE=reopen \
    KLEV_HOST_WORK="$work/ardour-fixture" >"$work/ardour-fixture/reopen.log"
  if grep -q '^REOPENED' "$work/ardour-fixture/reopen.log" \
    && detail="$(python3 "$hosts_dir/ardour_state.py" "$work/ardour-fixture/session/session.ardour" LV2 "$fixture/expected.state" 2>&1)"; then
    record PASS "Ardour $version" "LV2 session of an earlier release reopens" "(every value, the ports at their defaults)"
  else
    record FAIL "Ardour $version" "LV2 session of an earlier release reopens" "(${detail:-see $work/ardour-fixture/reopen.log})"
  fi

  # A bounce through the plug-in, against klev-render on the same take; with the build tree's
  # bundle, once more at 8x and 16x, from presets whose state carries the quality.
  local quality=() factor
  if [ -z "$installed" ]; then
    for factor in 8 16; do
      "$renderer" "${render_settings[@]}" --quality "$factor" --save-state "$work/ardour/check-${factor}x.state" \
        -o "$work/ardour/unused.wav" >/dev/null
      python3 "$hosts_dir/lv2_state_preset.py" "$HOME/.lv2/klev-check-presets.lv2" "$lv2_uri" "Check ${factor}x" \
        "$work/ardour/check-${factor}x.state"
    done
    quality=(KLEV_QUALITY_PRESETS="Check 8x|Check 16x")
  fi
  out="$(ardour_lua ardour-bounce.lua "${settings[@]}" "${quality[@]}")"
  rm -rf "$HOME/.lv2/klev-check-presets.lv2" # the other hosts list the factory presets alone
  echo "$out" >"$work/ardour/bounce.log"
  local take
  take="$(sed -n 's/^TAKE //p' <<<"$out")"
  if [ -z "$take" ]; then
    record FAIL "Ardour $version" "bounce" "(no take recorded; $work/ardour/bounce.log)"
    return
  fi
  python3 "$hosts_dir/wavtool.py" join "${take%%|*}" "${take##*|}" -o "$work/out/take.wav"
  "$renderer" "$work/out/take.wav" "${render_settings[@]}" --bits 32f -o "$work/out/take-rendered.wav" >/dev/null
  for format in LV2 VST3; do
    local files
    files="$(sed -n "s/^BOUNCE $format //p" <<<"$out")" detail=""
    if [ -n "$files" ] && detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/take-rendered.wav" "${files%%|*}" "${files##*|}")"; then
      record PASS "Ardour $version" "$format bounce equals klev-render" "(bit for bit, lag 0)"
    else
      record FAIL "Ardour $version" "$format bounce equals klev-render" "(${detail:-no bounce}; $work/ardour/bounce.log)"
    fi
  done
  if [ ${#quality[@]} -gt 0 ]; then
    for factor in 8 16; do
      local files
      files="$(sed -n "s/^BOUNCE QUALITY Check ${factor}x|//p" <<<"$out")" detail=""
      "$renderer" "$work/out/take.wav" "${render_settings[@]}" --quality "$factor" --bits 32f \
        -o "$work/out/take-rendered-${factor}x.wav" >/dev/null
      if [ -n "$files" ] && detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/take-rendered-${factor}x.wav" "${files%%|*}" "${files##*|}")"; then
        record PASS "Ardour $version" "LV2 bounce at ${factor}x equals klev-render's" "(bit for bit, lag 0)"
      else
        record FAIL "Ardour $version" "LV2 bounce at ${factor}x equals klev-render's" "(${detail:-no bounce}; $work/ardour/bounce.log)"
      fi
    done
  fi
}

# --- Qtractor ---
qtractor_session() { # type, filename (a path or an LV2 URI), session file
  cat >"$3" <<EOF
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="klev">
 <properties><directory>$work/qtractor</directory><sample-rate>48000</sample-rate></properties>
 <tracks>
  <track name="Track 1" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>0</mute><solo>0</solo><record>0</record><monitor>0</monitor><gain>1</gain><panning>0</panning></state>
   <plugins>
    <plugin type="$1"><filename>$2</filename><index>0</index><label>Klev Saturation</label><activated>1</activated></plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF
}

run_qtractor() {
  if ! have qtractor; then
    record SKIP Qtractor "all checks" "(not installed: apt-get install qtractor)"
    return
  fi
  local version scanner
  version="$(dpkg-query -W -f '${Version}' qtractor 2>/dev/null | cut -d- -f1)"
  mkdir -p "$work/qtractor"
  scanner="$(find /usr/lib -path '*qtractor/qtractor_plugin_scan' 2>/dev/null | head -1)"
  if [ -e "$clap" ] && [ -n "$scanner" ]; then
    local line
    line="$(printf 'CLAP:%s\n' "$clap" | timeout 60 "$scanner" 2>/dev/null | grep '^CLAP|' | head -1)"
    # CLAP|name|ins:outs|midi|params|flags|file|index|id
    IFS='|' read -r _ name audio _ params flags _ <<<"$line"
    if [ "$name" = "Klev Saturation" ] && [ "$audio" = "2:2" ] && [ "${params%%:*}" = 8 ] \
      && [[ ",$flags," == *,GUI,* ]] && [[ ",$flags," == *,EXT,* ]]; then
      record PASS "Qtractor $version" "scanner: CLAP 2 in, 2 out, 8 parameters" "($flags)"
    else
      record FAIL "Qtractor $version" "scanner: CLAP 2 in, 2 out, 8 parameters" "(${line:-nothing})"
    fi
  fi
  lacking "Qtractor $version" sessions Xvfb jackd xdotool && return
  # Without an ALSA sequencer (as here) Qtractor's engine does not run, so these show that a
  # session loads the plug-in and stays up, not that it processes audio. A CLAP's binary is
  # loaded to read its descriptor; an LV2's is read from its TTL, so only the CLAP's is checked.
  local kind
  for kind in CLAP LV2; do
    # What each check shows, and no more: the LV2's binary is not opened without a running engine.
    local target="$lv2_uri" binary="" check="LV2 session: Qtractor stays up with it"
    if [ "$kind" = CLAP ]; then
      [ -e "$clap" ] || continue
      target="$clap" binary="Klev Saturation.clap" check="CLAP session: Qtractor stays up, the binary mapped"
    fi
    qtractor_session "$kind" "$target" "$work/qtractor/$kind.qtr"
    DISPLAY="$display" qtractor "$work/qtractor/$kind.qtr" >"$work/qtractor/$kind.log" 2>&1 &
    local pid=$!
    pids+=("$pid") # stopped on exit too, should the run be interrupted
    # No ALSA sequencer here: Qtractor says its engine could not start, and loads the session's
    # tracks once that message is dismissed.
    sleep 6
    DISPLAY="$display" xdotool key Return 2>/dev/null
    sleep 10
    if kill -0 "$pid" 2>/dev/null && { [ -z "$binary" ] || grep -qF "$binary" "/proc/$pid/maps"; }; then
      record PASS "Qtractor $version" "$check" "(10 s)"
    elif kill -0 "$pid" 2>/dev/null; then
      record FAIL "Qtractor $version" "$check" "(up, but the plug-in's binary is not mapped)"
    else
      wait "$pid"
      record FAIL "Qtractor $version" "$check" "(exit status $?; $work/qtractor/$kind.log)"
    fi
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}

# --- jalv ---
run_jalv() {
  if ! have jalv.gtk3 || ! have jalv; then
    record SKIP jalv "all checks" "(not installed: apt-get install jalv)"
    return
  fi
  local version
  version="$(dpkg-query -W -f '${Version}' jalv 2>/dev/null | cut -d- -f1)"
  lacking "jalv $version" "all checks" jackd && return
  mkdir -p "$work/jalv"
  local listed
  listed="$( (sleep 3; echo presets; sleep 1; echo quit) | timeout 20 jalv "$lv2_uri" 2>/dev/null | grep -c ":preset-")"
  if [ "$preset_count" -ge 16 ] && [ "$listed" = "$preset_count" ]; then
    record PASS "jalv $version" "LV2 presets listed" "($listed)"
  else
    record FAIL "jalv $version" "LV2 presets listed" "($listed of $preset_count)"
  fi
  lacking "jalv $version" "editor shown" Xvfb import identify convert xdotool && return
  # The GTK host with a preset applied at start (drive 18 dB, type Transistor), dumping what the
  # plug-in tells it. jalv 1.6.8 frees the --preset state once applied and then titles its window
  # with its label, a crash in jalv whatever the plug-in: there the editor opens with the defaults.
  local preset=(--preset="$lv2_uri:preset-snare-crack") drive=18.0 type=2.0
  if [ "$version" = 1.6.8 ]; then
    preset=() drive=9.0 type=0.0
    record NOTE "jalv $version" "editor opened without --preset" "(jalv 1.6.8 crashes on it: it reads the preset it freed)"
  fi
  DISPLAY="$display" jalv.gtk3 -d "${preset[@]}" "$lv2_uri" >"$work/jalv/gtk.log" 2>&1 &
  local pid=$! window="" deadline=$((SECONDS + 30))
  pids+=("$pid")
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    window="$(DISPLAY="$display" xdotool search --name 'Klev Saturation' 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    sleep 0.25
  done
  sleep 3
  local colours=0 width=0 height=0
  if [ -n "$window" ]; then
    DISPLAY="$display" import -window "$window" "$work/jalv/window.png" 2>/dev/null
    read -r width height <<<"$(identify -format '%w %h' "$work/jalv/window.png" 2>/dev/null)"
    # Below jalv's menu bar: the editor paints hundreds of colours; an empty socket paints one.
    colours="$(convert "$work/jalv/window.png" -crop "${width:-0}x$((${height:-40} - 40))+0+40" -format '%k' info: 2>/dev/null)"
  fi
  if [ "${width:-0}" -ge 600 ] && [ "${height:-0}" -ge 500 ] && [ "${colours:-0}" -ge 500 ]; then
    record PASS "jalv $version" "LV2 editor shown in the host's window" "(${width}x$height, $colours colours)"
  else
    record FAIL "jalv $version" "LV2 editor shown in the host's window" "(${width}x$height, ${colours:-0} colours; $work/jalv/window.png)"
  fi
  kill -INT "$pid" 2>/dev/null
  sleep 1
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # Every parameter told to the host (8 distinct properties), drive and type last told with the
  # values set at start.
  local told
  told="$(grep -o 'patch:property <[^>]*>' "$work/jalv/gtk.log" | sort -u | wc -l)"
  if [ "$told" -eq 8 ] && [ "$(jalv_told "$work/jalv/gtk.log" drive)" = "$drive" ] \
    && [ "$(jalv_told "$work/jalv/gtk.log" type)" = "$type" ]; then
    record PASS "jalv $version" "every value told to the host (patch:Set)" "($told parameters, drive $drive, type $type)"
  else
    record FAIL "jalv $version" "every value told to the host (patch:Set)" \
      "($told parameters, drive $(jalv_told "$work/jalv/gtk.log" drive), type $(jalv_told "$work/jalv/gtk.log" type); $work/jalv/gtk.log)"
  fi

  # A state jalv saved with an earlier build, whose LV2 had no control ports
  # (tests/hosts/fixtures/jalv-1.6.6-lv2): loaded with -l, the plug-in tells every value it had.
  DISPLAY="$display" jalv.gtk3 -d -l "$hosts_dir/fixtures/jalv-1.6.6-lv2" "$lv2_uri" >"$work/jalv/reopen.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  # Until the last parameter has been told (or 30 s), then a moment more.
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null && [ -z "$(jalv_told "$work/jalv/reopen.log" out)" ]; do
    sleep 0.25
  done
  sleep 2
  kill -INT "$pid" 2>/dev/null
  sleep 1
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  local expected="bypass=0.0 type=3.0 drive=28.0 tone=20.0 flutter=0.0 autogain=0.0 mix=82.0 out=-3.5" got="" pair
  for pair in $expected; do
    got+="${got:+ }${pair%%=*}=$(jalv_told "$work/jalv/reopen.log" "${pair%%=*}")"
  done
  if [ "$got" = "$expected" ]; then
    record PASS "jalv $version" "state of an earlier release reopens (-l)" "(all 8 values)"
  else
    record FAIL "jalv $version" "state of an earlier release reopens (-l)" "($got; $work/jalv/reopen.log)"
  fi
}

# The last value of a parameter the plug-in told jalv (its -d dump): log, parameter ID.
jalv_told() {
  grep -A1 "klev-saturation:$2>" "$1" | sed -n 's/.*patch:value "\([^"]*\)".*/\1/p' | tail -1
}

# --- Audacity: the LV2 (its only plug-in format here), driven through its mod-script-pipe module ---
run_audacity() {
  if ! have audacity; then
    record SKIP Audacity "all checks" "(not installed: apt-get install audacity)"
    return
  fi
  local version out="$work/audacity" preset="Snare Crack" status detail
  version="$(dpkg-query -W -f '${Version}' audacity 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')"
  lacking "Audacity $version" "all checks" Xvfb && return
  command_line_signal
  mkdir -p "$out"
  "$renderer" "$work/out/cli-in.wav" --bits 32f -o "$out/defaults-expected.wav" >/dev/null
  "$renderer" "$work/out/cli-in.wav" --preset "$preset" --bits 32f -o "$out/preset-expected.wav" >/dev/null
  # A scratch home of its own, whatever HOME is (KLEV_HOSTS_INSTALLED=user keeps the user's): the
  # driver seeds Audacity's settings there (the script module on, no first-run dialog). The driver
  # gives the first run's plug-in scan 180 s and each later step 30 s: out of time is a failure.
  DISPLAY="$display" timeout 360 python3 "$hosts_dir/audacity-run.py" --home "$out/home" \
    --input "$work/out/cli-in.wav" --out "$out" --drive 18 --preset "$preset" 2>"$out/run.log"
  status=$?
  if [ "$status" = 3 ]; then # its script module not installed, or no display
    record SKIP "Audacity $version" "all checks" "($(tail -1 "$out/run.log"))"
    return
  elif [ "$status" != 0 ]; then
    record FAIL "Audacity $version" "LV2 scanned, run through the script pipe" "($(tail -1 "$out/run.log"); $out/audacity.log)"
    return
  fi
  # Audacity does not compensate an LV2's latency: it connects the latency port, then connects
  # every control port again, that one to a dummy, and so reads 0.
  local lag=(--lag "$latency_48k")
  if detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/cli-expected.wav" "$out/audacity-drive.wav" "${lag[@]}")"; then
    record PASS "Audacity $version" "user preset, drive 18, equals klev-render" "(bit for bit, $latency_48k samples later)"
  else
    record FAIL "Audacity $version" "user preset, drive 18, equals klev-render" "($detail)"
  fi
  if detail="$(python3 "$hosts_dir/wavtool.py" compare "$out/preset-expected.wav" "$out/audacity-preset.wav" "${lag[@]}")"; then
    record PASS "Audacity $version" "factory preset by label equals klev-render" "($preset; bit for bit, $latency_48k samples later)"
  else
    record FAIL "Audacity $version" "factory preset by label equals klev-render" "($preset; $detail)"
  fi
  # Drive given in the command itself: Audacity 3.2.4 drops an LV2 effect's command parameters
  # (its generic Effect::VisitSettings claims them and sets nothing): the effect runs with its defaults.
  if python3 "$hosts_dir/wavtool.py" compare "$work/out/cli-expected.wav" "$out/audacity-params.wav" "${lag[@]}" >/dev/null; then
    record PASS "Audacity $version" "drive 18 in the command equals klev-render" "(bit for bit, $latency_48k samples later)"
  elif python3 "$hosts_dir/wavtool.py" compare "$out/defaults-expected.wav" "$out/audacity-params.wav" "${lag[@]}" >/dev/null; then
    record NOTE "Audacity $version" "drive 18 in the command not applied" "(Audacity drops an LV2 effect's command parameters: rendered with the defaults)"
  else
    record FAIL "Audacity $version" "drive 18 in the command equals klev-render" \
      "(neither klev-render's drive 18 nor its defaults; $out/audacity-params.wav)"
  fi
}

# --- MusE: a song with the LV2 on a wave track, under a JACK server of its own ---
run_muse() {
  if ! have muse; then
    record SKIP MusE "all checks" "(not installed: apt-get install muse)"
    return
  fi
  local version out status line check detail
  version="$(dpkg-query -W -f '${Version}' muse 2>/dev/null | cut -d- -f1)"
  lacking "MusE $version" "all checks" Xvfb && return
  command_line_signal
  # tests/hosts/muse-run.py: drive 18 set through MusE's own controls (the song's), the render
  # from JACK transport against klev-render's, the song saved and reopened, and a song MusE saved
  # with an earlier release (no control ports: tests/hosts/fixtures/muse-4.1-lv2).
  # It starts a JACK server of its own: one of the matrix's places for it, while it runs.
  jack_place || { record FAIL "MusE $version" "all checks" "(none of the matrix's 5 JACK places free in 20 minutes: $jack_places)"; return; }
  out="$(DISPLAY="$display" KLEV_LV2_URI="$lv2_uri" timeout 600 python3 "$hosts_dir/muse-run.py" "$work/muse" \
    "$work/out/cli-in.wav" "$work/out/cli-expected.wav" "$renderer" 2>&1)"
  status=$?
  [ -z "$jack_place_fd" ] || exec {jack_place_fd}<&-
  echo "$out" >"$work/muse-run.log"
  if [ "$status" = 3 ]; then # JACK's tools or xdotool not installed
    record SKIP "MusE $version" "all checks" "($(tail -1 <<<"$out"))"
    return
  fi
  while IFS=$'\t' read -r line check detail; do
    case "$line" in PASS | FAIL | NOTE) record "$line" "MusE $version" "$check" "($detail)" ;; esac
  done <<<"$out"
  grep -q $'^PASS\t\|^FAIL\t' <<<"$out" \
    || record FAIL "MusE $version" "all checks" "(exit status $status: $(tail -1 <<<"$out"); $work/muse-run.log)"
}

# --- Mixxx ---
run_mixxx() {
  if ! have mixxx; then
    record SKIP Mixxx "LV2 accepted and loaded in an effect unit" "(not installed: apt-get install mixxx)"
    return
  fi
  local version
  version="$(dpkg-query -W -f '${Version}' mixxx 2>/dev/null | sed 's/^[0-9]*://; s/[~+-].*//')"
  lacking "Mixxx $version" "LV2 accepted and loaded in an effect unit" Xvfb xdotool && return
  # Mixxx 2.3 logs nothing about LV2 plug-ins, and greys out in its list (never loads) any that is
  # not 2 in, 2 out or has an lv2:requiredFeature. So a fresh profile has the plug-in in its first
  # effect unit: accepted, Mixxx loads its binary at start; refused, it never does.
  local settings="$work/mixxx/settings"
  mkdir -p "$settings"
  cat >"$settings/effects.xml" <<XML
<?xml version='1.0' encoding='utf-8'?>
<MixxxEffects schemaVersion="0">
 <Rack>
  <Group>[EffectRack1]</Group>
  <Chains>
   <EffectChain>
    <Id>klev</Id>
    <Name>Klev</Name>
    <InsertionType>INSERT</InsertionType>
    <SuperParameterValue>0</SuperParameterValue>
    <Effects>
     <Effect><Id>$lv2_uri</Id><Version></Version><MetaParameterValue>0</MetaParameterValue><Parameters/></Effect>
    </Effects>
   </EffectChain>
   <EffectChain/>
   <EffectChain/>
   <EffectChain/>
  </Chains>
 </Rack>
</MixxxEffects>
XML
  DISPLAY="$display" mixxx --settingsPath "$settings/" >"$work/mixxx/stdout.log" 2>&1 &
  # A first start on a busy machine gets 60 s.
  local pid=$! loaded=0 deadline=$((SECONDS + 60)) window
  pids+=("$pid")
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    # The first start's questions: no music folder (Escape), no sound output (Return: continue).
    for window in $(DISPLAY="$display" xdotool search --name 'Choose music library directory' 2>/dev/null); do
      DISPLAY="$display" xdotool windowfocus --sync "$window" key Escape 2>/dev/null
    done
    for window in $(DISPLAY="$display" xdotool search --name 'No Output Devices' 2>/dev/null); do
      DISPLAY="$display" xdotool windowfocus --sync "$window" key Return 2>/dev/null
    done
    grep -qF "Klev Saturation.so" "/proc/$pid/maps" 2>/dev/null && { loaded=1; break; }
    sleep 0.5
  done
  [ "$loaded" = 1 ] && sleep 3 # and still up a moment later
  if [ "$loaded" = 1 ] && kill -0 "$pid" 2>/dev/null; then
    record PASS "Mixxx $version" "LV2 accepted and loaded in an effect unit" "(its binary mapped, Mixxx up 3 s later)"
  elif kill -0 "$pid" 2>/dev/null; then
    record FAIL "Mixxx $version" "LV2 accepted and loaded in an effect unit" \
      "(not loaded in 60 s: Mixxx refuses an lv2:requiredFeature and all but 2 in, 2 out)"
  else
    wait "$pid"
    record FAIL "Mixxx $version" "LV2 accepted and loaded in an effect unit" "(Mixxx stopped, status $?; $work/mixxx/stdout.log)"
  fi
  kill "$pid" 2>/dev/null
  sleep 1
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# --- lv2file ---
run_lv2file() {
  if ! have lv2file; then
    record SKIP lv2file "render" "(not installed: apt-get install lv2file)"
    return
  fi
  local version in="$work/out/lv2file-in.wav"
  version="$(dpkg-query -W -f '${Version}' lv2file 2>/dev/null | cut -d- -f1)"
  # A bypassed render of the built-in demo is the demo itself: a stereo test signal.
  "$renderer" --bypass Bypass --bits 32f -o "$in" >/dev/null
  "$renderer" "$in" --bits 32f -o "$work/out/lv2file-expected.wav" >/dev/null
  if ! timeout 120 lv2file -i "$in" -o "$work/out/lv2file.wav" "$lv2_uri" >"$work/out/lv2file.log" 2>&1; then
    record FAIL "lv2file $version" "render equals klev-render" "($(tail -1 "$work/out/lv2file.log"))"
    return
  fi
  # lv2file does not compensate the latency.
  if detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/lv2file-expected.wav" "$work/out/lv2file.wav" --lag "$latency_48k")"; then
    record PASS "lv2file $version" "render equals klev-render" "(bit for bit, $latency_48k samples later)"
  else
    record FAIL "lv2file $version" "render equals klev-render" "($detail)"
  fi
}

# --- the LV2 editor in a host's window at the host's scale (the test suite's own LV2 UI host) ---
run_lv2_ui_scale() {
  local tests="$build_dir/tests/klev_host_tests"
  if [ -n "$installed" ]; then
    record SKIP "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" "(needs the build tree's tests)"
    return
  fi
  if [ ! -x "$tests" ]; then
    record SKIP "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" "(needs the built tests: $tests)"
    return
  fi
  lacking "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" Xvfb && return
  if DISPLAY="$display" timeout 300 "$tests" --gtest_filter='Lv2UiScale.*' >"$work/lv2-ui-scale.log" 2>&1 \
    && grep -q '^\[  PASSED  \] 1 test' "$work/lv2-ui-scale.log"; then
    record PASS "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" "(ui:scaleFactor)"
  else
    record FAIL "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" "($work/lv2-ui-scale.log)"
  fi
}

# --- command-line LV2 hosts: each sets drive through its own interface (the control port) ---
# A bypassed render of the built-in demo is a stereo test signal; the expected output is
# klev-render's with the same drive. These hosts do not compensate the latency.
command_line_signal() {
  [ -f "$work/out/cli-in.wav" ] && return
  "$renderer" --bypass Bypass --bits 32f -o "$work/out/cli-in.wav" >/dev/null
  "$renderer" "$work/out/cli-in.wav" --drive 18 --bits 32f -o "$work/out/cli-expected.wav" >/dev/null
}

# One render through a command-line host, against klev-render's: host, check, what a pass says,
# the tolerance, the output file, then the host's command.
command_line_render() {
  local host="$1" check="$2" verdict="$3" tolerance="$4" output="$5" detail
  shift 5
  if ! timeout 120 "$@" >"$output.log" 2>&1; then
    record FAIL "$host" "$check" "($(tail -1 "$output.log"))"
  elif detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/cli-expected.wav" "$output" \
    --lag "$latency_48k" --tolerance "$tolerance")"; then
    record PASS "$host" "$check" "($verdict, $latency_48k samples later)"
  else
    record FAIL "$host" "$check" "($detail)"
  fi
}

run_ffmpeg() {
  if ! have ffmpeg; then
    record SKIP ffmpeg "render" "(not installed: apt-get install ffmpeg)"
    return
  fi
  command_line_signal
  # The filter's own syntax: the URI's colons escaped once for the option, once for the graph.
  command_line_render "ffmpeg $(dpkg-query -W -f '${Version}' ffmpeg 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')" \
    "lv2 filter, c=drive=18, equals klev-render" "bit for bit" 0 "$work/out/ffmpeg.wav" \
    ffmpeg -nostdin -loglevel error -y -i "$work/out/cli-in.wav" -af "lv2=p=${lv2_uri//:/\\\\:}:c=drive=18" \
    -c:a pcm_f32le "$work/out/ffmpeg.wav"
}

run_mpv() {
  if ! have mpv; then
    record SKIP mpv "render" "(not installed: apt-get install mpv)"
    return
  fi
  command_line_signal
  # ffmpeg's lv2 filter inside mpv's own filter chain, written by its PCM audio output; the URI's
  # colons escaped once for the filter's options, once for the graph, once for mpv's list.
  command_line_render "mpv $(dpkg-query -W -f '${Version}' mpv 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')" \
    "lavfi lv2 filter, c=drive=18, equals klev-render" "bit for bit" 0 "$work/out/mpv.wav" \
    mpv --no-config --really-quiet --ao=pcm --ao-pcm-file="$work/out/mpv.wav" --ao-pcm-waveheader=yes \
    --audio-format=floatp --af="lavfi=[lv2=p=${lv2_uri//:/\\\\\\:}:c=drive=18]" "$work/out/cli-in.wav"
}

run_lv2apply() {
  if ! have lv2apply; then
    record SKIP lv2apply "render" "(not installed: apt-get install lilv-utils)"
    return
  fi
  command_line_signal
  # lv2apply runs one sample at a time: the sound must still be klev-render's bit for bit.
  local version
  version="$(dpkg-query -W -f '${Version}' lilv-utils 2>/dev/null | cut -d- -f1)"
  command_line_render "lv2apply $version" \
    "-c drive 18, equals klev-render" "bit for bit" 0 "$work/out/lv2apply.wav" \
    lv2apply -i "$work/out/cli-in.wav" -o "$work/out/lv2apply.wav" -c drive 18 "$lv2_uri"
  # And sox's pink noise (repeatable with -R), where "Tape" once drifted from the 512-sample render.
  if ! have sox; then
    record SKIP "lv2apply $version" "pink noise, Tape at drive 18" "(not installed: apt-get install sox)"
    return
  fi
  sox -R -n -r 48000 -c 2 -b 32 -e floating-point "$work/out/pink-in.wav" synth 2 pinknoise vol 0.3
  "$renderer" "$work/out/pink-in.wav" --drive 18 --autogain Off --bits 32f -o "$work/out/pink-expected.wav" >/dev/null
  local detail
  if ! timeout 120 lv2apply -i "$work/out/pink-in.wav" -o "$work/out/lv2apply-pink.wav" -c drive 18 -c autogain 0 \
    "$lv2_uri" >"$work/out/lv2apply-pink.log" 2>&1; then
    record FAIL "lv2apply $version" "pink noise, Tape at drive 18, equals klev-render" "($(tail -1 "$work/out/lv2apply-pink.log"))"
  elif detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/pink-expected.wav" "$work/out/lv2apply-pink.wav" \
    --lag "$latency_48k")"; then
    record PASS "lv2apply $version" "pink noise, Tape at drive 18, equals klev-render" "(bit for bit, $latency_48k samples later)"
  else
    record FAIL "lv2apply $version" "pink noise, Tape at drive 18, equals klev-render" "($detail)"
  fi
}

run_gstreamer() {
  local element=tarnwick-example-plugins-klev-saturation
  if ! have gst-launch-1.0 || ! have gst-inspect-1.0 || ! gst-inspect-1.0 lv2 >/dev/null 2>&1; then
    record SKIP GStreamer "lv2 element" "(not installed, or its lv2 plug-in: apt-get install gstreamer1.0-tools gstreamer1.0-plugins-bad gstreamer1.0-plugins-good)"
    return
  fi
  # GStreamer's lv2 plug-in there, but no element for ours: it refused the plug-in.
  if ! timeout 120 gst-inspect-1.0 "$element" >"$work/out/gstreamer-inspect.log" 2>&1; then
    record FAIL "GStreamer" "lv2 element, drive=18, equals klev-render" "(no element $element; $work/out/gstreamer-inspect.log)"
    return
  fi
  command_line_signal
  # GStreamer's element starts the host's "enabled" port at false, whatever its lv2:default says:
  # set true, or the plug-in is bypassed.
  command_line_render "GStreamer $(dpkg-query -W -f '${Version}' gstreamer1.0-plugins-bad 2>/dev/null | cut -d- -f1)" \
    "lv2 element, drive=18, equals klev-render" "bit for bit" 0 "$work/out/gstreamer.wav" \
    gst-launch-1.0 -q filesrc location="$work/out/cli-in.wav" ! wavparse ! audioconvert ! audio/x-raw,format=F32LE \
    ! "$element" drive=18 enabled=true ! audioconvert ! audio/x-raw,format=F32LE ! wavenc \
    ! filesink location="$work/out/gstreamer.wav"
}

# --- PipeWire's filter-chain: the plug-in on a virtual sink, as a desktop-wide effect ---
pipewire_run() { # config, output (both in the check's folders), log: tests/hosts/pipewire-run.sh's status
  rm -f "$work/out/$2"
  XDG_RUNTIME_DIR="$work/pipewire" PIPEWIRE_RUNTIME_DIR="$work/pipewire" timeout 180 dbus-run-session -- \
    bash "$hosts_dir/pipewire-run.sh" "$work/pipewire/$1" "$work/out/cli-in.wav" "$work/out/$2" \
    >"$work/pipewire/$3" 2>&1
}

run_pipewire() {
  if ! have pipewire || ! have wireplumber || ! have pw-cat || ! have dbus-run-session; then
    record SKIP PipeWire "filter-chain" "(not installed: apt-get install pipewire pipewire-bin wireplumber dbus)"
    return
  fi
  local version detail="" attempt
  version="$(dpkg-query -W -f '${Version}' pipewire-bin 2>/dev/null | cut -d- -f1)"
  command_line_signal
  mkdir -p "$work/pipewire"
  sed "s|@URI@|$lv2_uri|" "$hosts_dir/pipewire-filter-chain.conf" >"$work/pipewire/filter.conf"
  # A session bus and a PipeWire of the check's own; the filter-chain connects only the audio and
  # control ports, and runs in real time on PipeWire's dummy driver. The graph adds a delay of its
  # own; 4 s of the render are compared. A loaded machine can make the real-time graph drop out
  # (a gap, then everything later): that is timing, not the plug-in, so it gets a second try.
  # When nothing comes out, the same graph with PipeWire's own copy filter in place of the plug-in
  # tells whose doing that is: the plug-in's (a failure), or a PipeWire that does not run its
  # graph here at all (Debian 12's in a root without logind), which is skipped.
  local problem status
  for attempt in 1 2; do
    problem=""
    pipewire_run filter.conf pipewire.wav "run-$attempt.log"
    status=$?
    case $status in
      0) [ "$(stat -c %s "$work/out/pipewire.wav" 2>/dev/null || echo 0)" -ge 1024 ] || problem="nothing recorded" ;;
      3) problem="PipeWire's daemon did not answer, or stopped" ;;
      4) record FAIL "PipeWire $version" "filter-chain, drive = 18, equals klev-render" \
           "(the filter-chain's process died; $work/pipewire/run-$attempt.log)"
         return ;;
      5) problem="the filter-chain's nodes did not appear in 30 s" ;;
      124) problem="not done in 180 s" ;;
      *) problem="status $status" ;;
    esac
    if [ -n "$problem" ]; then
      sed 's|^\( *\){ type = lv2 name = klev .*}$|\1{ type = builtin name = klev label = copy }|' \
        "$work/pipewire/filter.conf" >"$work/pipewire/control.conf"
      if ! grep -q 'label = copy' "$work/pipewire/control.conf"; then
        record FAIL "PipeWire $version" "filter-chain, drive = 18, equals klev-render" "($problem; no graph without the plug-in to compare)"
      elif pipewire_run control.conf pipewire-control.wav control.log \
        && [ "$(stat -c %s "$work/out/pipewire-control.wav" 2>/dev/null || echo 0)" -ge 1024 ]; then
        record FAIL "PipeWire $version" "filter-chain, drive = 18, equals klev-render" \
          "($problem, though the graph runs without the plug-in; $work/pipewire/run-$attempt.log)"
      else
        record SKIP "PipeWire $version" "filter-chain" \
          "(PipeWire runs no graph here, not even without the plug-in: $problem; $work/pipewire/control.log)"
      fi
      return
    fi
    if detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/cli-expected.wav" "$work/out/pipewire.wav" \
      --find-lag --frames 192000 2>&1)"; then
      record PASS "PipeWire $version" "filter-chain, drive = 18, equals klev-render" \
        "(bit for bit, $(sed -n 's/.* at lag \([0-9]*\):.*/\1/p' <<<"$detail") samples later$([ "$attempt" = 1 ] || echo ", second try"))"
      return
    fi
  done
  record FAIL "PipeWire $version" "filter-chain, drive = 18, equals klev-render" "($detail)"
}

# The editor in the hosts' windows (tests/hosts/gui.sh), and at a desktop of 200 %.
# shellcheck source=tests/hosts/gui.sh
source "$hosts_dir/gui.sh"
# shellcheck source=tests/hosts/gui-hidpi.sh
source "$hosts_dir/gui-hidpi.sh"

started=$(date +%s)
for check in "${selected[@]}"; do
  "run_$check"
done

echo
echo "Host matrix ($(date -u +%Y-%m-%d), $(($(date +%s) - started)) s${job:+, job $job}):"
printf '%s\n' "${results[@]}"
echo "$passed passed, $failed failed, $skipped skipped, $notes noted (a host's own limit)"
[ "$failed" -eq 0 ]
