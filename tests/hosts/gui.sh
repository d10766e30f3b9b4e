# The editor in the hosts' own windows, as a producer uses it: sourced by scripts/test-hosts.sh,
# whose record, have, display, work, pids, lv2_uri and clap it uses (display, the screen, is there
# once gui_lacking has asked for it: each run_gui_* is a job of the matrix's own, with its own
# screen, window manager, JACK server and home). Each host gets the same checks
# through the same few helpers: the editor opens complete; a factory preset chosen with the mouse
# reaches the host; a name typed into "Save as..." without clicking the field is saved; after a
# knob is moved the keyboard is still the host's (its Ctrl+S works); the size button's 85 % resizes
# the host's window (or, where the host keeps it, the editor shows at that size, centred in it); an
# editor left alone, minimised or closed draws nothing; 20 closings and reopenings leave the host up
# and its memory within bounds. A failing check's screen is saved beside its log.

gui_dir="$work/gui"
gui_shm_opcode=""

# The editor's own window inside a host's: JUCE's, the only one typed as an override window.
gui_editor_of() { # host window id
  local w
  [ -n "$1" ] || return 0
  for w in $(xwininfo -tree -id "$1" 2>/dev/null | grep -oE '^ +0x[0-9a-f]+'); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q KDE_NET_WM_WINDOW_TYPE_OVERRIDE; then
      echo "$w"
      return
    fi
  done
}

# "X Y WIDTH HEIGHT" of a window on the screen.
gui_geometry() {
  [ -n "$1" ] || return 1 # xwininfo without a window waits for a click on one
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x, y, w, h }'
}

# Waits for a visible window whose title matches, and prints its id.
gui_wait_window() { # title pattern, seconds
  local id
  for _ in $(seq 1 $((${2:-20} * 4))); do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.25
  done
  return 1
}

# A click at a point of the editor, in its own pixels at 100 %.
gui_click() { # editor window, x, y [, clicks]
  local x y _w _h
  read -r x y _w _h <<<"$(gui_geometry "$1")"
  xdotool mousemove --sync $((x + $2)) $((y + $3)) click --repeat "${4:-1}" --delay 80 1
}

# A press held as long as a hand holds it: JUCE's menus see a release by watching the button's state,
# and an instant click on a busy machine can pass unseen.
gui_press() { # editor window, x, y
  local x y _w _h
  read -r x y _w _h <<<"$(gui_geometry "$1")"
  xdotool mousemove --sync $((x + $2)) $((y + $3)) mousedown 1 sleep 0.15 mouseup 1
}

gui_shot() { import -window root "$gui_dir/$1.png" 2>/dev/null; }

# Colours the editor shows: hundreds when drawn, one or two when empty.
gui_colours() {
  local x y w h
  read -r x y w h <<<"$(gui_geometry "$1")"
  import -window root -crop "${w}x$h+$x+$y" "$gui_dir/colours.png" 2>/dev/null
  convert "$gui_dir/colours.png" -format '%k' info: 2>/dev/null || echo 0
}

# The X drawing requests a process sends per second while nothing moves; given a window, only
# those of its X client (the editor's own connection, leaving out what the host draws itself).
gui_draws() { # pid, seconds [, window]
  python3 "$hosts_dir/xdraws.py" "$1" "$2" "$gui_shm_opcode" ${3:+"$3"} | cut -d' ' -f1
}

# Whether the keyboard is outside the editor's window (with the host, where its keys belong): the
# window X gives the keys to, not the toplevel xdotool would name for it.
gui_focus_with_host() { # editor window
  local focused
  focused="$(xdotool getwindowfocus -f 2>/dev/null)" || return 1
  [ "$focused" -gt 1 ] || return 1
  ! xwininfo -tree -id "$1" 2>/dev/null | grep -qiE "^xwininfo: Window id: $(printf '0x%x' "$focused") |^ +$(printf '0x%x' "$focused") "
}

# A drag of the drive knob, 30 px up, the pointer left on the knob.
gui_move_knob() { # editor window
  local x y _w _h
  read -r x y _w _h <<<"$(gui_geometry "$1")"
  xdotool mousemove --sync $((x + gui_drive_knob[0])) $((y + gui_drive_knob[1])) mousedown 1 \
    mousemove --sync $((x + gui_drive_knob[0])) $((y + gui_drive_knob[1] - 30)) mouseup 1
  sleep 0.5
}

# Whether the file changes within 5 s of what xdotool is given to do.
gui_saves() { # file, xdotool arguments...
  local file="$1" before
  shift
  before="$(stat -c %.9Y "$file")"
  xdotool "$@" 2>/dev/null
  for _ in $(seq 1 20); do [ "$(stat -c %.9Y "$file")" != "$before" ] && return 0; sleep 0.25; done
  return 1
}

# After a knob is moved in the editor, Ctrl+S in the host's plug-in window saves the host's file.
# Where it does not, the same key with the pointer off the editor tells whose fault it is: a
# plug-in window with no Ctrl+S of its own (the main window's saving) is the host's, noted.
gui_ctrl_s() { # host label, plug-in window, the host's main window, the file it saves
  local host="$1" window="$2" main="$3" file="$4" shot="$gui_dir/${1// /-}-ctrl-s.png" x y _w h
  xdotool windowactivate --sync "$window" 2>/dev/null
  gui_move_knob "$(gui_editor_of "$window")"
  if gui_saves "$file" key ctrl+s; then
    record PASS "$host" "Ctrl+S reaches the host after a knob moved" "(${file##*/} saved)"
    return
  fi
  gui_shot "${host// /-}-ctrl-s"
  read -r x y _w h <<<"$(gui_geometry "$main")"
  xdotool mousemove --sync $((x + 10)) $((y + h - 10)) # the main window's corner, the focus left as it was
  if gui_saves "$file" key ctrl+s; then
    record FAIL "$host" "Ctrl+S reaches the host after a knob moved" "(saved only with the pointer off the editor; $shot)"
  elif gui_saves "$file" windowactivate --sync "$main" key ctrl+s; then
    record NOTE "$host" "Ctrl+S reaches the host after a knob moved" "(not from the host's plug-in window, with the pointer off the editor neither: Ctrl+S is its main window's; that one saves)"
  else
    record FAIL "$host" "Ctrl+S reaches the host after a knob moved" "(${file##*/} not saved, not even from the main window; $shot)"
  fi
  xdotool windowactivate --sync "$window" 2>/dev/null
}

gui_wm_managing() { DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

gui_start() { # the window manager, once
  [ -n "$gui_shm_opcode" ] && return 0
  mkdir -p "$gui_dir"
  DISPLAY="$display" openbox >"$gui_dir/openbox.log" 2>&1 &
  pids+=($!)
  # Until it manages the screen (its check window named on the root window), however long a busy
  # machine takes: a window mapped before then gets none of its placing, focus or size rules.
  up_within 30 "$!" gui_wm_managing
  gui_shm_opcode="$(DISPLAY="$display" xdpyinfo -queryExtensions 2>/dev/null | sed -n 's/.*MIT-SHM *(opcode: \([0-9]*\).*/\1/p')"
  gui_shm_opcode="${gui_shm_opcode:--1}"
}

# The tools every check here needs (the matrix's lacking: a SKIP when one is not installed, a FAIL
# when Xvfb or jackd is but did not come up). Status 0 when something is lacking.
gui_lacking() { # host, then what else it needs (jackd, programs)
  local host="$1"
  shift
  lacking "$host" "all checks" Xvfb openbox xdotool xwininfo xprop xdpyinfo wmctrl strace import "$@"
}

# Closes a plug-in window whose host destroys it, waits until it is gone, opens it again with the
# host's own function and prints the new window, if it holds the editor.
gui_reopen() { # open function, plug-in window
  wmctrl -ic "$2"
  for _ in $(seq 1 20); do xwininfo -id "$2" >/dev/null 2>&1 || break; sleep 0.1; done
  local window
  window="$("$1")" || return 1
  sleep 1
  [ -n "$(gui_editor_of "$window")" ] && echo "$window"
}

# Where the editor's parts are, at 100 %: the preset name, its menu's "Save as..." (no user preset
# yet) and first category's first preset, the drive knob, the size button.
gui_name_button=(110 13)
gui_menu_save_as=(76 297)
gui_menu_first_category=(76 33)
gui_menu_first_preset=(255 33)
gui_drive_knob=(345 332)
gui_size_button=(648 13)

# The host's own windows, with their titles: a key that reached it shows here (a dialog opened, a
# track added and the session marked changed).
gui_host_windows() { # host pid
  wmctrl -lp 2>/dev/null | awk -v pid="$1" '$3 == pid { $2 = ""; $3 = ""; $4 = ""; print }' | sort
}

# "Save as..." from the preset menu, a name typed at once (no click in the field) and Return. The
# name dialog is a window of its own, which must hold the keyboard while the keys are typed; then
# the preset is saved under exactly what was typed (a key lost to the host would be missing from
# it), the dialog is gone and the host's windows are as they were. Prints what it saw; status 0
# when all of that holds. A dialog left open is cancelled, so the clicks that follow land.
gui_save_as_typed() { # editor window, host pid, name
  local editor="$1" pid="$2" typed="$3"
  local file="$HOME/.vst3/presets/Tarnwick/Klev Saturation/$3.vstpreset" before after menu dialog focused left shot
  rm -f "$file"
  before="$(gui_host_windows "$pid")"
  gui_click "$editor" "${gui_name_button[@]}"
  # The preset menu's window (JUCE's, named "menu") and then the dialog's, however slowly the host
  # lets them up; nothing is typed unless the dialog is there, or the keys would go to the host.
  menu="$(gui_wait_window '^menu$' 5)"
  sleep 0.3
  gui_press "$editor" "${gui_menu_save_as[@]}"
  # On a loaded machine JUCE's menu now and then lets a press on its item pass, and stays open
  # with the item lit: pressed once more, as a user would, and said so.
  local again=""
  if ! dialog="$(gui_wait_window '^Save the settings as a preset$' 3)" \
    && xdotool search --onlyvisible --name '^menu$' >/dev/null 2>&1; then
    gui_press "$editor" "${gui_menu_save_as[@]}"
    again="; the menu's item pressed twice"
  fi
  if [ -n "$dialog" ] || dialog="$(gui_wait_window '^Save the settings as a preset$' 5)"; then
    sleep 0.3
    focused="$(xdotool getwindowfocus -f 2>/dev/null)"
    xdotool type --delay 20 "$typed"
    xdotool key Return
    for _ in $(seq 1 20); do
      [ -e "$file" ] && ! xdotool search --onlyvisible --name '^Save the settings as a preset$' >/dev/null 2>&1 && break
      sleep 0.25
    done
  fi
  sleep 0.5 # what a key that reached the host would have opened
  after="$(gui_host_windows "$pid")"
  left="$(xdotool search --onlyvisible --name '^Save the settings as a preset$' 2>/dev/null | head -1)"
  if [ -e "$file" ] && [ -n "$dialog" ] && [ "$focused" = "$dialog" ] && [ -z "$left" ] && [ "$before" = "$after" ]; then
    rm -f "$file"
    echo "$typed.vstpreset$again"
    return 0
  fi
  shot="$(printf '%s' "$typed" | tr -c 'A-Za-z0-9' '-')"
  gui_shot "save-as-$shot"
  if [ -n "$left" ]; then
    xdotool windowactivate --sync "$left" key Escape 2>/dev/null
    sleep 0.5
  fi
  [ -e "$file" ] || printf 'no %s.vstpreset; ' "$typed"
  rm -f "$file"
  if [ -z "$menu" ]; then
    printf 'the preset menu never opened; '
  elif [ -z "$dialog" ]; then
    printf 'the dialog never opened; '
  else
    printf 'the keys went to %s, the dialog is %s; ' "$(printf '0x%x' "${focused:-0}")" "$(printf '0x%x' "$dialog")"
  fi
  [ -z "$left" ] || printf 'the dialog stayed open; '
  [ "$before" = "$after" ] || printf 'the host changed its windows (%s -> %s); ' "${before//$'\n'/, }" "${after//$'\n'/, }"
  echo "$gui_dir/save-as-$shot.png"
  return 1
}

# The checks every host gets, on an editor already open. The caller says how its host shows a
# factory preset (a function given the preset's name) and how it closes and reopens the editor.
gui_checks() { # host label, host pid, host window, preset check fn, reopen fn ('' if none)
  local host="$1" pid="$2" window="$3" preset_check="$4" reopen="$5"
  local editor colours
  editor="$(gui_editor_of "$window")"
  if [ -z "$editor" ]; then
    gui_shot "$host-no-editor"
    record FAIL "$host" "editor open in the host's window" "(no editor window; $gui_dir/$host-no-editor.png)"
    return
  fi
  colours="$(gui_colours "$editor")"
  local geometry
  geometry="$(gui_geometry "$editor")"
  if [ "$colours" -gt 300 ] && [[ "$geometry" == *" 676 534" ]]; then
    record PASS "$host" "editor open in the host's window, complete" "(${geometry#* * }, $colours colours)"
  else
    gui_shot "$host-incomplete"
    record FAIL "$host" "editor open in the host's window, complete" "($geometry, $colours colours; $gui_dir/$host-incomplete.png)"
  fi

  # The keyboard: a knob moved with the mouse leaves it with the host.
  xdotool windowactivate --sync "$window" 2>/dev/null
  gui_move_knob "$editor"
  if gui_focus_with_host "$editor"; then
    record PASS "$host" "keyboard stays with the host after a knob moved" "(focus on $(printf '0x%x' "$(xdotool getwindowfocus -f)"))"
  else
    gui_shot "$host-focus"
    record FAIL "$host" "keyboard stays with the host after a knob moved" "(the editor took it; $gui_dir/$host-focus.png)"
  fi

  # A factory preset chosen with the mouse: the name, its menu, the first category, its first preset.
  gui_click "$editor" "${gui_name_button[@]}"
  sleep 0.8
  gui_click "$editor" "${gui_menu_first_category[@]}"
  sleep 0.8
  gui_click "$editor" "${gui_menu_first_preset[@]}"
  sleep 1
  local detail
  if detail="$("$preset_check" "Drum Bus Glue")"; then
    if [[ "$detail" == NOTE* ]]; then
      record NOTE "$host" "factory preset chosen with the mouse reaches the host" "(${detail#NOTE })"
    else
      record PASS "$host" "factory preset chosen with the mouse reaches the host" "($detail)"
    fi
  else
    gui_shot "$host-preset"
    record FAIL "$host" "factory preset chosen with the mouse reaches the host" "($detail; $gui_dir/$host-preset.png)"
  fi
  gui_focus_with_host "$editor" \
    || record FAIL "$host" "keyboard stays with the host after the preset menu" "(the editor or its menu kept it)"

  # "Save as...": typed at once, no click in the field; Return saves under what was typed.
  local typed="Typed In $host" detail
  typed="${typed//[^A-Za-z0-9 ]/ }"
  if detail="$(gui_save_as_typed "$editor" "$pid" "$typed")"; then
    record PASS "$host" "name typed into \"Save as...\" without a click is saved" "($detail)"
  else
    record FAIL "$host" "name typed into \"Save as...\" without a click is saved" "($detail)"
  fi
  if [ -n "${KLEV_GUI_NAME_SOAK:-}" ]; then
    local saved=0 twice=0 attempt failures=()
    for attempt in $(seq 1 "$KLEV_GUI_NAME_SOAK"); do
      if detail="$(gui_save_as_typed "$editor" "$pid" "Soak $attempt Take B")"; then
        saved=$((saved + 1))
        [[ "$detail" != *"pressed twice"* ]] || twice=$((twice + 1))
      else
        failures+=("$attempt: $detail")
      fi
    done
    if [ "$saved" = "$KLEV_GUI_NAME_SOAK" ]; then
      record PASS "$host" "$saved of $KLEV_GUI_NAME_SOAK typed names saved, no key to the host" "(soak; the menu's item pressed twice in $twice)"
    else
      record FAIL "$host" "$saved of $KLEV_GUI_NAME_SOAK typed names saved, no key to the host" "(${failures[*]})"
    fi
  fi
  gui_focus_with_host "$editor" \
    || record FAIL "$host" "keyboard back with the host after the name dialog" "(the editor kept it)"

  # Nothing moves: no drawing, shown, minimised.
  xdotool mousemove 5 5
  sleep 2.5 # the meters fall to their floor
  local shown hidden
  shown="$(gui_draws "$pid" 5 "$editor")"
  xdotool windowminimize --sync "$window" 2>/dev/null || xdotool windowminimize "$window"
  sleep 1
  hidden="$(gui_draws "$pid" 5 "$editor")"
  xdotool windowactivate --sync "$window" 2>/dev/null
  sleep 1
  if [ "$shown" = 0.0 ] && [ "$hidden" = 0.0 ]; then
    record PASS "$host" "idle editor draws nothing (5 s shown, 5 s minimised)" "(0 draws/s)"
  else
    record FAIL "$host" "idle editor draws nothing (5 s shown, 5 s minimised)" "($shown draws/s shown, $hidden minimised)"
  fi

  # 85 %: the host's window follows, or the editor fills the window the host kept.
  local before after inside
  editor="$(gui_editor_of "$window")"
  before="$(gui_geometry "$window")"
  gui_click "$editor" "${gui_size_button[@]}"
  sleep 2.5
  after="$(gui_geometry "$window")"
  inside="$(gui_geometry "$(gui_editor_of "$window")")"
  gui_shot "$host-85"
  if [ "${after##* * }" != "${before##* * }" ] && [[ "$inside" == *" 575 458" ]]; then
    record PASS "$host" "85 % resizes the host's window" "(${before#* * } -> ${after#* * })"
  elif [ "${after##* * }" = "${before##* * }" ] && [[ "$inside" == *" ${before#* * }" || "$inside" == *" 676 534" ]] \
    && [ "$(gui_colours "$(gui_editor_of "$window")")" -gt 300 ]; then
    record NOTE "$host" "85 % resizes the host's window" "(the host keeps ${before#* * }; the editor shows at 85 %, centred in it: $gui_dir/$host-85.png)"
  else
    record FAIL "$host" "85 % resizes the host's window" "(window ${before#* * } -> ${after#* * }, editor ${inside#* * }; $gui_dir/$host-85.png)"
  fi
  local size_x
  for _ in 1 2; do # 75 %, then back to 100 %: the size button sits 28 px from the editor's right
    read -r _ _ size_x _ <<<"$(gui_geometry "$(gui_editor_of "$window")")"
    gui_click "$(gui_editor_of "$window")" $((size_x - 28)) 13
    sleep 1.5
  done

  [ -n "$reopen" ] || return 0
  # Closed and reopened 20 times (the reopening function prints the new window): up, and the memory within 40 MB of after the first.
  local rss_first="" rss now cycle
  for cycle in $(seq 1 20); do
    window="$("$reopen" "$window")" || break
    rss="$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
    [ -n "$rss_first" ] || rss_first="$rss"
  done
  if kill -0 "$pid" 2>/dev/null && [ "${cycle:-0}" = 20 ] && [ -n "$rss" ] && [ $((rss - rss_first)) -lt 40960 ]; then
    record PASS "$host" "20 closings and reopenings" "(memory $((rss_first / 1024)) -> $((rss / 1024)) MB)"
  else
    gui_shot "$host-reopen"
    record FAIL "$host" "20 closings and reopenings" "(cycle ${cycle:-0}, memory ${rss_first:-?} -> ${rss:-?} kB; $gui_dir/$host-reopen.png)"
  fi
}

# --- jalv.gtk3: the LV2 editor is its window's content ---
gui_preset_value() { # preset name, parameter: its plain value in the factory presets' data
  python3 -c 'import json, sys
p = [p for p in json.load(open(sys.argv[1]))["presets"] if p["name"] == sys.argv[2]][0]
print(p["settings"][sys.argv[3]])' "$root/presets/factory-presets.json" "$1" "$2"
}

gui_jalv_preset() { # preset name: jalv's dump shows the plug-in telling the preset's drive
  local want told
  want="$(gui_preset_value "$1" drive)"
  told="$(grep -A1 "klev-saturation:drive>" "$gui_dir/jalv.log" | sed -n 's/.*patch:value "\([^"]*\)".*/\1/p' | tail -1)"
  echo "drive told to jalv ${told:-nothing}, the preset's $want"
  [ -n "$told" ] && python3 -c 'import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 1e-3)' "$told" "$want"
}

run_gui_jalv() {
  if ! have jalv.gtk3; then
    record SKIP "jalv GUI" "all checks" "(not installed: apt-get install jalv)"
    return
  elif gui_lacking "jalv GUI" jackd; then
    return
  fi
  gui_start
  local version window pid
  version="$(dpkg-query -W -f '${Version}' jalv 2>/dev/null | cut -d- -f1)"
  rm -f "$HOME/.config/Tarnwick/window-size.txt"
  # Line by line, so that the dump can be read while jalv runs.
  DISPLAY="$display" stdbuf -oL jalv.gtk3 -d "$lv2_uri" >"$gui_dir/jalv.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  export DISPLAY="$display"
  if ! window="$(gui_wait_window "Klev Saturation" 30)"; then
    gui_shot jalv-start
    record FAIL "jalv $version GUI" "editor open in the host's window" "(no window in 30 s; $gui_dir/jalv.log)"
    kill "$pid" 2>/dev/null
    return
  fi
  sleep 2
  gui_checks "jalv $version LV2" "$pid" "$window" gui_jalv_preset ""

  # Ctrl+S is jalv's "Save State": its dialog opens, the editor clicked just before.
  local editor
  editor="$(gui_editor_of "$window")"
  gui_click "$editor" "${gui_drive_knob[@]}"
  sleep 0.3
  xdotool key ctrl+s
  if gui_wait_window "Save State" 5 >/dev/null; then
    record PASS "jalv $version LV2" "Ctrl+S reaches the host after the editor was clicked" "(its Save State dialog)"
    xdotool key Escape
  else
    gui_shot jalv-ctrl-s
    record FAIL "jalv $version LV2" "Ctrl+S reaches the host after the editor was clicked" "($gui_dir/jalv-ctrl-s.png)"
  fi
  kill -INT "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unset DISPLAY
}

# --- Qtractor: the CLAP and the LV2 editor in a window of Qtractor's, opened from the track ---
# Where the track's first plug-in sits in Qtractor's main window (a double-click opens its editor).
gui_qtractor_plugin=(184 179)
# The track's mute button: Qtractor saves only a session with changes.
gui_qtractor_mute=(76 206)

gui_qtractor_open() { # prints the plug-in's window
  local main x y _w _h
  main="$(gui_wait_window "klev.qtr" 5)" || return 1
  read -r x y _w _h <<<"$(gui_geometry "$main")"
  xdotool mousemove --sync $((x + gui_qtractor_plugin[0])) $((y + gui_qtractor_plugin[1])) click --repeat 2 --delay 80 1
  gui_wait_window "Klev Saturation - Track 1" 10
}

gui_qtractor_reopen() { gui_reopen gui_qtractor_open "$1"; }

gui_qtractor_preset() {
  # Without an ALSA sequencer Qtractor's engine does not run, and a CLAP's or an LV2's parameter
  # changes reach the host only through its processing.
  echo "NOTE Qtractor's engine does not run here (no ALSA sequencer): no parameter reaches it"
}

run_gui_qtractor() {
  if ! have qtractor; then
    record SKIP "Qtractor GUI" "all checks" "(not installed: apt-get install qtractor)"
    return
  elif gui_lacking "Qtractor GUI" jackd; then
    return
  fi
  gui_start
  local version kind
  version="$(dpkg-query -W -f '${Version}' qtractor 2>/dev/null | cut -d- -f1)"
  export DISPLAY="$display"
  # Qtractor instantiates an LV2 only once its engine runs, and here (no ALSA sequencer) it does
  # not: the LV2's editor cannot open. The CLAP is instantiated as the session loads.
  record NOTE "Qtractor $version LV2" "editor in the host's window" "(not here: Qtractor makes an LV2 only with its engine, which needs an ALSA sequencer)"
  for kind in CLAP; do
    local target="$clap" pid window
    [ -e "$target" ] || continue
    mkdir -p "$gui_dir/qtractor-$kind"
    rm -f "$HOME/.config/Tarnwick/window-size.txt"
    # Qtractor tells what it misses from a plug-in only in its Messages pane, unless it also logs
    # them to a file.
    python3 - "${XDG_CONFIG_HOME:-$HOME/.config}/rncbc.org/Qtractor.conf" "$gui_dir/qtractor-$kind/messages.log" <<'PY'
import configparser, os, sys
path, log = sys.argv[1], sys.argv[2]
config = configparser.ConfigParser(interpolation=None)
config.optionxform = str
config.read(path)
if not config.has_section("Options"):
    config.add_section("Options")
config["Options"]["Logging\\MessagesLog"] = "true"
config["Options"]["Logging\\MessagesLogPath"] = log
os.makedirs(os.path.dirname(path), exist_ok=True)
with open(path, "w") as f:
    config.write(f, space_around_delimiters=False)
PY
    work="$gui_dir/qtractor-$kind" qtractor_session "$kind" "$target" "$gui_dir/qtractor-$kind/klev.qtr"
    qtractor "$gui_dir/qtractor-$kind/klev.qtr" >"$gui_dir/qtractor-$kind.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    sleep 6
    xdotool key Return # the engine's "could not be started" message
    sleep 4
    if ! window="$(gui_qtractor_open)"; then
      gui_shot "qtractor-$kind-start"
      record FAIL "Qtractor $version $kind" "editor open in the host's window" "(no window; $gui_dir/qtractor-$kind-start.png)"
    else
      sleep 2
      local main x y _w _h
      main="$(gui_wait_window "klev.qtr" 5)"
      read -r x y _w _h <<<"$(gui_geometry "$main")"
      xdotool windowactivate --sync "$main" mousemove --sync $((x + gui_qtractor_mute[0])) $((y + gui_qtractor_mute[1])) click 1
      sleep 0.5
      gui_ctrl_s "Qtractor $version $kind" "$window" "$main" "$gui_dir/qtractor-$kind/klev.qtr"
      record NOTE "Qtractor $version $kind" "space reaches the host after a knob moved" "(not here: Qtractor's transport moves only with its engine, which needs an ALSA sequencer)"
      gui_checks "Qtractor $version $kind" "$pid" "$window" gui_qtractor_preset gui_qtractor_reopen
      local messages="$gui_dir/qtractor-$kind/messages.log"
      if [ ! -s "$messages" ]; then
        record FAIL "Qtractor $version $kind" "no complaint in Qtractor's messages" "(no messages logged in $messages)"
      elif grep -q "resize hints" "$messages"; then
        record FAIL "Qtractor $version $kind" "no complaint in Qtractor's messages" "($(grep -m1 "resize hints" "$messages"))"
      else
        record PASS "Qtractor $version $kind" "no complaint in Qtractor's messages" "(the editor's resize hints, $(grep -c . "$messages") lines)"
      fi
    fi
    kill "$pid" 2>/dev/null
    sleep 1
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  unset DISPLAY
}

# --- Ardour: the LV2 and the VST3 editor in Ardour's plug-in windows, opened from the mixer ---
# Where the LV2 track's plug-in sits in the mixer (the VST3 track's strip is 110 px to the right),
# and the two clocks in the main window's toolbar, in the main window's pixels.
gui_ardour_processor=(339 207)
gui_ardour_clocks=310x22+500+33

# Ardour's settings, in a folder of their own: no first-run wizard, the Dummy backend started at
# once (no Audio/MIDI Setup dialog), no question about locked memory.
gui_ardour_config() { # folder
  mkdir -p "$1/ardour$ardour_major"
  touch "$1/ardour$ardour_major/.a$ardour_major"
  cat >"$1/ardour$ardour_major/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"><MIDIDevices/></State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <no-memory-warning/>\n</instant>\n' \
    >"$1/ardour$ardour_major/instant.xml"
}

# Titled "*session - Ardour" while it has unsaved changes.
gui_ardour_main() { gui_wait_window "session - Ardour$" "${1:-5}"; }

gui_ardour_open() { # prints the plug-in's window
  local main x y _w _h shift=0
  [ "$gui_ardour_format" = VST3 ] && shift=110
  main="$(gui_ardour_main)" || return 1
  read -r x y _w _h <<<"$(gui_geometry "$main")"
  for _ in 1 2; do # a double-click can come while Ardour still thinks the window shown, and hide it
    xdotool windowactivate --sync "$main" 2>/dev/null
    xdotool mousemove --sync $((x + gui_ardour_processor[0] + shift)) $((y + gui_ardour_processor[1])) click --repeat 2 --delay 80 1
    gui_wait_window "^$gui_ardour_format: Klev Saturation" 5 && return 0
  done
  return 1
}

gui_ardour_reopen() { # plug-in window
  wmctrl -ic "$1"
  for _ in $(seq 1 20); do xdotool search --onlyvisible --name "^$gui_ardour_format: Klev" >/dev/null 2>&1 || break; sleep 0.1; done
  local window
  window="$(gui_ardour_open)" || return 1
  sleep 1
  [ -n "$(gui_editor_of "$window")" ] && echo "$window"
}

# Whether Ardour's transport rolls: its clocks change within a second.
gui_ardour_rolling() {
  local main x y _w _h before
  main="$(gui_ardour_main)" || return 1
  read -r x y _w _h <<<"$(gui_geometry "$main")"
  local crop="${gui_ardour_clocks%%+*}+$((x + $(cut -d+ -f2 <<<"$gui_ardour_clocks")))+$((y + ${gui_ardour_clocks##*+}))"
  before="$(import -window root -crop "$crop" png:- 2>/dev/null | md5sum)"
  sleep 1
  [ "$(import -window root -crop "$crop" png:- 2>/dev/null | md5sum)" != "$before" ]
}

gui_ardour_session() { echo "$gui_dir/ardour/session/session.ardour"; }

# Ardour's main window saves the session (its own Ctrl+S, not the plug-in window's); the values
# it holds are the preset's, as klev-render saves them.
gui_ardour_preset() { # preset name
  local file before detail
  file="$(gui_ardour_session)"
  before="$(stat -c %Y.%N "$file")"
  "$renderer" --preset "$1" --bits 32f --save-state "$gui_dir/ardour/preset.state" -o "$gui_dir/ardour/preset.wav" >/dev/null
  # The key can come while the window manager still moves the focus: pressed again until saved.
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$(gui_ardour_main)" 2>/dev/null
    sleep 0.3
    xdotool key ctrl+s
    for _ in $(seq 1 20); do [ "$(stat -c %Y.%N "$file")" != "$before" ] && break; sleep 0.25; done
    [ "$(stat -c %Y.%N "$file")" != "$before" ] && break
  done
  [ "$(stat -c %Y.%N "$file")" != "$before" ] || { echo "Ctrl+S in Ardour's main window saved nothing"; return 1; }
  xdotool windowactivate --sync "$(gui_wait_window "^$gui_ardour_format: Klev Saturation" 2)" 2>/dev/null
  detail="$(python3 "$hosts_dir/ardour_state.py" "$file" "$gui_ardour_format" "$gui_dir/ardour/preset.state" 2>&1)" \
    || { echo "the saved session: ${detail//$'\n'/; }"; return 1; }
  echo "$1's values in the session Ardour saved"
}

# After a knob is moved in the editor, the plug-in window's space rolls and stops Ardour's
# transport and its Ctrl+S saves the session.
gui_ardour_keys() { # host label, plug-in window
  local host="$1" window="$2" editor file before
  editor="$(gui_editor_of "$window")"
  file="$(gui_ardour_session)"
  xdotool windowactivate --sync "$window" 2>/dev/null
  gui_move_knob "$editor"
  xdotool key space
  sleep 0.5
  if gui_ardour_rolling; then
    xdotool key space
    sleep 1
    if gui_ardour_rolling; then
      record FAIL "$host" "space reaches the host after a knob moved" "(the transport started, the second space did not stop it)"
    else
      record PASS "$host" "space reaches the host after a knob moved" "(Ardour's transport rolled and stopped)"
    fi
  else
    gui_shot "${host// /-}-space"
    record FAIL "$host" "space reaches the host after a knob moved" "(the transport did not start; $gui_dir/${host// /-}-space.png)"
  fi
  gui_move_knob "$editor"
  before="$(stat -c %Y.%N "$file")"
  xdotool key ctrl+s
  for _ in $(seq 1 20); do [ "$(stat -c %Y.%N "$file")" != "$before" ] && break; sleep 0.25; done
  if [ "$(stat -c %Y.%N "$file")" != "$before" ]; then
    record PASS "$host" "Ctrl+S reaches the host after a knob moved" "(the session file saved)"
  else
    gui_shot "${host// /-}-ctrl-s"
    record FAIL "$host" "Ctrl+S reaches the host after a knob moved" "(the session file not saved; $gui_dir/${host// /-}-ctrl-s.png)"
  fi
}

# Ardour's GUI on the headless checks' session (a track per format, named after it, the plug-in
# first on it), its mixer shown: its own settings (the Dummy backend started without its dialog),
# at a font scale when one is given (percent x 1024 in its ui_config), the VST3 scanned. Sets
# gui_ardour_pid and gui_ardour_window; status 1, the failure recorded, when Ardour does not come up.
gui_ardour_start() { # host label, Ardour's program, font scale ('' for Ardour's own), name of the failure's screenshot
  local host="$1" ardour="$2" font_scale="$3" shot="$4" config="$gui_dir/ardour/config"
  mkdir -p "$gui_dir/ardour"
  gui_ardour_config "$config"
  if [ -n "$font_scale" ]; then
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <UI>\n    <Option name="font-scale" value="%s"/>\n  </UI>\n</Ardour>\n' \
      "$font_scale" >"$config/ardour$ardour_major/ui_config"
  fi
  LD_LIBRARY_PATH="$ardour_lib" timeout 120 "$ardour_lib/ardour-vst3-scanner" "$vst3" >"$gui_dir/ardour/scan.log" 2>&1
  ardour_lua ardour-session.lua "${settings[@]}" KLEV_HOST_WORK="$gui_dir/ardour" XDG_CONFIG_HOME="$config" \
    >"$gui_dir/ardour/session.log"
  if ! grep -q '^SAVED' "$gui_dir/ardour/session.log"; then
    record FAIL "$host" "session with the plug-in" "($gui_dir/ardour/session.log)"
    return 1
  fi
  rm -f "$HOME/.config/Tarnwick/window-size.txt"
  export DISPLAY="$display"
  XDG_CONFIG_HOME="$config" "$ardour" -n "$(gui_ardour_session)" >"$gui_dir/ardour/ardour.log" 2>&1 &
  gui_ardour_pid=$!
  pids+=("$gui_ardour_pid")
  if ! gui_ardour_window="$(gui_ardour_main 90)"; then
    gui_shot "$shot"
    record FAIL "$host" "session opened" "(no main window in 90 s; $gui_dir/$shot.png)"
    kill "$gui_ardour_pid" 2>/dev/null
    unset DISPLAY
    return 1
  fi
  sleep 3
  xdotool windowactivate --sync "$gui_ardour_window" key alt+m # the mixer
  sleep 2
}

run_gui_ardour() {
  local ardour
  ardour="$(command -v "ardour$ardour_major" || command -v ardour)"
  if [ -z "$ardour_major" ] || [ -z "$ardour" ]; then
    record SKIP "Ardour GUI" "all checks" "(not installed: apt-get install ardour)"
    return
  elif gui_lacking "Ardour GUI"; then # its Dummy backend needs no JACK
    return
  fi
  gui_start
  local version pid main
  version="$(dpkg-query -W -f '${Version}' ardour 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')"
  gui_ardour_start "Ardour $version GUI" "$ardour" "" ardour-start || return
  pid="$gui_ardour_pid" main="$gui_ardour_window"
  # What Ardour costs idle before any editor was opened, against after both were opened, used and
  # closed (the VST3's only hidden): a figure of the shared machine's, noted, not held to a bound.
  local never_opened
  never_opened="$(bash "$hosts_dir/cpu-share.sh" "$pid" 10)"
  local format window editor="" hidden
  for format in LV2 VST3; do
    gui_ardour_format="$format"
    if ! window="$(gui_ardour_open)"; then
      gui_shot "ardour-$format-open"
      record FAIL "Ardour $version $format" "editor open in the host's window" "(no plug-in window; $gui_dir/ardour-$format-open.png)"
      continue
    fi
    sleep 2
    # Below the main window's clocks, which tell whether the transport rolls.
    xdotool windowmove --sync "$window" 300 200 2>/dev/null
    sleep 0.5
    gui_ardour_keys "Ardour $version $format" "$window"
    gui_checks "Ardour $version $format" "$pid" "$window" gui_ardour_preset gui_ardour_reopen
    # Closed, the window is only hidden: its editor stays, and must draw nothing.
    window="$(gui_wait_window "^$format: Klev Saturation" 2)" && editor="$(gui_editor_of "$window")"
    wmctrl -ic "$window"
    sleep 1
    if [ -z "$editor" ]; then
      record FAIL "Ardour $version $format" "closed editor draws nothing (5 s)" "(no plug-in window left open)"
    elif hidden="$(gui_draws "$pid" 5 "$editor")" && [ "$hidden" = 0.0 ]; then
      record PASS "Ardour $version $format" "closed editor draws nothing (5 s)" \
        "(0 draws/s; the editor's window $(xwininfo -id "$editor" >/dev/null 2>&1 && echo kept || echo destroyed))"
    else
      record FAIL "Ardour $version $format" "closed editor draws nothing (5 s)" "($hidden draws/s)"
    fi
  done
  sleep 2
  record NOTE "Ardour $version GUI" "CPU idle: never opened, then both editors closed" \
    "($never_opened % and $(bash "$hosts_dir/cpu-share.sh" "$pid" 10) % of a core over 10 s)"
  kill "$pid" 2>/dev/null
  sleep 2
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unset DISPLAY
}

# --- MusE: the LV2 editor in MusE's window for it, opened from the track's effect rack ---
# In MusE's main window: the song's track Klev in the track list, and the first slot of the effect
# rack in the mixer strip at the left (the selected track's; a double-click shows the editor).
gui_muse_track=(236 225)
gui_muse_rack=(32 198)

gui_muse_main() { gui_wait_window "^MusE Project: klev" "${1:-5}"; } # "klev <unsaved changes>" too

gui_muse_open() { # prints the plug-in's window
  local main x y _w _h window
  main="$(gui_muse_main)" || return 1
  read -r x y _w _h <<<"$(gui_geometry "$main")"
  xdotool windowactivate --sync "$main" 2>/dev/null
  xdotool mousemove --sync $((x + gui_muse_track[0])) $((y + gui_muse_track[1])) click 1 # the track's strip
  sleep 0.5
  xdotool mousemove --sync $((x + gui_muse_rack[0])) $((y + gui_muse_rack[1])) click --repeat 2 --delay 80 1
  window="$(gui_wait_window "^Klev: Klev Saturation" 10)" || return 1
  xdotool windowmove --sync "$window" 300 200 2>/dev/null # off the rack and the transport
  echo "$window"
}

gui_muse_reopen() { gui_reopen gui_muse_open "$1"; }

gui_muse_song="$gui_dir/muse/klev.med"

# The song the headless checks play (tests/hosts/muse-run.py's settings and template), with a
# second of silence.
gui_muse_make_song() {
  python3 - "$hosts_dir" "$gui_muse_song" "$lv2_uri" "${XDG_CONFIG_HOME:-$HOME/.config}" <<'PY'
import importlib.util, pathlib, sys, wave
sys.dont_write_bytecode = True
hosts, song, uri, config = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3], pathlib.Path(sys.argv[4])
spec = importlib.util.spec_from_file_location("muse_run", hosts / "muse-run.py")
muse = importlib.util.module_from_spec(spec)
spec.loader.exec_module(muse)
(config / "MusE" / "MusE").mkdir(parents=True, exist_ok=True)
(config / "MusE" / "MusE" / "MusE-seq.cfg").write_text(muse.CONFIG)
with wave.open(str(song.with_name("silence.wav")), "wb") as w:
    w.setnchannels(2), w.setsampwidth(2), w.setframerate(muse.RATE), w.writeframes(bytes(4 * muse.RATE))
song.write_text((hosts / "muse-template.med").read_text().replace("@URI@", uri)
                .replace("@WAV@", str(song.with_name("silence.wav"))).replace("@FRAMES@", str(muse.RATE)))
PY
}

# MusE's main window saves the song; its Drive control is the preset's.
gui_muse_preset() { # preset name
  local want saved
  want="$(gui_preset_value "$1" drive)"
  gui_saves "$gui_muse_song" windowactivate --sync "$(gui_muse_main)" key ctrl+s || { echo "the song not saved"; return 1; }
  xdotool windowactivate --sync "$(gui_wait_window "^Klev: Klev Saturation" 2)" 2>/dev/null
  saved="$(sed -n 's/.*<control name="Drive" val="\([^"]*\)".*/\1/p' "$gui_muse_song")"
  echo "Drive ${saved:-missing} in the song MusE saved, the preset's $want"
  [ -n "$saved" ] && python3 -c 'import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 1e-3)' "$saved" "$want"
}

# JACK's transport, as MusE follows it: Rolling or Stopped.
gui_jack_state() { timeout -k 1 1 stdbuf -oL jack_showtime 2>/dev/null | grep -o 'state: [A-Za-z]*' | tail -1 | cut -d' ' -f2; } # it can hang on SIGTERM

# After a knob is moved in the editor, space in MusE's plug-in window rolls and stops the transport.
gui_muse_space() { # host label, plug-in window
  local host="$1" window="$2"
  xdotool windowactivate --sync "$window" 2>/dev/null
  gui_move_knob "$(gui_editor_of "$window")"
  xdotool key space
  sleep 1
  if [ "$(gui_jack_state)" != Rolling ]; then
    gui_shot "${host// /-}-space"
    record FAIL "$host" "space reaches the host after a knob moved" "(the transport did not start; $gui_dir/${host// /-}-space.png)"
    return
  fi
  xdotool key space
  sleep 1
  if [ "$(gui_jack_state)" = Stopped ]; then
    record PASS "$host" "space reaches the host after a knob moved" "(JACK's transport rolled and stopped)"
  else
    record FAIL "$host" "space reaches the host after a knob moved" "(the transport started, the second space did not stop it)"
  fi
}

run_gui_muse() {
  if ! have muse; then
    record SKIP "MusE GUI" "all checks" "(not installed: apt-get install muse)"
    return
  elif gui_lacking "MusE GUI" jackd jack_showtime; then
    return
  fi
  gui_start
  local version host pid main window none="$gui_dir/muse/none"
  version="$(dpkg-query -W -f '${Version}' muse 2>/dev/null | cut -d- -f1)"
  host="MusE $version LV2"
  mkdir -p "$none"
  gui_muse_make_song
  rm -f "$HOME/.config/Tarnwick/window-size.txt"
  export DISPLAY="$display"
  # On the checks' JACK server; an empty folder for the other formats keeps MusE's scan short.
  LADSPA_PATH="$none" DSSI_PATH="$none" VST_PATH="$none" LXVST_PATH="$none" \
    muse -j -J "$gui_muse_song" >"$gui_dir/muse/muse.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if ! main="$(gui_muse_main 90)"; then
    gui_shot muse-start
    record FAIL "$host" "editor open in the host's window" "(no main window in 90 s; $gui_dir/muse-start.png)"
  else
    sleep 3
    if ! window="$(gui_muse_open)"; then
      gui_shot muse-open
      record FAIL "$host" "editor open in the host's window" "(no plug-in window from the rack; $gui_dir/muse-open.png)"
    else
      sleep 2
      gui_muse_space "$host" "$window"
      gui_ctrl_s "$host" "$window" "$main" "$gui_muse_song"
      gui_checks "$host" "$pid" "$window" gui_muse_preset gui_muse_reopen
    fi
  fi
  kill "$pid" 2>/dev/null
  sleep 2
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unset DISPLAY
}
