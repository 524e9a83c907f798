# Shared by the Xvfb tests of the real quorix: a private work directory
# removed at exit (the logs and, with QX_XVFB_FAILED=FILE, the screen kept
# when a step failed), polling for state, the X server, the demo workspace
# with fixed window placements, and a drag paced for the drag protocol.
# Sourced after `set -euo pipefail`, with $source the source directory.
work=$(mktemp -d)
pids=()
cleanup() {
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

# A copy of the workspace in $work/ws with the main window at the top left
# and the library window open beside it; extra settings lines may follow.
workspace() {
  cp -r "$source/workspace" "$work/ws"
  rm -f "$work/ws/work.tqp" "$work/ws/quorix.ini" "$work/ws"/*.autosave "$work/ws"/*.lock
  printf '[MainSet]\nLeft=0\nTop=0\nWidth=700\nHeight=560\n[LibSet]\nLeft=720\nTop=0\nWidth=297\nHeight=373\nOpened=1\n%b' \
    "${1:-}" > "$work/ws/quorix.ini"
}

# The X server on a display number of its own, told by the server once it
# listens.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1100x700x24 -nolisten tcp -fbdir "$work" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  poll 100 test -s "$work/display"
  export DISPLAY=":$(head -n1 "$work/display")"
  poll 100 xdpyinfo
}

# drag X1 Y1 X2 Y2: press at the first point, release at the second.
drag() {
  xdotool mousemove "$1" "$2" mousedown 1 mousemove $(($1 + 10)) $(($2 + 10)) sleep 0.1 \
    mousemove $(($3 + 20)) $(($4 + 20)) sleep 0.1 mousemove "$3" "$4" sleep 0.2 \
    mousemove $(($3 + 1)) "$4" sleep 0.2 mouseup 1
}
