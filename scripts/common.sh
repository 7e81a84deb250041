# Shared by the scripts: where the tree and the build folders are.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build/release"
JOBS=$(nproc 2>/dev/null || echo 2)

# configure_and_build DIR [CMAKE ARGS...] -- configures (once) and builds DIR.
configure_and_build() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$JOBS"
}
