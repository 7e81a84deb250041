#!/usr/bin/env bash
# End-to-end checks of qvx: exit codes, outputs, messages on standard error.
source "$(dirname "$0")/check_support.sh" "$1"
# A 2 x 2 24-bit bitmap, bottom-up.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00' >"$tmp/a.bmp"

check version 0 "$qvx" --version
check help 0 "$qvx" --help
check no-subcommand 2 "$qvx"
check bad-option 2 "$qvx" info --nonsense "$tmp/a.bmp"
check info 0 "$qvx" info "$tmp/a.bmp"
grep -q 'Width: *2' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL info output"; }
check info-missing 1 "$qvx" info "$tmp/missing.bmp"
grep -q 'missing.bmp' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL missing-file message"; }
check decode 0 "$qvx" decode "$tmp/a.bmp" "$tmp/b.bmp"
check decoded-info 0 "$qvx" info "$tmp/b.bmp"
# A 2 x 1 1-bit bitmap (black, white) decodes to 24 bits.
printf 'BM\x42\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\x00\x40\x00\x00\x00' >"$tmp/mono.bmp"
check decode-1bit 0 "$qvx" decode "$tmp/mono.bmp" "$tmp/mono24.bmp"
check decoded-1bit-info 0 "$qvx" info "$tmp/mono24.bmp"
grep -q 'Bits per pixel: *24' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL decoded 1-bit is not 24-bit"; }
head -c 60 "$tmp/a.bmp" >"$tmp/cut.bmp"
check decode-truncated 1 "$qvx" decode "$tmp/cut.bmp" "$tmp/d.bmp"
grep -q 'cut.bmp: .*cut short' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL truncated-file message"; }
[ ! -e "$tmp/d.bmp" ] || { fail=$((fail + 1)); echo "FAIL failed decode of a truncated file left a file"; }
printf 'not a picture' >"$tmp/bad.bmp"
check decode-bad 1 "$qvx" decode "$tmp/bad.bmp" "$tmp/c.bmp"
[ ! -e "$tmp/c.bmp" ] || { fail=$((fail + 1)); echo "FAIL failed decode left a file"; }

check resize 0 "$qvx" resize "$tmp/a.bmp" "$tmp/r.bmp" --resize 4x4 --method mitchell
check resized-info 0 "$qvx" info "$tmp/r.bmp"
grep -q 'Width: *4' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL resize output size"; }
check resize-percent 0 "$qvx" resize "$tmp/a.bmp" "$tmp/p.bmp" --resize 50% --fidelity 0
check thumbnail-no-enlarge 0 "$qvx" resize "$tmp/a.bmp" "$tmp/t.bmp" --thumbnail 100x100
check thumbnail-info 0 "$qvx" info "$tmp/t.bmp"
grep -q 'Width: *2' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL thumbnail enlarged"; }
check resize-no-size 2 "$qvx" resize "$tmp/a.bmp" "$tmp/x.bmp"
check resize-bad-size 2 "$qvx" resize "$tmp/a.bmp" "$tmp/x.bmp" --resize 0x0
check resize-bad-method 2 "$qvx" resize "$tmp/a.bmp" "$tmp/x.bmp" --resize 4x4 --method lanczos
check resize-too-large 1 "$qvx" resize "$tmp/a.bmp" "$tmp/x.bmp" --resize 65500x65500
[ ! -e "$tmp/x.bmp" ] || { fail=$((fail + 1)); echo "FAIL failed resize left a file"; }

# decode, resize and prefilter write PNG or BMP as the name says, nothing else.
check decode-png 0 "$qvx" decode "$tmp/a.bmp" "$tmp/a.PNG"
head -c 8 "$tmp/a.PNG" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || { fail=$((fail + 1)); echo "FAIL decode .png wrote no PNG"; }
check decode-png-back 0 "$qvx" decode "$tmp/a.PNG" "$tmp/a2.bmp"
cmp -s <(tail -c 16 "$tmp/a.bmp") <(tail -c 16 "$tmp/a2.bmp") || { fail=$((fail + 1)); echo "FAIL PNG lost pixels"; }
check resize-png 0 "$qvx" resize -q "$tmp/a.bmp" "$tmp/r.png" --resize 4x4
check resize-png-info 0 "$qvx" info "$tmp/r.png"
grep -q 'Format: .*(PNG)' "$tmp/out" && grep -q 'Width: *4' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL resize .png"; cat "$tmp/out"; }
check prefilter-png 0 "$qvx" prefilter -q "$tmp/a.bmp" "$tmp/f.png" --filter smoothing:50
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  check "pixel-file-refused-$name" 2 "$qvx" $args
  grep -q 'writes PNG (.png) or BMP (.bmp) files' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL $name refusal message"; cat "$tmp/err"; }
done <<CASES
decode|decode $tmp/a.bmp $tmp/x.jpg
resize|resize $tmp/a.bmp $tmp/x.tif --resize 4x4
prefilter|prefilter $tmp/a.bmp $tmp/x --filter luma:50
CASES
[ ! -e "$tmp/x.jpg" ] && [ ! -e "$tmp/x.tif" ] && [ ! -e "$tmp/x" ] || { fail=$((fail + 1)); echo "FAIL a refused pixel file was written"; }

# Compression.
check compress 0 "$qvx" compress "$tmp/a.bmp" -o "$tmp/a.jpg"
head -c 2 "$tmp/a.jpg" | od -An -tx1 | grep -q 'ff d8' || { fail=$((fail + 1)); echo "FAIL compress output is no JPEG"; }
grep -q 'ratio 1:' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL compress summary"; }
check compress-options 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/b.jpg" --luma 80 --chroma 90 --eq 10,0,0,0,-10 \
  --progressive --precision high --restart 2 --dpi 300,150 --no-max-optimization --comment "hi"
[ ! -s "$tmp/err" ] || { fail=$((fail + 1)); echo "FAIL -q printed something"; }
check compress-gray-ratio 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/c.jpg" --gray --ratio 5
check compress-bad-level 2 "$qvx" compress "$tmp/a.bmp" -o "$tmp/d.jpg" --luma 0
check compress-bad-eq 2 "$qvx" compress "$tmp/a.bmp" -o "$tmp/d.jpg" --eq 1,2,3
check compress-missing-output 2 "$qvx" compress "$tmp/a.bmp"
check compress-missing-input 1 "$qvx" compress "$tmp/none.bmp" -o "$tmp/d.jpg"
[ ! -e "$tmp/d.jpg" ] || { fail=$((fail + 1)); echo "FAIL failed compress left a file"; }

# JPEG files: facts from the header, pixels through the decoder, content over extension.
data=$(cd "$(dirname "$0")/../tests/data" && pwd)
check info-jpeg 0 "$qvx" info "$data/jpeg/gray_8x8.jpg"
grep -q 'Format: *JPEG/JFIF compliant (2)' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL jpeg format line"; }
grep -q 'Bits per pixel: *8' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL gray jpeg depth"; }
check decode-jpeg 0 "$qvx" decode "$data/jpeg/gray_8x8.jpg" "$tmp/j.bmp"
check decoded-jpeg-info 0 "$qvx" info "$tmp/j.bmp"
grep -q 'Width: *8' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL decoded jpeg width"; }
cp "$data/jpeg/gray_8x8.jpg" "$tmp/jpeg_named.bmp"
check info-by-content 0 "$qvx" info "$tmp/jpeg_named.bmp"
grep -q 'Loaded by content: *yes' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL content fallback flag"; }
printf 'not a picture' >"$tmp/bad.txt"
check unknown-extension 1 "$qvx" info "$tmp/bad.txt"
grep -q 'Unknown picture file extension (.txt)' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL unknown extension message"; }

# Four-ink JPEGs (inverted as Adobe's programs write them): 16 x 16, the
# left half magenta and yellow (red), the right half yellow.
for space in cmyk ycck; do
  check "inks-$space" 0 "$qvx" compress -q "$data/jpeg/${space}_16x16.jpg" -o "$tmp/$space.jpg"
  check "inks-$space-decode" 0 "$qvx" decode -q "$data/jpeg/${space}_16x16.jpg" "$tmp/$space.bmp"
  od -An -tu1 -j54 -N3 "$tmp/$space.bmp" | awk '{ exit !($1 < 8 && $2 < 8 && $3 > 247) }' \
    || { fail=$((fail + 1)); echo "FAIL $space source is not red at the left"; od -An -tu1 -j54 -N3 "$tmp/$space.bmp"; }
done

# Prefilters: a 3 x 3 picture with one bright pixel; Range Equalizing at
# level 100 replaces it by the rank value of its neighbours (black).
printf 'BM\x5a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x03\x00\x00\x00\x03\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x24\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$tmp/dot.bmp"
check prefilter 0 "$qvx" prefilter "$tmp/dot.bmp" "$tmp/f.bmp" --filter range:100:1
cmp -s <(tail -c 36 "$tmp/f.bmp") <(head -c 36 /dev/zero) || { fail=$((fail + 1)); echo "FAIL range filter kept the bright pixel"; }
check prefilter-default-radius 0 "$qvx" prefilter "$tmp/a.bmp" "$tmp/g.bmp" --filter smoothing:50
check prefilter-info 0 "$qvx" info "$tmp/g.bmp"
grep -q 'Width: *2' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL prefilter output size"; }
check prefilter-no-filter 2 "$qvx" prefilter "$tmp/a.bmp" "$tmp/y.bmp"
check prefilter-bad-kind 2 "$qvx" prefilter "$tmp/a.bmp" "$tmp/y.bmp" --filter blur:50
check prefilter-bad-level 2 "$qvx" prefilter "$tmp/a.bmp" "$tmp/y.bmp" --filter noise:101
check prefilter-bad-radius 2 "$qvx" prefilter "$tmp/a.bmp" "$tmp/y.bmp" --filter luma:50:10
check prefilter-bad-input 1 "$qvx" prefilter "$tmp/bad.bmp" "$tmp/y.bmp" --filter luma:50
[ ! -e "$tmp/y.bmp" ] || { fail=$((fail + 1)); echo "FAIL failed prefilter left a file"; }

check compress-selective 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/s.jpg" --select rect:0,0,1,1 \
  --select poly:0,0,2,0,1,2 --sel-levels 5,5 --threshold 30 --filter smoothing:40:2 --sel-filter noise:60
check compress-bad-select 2 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/s2.jpg" --select circle:1,2,3
check compress-bad-filter 2 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/s2.jpg" --filter blur:10
[ ! -e "$tmp/s2.jpg" ] || { fail=$((fail + 1)); echo "FAIL failed selective compress left a file"; }

# Profiles: written from options, read back by compress.
check profile-save 0 "$qvx" profile save "$tmp/web.jcp" --luma 60 --chroma 70 --progressive --ratio 0
for line in LumCompressionLevel=60 ChromCompressionLevel=70 ProgressiveEncoding=1 ComprRatio=0; do
  grep -qxF "$line"$'\r' "$tmp/web.jcp" || { fail=$((fail + 1)); echo "FAIL profile line $line"; }
done
check compress-profile 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/p.jpg" --profile "$tmp/web.jcp"
check compress-missing-profile 2 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/p2.jpg" --profile "$tmp/none.jcp"

# Watermarks.
check watermark-text 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w1.jpg" --watermark-text 'Q\nX' --size 8 \
  --color ff0000 --opacity 50 --position bottom-right
check watermark-image 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w2.jpg" --watermark-image "$tmp/a.bmp" \
  --transparent-color ffffff --tolerance-level 10 --position 0,100
check watermark-missing-image 1 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w3.jpg" --watermark-image "$tmp/none.bmp"
check watermark-no-content 2 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w3.jpg" --opacity 50
[ ! -e "$tmp/w3.jpg" ] || { fail=$((fail + 1)); echo "FAIL failed watermark compress left a file"; }

# Batch: a folder of good and broken files, numbered results below --dest.
b="$tmp/batch"
mkdir -p "$b/in/sub" "$b/in/skip"
printf '[ Main ]\r\nLumCompressionLevel=30\r\n' >"$tmp/web.jcp"
cp "$tmp/a.bmp" "$b/in/one.bmp"
cp "$data/jpeg/gray_8x8.jpg" "$b/in/two.jpeg"
printf 'not a picture' >"$b/in/broken.bmp"
cp "$tmp/a.bmp" "$b/in/sub/three.bmp"
printf 'ignored' >"$b/in/notes.txt"
check batch-mixed 1 "$qvx" batch -q -r --profile "$tmp/web.jcp" --dest "$b/out" \
  --prefix-number 1 --digits 3 --suffix _web "$b/in"
grep -q '^1 error encountered during batch processing.$' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch log heading"; cat "$tmp/err"; }
grep -q '^Successfully processed 3 images of 4$' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch log count"; }
grep -q "broken.bmp  \[ --> $b/out/.*_web.jpg\]" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch log entry"; }
n=$(find "$b/out" -name '*_web.*' | wc -l)
[ "$n" = 3 ] || { fail=$((fail + 1)); echo "FAIL batch wrote $n results, wanted 3"; }
# Each folder's files are taken in natural name order whatever their format, before its sub-folders.
for f in 001one_web.jpg 002two_web.jpeg sub/003three_web.jpg; do
  [ -e "$b/out/$f" ] || { fail=$((fail + 1)); echo "FAIL batch result $f"; ls -R "$b/out"; }
done
check batch-good 0 "$qvx" batch -q -j 2 --profile "$tmp/web.jcp" --dest "$b/out2" "$b/in/one.bmp" "$b/in/sub/three.bmp"
[ -e "$b/out2/one.jpg" ] && [ -e "$b/out2/sub/three.jpg" ] || { fail=$((fail + 1)); echo "FAIL batch files"; ls -R "$b/out2"; }
check batch-plain-lines 0 "$qvx" batch --profile "$tmp/web.jcp" --dest "$b/out3" "$b/in/one.bmp"
grep -q "one.bmp -> $b/out3/one.jpg" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch progress line"; cat "$tmp/err"; }
# Files named on the command line keep their order.
check batch-given-order 0 "$qvx" batch -q --profile "$tmp/web.jcp" --dest "$b/out4" --no-original-name \
  --prefix-number 1 "$b/in/sub/three.bmp" "$b/in/one.bmp"
[ -e "$b/out4/1.jpg" ] && [ -e "$b/out4/2.jpg" ] && cmp -s "$b/out4/1.jpg" "$b/out2/sub/three.jpg" \
  || { fail=$((fail + 1)); echo "FAIL batch order of named files"; ls -R "$b/out4"; }
check batch-missing-profile 2 "$qvx" batch --profile "$tmp/none.jcp" "$b/in/one.bmp"
grep -qF "qvx: --profile: $tmp/none.jcp: No such file" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch profile message"; }
check batch-same-names 2 "$qvx" batch --profile "$tmp/web.jcp" --no-original-name "$b/in/one.bmp"
grep -q "^qvx: --no-original-name: the results' names would not differ" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch names message"; }
check batch-two-prefixes 2 "$qvx" batch --profile "$tmp/web.jcp" --prefix a --prefix-number 1 "$b/in/one.bmp"
check batch-no-profile 2 "$qvx" batch "$b/in/one.bmp"

# One workflow: the same profile (resizing included) gives the same bytes in
# compress and batch, and a JPEG source hands over its own settings to both.
w="$tmp/flow"
mkdir -p "$w"
check flow-big-picture 0 "$qvx" resize -q "$tmp/a.bmp" "$w/big.bmp" --resize 256x192
check flow-jpeg-source 0 "$qvx" compress -q "$w/big.bmp" -o "$w/src.jpg" --precision high --progressive --comment src
printf '[ Main ]\r\nMatchMask=8193\r\nLumCompressionLevel=40\r\nResamplingPurpose=0\r\nResamplingWidth=50\r\nResamplingHeight=0\r\nResamplingWUnits=1\r\nResamplingHUnits=1\r\n' >"$w/half.jcp"
check flow-compress 0 "$qvx" compress -q "$w/src.jpg" -o "$w/c.jpg" --profile "$w/half.jcp"
check flow-batch 0 "$qvx" batch -q --profile "$w/half.jcp" --dest "$w/out" "$w/src.jpg"
cmp -s "$w/c.jpg" "$w/out/src.jpg" || { fail=$((fail + 1)); echo "FAIL compress and batch differ"; }
check flow-info 0 "$qvx" info "$w/c.jpg"
grep -q 'Width: *128' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL compress ignored the profile's size"; cat "$tmp/out"; }
grep -q 'src' "$w/c.jpg" || { fail=$((fail + 1)); echo "FAIL the source's comment was not handed over"; }

# --baseline writes a baseline file even from a progressive source.
check baseline-source 0 "$qvx" info "$w/c.jpg"
grep -q 'JPEG type: *progressive$' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL the progressive flag was not handed over"; }
check baseline 0 "$qvx" compress -q "$w/src.jpg" -o "$w/base.jpg" --baseline
check baseline-info 0 "$qvx" info "$w/base.jpg"
grep -q 'JPEG type: *baseline$' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL --baseline wrote a progressive file"; cat "$tmp/out"; }
check baseline-with-progressive 2 "$qvx" compress -q "$w/src.jpg" -o "$w/base2.jpg" --baseline --progressive
check baseline-profile-save 0 "$qvx" profile save -q "$w/base.jcp" --baseline
check baseline-profile 0 "$qvx" compress -q "$w/src.jpg" -o "$w/base3.jpg" --profile "$w/base.jcp"
check baseline-profile-info 0 "$qvx" info "$w/base3.jpg"
grep -q 'JPEG type: *baseline$' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL a --baseline profile wrote a progressive file"; }

# --target-size holds the ratio that gives that size and says the size reached.
check target-size 0 "$qvx" compress "$w/big.bmp" -o "$w/t.jpg" --target-size 2K
size=$(stat -c %s "$w/t.jpg")
[ "$size" -ge 1945 ] && [ "$size" -le 2151 ] || { fail=$((fail + 1)); echo "FAIL --target-size 2K gave $size bytes"; }
grep -qF -- "-> $size bytes" "$tmp/err" && grep -qF "target 2048 bytes" "$tmp/err" \
  || { fail=$((fail + 1)); echo "FAIL target size summary"; cat "$tmp/err"; }
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  check "target-size-$name" 2 "$qvx" compress -q "$w/big.bmp" -o "$w/t2.jpg" $args
done <<'CASES'
zero|--target-size 0
fraction|--target-size 1.5K
unit|--target-size 2G
with-ratio|--target-size 2K --ratio 10
CASES
[ ! -e "$w/t2.jpg" ] || { fail=$((fail + 1)); echo "FAIL a refused --target-size wrote a file"; }

# Standard streams: "-" reads standard input, "-o -" writes standard output
# (never to a terminal, never with --json), and a failure sends nothing.
check stdin-stdout 0 "$qvx" compress -q - -o - --luma 40 <"$w/big.bmp"
cp "$tmp/out" "$w/piped.jpg"
check named-files 0 "$qvx" compress -q "$w/big.bmp" -o "$w/named.jpg" --luma 40
cmp -s "$w/piped.jpg" "$w/named.jpg" || { fail=$((fail + 1)); echo "FAIL piped result differs from the named one"; }
check stdin-info 0 "$qvx" info - <"$w/named.jpg"
grep -q 'File: *standard input$' "$tmp/out" && grep -q 'Width: *256' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL info -"; cat "$tmp/out"; }
check stdin-decode 0 "$qvx" decode - "$w/piped.png" <"$w/named.jpg"
check stdin-empty 1 "$qvx" compress - -o "$w/empty.jpg" </dev/null
grep -q 'Standard input is empty' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL empty standard input message"; cat "$tmp/err"; }
check stdout-failure 1 "$qvx" compress - -o - <"$tmp/bad.bmp"
[ ! -s "$tmp/out" ] || { fail=$((fail + 1)); echo "FAIL a failed compress wrote to standard output"; }
check stdout-json 2 "$qvx" compress "$w/big.bmp" -o - --json
if command -v script >/dev/null; then
  script -qec "\"$qvx\" compress \"$w/big.bmp\" -o -" /dev/null >"$tmp/tty" 2>&1
  grep -q 'standard output is a terminal' "$tmp/tty" || { fail=$((fail + 1)); echo "FAIL -o - to a terminal"; cat "$tmp/tty"; }
fi

# A bitmap or PNG that states its resolution hands it over unless --dpi says
# otherwise; one that states none gives the default 96.
sed 's/\x13\x0b\x00\x00\x13\x0b/\x23\x2e\x00\x00\x12\x17/' "$tmp/a.bmp" >"$w/dpi.bmp"
while IFS='|' read -r name source args expected; do
  # shellcheck disable=SC2086
  check "resolution-$name" 0 "$qvx" compress -q "$source" -o "$w/dpi-$name.jpg" $args
  check "resolution-$name-info" 0 "$qvx" info "$w/dpi-$name.jpg"
  grep -q "Resolution: *$expected dpi\$" "$tmp/out" || { fail=$((fail + 1)); echo "FAIL resolution $name"; grep Resolution "$tmp/out"; }
done <<CASES
bmp|$w/dpi.bmp||300 x 150
option|$w/dpi.bmp|--dpi 200|200 x 200
png-none|$tmp/a.PNG||96 x 96
CASES

# EXIF orientation 6 (turn a quarter clockwise): the pixels are turned when
# the EXIF is dropped, left with the tag when it is kept or when asked to.
exif6='\xff\xe1\x00\x22Exif\x00\x00II\x2a\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
{ head -c 2 "$w/named.jpg"; printf "$exif6"; tail -c +3 "$w/named.jpg"; } >"$w/turned.jpg"
while IFS='|' read -r name command args width; do
  # shellcheck disable=SC2086
  if [ "$command" = batch ]; then
    check "orient-$name" 0 "$qvx" batch -q --profile "$tmp/web.jcp" --dest "$w/orient-$name" $args "$w/turned.jpg"
    result="$w/orient-$name/turned.jpg"
  else
    check "orient-$name" 0 "$qvx" compress -q "$w/turned.jpg" -o "$w/orient-$name.jpg" $args
    result="$w/orient-$name.jpg"
  fi
  check "orient-$name-info" 0 "$qvx" info "$result"
  grep -q "Width: *$width\$" "$tmp/out" || { fail=$((fail + 1)); echo "FAIL orientation $name"; grep Width "$tmp/out"; }
done <<'CASES'
default|compress||192
keep-exif|compress|--keep-exif|256
no-auto-orient|compress|--no-auto-orient|256
batch|batch||192
batch-no-auto-orient|batch|--no-auto-orient|256
CASES

# --metrics: PSNR and SSIM of the luma in the summary and the JSON; a better
# quality scores higher on both.
check metrics-low 0 "$qvx" compress "$w/big.bmp" -o "$w/m1.jpg" --luma 90 --metrics
low=$(sed -n 's/.*PSNR \([0-9.]*\) dB, SSIM \([0-9.]*\)$/\1 \2/p' "$tmp/err")
check metrics-high 0 "$qvx" compress "$w/big.bmp" -o "$w/m2.jpg" --luma 5 --metrics
high=$(sed -n 's/.*PSNR \([0-9.]*\) dB, SSIM \([0-9.]*\)$/\1 \2/p' "$tmp/err")
awk -v l="$low" -v h="$high" 'BEGIN { split(l, a); split(h, b); exit !(a[1] > 20 && b[1] > a[1] && b[2] >= a[2] && b[2] <= 1) }' \
  || { fail=$((fail + 1)); echo "FAIL metrics: '$low' then '$high'"; }
check metrics-json 0 "$qvx" compress -q "$w/big.bmp" -o "$w/m3.jpg" --metrics --json
grep -q '"psnr":[0-9.]*,"ssim":[0-9.]*' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL metrics JSON"; cat "$tmp/out"; }

# A JPEG cut short still loads, with the decoder's warning on standard error.
size=$(stat -c %s "$w/src.jpg")
head -c $((size * 2 / 3)) "$w/src.jpg" >"$w/cut.jpg"
check warning-truncated 0 "$qvx" compress "$w/cut.jpg" -o "$w/cut_out.jpg"
grep -qxF "qvx: warning: $w/cut.jpg: Premature end of JPEG file" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL truncated-file warning"; cat "$tmp/err"; }
check warning-truncated-decode 0 "$qvx" decode "$w/cut.jpg" "$w/cut.bmp"
grep -qxF "qvx: warning: $w/cut.jpg: Premature end of JPEG file" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL decode truncated-file warning"; cat "$tmp/err"; }
check warning-truncated-batch 0 "$qvx" batch --profile "$w/half.jcp" --dest "$w/out5" "$w/cut.jpg"
grep -qxF "qvx: warning: $w/cut.jpg: Premature end of JPEG file" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch truncated-file warning"; cat "$tmp/err"; }

# ICC profiles: --keep-icc keeps a JPEG source's profile segment for segment
# (a profile over 64 KB takes two); without it the profile is dropped, with a
# warning unless it is sRGB.
byte() { printf "\\$(printf %03o "$1")"; }
be16() { byte $(($1 >> 8 & 255)); byte $(($1 & 255)); }
be32() { be16 $(($1 >> 16 & 65535)); be16 $(($1 & 65535)); }
mkicc() {  # mkicc DESCRIPTION SIZE: a version 2 profile whose 'desc' tag names it
  local n=$((${#1} + 1))
  head -c 36 /dev/zero; printf acsp; head -c 88 /dev/zero
  be32 1; printf desc; be32 144; be32 $((12 + n))
  printf 'desc\0\0\0\0'; be32 "$n"; printf '%s\0' "$1"
  head -c $(($2 - 156 - n)) /dev/zero | tr '\0' 'p'
}
icc_segment() {  # icc_segment SEQUENCE COUNT PIECE_FILE: one APP2 segment
  printf '\377\342'; be16 $(($(stat -c %s "$3") + 16)); printf 'ICC_PROFILE\0'; byte "$1"; byte "$2"; cat "$3"
}
app2_segments() {  # app2_segments FILE PREFIX: each APP2 segment's data into PREFIX.N
  local pos=2 i=0 marker len
  while :; do
    marker=$(od -An -tu1 -j "$pos" -N 4 "$1" | tr -s ' ' ' ')
    set -- "$1" "$2" $marker
    [ "$3" = 255 ] && [ "$4" != 218 ] && [ "$4" != 219 ] || break
    len=$(($5 * 256 + $6))
    [ "$4" = 226 ] && { i=$((i + 1)); tail -c +$((pos + 5)) "$1" | head -c $((len - 2)) >"$2.$i"; }
    pos=$((pos + 2 + len))
  done
  echo "$i"
}
mkicc 'Wide Gamut Test' 70000 >"$w/wide.icc"
head -c 65519 "$w/wide.icc" >"$w/wide.1"
tail -c +65520 "$w/wide.icc" >"$w/wide.2"
{ head -c 2 "$w/named.jpg"; icc_segment 1 2 "$w/wide.1"; icc_segment 2 2 "$w/wide.2"; tail -c +3 "$w/named.jpg"; } >"$w/wide.jpg"
mkicc 'sRGB IEC61966-2.1' 3000 >"$w/srgb.icc"
{ head -c 2 "$w/named.jpg"; icc_segment 1 1 "$w/srgb.icc"; tail -c +3 "$w/named.jpg"; } >"$w/srgb.jpg"
[ "$(app2_segments "$w/wide.jpg" "$w/src-app2")" = 2 ] || { fail=$((fail + 1)); echo "FAIL ICC fixture"; }
icc_warning="qvx: warning: $w/wide.jpg: The source's ICC profile \"Wide Gamut Test\" is not sRGB and is not kept: the result's colours will look different"
"$qvx" profile save -q "$w/icc.jcp" --keep-icc
while IFS='|' read -r name command args segments warned; do
  # shellcheck disable=SC2086
  if [ "$command" = batch ]; then
    check "icc-$name" 0 "$qvx" batch --profile "$tmp/web.jcp" --dest "$w/icc-$name" $args "$w/wide.jpg"
    result="$w/icc-$name/wide.jpg"
  else
    check "icc-$name" 0 "$qvx" compress "$w/$command.jpg" -o "$w/icc-$name.jpg" $args
    result="$w/icc-$name.jpg"
  fi
  got=$(app2_segments "$result" "$w/icc-$name")
  [ "$got" = "$segments" ] || { fail=$((fail + 1)); echo "FAIL icc-$name: $got APP2 segments, wanted $segments"; }
  for i in $(seq 1 "$got"); do
    cmp -s "$w/src-app2.$i" "$w/icc-$name.$i" || { fail=$((fail + 1)); echo "FAIL icc-$name: segment $i differs"; }
  done
  if [ "$warned" = yes ]; then
    grep -qxF "$icc_warning" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL icc-$name: no warning"; cat "$tmp/err"; }
  elif grep -q 'ICC' "$tmp/err"; then
    fail=$((fail + 1)); echo "FAIL icc-$name: warned"; cat "$tmp/err"
  fi
done <<CASES
keep|wide|--keep-icc|2|no
drop|wide||0|yes
strip|wide|--profile $w/icc.jcp --strip-icc|0|yes
profile|wide|--profile $w/icc.jcp|2|no
srgb-drop|srgb||0|no
batch-keep|batch|--keep-icc|2|no
batch-drop|batch||0|yes
CASES
check icc-info 0 "$qvx" info "$w/icc-keep.jpg"
grep -q '^ICC profile: *yes$' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL info of a kept ICC profile"; }

# Never destroy a source: a result over its own source or over a file that
# is not a JPEG is refused before anything is written, unless --overwrite.
n="$tmp/never"
mkdir -p "$n"
cp "$w/src.jpg" "$n/p.jpg"
cp "$tmp/a.bmp" "$n/q.bmp"
cp "$n/p.jpg" "$n/p.orig"
check refuse-own-source 2 "$qvx" compress "$n/p.jpg" -o "$n/p.jpg"
grep -qxF "qvx: $n/p.jpg: would replace its own source (--overwrite allows it)" "$tmp/err" \
  || { fail=$((fail + 1)); echo "FAIL own-source message"; cat "$tmp/err"; }
cmp -s "$n/p.jpg" "$n/p.orig" || { fail=$((fail + 1)); echo "FAIL refused compress changed its source"; }
check refuse-not-jpeg 2 "$qvx" compress "$n/p.jpg" -o "$n/q.bmp"
cmp -s "$n/q.bmp" "$tmp/a.bmp" || { fail=$((fail + 1)); echo "FAIL refused compress wrote over a bitmap"; }
check refuse-folder-target 2 "$qvx" compress "$n/p.jpg" -o "$n"
check overwrite-own-source 0 "$qvx" compress -q "$n/p.jpg" -o "$n/p.jpg" --overwrite --luma 90
cmp -s "$n/p.jpg" "$n/p.orig" && { fail=$((fail + 1)); echo "FAIL --overwrite did not replace the source"; }
# Batch: in place is refused, and so is a result over a file that is not a
# JPEG; a result beside its source with another extension is not.
cp "$n/p.orig" "$n/p.jpg"
check batch-refuse-in-place 2 "$qvx" batch --profile "$tmp/web.jcp" "$n/p.jpg"
grep -qF "qvx: $n/p.jpg: would replace its own source (give --dest" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch in-place message"; cat "$tmp/err"; }
cmp -s "$n/p.jpg" "$n/p.orig" || { fail=$((fail + 1)); echo "FAIL refused batch changed its source"; }
check batch-overwrite-in-place 0 "$qvx" batch -q --overwrite --profile "$tmp/web.jcp" "$n/p.jpg"
cmp -s "$n/p.jpg" "$n/p.orig" && { fail=$((fail + 1)); echo "FAIL batch --overwrite did not replace the source"; }
mkdir -p "$n/out" && printf 'keep me' >"$n/out/q.jpg"
check batch-beside-source 0 "$qvx" batch -q --profile "$tmp/web.jcp" "$n/q.bmp"
[ -e "$n/q.jpg" ] || { fail=$((fail + 1)); echo "FAIL batch result beside its source"; }
check batch-refuse-not-jpeg 2 "$qvx" batch --profile "$tmp/web.jcp" --dest "$n/out" "$n/q.bmp"
grep -qx 'keep me' "$n/out/q.jpg" || { fail=$((fail + 1)); echo "FAIL batch wrote over a file that is not a JPEG"; }
# Two sources with one result name: the later one fails naming the earlier, with -j too.
mkdir -p "$n/two"
cp "$tmp/a.bmp" "$n/two/x.bmp"
cp "$w/src.jpg" "$n/two/x.jpg"
for jobs in 1 2; do
  rm -rf "$n/two_out"
  check "batch-same-result-j$jobs" 1 "$qvx" batch -q -j $jobs --profile "$tmp/web.jcp" --dest "$n/two_out" \
    "$n/two/x.bmp" "$n/two/x.jpg"
  grep -qF "is already the result of $n/two/x.bmp" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL same-result message -j $jobs"; cat "$tmp/err"; }
  check "batch-same-result-kept-j$jobs" 0 "$qvx" info "$n/two_out/x.jpg"
  grep -q 'Width: *2$' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL the earlier source's result was replaced (-j $jobs)"; }
done
# Replacing keeps the target's permission bits and writes through a symbolic link.
cp "$n/p.orig" "$n/target.jpg" && chmod 640 "$n/target.jpg"
ln -s target.jpg "$n/link.jpg"
check write-through-link 0 "$qvx" compress -q "$tmp/a.bmp" -o "$n/link.jpg"
[ -L "$n/link.jpg" ] || { fail=$((fail + 1)); echo "FAIL the link was replaced by a file"; }
[ "$(stat -c %a "$n/target.jpg")" = 640 ] || { fail=$((fail + 1)); echo "FAIL permission bits not kept"; }
cmp -s "$n/target.jpg" "$n/p.orig" && { fail=$((fail + 1)); echo "FAIL the link's file was not written"; }
# A missing input and a folder say what they are.
check missing-input-message 1 "$qvx" compress "$n/none.bmp" -o "$n/none.jpg"
grep -q 'none.bmp: No such file' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL missing input message"; cat "$tmp/err"; }
check folder-input-message 1 "$qvx" info "$n"
grep -q 'Is a folder' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL folder input message"; cat "$tmp/err"; }

# Usage errors: every option value is checked while parsing (exit 2, one
# line naming the option), and contradictory options exclude each other.
u="$tmp/usage"
mkdir -p "$u"
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  check "usage-$name" 2 "$qvx" compress "$tmp/a.bmp" -o "$u/out.jpg" $args
  grep -q '^qvx: --' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL usage-$name message"; cat "$tmp/err"; }
  [ "$(wc -l <"$tmp/err")" = 1 ] || { fail=$((fail + 1)); echo "FAIL usage-$name printed more than one line"; cat "$tmp/err"; }
done <<'CASES'
eq-count|--eq 10,0,0
eq-range|--eq 0,0,0,0,51
dpi-zero|--dpi 0
dpi-three|--dpi 1,2,3
sel-levels|--sel-levels 0,200
select-shape|--select circle:1,2,3,4
select-numbers|--select rect:1,2,x,4
color-name|--color red
position-range|--position 150,50
ratio-negative|--ratio -3
ratio-nan|--ratio nan
ratio-inf|--ratio inf
ratio-huge|--ratio 3000000
attempts-zero|--max-attempts 0
attempts-many|--max-attempts 500
text-and-image|--watermark-text a --watermark-image b.bmp
exif-both|--keep-exif --strip-exif
icc-both|--keep-icc --strip-icc
font-on-picture|--watermark-image b.bmp --font Sans
luma-eq-full|--luma 5 --eq-full
resize-thumbnail|--resize 10x10 --thumbnail 5x5
resize-bad|--resize 0x0
CASES
grep -qxF "qvx: --dpi: takes X or X,Y, each from 1 to 65535, not '0'" <(check x 2 "$qvx" compress "$tmp/a.bmp" -o "$u/out.jpg" --dpi 0; cat "$tmp/err") \
  || { fail=$((fail + 1)); echo "FAIL --dpi message"; cat "$tmp/err"; }
[ ! -e "$u/out.jpg" ] || { fail=$((fail + 1)); echo "FAIL a usage error wrote a file"; }
check usage-position-centre 0 "$qvx" compress -q "$tmp/a.bmp" -o "$u/centre.jpg" --watermark-text x --position centre
check usage-watermark-setting-alone 2 "$qvx" compress "$tmp/a.bmp" -o "$u/out.jpg" --opacity 50
check usage-profile-tolerance 2 "$qvx" profile save "$u/p.jcp" --tolerance 3
grep -q '^qvx: --tolerance: a program setting' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL profile --tolerance message"; }
check usage-profile-select 2 "$qvx" profile save "$u/p.jcp" --select rect:0,0,1,1
check usage-profile-attempts 2 "$qvx" profile save "$u/p.jcp" --max-attempts 3
[ ! -e "$u/p.jcp" ] || { fail=$((fail + 1)); echo "FAIL a refused profile was written"; }

# Profiles keep what the user said: a profile saved from options gives the
# same file as the options themselves, group by group.
pr="$tmp/profiles"
mkdir -p "$pr"
while IFS='|' read -r name args; do
  # shellcheck disable=SC2086
  check "profile-$name-save" 0 "$qvx" profile save -q "$pr/$name.jcp" $args
  [ ! -s "$tmp/err" ] || { fail=$((fail + 1)); echo "FAIL profile save -q printed something"; }
  # shellcheck disable=SC2086
  check "profile-$name-options" 0 "$qvx" compress -q "$w/big.bmp" -o "$pr/$name-options.jpg" $args
  check "profile-$name-profile" 0 "$qvx" compress -q "$w/big.bmp" -o "$pr/$name-profile.jpg" --profile "$pr/$name.jcp"
  cmp -s "$pr/$name-options.jpg" "$pr/$name-profile.jpg" || { fail=$((fail + 1)); echo "FAIL profile-$name differs from its options"; }
done <<'CASES'
comment|--comment hi
dpi|--dpi 300,150
restart|--restart 8
levels|--luma 70 --chroma 80
equalizer|--eq 10,0,0,0,-10 --eq-full
flags|--gray --progressive
precision|--precision high
ratio|--ratio 12
filter|--filter noise:60:3
selective|--sel-levels 5,5 --sel-eq 1,2,3,4,5 --sel-filter smoothing:40 --threshold 30
resize|--resize 50% --method bell --fidelity 128
thumbnail|--thumbnail 64x64
watermark|--watermark-text Q --size 12 --color ff0000 --opacity 50 --position centre
CASES
# A watermark picture is kept with its absolute path; a relative one is
# found beside the profile first.
cp "$tmp/a.bmp" "$pr/mark.bmp"
(cd "$pr" && "$qvx" profile save -q mark.jcp --watermark-image mark.bmp)
grep -qF "OverlayImageFileName1=$pr/mark.bmp" "$pr/mark.jcp" || { fail=$((fail + 1)); echo "FAIL watermark path not absolute"; cat "$pr/mark.jcp"; }
sed "s|OverlayImageFileName1=.*|OverlayImageFileName1=mark.bmp\r|" "$pr/mark.jcp" >"$pr/relative.jcp"
check profile-relative-watermark 0 "$qvx" compress -q "$w/big.bmp" -o "$pr/rel.jpg" --profile "$pr/relative.jcp"
check profile-absolute-watermark 0 "$qvx" compress -q "$w/big.bmp" -o "$pr/abs.jpg" --profile "$pr/mark.jcp"
cmp -s "$pr/rel.jpg" "$pr/abs.jpg" || { fail=$((fail + 1)); echo "FAIL relative watermark picture not found beside the profile"; }
# batch takes the held ratio's limits.
check batch-tolerance 0 "$qvx" batch -q --tolerance 1 --max-attempts 3 --profile "$pr/ratio.jcp" --dest "$pr/out" "$w/big.bmp"

# Honest output: the summary line says the input's size and the change.
h="$tmp/honest"
mkdir -p "$h"
check summary-line 0 "$qvx" compress "$w/big.bmp" -o "$h/big.jpg" --luma 60
in_size=$(stat -c %s "$w/big.bmp") out_size=$(stat -c %s "$h/big.jpg")
grep -qE "^$w/big.bmp -> $h/big.jpg: 256 x 192, $in_size -> $out_size bytes \(-[0-9]+\.[0-9] %\), ratio 1:[0-9]+\.[0-9]$" "$tmp/err" \
  || { fail=$((fail + 1)); echo "FAIL summary line"; cat "$tmp/err"; }
check small-source 0 "$qvx" compress -q "$w/big.bmp" -o "$h/small.jpg" --luma 100 --chroma 100
check larger-result 0 "$qvx" compress "$h/small.jpg" -o "$h/larger.jpg" --luma 1 --chroma 1 --precision high
grep -qE "bytes \(\+[0-9.]+ %\), larger than the input, ratio" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL larger result not said"; cat "$tmp/err"; }
# --skip-if-larger keeps the source's bytes, copied or left in place.
check skip-if-larger 0 "$qvx" compress "$h/small.jpg" -o "$h/kept.jpg" --luma 1 --chroma 1 --precision high --skip-if-larger
cmp -s "$h/small.jpg" "$h/kept.jpg" || { fail=$((fail + 1)); echo "FAIL --skip-if-larger did not copy the source"; }
grep -q "bytes were kept" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL --skip-if-larger not said"; cat "$tmp/err"; }
cp "$h/small.jpg" "$h/in_place.jpg"
printf '[ Main ]\r\nLumCompressionLevel=1\r\nChromCompressionLevel=1\r\n' >"$h/best.jcp"
check batch-skip-if-larger 0 "$qvx" batch -q --overwrite --skip-if-larger --profile "$h/best.jcp" "$h/in_place.jpg"
cmp -s "$h/small.jpg" "$h/in_place.jpg" || { fail=$((fail + 1)); echo "FAIL batch --skip-if-larger replaced the source"; }
# A held ratio out of reach says so, with the target, the result and the passes.
check held-ratio-warning 0 "$qvx" compress "$tmp/a.bmp" -o "$h/held.jpg" --ratio 10000 --max-attempts 2
grep -qE "^qvx: warning: $tmp/a.bmp: ratio 1:10000 not reached within 5 %: the result has 1:[0-9.]+ after [0-9]+ passes$" "$tmp/err" \
  || { fail=$((fail + 1)); echo "FAIL held ratio warning"; cat "$tmp/err"; }
printf '[ Main ]\r\nComprRatio=10000000\r\n' >"$h/far.jcp"
check batch-held-ratio-warning 0 "$qvx" batch --max-attempts 2 --profile "$h/far.jcp" --dest "$h/far" "$tmp/a.bmp"
grep -qE "^qvx: warning: $tmp/a.bmp: ratio 1:10000 not reached within 5 %: .* after 2 passes$" "$tmp/err" \
  || { fail=$((fail + 1)); echo "FAIL batch held ratio warning"; cat "$tmp/err"; }
# Without a terminal there is no progress line.
check no-progress-line 0 "$qvx" compress "$w/big.bmp" -o "$h/plain.jpg"
! grep -q $'\r' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL progress line without a terminal"; }
# On a terminal the batch bar reaches 100 % only with its last drawing.
if command -v script >/dev/null; then
  script -qec "'$qvx' batch -j 2 --profile '$tmp/web.jcp' --dest '$h/tty' '$tmp/a.bmp' '$w/big.bmp' '$tmp/dot.bmp'" /dev/null >"$h/tty.txt" 2>&1
  bars=$(tr '\r' '\n' <"$h/tty.txt" | grep -c '^\[')
  full=$(tr '\r' '\n' <"$h/tty.txt" | grep '^\[' | grep -n '100%' | cut -d: -f1 | tr '\n' ' ')
  [ "$bars" -gt 1 ] && [ "$full" = "$bars " ] || { fail=$((fail + 1)); echo "FAIL batch bar on a terminal ($bars bars, full at $full)"; cat -v "$h/tty.txt"; }
fi
# --json: one object per file on standard output.
json_ok() { if command -v python3 >/dev/null; then python3 -c 'import json,sys; [json.loads(l) for l in sys.stdin]' <"$1"; fi; }
check json-compress 0 "$qvx" compress -q --json "$w/big.bmp" -o "$h/j.jpg" --ratio 20
json_ok "$tmp/out" || { fail=$((fail + 1)); echo "FAIL compress JSON does not parse"; cat "$tmp/out"; }
for key in '"input":"' '"output_bytes":' '"ratio":' '"luma_level":' '"passes":' '"warnings":[' '"error":null'; do
  grep -qF "$key" "$tmp/out" || { fail=$((fail + 1)); echo "FAIL compress JSON lacks $key"; cat "$tmp/out"; }
done
check json-compress-failure 1 "$qvx" compress -q --json "$tmp/bad.bmp" -o "$h/bad.jpg"
grep -q '"error":"' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL failure JSON"; cat "$tmp/out"; }
check json-batch 1 "$qvx" batch -q --json --profile "$tmp/web.jcp" --dest "$h/jb" "$tmp/a.bmp" "$tmp/bad.bmp" "$w/big.bmp"
[ "$(wc -l <"$tmp/out")" = 3 ] && json_ok "$tmp/out" || { fail=$((fail + 1)); echo "FAIL batch JSON lines"; cat "$tmp/out"; }
check json-info 0 "$qvx" info --json "$w/src.jpg"
json_ok "$tmp/out" && grep -qF '"jpeg":{"type":"progressive"' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL info JSON"; cat "$tmp/out"; }
check json-latin1-comment 0 "$qvx" compress -q "$tmp/a.bmp" -o "$h/latin.jpg" --comment $'caf\xe9'
check json-info-latin1 0 "$qvx" info --json "$h/latin.jpg"
json_ok "$tmp/out" && grep -qF '"comment":"caf\u00e9"' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL JSON of a Latin-1 comment"; cat "$tmp/out"; }
# qvx info on a JPEG: sub type, sampling, resolution, comment, EXIF and ICC.
check info-jpeg-facts 0 "$qvx" info "$w/src.jpg"
for line in 'JPEG type: *progressive$' 'Sampling: *1x1,1x1,1x1 (4:4:4)$' 'Resolution: *96 x 96 dpi$' \
  'Comment: *src$' 'EXIF: *no$' 'ICC profile: *no$'; do
  grep -q "^$line" "$tmp/out" || { fail=$((fail + 1)); echo "FAIL info line $line"; cat "$tmp/out"; }
done
check info-gray-facts 0 "$qvx" info "$data/jpeg/gray_8x8.jpg"
grep -q '^JPEG type: *gray scale$' "$tmp/out" || { fail=$((fail + 1)); echo "FAIL gray sub type"; cat "$tmp/out"; }
# Help: the program's name, every default, no stray flag values.
check help-compress 0 "$qvx" compress --help
for text in 'Usage: qvx compress' 'default 51' 'default 5)' 'default 10)' 'default 96)' 'default 100)' 'default 50)' 'precision: normal'; do
  grep -qF "$text" "$tmp/out" || { fail=$((fail + 1)); echo "FAIL compress help lacks '$text'"; }
done
for sub in "" compress batch info "profile save" decode resize prefilter; do
  # shellcheck disable=SC2086
  "$qvx" $sub --help 2>&1 | grep -qE '\{(false|true)\}' && { fail=$((fail + 1)); echo "FAIL stray flag value in '$sub' help"; }
done

finish
