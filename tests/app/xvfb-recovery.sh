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
work=$(mktemp -d)
pids=()
cleanup() {
  # QX_XVFB_FAILED names a file to keep the screen in (XWD) when a step failed.
  local status=$?
  if [[ $status -ne 0 ]]; then
    for log in "$work"/quorix*.log; do echo "--- $log:" >&2; cat "$log" >&2 || true; done
    echo "--- Xvfb:" >&2; tail -n 5 "$work/xvfb.log" >&2 || true
  fi
  if [[ $status -ne 0 && -n ${QX_XVFB_FAILED:-} && -f $work/Xvfb_screen0 ]]; then cp "$work/Xvfb_screen0" "$QX_XVFB_FAILED"; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
  return $status
}
trap cleanup EXIT

poll() { # poll TRIES COMMAND...: runs COMMAND every 0.1 s until it succeeds
  local tries=$1; shift
  for _ in $(seq "$tries"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $*" >&2
  return 1
}

cp -r "$source/workspace" "$work/ws"
rm -f "$work/ws/work.tqp" "$work/ws/quorix.ini" "$work/ws"/*.autosave
project=$work/ws/demo.qpr
copy=$project.autosave
cp "$project" "$work/original.qpr"
# Fixed placements (the main window at the top left, the library beside it)
# and the shortest recovery interval.
printf '[MainSet]\nLeft=0\nTop=0\nWidth=700\nHeight=560\n[LibSet]\nLeft=720\nTop=0\nWidth=297\nHeight=373\nOpened=1\n[Recovery]\nInterval=10\n' \
  > "$work/ws/quorix.ini"

Xvfb -displayfd 3 -screen 0 1100x700x24 -nolisten tcp -fbdir "$work" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
poll 100 test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
poll 100 xdpyinfo

main_title() { xdotool search --name "Quorix 3.0 for Dravik" getwindowname; }

(cd "$work/ws" && QT_QPA_PLATFORM=xcb exec "$program" demo.qpr) >"$work/quorix1.log" 2>&1 &
first=$!
pids+=($first)
poll 300 xdotool search --name "Knihovna prvk"
poll 300 sh -c 'xdotool search --name "Quorix 3.0 for Dravik - Demo" getwindowname | grep -q "demo.qpr)$"'

# Library window at (720, 0): AND2 is the first module of the "Logické"
# page, at (756, 50). It goes to empty space below the first sheet's modules.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $(($1 + 10)) $(($2 + 10)) sleep 0.1 \
    mousemove $(($3 + 20)) $(($4 + 20)) sleep 0.1 mousemove "$3" "$4" sleep 0.2 \
    mousemove $(($3 + 1)) "$4" sleep 0.2 mouseup 1
}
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
