# The editor on a desktop at 200 %, as a producer with a HiDPI screen sees it: sourced by
# scripts/test-hosts.sh beside gui.sh, whose helpers it uses. Each host runs on a 2560x1600 screen
# of its own, at 2x its own way (GDK_SCALE, Ardour's font scale, Qt's QT_SCALE_FACTOR, the X
# resource Xft.dpi for the standalone app), and gets the same three checks: the editor's window is
# 1352x1068 (the 676x534 editor at 2x); it is drawn at 2x, not enlarged from 1x (its size button
# is nearer klev-editor-shot's picture of it at 2x than the 1x picture enlarged); a click on the
# "next preset" arrow at its 2x place changes the preset's name.

hidpi_next_preset=(203 13)     # the preset bar's ">", in the editor's pixels at 1x
hidpi_preset_name=164x20+26+3  # the preset's name, at 1x
hidpi_size_button=54x26+622+0  # the size button ("100%"), at 1x

# A 2560x1600 screen for this check alone (each check runs in a job of its own), in place of the
# matrix's smaller one; lacking's Xvfb then asks for no other.
hidpi_screen() {
  have Xvfb || return 0
  gui_shm_opcode="" # and a window manager on it
  screen_start 2560x1600
}

# An area of the editor at 1x ("WxH+X+Y"), at scale 2 and placed on the screen at the editor's
# corner.
hidpi_area() { # area, editor's x, editor's y
  local w h x y
  IFS='x+' read -r w h x y <<<"$1"
  echo "$((2 * w))x$((2 * h))+$((2 * x + $2))+$((2 * y + $3))"
}

# The size button at 2x and at 1x enlarged, from the editor painted off screen, once.
hidpi_references() {
  [ -s "$gui_dir/hidpi-2x.png" ] && return 0
  local shot="${build_dir:-}/tools/klev-editor-shot"
  [ -x "$shot" ] || return 1
  "$shot" --desktop-scale 2 -o "$gui_dir/hidpi-editor-2x.png" >/dev/null \
    && "$shot" -o "$gui_dir/hidpi-editor-1x.png" >/dev/null || return 1
  convert "$gui_dir/hidpi-editor-2x.png" -crop "$(hidpi_area "$hidpi_size_button" 0 0)" +repage "$gui_dir/hidpi-2x.png" \
    && convert "$gui_dir/hidpi-editor-1x.png" -crop "$hidpi_size_button" +repage -resize 200% "$gui_dir/hidpi-1x-enlarged.png"
}

# How far apart two pictures of the same size are: the root mean square difference, 0 to 1.
hidpi_distance() { # picture, picture
  compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

# The checks, on an editor open at the screen's "X Y WIDTH HEIGHT".
hidpi_checks() { # host label, the editor's area on the screen
  local host="$1" x y w h
  read -r x y w h <<<"$2"
  if [ "$w $h" = "1352 1068" ]; then
    record PASS "$host" "editor 1352x1068 at a desktop of 200 %" "(${w}x$h)"
  else
    gui_shot "${host// /-}-hidpi-size"
    record FAIL "$host" "editor 1352x1068 at a desktop of 200 %" "(${w}x$h; $gui_dir/${host// /-}-hidpi-size.png)"
  fi

  xdotool mousemove 5 5 # no hover on the strip's buttons
  sleep 0.5
  local shown="$gui_dir/${host// /-}-hidpi-button.png" sharp enlarged
  import -window root -crop "$(hidpi_area "$hidpi_size_button" "$x" "$y")" +repage "$shown" 2>/dev/null
  if ! hidpi_references; then
    record SKIP "$host" "editor drawn at 2x, not enlarged" "(needs the build tree's klev-editor-shot)"
  else
    sharp="$(hidpi_distance "$shown" "$gui_dir/hidpi-2x.png")"
    enlarged="$(hidpi_distance "$shown" "$gui_dir/hidpi-1x-enlarged.png")"
    if [ -n "$sharp" ] && [ -n "$enlarged" ] && python3 -c 'import sys; sys.exit(not float(sys.argv[1]) < 0.5 * float(sys.argv[2]))' "$sharp" "$enlarged"; then
      record PASS "$host" "editor drawn at 2x, not enlarged" "(its size button $sharp from the 2x picture, $enlarged from the 1x enlarged)"
    else
      record FAIL "$host" "editor drawn at 2x, not enlarged" "(its size button ${sharp:-?} from the 2x picture, ${enlarged:-?} from the 1x enlarged; $shown)"
    fi
  fi

  local name="$gui_dir/${host// /-}-hidpi-name" before after
  import -window root -crop "$(hidpi_area "$hidpi_preset_name" "$x" "$y")" +repage "$name-before.png" 2>/dev/null
  xdotool mousemove --sync $((x + 2 * hidpi_next_preset[0])) $((y + 2 * hidpi_next_preset[1])) click 1 mousemove 5 5
  sleep 1.5
  import -window root -crop "$(hidpi_area "$hidpi_preset_name" "$x" "$y")" +repage "$name-after.png" 2>/dev/null
  before="$(md5sum <"$name-before.png")" after="$(md5sum <"$name-after.png")"
  if [ -s "$name-after.png" ] && [ "$before" != "$after" ]; then
    record PASS "$host" "click on \"next preset\" at its 2x place" "(the preset's name changed: $name-after.png)"
  else
    gui_shot "${host// /-}-hidpi-click"
    record FAIL "$host" "click on \"next preset\" at its 2x place" "(the name stayed; $gui_dir/${host// /-}-hidpi-click.png)"
  fi
}

# The editor's area inside a plug-in window of a host.
hidpi_editor_area() { gui_geometry "$(gui_editor_of "$1")"; }

# --- jalv.gtk3 with GTK at 2x (GDK_SCALE, the fonts kept at their size as GNOME does) ---
run_gui_hidpi_jalv() {
  hidpi_screen
  if ! have jalv.gtk3; then
    record SKIP "jalv GUI 200 %" "all checks" "(not installed: apt-get install jalv)"
    return
  elif gui_lacking "jalv GUI 200 %" jackd compare convert; then
    return
  fi
  gui_start
  local version window pid
  version="$(dpkg-query -W -f '${Version}' jalv 2>/dev/null | cut -d- -f1)"
  rm -f "$HOME/.config/Tarnwick/window-size.txt"
  export DISPLAY="$display"
  GDK_SCALE=2 GDK_DPI_SCALE=0.5 jalv.gtk3 "$lv2_uri" >"$gui_dir/jalv-hidpi.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if ! window="$(gui_wait_window "Klev Saturation" 30)"; then
    gui_shot jalv-hidpi-start
    record FAIL "jalv $version LV2 200 %" "editor open in the host's window" "(no window in 30 s; $gui_dir/jalv-hidpi.log)"
  else
    sleep 2
    hidpi_checks "jalv $version LV2 200 %" "$(hidpi_editor_area "$window")"
  fi
  kill -INT "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unset DISPLAY
}

# --- Ardour at its own 200 % (font-scale in its ui_config is percent x 1024) ---
run_gui_hidpi_ardour() {
  hidpi_screen
  local ardour
  ardour="$(command -v "ardour$ardour_major" || command -v ardour)"
  if [ -z "$ardour_major" ] || [ -z "$ardour" ]; then
    record SKIP "Ardour GUI 200 %" "all checks" "(not installed: apt-get install ardour)"
    return
  elif gui_lacking "Ardour GUI 200 %" compare convert; then
    return
  fi
  gui_start
  local version pid format window
  version="$(dpkg-query -W -f '${Version}' ardour 2>/dev/null | sed 's/^[0-9]*://; s/[-+].*//')"
  gui_ardour_start "Ardour $version GUI 200 %" "$ardour" 204800 ardour-hidpi-start || return
  pid="$gui_ardour_pid"
  # Where the LV2 strip's plug-in sits in the mixer at 200 %; the VST3 strip's is 220 px to the
  # right (gui_ardour_open adds 110 of them).
  local processor=("${gui_ardour_processor[@]}")
  for format in LV2 VST3; do
    gui_ardour_format="$format"
    gui_ardour_processor=(630 356)
    [ "$format" = VST3 ] && gui_ardour_processor=(740 356)
    if ! window="$(gui_ardour_open)"; then
      gui_shot "ardour-hidpi-$format-open"
      record FAIL "Ardour $version $format 200 %" "editor open in the host's window" "(no plug-in window; $gui_dir/ardour-hidpi-$format-open.png)"
      continue
    fi
    sleep 2
    xdotool windowmove --sync "$window" 100 100 2>/dev/null
    sleep 0.5
    hidpi_checks "Ardour $version $format 200 %" "$(hidpi_editor_area "$window")"
    wmctrl -ic "$window"
    sleep 1
  done
  gui_ardour_processor=("${processor[@]}")
  kill "$pid" 2>/dev/null
  sleep 2
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unset DISPLAY
}

# --- Qtractor's CLAP with Qt at 2x: Qtractor tells no scale, and makes its window twice the size
# the editor asks for ---
run_gui_hidpi_qtractor() {
  hidpi_screen
  if ! have qtractor; then
    record SKIP "Qtractor GUI 200 %" "all checks" "(not installed: apt-get install qtractor)"
    return
  elif [ ! -e "$clap" ]; then
    record SKIP "Qtractor GUI 200 %" "all checks" "(no CLAP built)"
    return
  elif gui_lacking "Qtractor GUI 200 %" jackd compare convert; then
    return
  fi
  gui_start
  local version pid window
  version="$(dpkg-query -W -f '${Version}' qtractor 2>/dev/null | cut -d- -f1)"
  mkdir -p "$gui_dir/qtractor-hidpi"
  rm -f "$HOME/.config/Tarnwick/window-size.txt"
  export DISPLAY="$display"
  work="$gui_dir/qtractor-hidpi" qtractor_session CLAP "$clap" "$gui_dir/qtractor-hidpi/klev.qtr"
  QT_SCALE_FACTOR=2 qtractor "$gui_dir/qtractor-hidpi/klev.qtr" >"$gui_dir/qtractor-hidpi.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep 6
  xdotool key Return # the engine's "could not be started" message
  sleep 4
  local plugin=("${gui_qtractor_plugin[@]}")
  gui_qtractor_plugin=($((2 * plugin[0])) $((2 * plugin[1])))
  if ! window="$(gui_qtractor_open)"; then
    gui_shot qtractor-hidpi-start
    record FAIL "Qtractor $version CLAP 200 %" "editor open in the host's window" "(no window; $gui_dir/qtractor-hidpi-start.png)"
  else
    sleep 3 # the editor fills Qtractor's window once it has seen its size
    hidpi_checks "Qtractor $version CLAP 200 %" "$(hidpi_editor_area "$window")"
  fi
  gui_qtractor_plugin=("${plugin[@]}")
  kill "$pid" 2>/dev/null
  sleep 1
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  unset DISPLAY
}

# --- the standalone app with the X resource Xft.dpi at 192 (i3, Xfce, KDE) ---
# Its window holds the editor under JUCE's own bar and inside its border, which scale with it:
# 58 px above and 1 around at 1x, or 60 and 4 once the window is resizable (JUCE makes it so as it
# opens). Which of the two is drawn is told by where the editor's size button is found.
hidpi_standalone_frames=("1 58" "4 60")
hidpi_standalone_open() { # sets hidpi_standalone (its window) and hidpi_standalone_pid
  "$artefacts/Standalone/Klev Saturation" >>"$gui_dir/standalone.log" 2>&1 &
  hidpi_standalone_pid=$!
  pids+=("$hidpi_standalone_pid")
  hidpi_standalone="$(gui_wait_window "^Klev Saturation$" 20)" || return 1
  local before="" now
  for _ in $(seq 1 20); do # JUCE sizes its window a few times as it opens
    sleep 0.5
    now="$(gui_geometry "$hidpi_standalone")"
    [ "$now" = "$before" ] && break
    before="$now"
  done
}

run_gui_hidpi_standalone() {
  hidpi_screen
  if [ -n "$installed" ]; then
    record SKIP "Standalone 200 %" "all checks" "(needs the build tree's app)"
    return
  elif [ ! -x "$artefacts/Standalone/Klev Saturation" ]; then
    record SKIP "Standalone 200 %" "all checks" "(no standalone app built)"
    return
  elif gui_lacking "Standalone 200 %" xrdb compare convert; then
    return
  fi
  gui_start
  rm -f "$HOME/.config/Tarnwick/window-size.txt"
  export DISPLAY="$display"
  local x y w h host="Standalone app 200 %" frame b t border=4 top=60 distance nearest=""
  echo 'Xft.dpi: 192' | xrdb -merge
  if ! hidpi_standalone_open; then
    record FAIL "$host" "window open" "(not at Xft.dpi 192 in 20 s; $gui_dir/standalone.log)"
    return
  fi
  read -r x y w h <<<"$(gui_geometry "$hidpi_standalone")"
  if hidpi_references; then
    for frame in "${hidpi_standalone_frames[@]}"; do
      read -r b t <<<"$frame"
      import -window root -crop "$(hidpi_area "$hidpi_size_button" $((x + 2 * b)) $((y + 2 * t)))" +repage "$gui_dir/frame.png" 2>/dev/null
      distance="$(hidpi_distance "$gui_dir/frame.png" "$gui_dir/hidpi-2x.png")"
      if [ -n "$distance" ] && { [ -z "$nearest" ] || python3 -c 'import sys; sys.exit(not float(sys.argv[1]) < float(sys.argv[2]))' "$distance" "$nearest"; }; then
        nearest="$distance" border="$b" top="$t"
      fi
    done
  fi
  echo "[hosts] the app's window: ${w}x$h, JUCE's border $border and bar $top at 1x"
  hidpi_checks "$host" "$((x + 2 * border)) $((y + 2 * top)) $((w - 4 * border)) $((h - 2 * top - 2 * border))"

  # Its window keeps the editor's proportions and a readable size: its border's corner dragged
  # 800 px left makes the editor smaller, but no smaller than 75 % (of 1352), in its proportions.
  local editor_w editor_h step
  xdotool mousemove --sync $((x + w - 3)) $((y + h - 3)) mousedown 1
  for step in $(seq 1 16); do # in steps, as a hand drags
    xdotool mousemove --sync $((x + w - 3 - 50 * step)) $((y + h - 3))
    sleep 0.05
  done
  xdotool mouseup 1 mousemove 5 5
  sleep 1.5
  read -r _ _ w h <<<"$(gui_geometry "$hidpi_standalone")"
  editor_w=$((w - 4 * border)) editor_h=$((h - 2 * top - 2 * border))
  if python3 -c 'import sys; w, h = int(sys.argv[1]), int(sys.argv[2]); sys.exit(not (1014 <= w < 1352 and abs(w / h - 676 / 534) < 0.02))' \
    "$editor_w" "$editor_h"; then
    record PASS "$host" "window keeps the editor's proportions, readable" "(its corner dragged 800 px left: the editor ${editor_w}x$editor_h)"
  else
    gui_shot standalone-hidpi-narrow
    record FAIL "$host" "window keeps the editor's proportions, readable" "(its corner dragged 800 px left: the editor ${editor_w}x$editor_h; $gui_dir/standalone-hidpi-narrow.png)"
  fi
  xrdb -remove 2>/dev/null
  kill "$hidpi_standalone_pid" 2>/dev/null
  wait "$hidpi_standalone_pid" 2>/dev/null
  unset DISPLAY
}
