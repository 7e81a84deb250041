#!/bin/sh
# The desktop program on a real X server without a window manager: it starts
# with a picture, a second start hands another picture over and ends at once,
# and a screenshot of the result is kept for a person to look at.
# usage: quorvex_e2e_test.sh QUORVEX PICTURE SECOND_PICTURE SHOTS_DIR
set -eu
quorvex=$1 picture=$2 second=$3 shots=$4
mkdir -p "$shots"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

exec xvfb-run -a -s "-screen 0 1280x900x24" sh -eu -c '
  quorvex=$1 picture=$2 second=$3 shots=$4
  "$quorvex" "$picture" &
  pid=$!
  # The main window is mapped once its title shows up.
  timeout 20 xdotool search --sync --name "Quorvex v4.7" >/dev/null
  # A second start with a file hands it over and ends with success.
  timeout 10 "$quorvex" "$second"
  if command -v import >/dev/null 2>&1; then
    timeout 5 xdotool search --sync --name "Quorvex v4.7" >/dev/null
    import -window root "$shots/quorvex_e2e.png"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' sh "$quorvex" "$picture" "$second" "$shots"
