# Environment shared by ./run and ./test: headless Qt and a private runtime dir.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
  export XDG_RUNTIME_DIR="$(mktemp -d /tmp/quorix-runtime.XXXXXX)"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
# A compiler cache where there is one: rebuilds after small changes, and
# builds of another checkout on the same machine, reuse what was compiled.
# Paths are taken relative to the checkout so that they match across clones.
if command -v ccache >/dev/null 2>&1 && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
  export CCACHE_NOHASHDIR=1
fi
