#!/bin/sh
# The desktop program on a real X server without a window manager: it starts
# with a picture, a second start hands another picture over and ends at once,
# the picture is compressed in the background and Ctrl+S saves it through
# the Save As dialog as a JPEG file, a screenshot of the result is kept
# for a person to look at; then a rectangle is drawn on the result with the
# mouse, Selective compression is chosen from the Options menu, the selected
# area's luma level is set to its finest, and Save As (F12) writes a file
# whose quantization tables are those of selective compression with that
# level; and Batch Processing (Ctrl+M) compresses two pictures chosen in its
# open dialog with a profile the settings name.
# usage: quorvex_e2e_test.sh QUORVEX PICTURE SECOND_PICTURE SHOTS_DIR
set -eu
quorvex=$1 picture=$2 second=$3 shots=$4
mkdir -p "$shots"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
# The program must show its windows on the X server, whatever the caller's
# platform for the other window tests is.
unset QT_QPA_PLATFORM
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The batch step's pictures and profile; the settings choose the profile.
mkdir -p "$scratch/batch" "$XDG_CONFIG_HOME/Tallowmere"
cp "$picture" "$scratch/batch/one.bmp"
cp "$second" "$scratch/batch/two.bmp"
qvx="$(dirname "$quorvex")/../cli/qvx"
"$qvx" profile save "$scratch/web.jcp" --luma 40 --chroma 30 -q
# The shortest compression delay: a change is compressed a tenth of a
# second after it.
printf "[General]\nBatchProfile=%s\nComprDelay=100\n" "$scratch/web.jcp" \
  >"$XDG_CONFIG_HOME/Tallowmere/QVX.ini"
# What the selection step's file is compared with: the same picture from
# the command line, selective with the selected area's levels 1 (luma) and
# 51, once with a real area and once with an area too small to select a
# block.
"$qvx" compress "$picture" -o "$scratch/selective_expected.jpg" -q \
  --select rect:100,100,300,300 --sel-levels 1,51
"$qvx" compress "$picture" -o "$scratch/selective_empty.jpg" -q \
  --select rect:0,0,1,1 --sel-levels 1,51

exec xvfb-run -a -s "-screen 0 1280x900x24" sh -eu -c '
  quorvex=$1 picture=$2 second=$3 shots=$4 saved="$5/saved result.jpg"
  qvx="$(dirname "$quorvex")/../cli/qvx"
  # The quantization tables (DQT segments) of a JPEG file, one per line.
  tables() {
    od -An -tu1 -v "$1" | awk "{ for (i = 1; i <= NF; i++) b[n++] = \$i }
      END { i = 2
        while (i + 3 < n && b[i] == 255) {
          m = b[i + 1]; len = b[i + 2] * 256 + b[i + 3]
          if (m == 218) break
          if (m == 219) { s = \"\"; for (j = i; j < i + 2 + len; j++) s = s \" \" b[j]; print s }
          i += 2 + len
        } }"
  }
  "$quorvex" "$picture" &
  pid=$!
  # A failed or timed-out step must not leave the program running.
  trap "kill $pid 2>/dev/null || true" EXIT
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
  # Selections: Selective compression (Options, Selective) chooses the
  # selection tool too; a rectangle is dragged on the result view of the
  # saved document, the front one. Its views are filled by the picture, so
  # points well inside them lie on it.
  xdotool windowfocus --sync "$main"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool key alt+o
  sleep 0.3
  xdotool key s
  sleep 0.3
  xdotool mousemove $((X + 560)) $((Y + 130)) mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $((X + 560 + step * 20)) $((Y + 130 + step * 15))
    sleep 0.05
  done
  xdotool mouseup 1
  # The selected area finest: its tab on the Compression toolbar, a click on
  # the luma slider for the focus, and Home.
  xdotool mousemove $((X + 27)) $((Y + HEIGHT - 66)) click 1
  sleep 0.3
  xdotool mousemove $((X + 224)) $((Y + HEIGHT - 144)) click 1
  xdotool key Home
  sleep 1
  if command -v import >/dev/null 2>&1; then
    import -window root "$shots/quorvex_e2e_selection.png"
  fi
  # Save As waits for the new result.
  selective="$5/selective.jpg"
  tries=0
  until xdotool search --name "^Save As\$" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 60 ]; then echo "no Save As dialog after F12" >&2; exit 1; fi
    xdotool key F12
    sleep 0.5
  done
  dialog=$(xdotool search --name "^Save As\$" | head -1)
  xdotool windowfocus --sync "$dialog"
  xdotool key ctrl+a
  xdotool type "$selective"
  xdotool key Return
  tries=0
  until [ -s "$selective" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 40 ]; then echo "the selective result was not saved" >&2; exit 1; fi
    sleep 0.5
  done
  sleep 0.5
  "$qvx" info "$selective" | grep -q "^Width: *800\$"
  # Selective compression with the finest selected luma level wrote its
  # tables, which the plain result had not.
  if [ "$(tables "$selective")" != "$(tables "$5/selective_expected.jpg")" ]; then
    echo "the saved file does not carry the selective tables" >&2; exit 1
  fi
  [ "$(tables "$saved")" != "$(tables "$selective")" ]
  # The drawn area kept its detail: more than with no area selected.
  if [ "$(wc -c <"$selective")" -le "$(wc -c <"$5/selective_empty.jpg")" ]; then
    echo "the drawn selection did not reach the file" >&2; exit 1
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
