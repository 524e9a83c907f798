#!/usr/bin/env bash
# The real quorix under Xvfb driven by real X input (xdotool): a new
# project, two modules dragged from the library window onto the sheet,
# wired output to input, saved with Ctrl+S (the file dialog answered by
# typing), compiled with Ctrl+F9; the saved file and the status bar's texts
# (quorix --status-log) are checked.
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
drag 756 50 150 150
poll 50 sh -c 'xdotool search --name "Quorix 3.0 for Dravik" getwindowname | grep -q "\*"'
drag 813 50 350 150
# The AND2's output Q at sheet (168, 120), the OR2's input A at (320, 112).
xdotool mousemove 177 148 click 1 mousemove 250 160 sleep 0.1 mousemove 329 140 click 1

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
  if poll 30 test -s "$work/ws/e2e.qpr" 2>/dev/null; then break; fi
done
poll 100 test -s "$work/ws/e2e.qpr"
# The keys reach the window once it has the focus again: click empty sheet.
xdotool mousemove 500 450 click 1 key ctrl+F9
poll 300 sh -c "! xdotool search --name 'Uložit projekt'"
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
