#!/usr/bin/env bash
# End-to-end checks of qvx optimize (lossless rewriting: pixels, scans,
# markers, files kept, damaged files, in place), of pictures through
# standard input and output, and of qvx compare.
source "$(dirname "$0")/check_support.sh" "$1"
bad() { fail=$((fail + 1)); echo "FAIL $*"; }
# The result's pixels equal the source's, by compare's figures.
same_pixels() {  # same_pixels NAME A B
  "$qvx" compare --json "$2" "$3" >"$tmp/cmp" 2>&1 && grep -q '"max_difference":0,' "$tmp/cmp" ||
    { bad "$1: pixels differ"; cat "$tmp/cmp"; }
}
size() { stat -c %s "$1"; }
# A 16 x 16 PPM with some texture, and JPEG files made from it with the
# standard Huffman tables, so that optimizing has something to gain.
{
  printf 'P6\n16 16\n255\n'
  for ((i = 0; i < 256; i++)); do printf "\\$(printf %03o $((i % 251)))\\$(printf %03o $((i * 7 % 256)))\\$(printf %03o $((255 - i)))"; done
} >"$tmp/src.ppm"
"$qvx" decode -q "$tmp/src.ppm" "$tmp/src.png" || bad "making a PNG"
"$qvx" resize -q "$tmp/src.png" "$tmp/big.png" --resize 400% || bad "making a larger PNG"
"$qvx" compress -q "$tmp/big.png" -o "$tmp/plain.jpg" --no-max-optimization --luma 20 ||
  bad "making a JPEG"
# The same with a comment and an EXIF block (APP1 after SOI, spliced in).
"$qvx" compress -q "$tmp/big.png" -o "$tmp/c.jpg" --no-max-optimization --luma 20 --comment 'a note' ||
  bad "making a JPEG with a comment"
{ printf '\xff\xd8\xff\xe1\x00\x10Exif\x00\x00II*\x00\x08\x00\x00\x00'; tail -c +3 "$tmp/c.jpg"; } >"$tmp/meta.jpg"

# Usage: where the results go must be said, options that need others.
while IFS='|' read -r name args message; do
  # shellcheck disable=SC2086  # the arguments are meant to split
  check "usage-$name" 2 "$qvx" optimize $args "$tmp/plain.jpg"
  grep -qxF "qvx: $message" "$tmp/err" || { bad "usage-$name message"; cat "$tmp/err"; }
done <<CASES
no-target||--dest or --in-place: one of them is required (--dest DIR writes the results into DIR, --in-place replaces the sources)
both-targets|--in-place --dest $tmp/o|--dest: cannot go with --in-place
keep-without-strip|--in-place --keep-exif|--keep-exif: goes with --strip (without it every marker is kept)
both-scans|--in-place --progressive --baseline|--progressive: cannot go with --baseline
restart-range|--in-place --restart 10000|--restart: takes a whole number from 0 to 9999, not '10000'
CASES
check usage-standard-input 2 "$qvx" optimize --in-place -
check usage-no-files 2 "$qvx" optimize --in-place

# Into --dest: smaller, the same pixels, the source untouched; scans,
# restart interval and markers as asked.
cp "$tmp/plain.jpg" "$tmp/plain.orig"
check dest 0 "$qvx" optimize "$tmp/plain.jpg" --dest "$tmp/dst"
cmp -s "$tmp/plain.jpg" "$tmp/plain.orig" || bad "dest: the source changed"
[ "$(size "$tmp/dst/plain.jpg")" -lt "$(size "$tmp/plain.jpg")" ] || bad "dest: not smaller"
same_pixels dest "$tmp/plain.jpg" "$tmp/dst/plain.jpg"
grep -qE "^$tmp/plain.jpg -> $tmp/dst/plain.jpg: $(size "$tmp/plain.jpg") -> $(size "$tmp/dst/plain.jpg") bytes \(-[0-9.]+ %\)$" "$tmp/err" ||
  { bad "dest summary"; cat "$tmp/err"; }
while IFS='|' read -r name args info; do
  rm -rf "$tmp/o"
  # shellcheck disable=SC2086
  check "layout-$name" 0 "$qvx" optimize -q $args --dest "$tmp/o" "$tmp/plain.jpg"
  same_pixels "layout-$name" "$tmp/plain.jpg" "$tmp/o/plain.jpg"
  "$qvx" info "$tmp/o/plain.jpg" | grep -qE "^$info" || { bad "layout-$name: no '$info'"; "$qvx" info "$tmp/o/plain.jpg"; }
done <<CASES
progressive|--progressive|JPEG type: +progressive
restart|--restart 2|Restart interval: +2
CASES
# A progressive source stays progressive, unless --baseline.
"$qvx" optimize -q --progressive --dest "$tmp/prog" "$tmp/plain.jpg"
check progressive-source 0 "$qvx" optimize --dest "$tmp/prog2" "$tmp/prog/plain.jpg"
"$qvx" info "$tmp/prog2/plain.jpg" | grep -qE '^JPEG type: +progressive' || bad "progressive source made baseline"
check baseline 0 "$qvx" optimize --baseline --dest "$tmp/base" "$tmp/prog/plain.jpg"
"$qvx" info "$tmp/base/plain.jpg" | grep -qE '^JPEG type: +baseline' || bad "--baseline kept progressive scans"
same_pixels baseline "$tmp/plain.jpg" "$tmp/base/plain.jpg"

# Markers: all kept by default, none with --strip, the kinds named kept.
while IFS='|' read -r name args exif comment; do
  rm -rf "$tmp/m"
  # shellcheck disable=SC2086
  check "markers-$name" 0 "$qvx" optimize -q $args --dest "$tmp/m" "$tmp/meta.jpg"
  same_pixels "markers-$name" "$tmp/meta.jpg" "$tmp/m/meta.jpg"
  got_exif=no got_comment=no
  grep -qa 'Exif' "$tmp/m/meta.jpg" && got_exif=yes
  grep -qa 'a note' "$tmp/m/meta.jpg" && got_comment=yes
  [ "$got_exif $got_comment" = "$exif $comment" ] ||
    bad "markers-$name: EXIF $got_exif, comment $got_comment; wanted $exif, $comment"
done <<CASES
default||yes|yes
strip|--strip|no|no
keep-exif|--strip --keep-exif|yes|no
keep-comment|--strip --keep-comment|no|yes
CASES

# In place: replaced through a temporary file (none left), mode kept.
mkdir -p "$tmp/in"
cp "$tmp/plain.jpg" "$tmp/in/a.jpg"
chmod 640 "$tmp/in/a.jpg"
check in-place 0 "$qvx" optimize --in-place "$tmp/in/a.jpg"
[ "$(ls -A "$tmp/in")" = a.jpg ] || bad "in-place left $(ls -A "$tmp/in")"
[ "$(stat -c %a "$tmp/in/a.jpg")" = 640 ] || bad "in-place lost the mode"
cmp -s "$tmp/in/a.jpg" "$tmp/dst/plain.jpg" || bad "in-place differs from the --dest result"
# Once more: nothing to gain, the file is not even rewritten.
touch -d '2001-02-03 04:05:06' "$tmp/in/a.jpg"
cp "$tmp/in/a.jpg" "$tmp/a.before"
check not-smaller 0 "$qvx" optimize --in-place "$tmp/in/a.jpg"
grep -qxE "$tmp/in/a.jpg: kept \(optimized file not smaller: [0-9]+ -> [0-9]+ bytes\)" "$tmp/err" ||
  { bad "not-smaller message"; cat "$tmp/err"; }
cmp -s "$tmp/in/a.jpg" "$tmp/a.before" || bad "not-smaller rewrote the file"
[ "$(stat -c %Y "$tmp/in/a.jpg")" = "$(date -d '2001-02-03 04:05:06' +%s)" ] || bad "not-smaller touched the file"
# Into a folder, the source's bytes stand in for a rewrite that is not smaller.
check not-smaller-dest 0 "$qvx" optimize --dest "$tmp/ns" "$tmp/in/a.jpg"
cmp -s "$tmp/ns/a.jpg" "$tmp/a.before" || bad "not-smaller-dest: not the source's bytes"
grep -qF "kept (optimized file not smaller" "$tmp/err" || bad "not-smaller-dest message"
# A read-only file is not replaced.
cp "$tmp/plain.jpg" "$tmp/in/ro.jpg" && chmod 444 "$tmp/in/ro.jpg"
check read-only 2 "$qvx" optimize --in-place "$tmp/in/ro.jpg"
grep -qxF "qvx: $tmp/in/ro.jpg: is read-only (make it writable to optimize it in place)" "$tmp/err" ||
  { bad "read-only message"; cat "$tmp/err"; }
cmp -s "$tmp/in/ro.jpg" "$tmp/plain.jpg" || bad "read-only file changed"

# Damaged and foreign files fail with their reason, nothing written; the
# other files of the run are still optimized.
head -c $(($(size "$tmp/plain.jpg") * 3 / 4)) "$tmp/plain.jpg" >"$tmp/in/cut.jpg"
cp "$tmp/in/cut.jpg" "$tmp/cut.before"
cp "$tmp/src.png" "$tmp/in/png.jpg"
cp "$tmp/plain.jpg" "$tmp/in/good.jpg"
check damaged 1 "$qvx" optimize --dest "$tmp/d" "$tmp/in/cut.jpg" "$tmp/in/png.jpg" "$tmp/in/good.jpg"
grep -qxF "qvx: $tmp/in/cut.jpg: Premature end of JPEG file: the file is damaged and is left as it is (qvx compress rewrites what can be read)" "$tmp/err" ||
  { bad "damaged message"; cat "$tmp/err"; }
grep -qxF "qvx: $tmp/in/png.jpg: Not a JPEG file (optimize rewrites JPEG files only; qvx compress turns other pictures into JPEG)" "$tmp/err" ||
  { bad "not-a-JPEG message"; cat "$tmp/err"; }
grep -qxF "qvx: 2 of 3 files failed" "$tmp/err" || { bad "failure count"; cat "$tmp/err"; }
[ "$(ls -A "$tmp/d")" = good.jpg ] || bad "damaged: results $(ls -A "$tmp/d")"
check damaged-in-place 1 "$qvx" optimize --in-place "$tmp/in/cut.jpg"
cmp -s "$tmp/in/cut.jpg" "$tmp/cut.before" || bad "damaged file changed"

# A frame above the picture limit is refused from its header: 20000 x 20000
# written into the SOF0 segment of a small file.
cp "$tmp/plain.jpg" "$tmp/in/huge.jpg"
sof=2
while read -r ff code high low < <(od -An -tx1 -j "$sof" -N 4 "$tmp/in/huge.jpg") &&
  [ "$ff" = ff ] && [ "$code" != c0 ]; do
  sof=$((sof + 2 + 0x$high$low))
done
printf '\x4e\x20\x4e\x20' | dd of="$tmp/in/huge.jpg" bs=1 seek=$((sof + 5)) conv=notrunc status=none
cp "$tmp/in/huge.jpg" "$tmp/huge.before"
check too-large 1 "$qvx" optimize --in-place "$tmp/in/huge.jpg"
grep -qF "qvx: $tmp/in/huge.jpg: " "$tmp/err" && grep -qiF "too large" "$tmp/err" ||
  { bad "too-large message"; cat "$tmp/err"; }
cmp -s "$tmp/in/huge.jpg" "$tmp/huge.before" || bad "too-large file changed"

# Runs that would lose a file are refused before they start.
mkdir -p "$tmp/x" "$tmp/y"
cp "$tmp/plain.jpg" "$tmp/x/a.jpg" && cp "$tmp/meta.jpg" "$tmp/y/a.jpg"
check same-result 2 "$qvx" optimize --dest "$tmp/z" "$tmp/x/a.jpg" "$tmp/y/a.jpg"
grep -qxF "qvx: $tmp/z/a.jpg: the results of $tmp/x/a.jpg and $tmp/y/a.jpg would land on the same file (optimize them into separate --dest folders)" "$tmp/err" ||
  { bad "same-result message"; cat "$tmp/err"; }
[ -e "$tmp/z" ] && bad "same-result made the destination folder"
printf x >"$tmp/file"
check dest-not-folder 2 "$qvx" optimize --dest "$tmp/file" "$tmp/x/a.jpg"
grep -qxF "qvx: $tmp/file: is not a folder (--dest names the folder the results go to)" "$tmp/err" ||
  { bad "dest-not-folder message"; cat "$tmp/err"; }
check own-source 2 "$qvx" optimize --dest "$tmp/x" "$tmp/x/a.jpg"
grep -qxF "qvx: $tmp/x/a.jpg: would replace its own source (--in-place replaces the sources)" "$tmp/err" ||
  { bad "own-source message"; cat "$tmp/err"; }
check other-source 2 "$qvx" optimize --dest "$tmp/x" "$tmp/y/a.jpg" "$tmp/x/a.jpg"
check twice 2 "$qvx" optimize --in-place "$tmp/x/a.jpg" "$tmp/x/../x/a.jpg"
cmp -s "$tmp/x/a.jpg" "$tmp/plain.jpg" || bad "a refused run changed a source"

# -j: every file, the summary lines in the files' order.
mkdir -p "$tmp/many"
for n in 1 2 3 4 5; do cp "$tmp/plain.jpg" "$tmp/many/$n.jpg"; done
check jobs 0 "$qvx" optimize -j 3 --in-place "$tmp/many/"{1,2,3,4,5}.jpg
[ "$(grep -c ' bytes (-' "$tmp/err")" = 6 ] || { bad "jobs: summary lines"; cat "$tmp/err"; }
[ "$(head -5 "$tmp/err" | cut -d: -f1 | tr '\n' ' ')" = "$(printf "$tmp/many/%s.jpg " 1 2 3 4 5)" ] ||
  { bad "jobs: order"; cat "$tmp/err"; }
for n in 1 2 3 4 5; do cmp -s "$tmp/many/$n.jpg" "$tmp/dst/plain.jpg" || bad "jobs: file $n"; done

# Standard streams: decode writes a PNG to standard output, compress reads
# any picture from standard input, told by its content.
check decode-stdout 0 "$qvx" decode "$tmp/plain.jpg" -
"$qvx" decode -q "$tmp/plain.jpg" "$tmp/plain.png"
cmp -s "$tmp/out" "$tmp/plain.png" || bad "decode to standard output differs from the file"
grep -qxF "$tmp/plain.jpg -> - (64 x 64, 24 bits)" "$tmp/err" || { bad "decode-stdout summary"; cat "$tmp/err"; }
"$qvx" decode -q "$tmp/src.ppm" "$tmp/src.bmp"
for kind in ppm png bmp; do
  "$qvx" compress -q "$tmp/src.$kind" -o "$tmp/file.jpg"
  check "compress-stdin-$kind" 0 "$qvx" compress -q - -o "$tmp/stdin.jpg" <"$tmp/src.$kind"
  cmp -s "$tmp/stdin.jpg" "$tmp/file.jpg" || bad "compress from standard input ($kind) differs"
done
check compress-stdin-empty 1 "$qvx" compress - -o "$tmp/empty.jpg" </dev/null
grep -qxF "qvx: -: Standard input is empty" "$tmp/err" || { bad "empty standard input"; cat "$tmp/err"; }

# compare: the figures, as text and JSON, and pictures that cannot be compared.
check compare-same 0 "$qvx" compare "$tmp/src.ppm" "$tmp/src.png"
grep -qxF "Max difference:  0" "$tmp/out" && grep -qxF "PSNR Y:          inf dB (identical)" "$tmp/out" ||
  { bad "compare-same text"; cat "$tmp/out"; }
check compare-jpeg 0 "$qvx" compare --json "$tmp/big.png" "$tmp/plain.jpg"
grep -qE '^\{"first":".*big.png","second":".*plain.jpg","width":64,"height":64,"psnr_y":[0-9.]+,"psnr_rgb":[0-9.]+,"ssim":0\.[0-9]{6},"max_difference":[1-9][0-9]*,"identical":false,"error":null\}$' "$tmp/out" ||
  { bad "compare-jpeg JSON"; cat "$tmp/out"; }
"$qvx" resize -q "$tmp/src.png" "$tmp/small.png" --resize 8x8
check compare-sizes 2 "$qvx" compare "$tmp/src.png" "$tmp/small.png"
grep -qxF "qvx: $tmp/small.png: is 8 x 8, $tmp/src.png is 16 x 16 (compare takes two pictures of the same size)" "$tmp/err" ||
  { bad "compare-sizes message"; cat "$tmp/err"; }
check compare-missing 1 "$qvx" compare "$tmp/src.png" "$tmp/nothing.png"
check compare-stdin 0 "$qvx" compare - "$tmp/src.ppm" <"$tmp/src.png"
check compare-two-stdin 2 "$qvx" compare - -
finish
