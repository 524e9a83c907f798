# Environment shared by ./run and ./test: headless Qt and a private runtime dir.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
  export XDG_RUNTIME_DIR="$(mktemp -d /tmp/quorix-runtime.XXXXXX)"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
