#!/usr/bin/env bash
# End-to-end checks of what qvx keeps and reports: picture metadata, ICC
# profiles against the result's colour space, size ceilings, the JSON
# facts, damaged inputs under --strict, and info.
source "$(dirname "$0")/check_support.sh" "$1"
expect() {  # expect NAME CONDITION... : counts a failed condition
  local name=$1; shift
  if "$@"; then pass=$((pass + 1)); else
    fail=$((fail + 1)); echo "FAIL $name"; cat "$tmp/out" "$tmp/err"; fi
}
has_python() { command -v python3 >/dev/null; }
# One marker segment: its code (two hex digits) and the data in FILE.
segment() {
  local length=$(($(wc -c <"$2") + 2))
  printf "\xff\x$1\x$(printf %02x $((length >> 8)))\x$(printf %02x $((length & 255)))"
  cat "$2"
}
# A JPEG file with segments put in front of everything after SOI.
with_segments() {  # with_segments SOURCE RESULT SEGMENT_FILES...
  local source=$1 result=$2; shift 2
  { printf '\xff\xd8'; cat "$@"; tail -c +3 "$source"; } >"$result"
}
count() { grep -c -a -F "$1" "$2" || true; }

# A 2 x 2 24-bit bitmap, bottom-up, enlarged into a smooth picture.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00' >"$tmp/a.bmp"
check fixture-picture 0 "$qvx" resize -q "$tmp/a.bmp" "$tmp/big.bmp" --resize 256x192
check fixture-texture 0 "$qvx" prefilter -q "$tmp/big.bmp" "$tmp/busy.bmp" --filter unsharp:100:9
check fixture-jpeg 0 "$qvx" compress -q "$tmp/busy.bmp" -o "$tmp/src.jpg" --luma 20

# --- EXIF, XMP and IPTC, kept in their order or all dropped ---------------
printf 'Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0' >"$tmp/exif.dat"
printf 'http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x="adobe:ns:meta/"/>' >"$tmp/xmp.dat"
printf 'http://ns.adobe.com/xmp/extension/\0%s\0\0\0\x05\0\0\0\0<x/>' \
  0123456789ABCDEF0123456789ABCDEF >"$tmp/xmpext.dat"
printf 'Photoshop 3.0\x008BIM\x04\x04\0\0\0\0\0\x05\x1c\x02\x05\0\0' >"$tmp/iptc.dat"
segment e1 "$tmp/exif.dat" >"$tmp/exif.seg"
segment e1 "$tmp/xmp.dat" >"$tmp/xmp.seg"
segment e1 "$tmp/xmpext.dat" >"$tmp/xmpext.seg"
segment ed "$tmp/iptc.dat" >"$tmp/iptc.seg"
with_segments "$tmp/src.jpg" "$tmp/meta.jpg" "$tmp/exif.seg" "$tmp/iptc.seg" "$tmp/xmp.seg" \
  "$tmp/xmpext.seg"
check keep-exif 0 "$qvx" compress -q "$tmp/meta.jpg" -o "$tmp/kept.jpg" --keep-exif
# The kept segments, in the source's order, byte for byte.
if has_python; then
  expect keep-exif-order python3 - "$tmp/kept.jpg" "$tmp"/exif.seg "$tmp"/iptc.seg "$tmp"/xmp.seg \
    "$tmp"/xmpext.seg <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
want = b"".join(open(f, "rb").read() for f in sys.argv[2:])
sys.exit(0 if data[2:2 + len(want)] == want else 1)
PY
fi
expect keep-exif-all [ "$(count 'Exif' "$tmp/kept.jpg")$(count 'xap/1.0' "$tmp/kept.jpg")$(count 'xmp/extension' "$tmp/kept.jpg")$(count 'Photoshop 3.0' "$tmp/kept.jpg")" = 1111 ]
check strip-exif 0 "$qvx" compress -q "$tmp/meta.jpg" -o "$tmp/stripped.jpg" --strip-exif
expect strip-exif-all [ "$(count 'Exif' "$tmp/stripped.jpg")$(count 'ns.adobe.com' "$tmp/stripped.jpg")$(count 'Photoshop 3.0' "$tmp/stripped.jpg")" = 000 ]

# --- an ICC profile of another colour space is not kept ---------------------
icc_segment() {  # icc_segment SPACE FILE: a 132-byte profile for SPACE
  { printf 'ICC_PROFILE\0\x01\x01\0\0\0\x84\0\0\0\0\x02\x10\0\0mntr%s' "$1"
    printf 'XYZ \0\0\0\0\0\0\0\0\0\0\0\0acsp'; head -c 92 /dev/zero; } >"$tmp/icc.dat"
  segment e2 "$tmp/icc.dat" >"$2"
}
icc_segment CMYK "$tmp/cmyk.seg"
with_segments "$tmp/src.jpg" "$tmp/cmyk.jpg" "$tmp/cmyk.seg"
check icc-cmyk 0 "$qvx" compress "$tmp/cmyk.jpg" -o "$tmp/cmyk-out.jpg" --keep-icc
expect icc-cmyk-warning grep -q 'qvx: warning: .*cmyk.jpg: .*ICC profile is made for CMYK and the result is RGB' "$tmp/err"
expect icc-cmyk-dropped [ "$(count ICC_PROFILE "$tmp/cmyk-out.jpg")" = 0 ]
icc_segment 'RGB ' "$tmp/rgb.seg"
with_segments "$tmp/src.jpg" "$tmp/rgb.jpg" "$tmp/rgb.seg"
check icc-rgb 0 "$qvx" compress "$tmp/rgb.jpg" -o "$tmp/rgb-out.jpg" --keep-icc
expect icc-rgb-kept [ "$(count ICC_PROFILE "$tmp/rgb-out.jpg")" = 1 ]
check icc-rgb-gray 0 "$qvx" compress "$tmp/rgb.jpg" -o "$tmp/gray-out.jpg" --keep-icc --gray
expect icc-rgb-gray-warning grep -q 'rgb.jpg: .*made for RGB and the result is GRAY' "$tmp/err"
expect icc-rgb-gray-dropped [ "$(count ICC_PROFILE "$tmp/gray-out.jpg")" = 0 ]

# --- a target size is a ceiling -------------------------------------------
for target in 3000 4500 6000 8000 11000 15000 20000 26000; do
  check "target-$target" 0 "$qvx" compress "$tmp/busy.bmp" -o "$tmp/t.jpg" --overwrite --target-size "$target"
  size=$(wc -c <"$tmp/t.jpg")
  expect "target-$target-ceiling ($size bytes)" [ "$size" -le "$target" ]
  expect "target-$target-level" grep -q "target $target bytes, level [0-9]" "$tmp/err"
done
check target-json 0 "$qvx" compress -q --json "$tmp/busy.bmp" -o "$tmp/t.jpg" --overwrite --target-size 9000
expect target-json-level grep -q '"luma_level":[0-9]' "$tmp/out"
rm -f "$tmp/t.jpg"
check target-unreachable 1 "$qvx" compress "$tmp/busy.bmp" -o "$tmp/t.jpg" --target-size 200
expect target-unreachable-message grep -q 'busy.bmp: Even the lowest levels (100) give [0-9]* bytes, more than the target size of 200 bytes' "$tmp/err"
expect target-unreachable-no-file [ ! -e "$tmp/t.jpg" ]

# --- the JSON facts ---------------------------------------------------------
# Nothing written (the folder is gone): no output size.
check json-not-written 1 "$qvx" compress -q --json "$tmp/busy.bmp" -o "$tmp/gone/r.jpg"
expect json-not-written-null grep -q '"output_bytes":null,' "$tmp/out"
expect json-not-written-error grep -q '"error":"' "$tmp/out"
# A kept source: the ratio is that of the bytes kept.
check json-skip 0 "$qvx" compress -q --json "$tmp/src.jpg" -o "$tmp/skip.jpg" --luma 1 --skip-if-larger
expect json-skip-kept grep -q '"kept_source":true' "$tmp/out"
ratio=$(awk -v b="$(wc -c <"$tmp/src.jpg")" 'BEGIN { printf "%.3f", 256 * 192 * 3 / b }')
expect "json-skip-ratio ($ratio)" grep -q "\"ratio\":$ratio," "$tmp/out"
# SSIM to at least five decimals, in both the JSON and the summary.
check json-ssim 0 "$qvx" compress --json --metrics "$tmp/busy.bmp" -o "$tmp/m.jpg" --luma 2
expect json-ssim-decimals grep -qE '"ssim":[01]\.[0-9]{5,}' "$tmp/out"
expect summary-ssim-decimals grep -qE 'SSIM [01]\.[0-9]{5,}$' "$tmp/err"
# A file name that is not UTF-8 comes back byte for byte.
name=$(printf 'caf\xe9 \xff.jpg')
cp "$tmp/src.jpg" "$tmp/$name"
check json-name 0 "$qvx" compress -q --json "$tmp/$name" -o "$tmp/n.jpg"
expect json-name-escaped grep -qF 'caf\udce9 \udcff.jpg"' "$tmp/out"
if has_python; then
  expect json-name-round-trip python3 -c '
import json, os, sys
facts = json.loads(open(sys.argv[1], encoding="utf-8").read())
sys.exit(0 if os.fsencode(sys.argv[2]) == facts["input"].encode("utf-8", "surrogateescape") else 1)
' "$tmp/out" "$tmp/$name"
fi

# --- damaged inputs: a warning, and status 3 under --strict ----------------
head -c $(($(wc -c <"$tmp/src.jpg") / 2)) "$tmp/src.jpg" >"$tmp/cut.jpg"
check damaged-compress 0 "$qvx" compress "$tmp/cut.jpg" -o "$tmp/c1.jpg"
expect damaged-compress-warning grep -q 'qvx: warning: .*cut.jpg: Premature end of JPEG file' "$tmp/err"
check damaged-compress-strict 3 "$qvx" compress "$tmp/cut.jpg" -o "$tmp/c2.jpg" --strict
expect damaged-compress-strict-written [ -s "$tmp/c2.jpg" ]
check damaged-compress-json 3 "$qvx" compress -q --json --strict "$tmp/cut.jpg" -o "$tmp/c3.jpg"
expect damaged-compress-json-warning grep -q '"warnings":\["Premature end of JPEG file"' "$tmp/out"
check damaged-decode 0 "$qvx" decode "$tmp/cut.jpg" "$tmp/d1.png"
expect damaged-decode-warning grep -q 'cut.jpg: Premature end of JPEG file' "$tmp/err"
check damaged-decode-strict 3 "$qvx" decode "$tmp/cut.jpg" "$tmp/d2.png" --strict
check whole-decode-strict 0 "$qvx" decode "$tmp/src.jpg" "$tmp/d3.png" --strict
check whole-compress-strict 0 "$qvx" compress -q "$tmp/src.jpg" -o "$tmp/c4.jpg" --strict
check batch-profile 0 "$qvx" profile save -q "$tmp/p.jcp" --luma 30
mkdir "$tmp/batch" "$tmp/batch-out"
cp "$tmp/cut.jpg" "$tmp/src.jpg" "$tmp/batch/"
check damaged-batch 0 "$qvx" batch -q --profile "$tmp/p.jcp" --dest "$tmp/batch-out" "$tmp/batch"
check damaged-batch-strict 3 "$qvx" batch -q --profile "$tmp/p.jcp" --dest "$tmp/batch-out" --overwrite --strict "$tmp/batch"
check damaged-batch-strict-json 3 "$qvx" batch -q --json --profile "$tmp/p.jcp" --dest "$tmp/batch-out" --overwrite --strict "$tmp/batch"
expect damaged-batch-json-warning grep -q '"warnings":\["Premature end of JPEG file"' "$tmp/out"
check whole-batch-strict 0 "$qvx" batch -q --profile "$tmp/p.jcp" --dest "$tmp/batch-out" --overwrite --strict "$tmp/src.jpg"

# --- info ---------------------------------------------------------------------
check info-quiet 0 "$qvx" info -q "$tmp/src.jpg"
check info-json-dates 0 "$qvx" info --json "$tmp/src.jpg"
expect info-json-dates-given grep -qE '"created":"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}","modified":"[0-9]{4}-' "$tmp/out"
check info-colour-space 0 "$qvx" info "$tmp/src.jpg"
expect info-colour-space-line grep -q '^Colour space: *YCbCr$' "$tmp/out"

finish
