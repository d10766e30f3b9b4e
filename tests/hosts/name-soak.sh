#!/usr/bin/env bash
# On demand: the preset name dialog, soaked. In each host that shows the editor in its own window
# (jalv, Qtractor, Ardour's LV2 and VST3 windows, MusE), "Save as..." is opened and a name with
# spaces, digits and capitals typed without a click, 20 times in a row, each checked as the test
# command's single run is (gui_save_as_typed in tests/hosts/gui.sh): the dialog held the keyboard,
# the preset is saved under exactly the typed name, the dialog closed, the host's windows unchanged.
# The host matrix's other editor checks run too. KLEV_GUI_NAME_SOAK sets the count.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export KLEV_GUI_NAME_SOAK="${KLEV_GUI_NAME_SOAK:-20}"
export KLEV_HOSTS_ONLY="${KLEV_HOSTS_ONLY:-gui_jalv gui_qtractor gui_ardour gui_muse}"
exec bash "$root/scripts/test-hosts.sh"
