#!/usr/bin/env bash
# The host matrix: the built plug-in in Debian's own hosts, headless, installed per user into a
# scratch home (so nothing of the machine's own setup is read or changed):
#   Ardour 7 (ardour7-lua, Dummy backend): LV2 and VST3 presets listed and loaded, a session saved
#     and reopened, a bounce through the plug-in against klev-render;
#   Qtractor: its scanner's view of the CLAP; a session with the CLAP, one with the LV2, opened
#     under Xvfb and still up with the plug-in loaded;
#   jalv: the LV2 editor shown in jalv's window (its pixels), the presets listed, every
#     parameter's value told to the host;
#   lv2file (no bounded block lengths): a render against klev-render, shifted by the latency;
#   the LV2 editor in a host window at the host's scale (tests/plugin/Lv2UiScaleTest.cpp).
# A host that is not installed is skipped with a one-line reason (scripts/setup.sh installs them).
# Prints one line per check and a summary; exits 1 if any check failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
artefacts="$build_dir/KlevSaturation_artefacts/Release"
renderer="$build_dir/tools/klev-render"
hosts_dir="$root/tests/hosts"
lv2_uri="https://tarnwick.example/plugins/klev-saturation"
vst3_uid="ABCDEF019182FAEB54726E774B765374"
latency_48k=78 # round(1.5 ms x 48 kHz) + the oversampler's 6 samples

work="$build_dir/hosts-test"
rm -rf "$work"
mkdir -p "$work/home" "$work/out"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_RUNTIME_DIR="$work/runtime" LV2_PATH="$work/home/.lv2"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

passed=0 failed=0 skipped=0 notes=0
results=()
record() { # status host check detail
  results+=("$(printf '%-5s %-9s %-44s %s' "$1" "$2" "$3" "$4")")
  case "$1" in
    PASS) passed=$((passed + 1)) ;;
    FAIL) failed=$((failed + 1)) ;;
    NOTE) notes=$((notes + 1)) ;;
    *) skipped=$((skipped + 1)) ;;
  esac
  printf '[hosts] %s %s: %s %s\n' "$1" "$2" "$3" "$4"
}
have() { command -v "$1" >/dev/null 2>&1; }

for f in "$artefacts/LV2/Klev Saturation.lv2" "$artefacts/VST3/Klev Saturation.vst3" "$renderer"; do
  [ -e "$f" ] || { echo "[hosts] error: $f is missing (run scripts/build.sh)" >&2; exit 1; }
done
clap="$artefacts/CLAP/Klev Saturation.clap"

# --- the plug-in installed for the scratch user ---
mkdir -p "$HOME/.lv2" "$HOME/.vst3/presets/Tarnwick" "$HOME/.clap"
cp -R "$artefacts/LV2/Klev Saturation.lv2" "$HOME/.lv2/"
cp -R "$artefacts/VST3/Klev Saturation.vst3" "$HOME/.vst3/"
cp -R "$build_dir/presets/vst3" "$HOME/.vst3/presets/Tarnwick/Klev Saturation"
[ -e "$clap" ] && cp "$clap" "$HOME/.clap/"
preset_count="$(find "$build_dir/presets/vst3" -name '*.vstpreset' | wc -l)"

# --- a screen and a JACK server of the checks' own, stopped on exit ---
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT
display=""
if have Xvfb; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    [ -e "/tmp/.X11-unix/X$n" ] && { display=":$n"; break; }
  done
fi
jack_up=0
if have jackd; then
  export JACK_DEFAULT_SERVER="klev-hosts-$$"
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do
    jack_lsp >/dev/null 2>&1 && { jack_up=1; break; }
    sleep 0.2
  done
fi

# --- Ardour ---
ardour_lua() { # script, extra environment...
  local script="$1"
  shift
  env LD_LIBRARY_PATH=/usr/lib/ardour7 KLEV_HOSTS_DIR="$hosts_dir" KLEV_HOST_WORK="$work/ardour" \
    KLEV_LV2_URI="$lv2_uri" KLEV_VST3_UID="$vst3_uid" "$@" timeout 120 ardour7-lua "$hosts_dir/$script" 2>&1
}

# Settings away from the defaults on every parameter but flutter (whose drift is seeded per instance)
# and bypass: plain for klev-render and the LV2's controls, 0..1 for Ardour's VST3 controls.
settings=(KLEV_SETTINGS="type=3 drive=24 tone=-40 autogain=0 mix=70 out=-6"
          KLEV_SETTINGS_NORMALISED="type=1 drive=0.6666666667 tone=0.3 autogain=0 mix=0.7 out=0.5")
render_settings=(--type Fuzz --drive 24 --tone -40 --autogain Off --mix 70 --out -6)

run_ardour() {
  if ! have ardour7-lua; then
    record SKIP Ardour "all checks" "(ardour7-lua not installed: apt-get install ardour)"
    return
  fi
  local version
  version="$(dpkg-query -W -f '${Version}' ardour 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')"
  mkdir -p "$work/ardour"
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner \
    "$HOME/.vst3/Klev Saturation.vst3" >"$work/ardour/scan.log" 2>&1 \
    || record FAIL "Ardour" "VST3 scan" "(see $work/ardour/scan.log)"

  # Presets: listed and loaded in both formats, the last one's values in the saved session.
  local check_preset="Snare Crack" out
  out="$(ardour_lua ardour-presets.lua KLEV_CHECK_PRESET="$check_preset")"
  echo "$out" >"$work/ardour/presets.log"
  "$renderer" --preset "$check_preset" --save-state "$work/ardour/preset.state" -o "$work/out/preset.wav" >/dev/null
  for format in LV2 VST3; do
    local listed loaded
    listed="$(sed -n "s/^PRESETS $format //p" <<<"$out")"
    loaded="$(sed -n "s/^LOADED $format //p" <<<"$out")"
    if [ "$listed" = "$preset_count" ] && [ "$loaded" = "$((preset_count + 1))" ]; then
      record PASS "Ardour $version" "$format presets listed and each loaded" "($listed of $preset_count)"
    else
      record FAIL "Ardour $version" "$format presets listed and each loaded" "(listed ${listed:-none}, loaded ${loaded:-none}; $work/ardour/presets.log)"
    fi
    if detail="$(python3 "$hosts_dir/ardour_state.py" "$work/ardour/presets/presets.ardour" "$format" "$work/ardour/preset.state" 2>&1)"; then
      record PASS "Ardour $version" "$format preset's values in the plug-in and host" "($check_preset)"
    else
      record FAIL "Ardour $version" "$format preset's values in the plug-in and host" "($detail)"
    fi
  done

  # Ardour 7.3 keeps the property values an LV2 plug-in sends (patch:Set) but its generic controls
  # show only values Ardour set itself; noted here, not failed, so that a fixed Ardour shows up.
  local drive_shown
  drive_shown="$(sed -n 's/^PROPERTY drive //p' <<<"$out")"
  record NOTE "Ardour $version" "LV2 generic controls show the preset's values" \
    "($([ "${drive_shown%%.*}" = 18 ] && echo yes || echo "no: drive shows ${drive_shown:-nothing}, the preset has 18; Ardour's own limit"))"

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

  # A bounce through the plug-in, against klev-render on the same take.
  out="$(ardour_lua ardour-bounce.lua "${settings[@]}")"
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
    files="$(sed -n "s/^BOUNCE $format //p" <<<"$out")"
    if [ -n "$files" ] && detail="$(python3 "$hosts_dir/wavtool.py" compare "$work/out/take-rendered.wav" "${files%%|*}" "${files##*|}")"; then
      record PASS "Ardour $version" "$format bounce equals klev-render" "(bit for bit, lag 0)"
    else
      record FAIL "Ardour $version" "$format bounce equals klev-render" "(${detail:-no bounce}; $work/ardour/bounce.log)"
    fi
  done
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
    line="$(printf 'CLAP:%s\n' "$HOME/.clap/Klev Saturation.clap" | timeout 60 "$scanner" 2>/dev/null | grep '^CLAP|' | head -1)"
    # CLAP|name|ins:outs|midi|params|flags|file|index|id
    IFS='|' read -r _ name audio _ params flags _ <<<"$line"
    if [ "$name" = "Klev Saturation" ] && [ "$audio" = "2:2" ] && [ "${params%%:*}" = 8 ] \
      && [[ ",$flags," == *,GUI,* ]] && [[ ",$flags," == *,EXT,* ]]; then
      record PASS "Qtractor $version" "scanner: CLAP 2 in, 2 out, 8 parameters" "($flags)"
    else
      record FAIL "Qtractor $version" "scanner: CLAP 2 in, 2 out, 8 parameters" "(${line:-nothing})"
    fi
  fi
  if [ -z "$display" ] || [ "$jack_up" != 1 ]; then
    record SKIP "Qtractor $version" "sessions" "(needs Xvfb and jackd)"
    return
  fi
  # Without an ALSA sequencer (as here) Qtractor's engine does not run, so these show that a
  # session loads the plug-in and stays up, not that it processes audio. A CLAP's binary is
  # loaded to read its descriptor; an LV2's is read from its TTL, so only the CLAP's is checked.
  local kind
  for kind in CLAP LV2; do
    local target="$lv2_uri" binary=""
    if [ "$kind" = CLAP ]; then
      [ -e "$clap" ] || continue
      target="$HOME/.clap/Klev Saturation.clap" binary="Klev Saturation.clap"
    fi
    qtractor_session "$kind" "$target" "$work/qtractor/$kind.qtr"
    DISPLAY="$display" qtractor "$work/qtractor/$kind.qtr" >"$work/qtractor/$kind.log" 2>&1 &
    local pid=$!
    # No ALSA sequencer here: Qtractor says its engine could not start, and loads the session's
    # tracks once that message is dismissed.
    sleep 6
    DISPLAY="$display" xdotool key Return 2>/dev/null
    sleep 10
    if kill -0 "$pid" 2>/dev/null && { [ -z "$binary" ] || grep -qF "$binary" "/proc/$pid/maps"; }; then
      record PASS "Qtractor $version" "$kind session opens and stays up" "(10 s${binary:+, its binary loaded})"
    elif kill -0 "$pid" 2>/dev/null; then
      record FAIL "Qtractor $version" "$kind session opens and stays up" "(up, but the plug-in is not loaded)"
    else
      wait "$pid"
      record FAIL "Qtractor $version" "$kind session opens and stays up" "(exit status $?; $work/qtractor/$kind.log)"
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
  if [ "$jack_up" != 1 ]; then
    record SKIP "jalv $version" "all checks" "(needs jackd)"
    return
  fi
  mkdir -p "$work/jalv"
  local listed
  listed="$( (sleep 3; echo presets; sleep 1; echo quit) | timeout 20 jalv "$lv2_uri" 2>/dev/null | grep -c ":preset-")"
  if [ "$listed" = "$preset_count" ]; then
    record PASS "jalv $version" "LV2 presets listed" "($listed)"
  else
    record FAIL "jalv $version" "LV2 presets listed" "($listed of $preset_count)"
  fi
  if [ -z "$display" ] || ! have import; then
    record SKIP "jalv $version" "editor shown" "(needs Xvfb and ImageMagick)"
    return
  fi
  # The GTK host with a preset applied at start, dumping what the plug-in tells it.
  DISPLAY="$display" jalv.gtk3 -d --preset="$lv2_uri:preset-snare-crack" "$lv2_uri" >"$work/jalv/gtk.log" 2>&1 &
  local pid=$! window=""
  for _ in $(seq 1 40); do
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
  # The preset's drive (18 dB) and type (Transistor, 2) among the values the host was told.
  local told
  told="$(grep -c 'a patch:Set' "$work/jalv/gtk.log")"
  if [ "$told" -ge 8 ] && grep -A2 'klev-saturation:drive>' "$work/jalv/gtk.log" | grep -q '"18.0"' \
    && grep -A2 'klev-saturation:type>' "$work/jalv/gtk.log" | grep -q '"2.0"'; then
    record PASS "jalv $version" "every value told to the host (patch:Set)" "($told messages)"
  else
    record FAIL "jalv $version" "every value told to the host (patch:Set)" "($told messages; $work/jalv/gtk.log)"
  fi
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
  if ! lv2file -i "$in" -o "$work/out/lv2file.wav" "$lv2_uri" >"$work/out/lv2file.log" 2>&1; then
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
  if [ -z "$display" ] || [ ! -x "$tests" ]; then
    record SKIP "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" "(needs Xvfb and the built tests)"
    return
  fi
  if DISPLAY="$display" "$tests" --gtest_filter='Lv2UiScale.*' >"$work/lv2-ui-scale.log" 2>&1 \
    && grep -q '^\[  PASSED  \] 1 test' "$work/lv2-ui-scale.log"; then
    record PASS "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" "(ui:scaleFactor)"
  else
    record FAIL "LV2 UI host" "editor at host scale 1, 1.5, 2 x 100/85/75 %" "($work/lv2-ui-scale.log)"
  fi
}

started=$(date +%s)
run_lv2_ui_scale
run_ardour
run_qtractor
run_jalv
run_lv2file

echo
echo "Host matrix ($(date -u +%Y-%m-%d), $(($(date +%s) - started)) s):"
printf '%s\n' "${results[@]}"
echo "$passed passed, $failed failed, $skipped skipped, $notes noted (a host's own limit)"
[ "$failed" -eq 0 ]
