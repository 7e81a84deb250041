# Shared by the scripts: where the tree and the build folders are.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build/release"
JOBS=$(nproc 2>/dev/null || echo 2)

# ccache, when the machine has it, makes rebuilds in several checkouts cheap; paths are taken
# relative to the tree so that checkouts share their results.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# configure_and_build DIR [CMAKE ARGS...] [-- TARGETS...] -- configures (once) and builds DIR:
# every target, or only the TARGETS given after "--".
configure_and_build() {
  local dir=$1; shift
  local args=() targets=()
  while (($#)); do
    if [[ $1 == -- ]]; then shift; targets=(--target "$@"); break; fi
    args+=("$1"); shift
  done
  cmake -S "$ROOT" -B "$dir" -G Ninja "${LAUNCHER[@]}" "${args[@]}" >/dev/null
  cmake --build "$dir" --parallel "$JOBS" "${targets[@]}"
}
