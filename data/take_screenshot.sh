#!/bin/sh
# Takes the screenshot that the AppStream metainfo shows: the real quorvex on
# the bundled sample, on a virtual screen, once the result is on screen.
# usage: data/take_screenshot.sh QUORVEX OUTPUT.png
set -eu
quorvex=$(realpath "$1") output=$2
sample=$(cd "$(dirname "$0")/.." && pwd)/samples/nuthatch.bmp
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The window shows the picture's path; a short, steady one reads better.
output=$(realpath -m "$output")
pictures=/tmp/Pictures
mkdir "$pictures"
trap 'rm -rf "$scratch" "$pictures"' EXIT
cp "$sample" "$pictures/"
sample=$pictures/nuthatch.bmp
xvfb-run -a -s "-screen 0 1600x1000x24" sh -eu -c '
  "$1" "$2" &
  pid=$!
  timeout 20 xdotool search --sync --name "^Quorvex v" >/dev/null
  main=$(xdotool search --name "^Quorvex v" | head -1)
  xdotool windowmove "$main" 0 0 windowsize "$main" 1000 620
  sleep 6  # the compression delay, the pass and the repaint
  import -window "$main" "$3"
  kill "$pid"
' sh "$quorvex" "$sample" "$output"
