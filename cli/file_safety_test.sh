#!/usr/bin/env bash
# End-to-end checks that qvx never loses or damages a user's files: what a
# result may replace, what a replaced file keeps, long names, stop signals
# and a destination folder inside the folder being walked.
source "$(dirname "$0")/check_support.sh" "$1"
bad() { fail=$((fail + 1)); echo "FAIL $*"; }
# A 2 x 2 24-bit bitmap, bottom-up.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00' >"$tmp/a.bmp"
printf '[ Main ]\r\nLumCompressionLevel=30\r\n' >"$tmp/web.jcp"
"$qvx" compress -q "$tmp/a.bmp" -o "$tmp/a.jpg" || bad "making a JPEG"
"$qvx" decode -q "$tmp/a.bmp" "$tmp/a.png" || bad "making a PNG"

# A batch result never replaces another source of the run, whatever the options.
s="$tmp/sources"
mkdir -p "$s"
cp "$tmp/a.jpg" "$s/a.jpg"
cp "$tmp/a.jpg" "$s/web_a.jpg"
printf 'second source' >>"$s/web_a.jpg"
cp "$s/web_a.jpg" "$tmp/web_a.orig"
for extra in "" "--overwrite" "--overwrite -j 2"; do
  # shellcheck disable=SC2086
  check "batch-other-source[$extra]" 2 "$qvx" batch $extra --prefix web_ --profile "$tmp/web.jcp" "$s"
  grep -qxF "qvx: $s/web_a.jpg: the result of $s/a.jpg would replace another source of this run (give --dest, another prefix or another suffix)" "$tmp/err" \
    || { bad "other-source message [$extra]"; cat "$tmp/err"; }
  cmp -s "$s/web_a.jpg" "$tmp/web_a.orig" || bad "batch [$extra] replaced another source"
done
# --overwrite still replaces an earlier result that is no source of this run.
mkdir -p "$s/out"
printf 'an earlier result' >"$s/out/a.jpg"
check batch-earlier-result-refused 2 "$qvx" batch --profile "$tmp/web.jcp" --dest "$s/out" "$s/a.jpg"
check batch-earlier-result-replaced 0 "$qvx" batch -q --overwrite --profile "$tmp/web.jcp" --dest "$s/out" "$s/a.jpg"
head -c 2 "$s/out/a.jpg" | od -An -tx1 | grep -q 'ff d8' || bad "--overwrite did not replace the earlier result"

# decode, resize and prefilter follow compress's rule: never their own
# source, a read-only file or a file that is not what they write, unless
# --overwrite; a file of their own kind is replaced.
p="$tmp/pixels"
mkdir -p "$p"
while IFS='|' read -r name target content why; do
  for command in decode resize prefilter; do
    args=()
    [ "$command" = resize ] && args=(--resize 4x4)
    [ "$command" = prefilter ] && args=(--filter smoothing:50)
    cp "$tmp/a.bmp" "$p/src.bmp"
    [ "$content" = source ] || rm -f "$p/$target"
    [ "$content" = none ] || [ "$content" = source ] || cp "$tmp/$content" "$p/$target"
    [ "$name" = read-only ] && chmod 444 "$p/$target"
    [ -e "$p/$target" ] && cp "$p/$target" "$tmp/before"
    if [ -n "$why" ]; then
      check "$command-$name" 2 "$qvx" "$command" "$p/src.bmp" "$p/$target" "${args[@]}"
      [ "$(wc -l <"$tmp/err")" = 1 ] && grep -qxF "qvx: $p/$target: $why" "$tmp/err" \
        || { bad "$command-$name message"; cat "$tmp/err"; }
      cmp -s "$p/$target" "$tmp/before" || bad "$command-$name changed the file"
      check "$command-$name-overwrite" 0 "$qvx" "$command" -q --overwrite "$p/src.bmp" "$p/$target" "${args[@]}"
    else
      check "$command-$name" 0 "$qvx" "$command" -q "$p/src.bmp" "$p/$target" "${args[@]}"
    fi
    check "$command-$name-result" 0 "$qvx" info "$p/$target"
    grep -q 'Bits per pixel: *24' "$tmp/out" || bad "$command-$name wrote no picture"
  done
done <<CASES
own-source|src.bmp|source|would replace its own source (--overwrite allows it)
png-name-bmp-content|t.png|a.bmp|would replace a file that is not a PNG (--overwrite allows it)
bmp-name-png-content|t.bmp|a.png|would replace a file that is not a BMP (--overwrite allows it)
jpeg-content|t.bmp|a.jpg|would replace a file that is not a BMP (--overwrite allows it)
read-only|t.png|a.png|is read-only (--overwrite replaces it)
same-kind-png|t.png|a.png|
same-kind-bmp|t.bmp|a.bmp|
new-file|t.bmp|none|
CASES

# A read-only target of compress and batch is refused unless --overwrite.
r="$tmp/readonly"
mkdir -p "$r"
cp "$tmp/a.jpg" "$r/a.jpg" && chmod 444 "$r/a.jpg" && cp "$r/a.jpg" "$tmp/before"
check compress-read-only 2 "$qvx" compress "$tmp/a.bmp" -o "$r/a.jpg"
grep -qxF "qvx: $r/a.jpg: is read-only (--overwrite replaces it)" "$tmp/err" || { bad "compress read-only message"; cat "$tmp/err"; }
cmp -s "$r/a.jpg" "$tmp/before" || bad "compress replaced a read-only file"
check batch-read-only 2 "$qvx" batch --profile "$tmp/web.jcp" --dest "$r" "$tmp/a.bmp"
grep -qxF "qvx: $r/a.jpg: is read-only (--overwrite replaces it)" "$tmp/err" || { bad "batch read-only message"; cat "$tmp/err"; }
cmp -s "$r/a.jpg" "$tmp/before" || bad "batch replaced a read-only file"
check compress-read-only-overwrite 0 "$qvx" compress -q --overwrite --luma 90 "$tmp/a.bmp" -o "$r/a.jpg"
cmp -s "$r/a.jpg" "$tmp/before" && bad "compress --overwrite left the read-only file"
[ "$(stat -c %a "$r/a.jpg")" = 444 ] || bad "a replaced read-only file lost its mode"

# A replaced file keeps every mode bit, and its owner and group where the process may.
m="$tmp/modes"
mkdir -p "$m"
for mode in 2750 4755 1644 6640; do
  cp "$tmp/a.jpg" "$m/t.jpg" && chmod "$mode" "$m/t.jpg"
  check "mode-$mode" 0 "$qvx" compress -q --luma 90 "$tmp/a.bmp" -o "$m/t.jpg"
  [ "$(stat -c %a "$m/t.jpg")" = "$mode" ] || bad "mode $mode became $(stat -c %a "$m/t.jpg")"
  chmod 644 "$m/t.jpg"
done
if [ "$(id -u)" = 0 ]; then
  cp "$tmp/a.jpg" "$m/owned.jpg" && chown 4321:8765 "$m/owned.jpg" && chmod 2640 "$m/owned.jpg"
  check owner-kept 0 "$qvx" compress -q --luma 90 "$tmp/a.bmp" -o "$m/owned.jpg"
  [ "$(stat -c %u:%g:%a "$m/owned.jpg")" = 4321:8765:2640 ] || bad "owner not kept: $(stat -c %u:%g:%a "$m/owned.jpg")"
else
  echo "skipped: owner and group (not root)"
fi

# Names of up to 255 bytes are written (the temporary name beside them fits).
l="$tmp/long"
mkdir -p "$l"
long=$(printf 'n%.0s' $(seq 251))
check long-compress 0 "$qvx" compress -q "$tmp/a.bmp" -o "$l/$long.jpg"
check long-compress-again 0 "$qvx" compress -q "$tmp/a.bmp" -o "$l/$long.jpg"
check long-decode 0 "$qvx" decode -q "$tmp/a.bmp" "$l/$long.bmp"
cp "$tmp/a.bmp" "$l/$long.bmp"
check long-batch 0 "$qvx" batch -q --profile "$tmp/web.jcp" --dest "$l/out" "$l/$long.bmp"
[ -e "$l/out/$long.jpg" ] || bad "batch of a 255-byte name"
[ "$(find "$l" -name '.*' -type f | wc -l)" = 0 ] || bad "temporary files left beside long names"

# A stop signal while files are written leaves no temporary file, and qvx
# ends by that signal. The signal is sent once a temporary (hidden) file is seen.
g="$tmp/signal"
mkdir -p "$g/in"
"$qvx" resize -q "$tmp/a.bmp" "$g/big.bmp" --resize 4000x3000 --fidelity 0 || bad "making a large picture"
for i in 1 2 3 4 5 6; do cp "$g/big.bmp" "$g/in/p$i.bmp"; done
for run in decode batch; do
  caught=no
  for attempt in 1 2 3 4 5; do
    rm -rf "$g/out" && mkdir -p "$g/out"
    if [ $run = decode ]; then
      "$qvx" decode -q "$g/big.bmp" "$g/out/big.bmp" 2>/dev/null &
    else
      "$qvx" batch -q -j 2 --profile "$tmp/web.jcp" --dest "$g/out" "$g/in" 2>/dev/null &
    fi
    pid=$!
    while kill -0 $pid 2>/dev/null; do
      if compgen -G "$g/out/.[!.]*" >/dev/null; then kill -TERM $pid; caught=yes; break; fi
    done
    wait $pid
    status=$?
    [ $caught = yes ] && break
  done
  if [ $caught = yes ]; then
    [ $status = 143 ] || bad "$run stopped by SIGTERM ended with status $status"
    left=$(find "$g/out" -name '.*' -type f)
    [ -z "$left" ] && pass=$((pass + 1)) || bad "$run left temporary files: $left"
  else
    echo "skipped: no temporary file seen while $run ran"
  fi
done

# -r with --dest inside the folder walked: the results are never taken for
# sources, on this run or the next.
d="$tmp/dest"
mkdir -p "$d/in/sub"
cp "$tmp/a.bmp" "$d/in/one.bmp"
cp "$tmp/a.bmp" "$d/in/sub/two.bmp"
for round in 1 2; do
  check "dest-inside-$round" 0 "$qvx" batch -r --profile "$tmp/web.jcp" --dest "$d/in/out" "$d/in"
  grep -qxF "qvx: 2 files processed in" <(sed 's/ in .*/ in/' "$tmp/err") || { bad "dest inside, round $round"; cat "$tmp/err"; }
done
[ ! -e "$d/in/out/out" ] || bad "results were compressed again"

finish
