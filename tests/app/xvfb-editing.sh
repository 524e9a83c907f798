#!/usr/bin/env bash
# The real quorix under Xvfb driven by real X input (xdotool): a new
# project, a module dragged from the library window onto the sheet, saved
# with Ctrl+S (the file dialog answered by typing), a second module dragged,
# wired output to input, saved again with Ctrl+S, compiled with Ctrl+F9; the
# saved file and the status bar's texts (quorix --status-log) are checked.
# Usage: xvfb-editing.sh QUORIX_PROGRAM SOURCE_DIR
# Waits poll for state (the display, the windows, the dialog, the file);
# the pauses inside a drag only pace the gesture for the drag protocol.
set -euo pipefail
program=$(realpath "$1")
source=$2
. "$(dirname "$0")/xvfb-common.sh"

workspace
rm -f "$work/ws/demo.qpr"
start_xvfb

status=$work/status.log
(cd "$work/ws" && QT_QPA_PLATFORM=xcb exec "$program" --status-log "$status") >"$work/quorix.log" 2>&1 &
pids+=($!)
poll 300 xdotool search --name "Knihovna prvk"
poll 100 xdotool search --name "Quorix 3.0 for Dravik - Nov"

# Library window at (720, 0): the first row of the "Logické" page holds
# AND2 at (756, 50) and OR2 at (813, 50). Sheet point (0, 0) lies at (9, 28).
# Each drop is waited for by the caption's "*": the first one's, then, after
# the project has been saved once, the second one's (clicks sent while a
# drop is still under way would go to the drag).
title_modified() { xdotool search --name "Quorix 3.0 for Dravik" getwindowname | grep -q "\*"; }
title_saved() { ! title_modified; }
drag 756 50 150 150
poll 50 title_modified

xdotool key ctrl+s
poll 100 xdotool search --name "Uložit projekt"
# Without a window manager the keys go to the window under the pointer:
# click into the dialog's file name field (its bottom row), select its text
# and type the name; again while the dialog is still open and nothing was
# written (it may take the keys only once it has laid itself out).
for _ in 1 2 3 4 5; do
  dialog=$(xdotool search --name "Uložit projekt" | head -n1) || break
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 53)) click 1 key ctrl+a
  xdotool type --delay 20 "e2e.qpr"
  xdotool key Return
  # Written, or the dialog gone (a slow save still under way): done here;
  # the dialog still open means the keys came too early.
  poll 100 sh -c "test -s '$work/ws/e2e.qpr' || ! xdotool search --name 'Uložit projekt'" || true
  if test -s "$work/ws/e2e.qpr" || ! xdotool search --name "Uložit projekt" >/dev/null 2>&1; then break; fi
done
poll 100 test -s "$work/ws/e2e.qpr"
poll 100 sh -c "! xdotool search --name 'Uložit projekt'"
poll 100 title_saved

drag 813 50 350 150
poll 50 title_modified
# The AND2's output Q at sheet (168, 120), the OR2's input A at (320, 112).
xdotool mousemove 177 148 click 1 mousemove 250 160 sleep 0.1 mousemove 329 140 click 1
# Saved again under its name; the keys reach the window once it has the
# focus again: click empty sheet.
xdotool mousemove 500 450 click 1 key ctrl+s
poll 100 grep -qF "pin[1:A]->pin[0:Q]" "$work/ws/e2e.qpr"
xdotool key ctrl+F9
# Compiling shows "Kompilace..." and ends with the worker's "O.K." (other
# texts, an error's say, may come between or after).
poll 300 awk '$0 == "Kompilace..." { started = 1; ok = 0 } started && $0 == "O.K." { ok = 1 } END { exit !ok }' "$status"

saved=$(cat "$work/ws/e2e.qpr")
for expected in "module[0]=AND2(120,104)" "module[1]=OR2(320,104)" "pin[1:A]->pin[0:Q]"; do
  if [[ $saved != *"$expected"* ]]; then
    echo "the saved project lacks $expected:" >&2
    echo "$saved" >&2
    exit 1
  fi
done
# The program is still there after compiling.
kill -0 "${pids[1]}"
echo "ok"
