#!/usr/bin/env bash
# Recovery after a killed process, with the real quorix under Xvfb driven by
# real X input (xdotool): the demo project is opened with a recovery copy
# every 10 s, a module is dragged from the library window onto the sheet,
# and once the copy beside the project holds it the program is killed
# (SIGKILL). The project file must be unchanged. Started again on the same
# project, the program offers the copy back; answered Yes, it shows the
# project modified, and Ctrl+S writes the change into the project file.
# Usage: xvfb-recovery.sh QUORIX_PROGRAM SOURCE_DIR
# Waits poll for state; the pauses inside a drag only pace the gesture.
set -euo pipefail
program=$(realpath "$1")
source=$2
. "$(dirname "$0")/xvfb-common.sh"

workspace '[Recovery]\nInterval=10\n'
project=$work/ws/demo.qpr
copy=$project.autosave
cp "$project" "$work/original.qpr"
start_xvfb

main_title() { xdotool search --name "Quorix 3.0 for Dravik" getwindowname; }

(cd "$work/ws" && QT_QPA_PLATFORM=xcb exec "$program" demo.qpr) >"$work/quorix1.log" 2>&1 &
first=$!
pids+=($first)
poll 300 xdotool search --name "Knihovna prvk"
poll 300 sh -c 'xdotool search --name "Quorix 3.0 for Dravik - Demo" getwindowname | grep -q "demo.qpr)$"'

# Library window at (720, 0): AND2 is the first module of the "Logické"
# page, at (756, 50). It goes to empty space below the first sheet's modules.
drag 756 50 150 350
poll 50 sh -c 'xdotool search --name "Quorix 3.0 for Dravik" getwindowname | grep -q " \*$"'

# The copy comes at the first 5 s check after 10 s of unsaved changes.
poll 600 test -s "$copy"
kill -KILL "$first"
wait "$first" 2>/dev/null || true
poll 100 sh -c '! xdotool search --name "Quorix 3.0 for Dravik"'

cmp "$project" "$work/original.qpr"
added=$(diff "$work/original.qpr" "$copy" | grep -o '=AND2([0-9]*,[0-9]*)' || true)
if [[ -z $added ]] || grep -qF "$added" "$work/original.qpr"; then
  echo "the recovery copy lacks the dropped AND2:" >&2
  diff "$work/original.qpr" "$copy" >&2 || true
  exit 1
fi

(cd "$work/ws" && QT_QPA_PLATFORM=xcb exec "$program" demo.qpr) >"$work/quorix2.log" 2>&1 &
pids+=($!)
# The question is a message box over the splash window, its X title the
# application's display name; Yes is its default button. Without a window
# manager the keys go to the window under the pointer: point into the box
# and press Return, again while it is still open (it may take the keys
# only once it has laid itself out).
poll 300 xdotool search --onlyvisible --name "^Quorix$"
for _ in $(seq 20); do
  box=$(xdotool search --onlyvisible --name "^Quorix$" | head -n1) || break
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 3)) key Return
  if poll 10 sh -c '! xdotool search --onlyvisible --name "^Quorix$"'; then break; fi
done
poll 100 sh -c '! xdotool search --onlyvisible --name "^Quorix$"'
poll 300 sh -c 'xdotool search --name "Quorix 3.0 for Dravik - Demo" getwindowname | grep -q "demo.qpr) \*$"'

# Saved over the project file: it now holds the change, and the copy is gone.
xdotool mousemove 500 450 click 1 key ctrl+s
poll 100 sh -c "! test -e '$copy'"
if ! grep -qF "$added" "$project"; then
  echo "the saved project lacks $added:" >&2
  diff "$work/original.qpr" "$project" >&2 || true
  exit 1
fi
poll 50 sh -c 'xdotool search --name "Quorix 3.0 for Dravik - Demo" getwindowname | grep -q "demo.qpr)$"'
echo "ok"
