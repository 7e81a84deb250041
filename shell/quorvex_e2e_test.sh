#!/bin/sh
# The desktop program on a real X server without a window manager: it starts
# with a picture, a second start hands another picture over and ends at once,
# the picture is compressed in the background and Ctrl+S saves it through
# the Save As dialog as a JPEG file, a screenshot of the result is kept
# for a person to look at, and Batch Processing (Ctrl+M) compresses two
# pictures chosen in its open dialog with a profile the settings name.
# usage: quorvex_e2e_test.sh QUORVEX PICTURE SECOND_PICTURE SHOTS_DIR
set -eu
quorvex=$1 picture=$2 second=$3 shots=$4
mkdir -p "$shots"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The batch step's pictures and profile; the settings choose the profile.
mkdir -p "$scratch/batch" "$XDG_CONFIG_HOME/Tallowmere"
cp "$picture" "$scratch/batch/one.bmp"
cp "$second" "$scratch/batch/two.bmp"
"$(dirname "$quorvex")/../cli/qvx" profile save "$scratch/web.jcp" --luma 40 --chroma 30 -q
printf "[General]\nBatchProfile=%s\n" "$scratch/web.jcp" >"$XDG_CONFIG_HOME/Tallowmere/QVX.ini"

exec xvfb-run -a -s "-screen 0 1280x900x24" sh -eu -c '
  quorvex=$1 picture=$2 second=$3 shots=$4 saved="$5/saved result.jpg"
  "$quorvex" "$picture" &
  pid=$!
  # The main window is mapped once its title shows up.
  timeout 20 xdotool search --sync --name "Quorvex v4.7" >/dev/null
  # A second start with a file hands it over and ends with success.
  timeout 10 "$quorvex" "$second"
  main=$(xdotool search --name "Quorvex v4.7" | head -1)
  xdotool windowfocus --sync "$main"
  # Save is enabled once a result exists; until then Ctrl+S does nothing.
  tries=0
  until xdotool search --name "^Save As\$" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 60 ]; then echo "no Save As dialog after Ctrl+S" >&2; exit 1; fi
    xdotool key ctrl+s
    sleep 0.5
  done
  dialog=$(xdotool search --name "^Save As\$" | head -1)
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type "$saved"
  xdotool key Return
  tries=0
  until [ -s "$saved" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 40 ]; then echo "the result was not saved" >&2; exit 1; fi
    sleep 0.5
  done
  # A JPEG stream: it starts with SOI and ends with EOI.
  [ "$(od -An -tx1 -N2 "$saved" | tr -d " ")" = ffd8 ]
  [ "$(tail -c 2 "$saved" | od -An -tx1 | tr -d " ")" = ffd9 ]
  if command -v import >/dev/null 2>&1; then
    # The closed dialog leaves a frame behind until the windows repaint.
    sleep 1
    import -window root "$shots/quorvex_e2e.png"
  fi
  # Batch Processing: go to the folder, choose both pictures, accept the options.
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+m
  timeout 10 xdotool search --sync --name "^Select multiple images" >/dev/null
  dialog=$(xdotool search --name "^Select multiple images" | head -1)
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type "$5/batch/"
  xdotool key Return
  sleep 0.5
  xdotool type "\"one.bmp\" \"two.bmp\""
  xdotool key Return
  timeout 10 xdotool search --sync --name "^Batch Options\$" >/dev/null
  options=$(xdotool search --name "^Batch Options\$" | head -1)
  xdotool windowfocus --sync "$options"
  xdotool key Return
  # The results sit beside their sources under the same names: the overwrite
  # question comes, and Yes is its default button.
  sleep 1
  xdotool key Return
  tries=0
  until [ -s "$5/batch/one.jpg" ] && [ -s "$5/batch/two.jpg" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 60 ]; then
      echo "the batch wrote no results" >&2
      ! command -v import >/dev/null 2>&1 || import -window root "$shots/quorvex_e2e_batch.png"
      exit 1
    fi
    sleep 0.5
  done
  sleep 1  # the results are complete once the run has ended
  for result in "$5/batch/one.jpg" "$5/batch/two.jpg"; do
    [ "$(od -An -tx1 -N2 "$result" | tr -d " ")" = ffd8 ]
    [ "$(tail -c 2 "$result" | od -An -tx1 | tr -d " ")" = ffd9 ]
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' sh "$quorvex" "$picture" "$second" "$shots" "$scratch"
