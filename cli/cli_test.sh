#!/usr/bin/env bash
# End-to-end checks of qvx: exit codes, outputs, messages on standard error.
set -u
qvx=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0 fail=0
check() {  # check NAME EXPECTED_STATUS COMMAND...
  local name=$1 want=$2; shift 2
  "$@" >"$tmp/out" 2>"$tmp/err"
  local got=$?
  if [ "$got" = "$want" ]; then pass=$((pass + 1)); else
    fail=$((fail + 1)); echo "FAIL $name: status $got, wanted $want"; cat "$tmp/err"; fi
}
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

# Compression.
check compress 0 "$qvx" compress "$tmp/a.bmp" -o "$tmp/a.jpg"
head -c 2 "$tmp/a.jpg" | od -An -tx1 | grep -q 'ff d8' || { fail=$((fail + 1)); echo "FAIL compress output is no JPEG"; }
grep -q 'ratio 1:' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL compress summary"; }
check compress-options 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/b.jpg" --luma 80 --chroma 90 --eq 10,0,0,0,-10 \
  --progressive --precision high --restart 2 --dpi 300,150 --no-max-optimization --comment "hi"
[ ! -s "$tmp/err" ] || { fail=$((fail + 1)); echo "FAIL -q printed something"; }
check compress-gray-ratio 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/c.jpg" --gray --ratio 5
check compress-bad-level 2 "$qvx" compress "$tmp/a.bmp" -o "$tmp/d.jpg" --luma 0
check compress-bad-eq 1 "$qvx" compress "$tmp/a.bmp" -o "$tmp/d.jpg" --eq 1,2,3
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
check compress-bad-select 1 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/s2.jpg" --select circle:1,2,3
check compress-bad-filter 2 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/s2.jpg" --filter blur:10
[ ! -e "$tmp/s2.jpg" ] || { fail=$((fail + 1)); echo "FAIL failed selective compress left a file"; }

# Profiles: written from options, read back by compress.
check profile-save 0 "$qvx" profile save "$tmp/web.jcp" --luma 60 --chroma 70 --progressive --ratio 0
for line in LumCompressionLevel=60 ChromCompressionLevel=70 ProgressiveEncoding=1 ComprRatio=0; do
  grep -qxF "$line"$'\r' "$tmp/web.jcp" || { fail=$((fail + 1)); echo "FAIL profile line $line"; }
done
check compress-profile 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/p.jpg" --profile "$tmp/web.jcp"
check compress-missing-profile 1 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/p2.jpg" --profile "$tmp/none.jcp"

# Watermarks.
check watermark-text 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w1.jpg" --watermark-text 'Q\nX' --size 8 \
  --color ff0000 --opacity 50 --position bottom-right
check watermark-image 0 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w2.jpg" --watermark-image "$tmp/a.bmp" \
  --transparent-color ffffff --tolerance-level 10 --position 0,100
check watermark-missing-image 1 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w3.jpg" --watermark-image "$tmp/none.bmp"
check watermark-no-content 1 "$qvx" compress -q "$tmp/a.bmp" -o "$tmp/w3.jpg" --opacity 50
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
grep -q '^1 errors encountered during batch processing.$' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch log heading"; cat "$tmp/err"; }
grep -q '^Successfully processed 3 image(s) of 4$' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch log count"; }
grep -q "broken.bmp  \[ --> $b/out/.*_web.jpg\]" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch log entry"; }
n=$(find "$b/out" -name '*_web.*' | wc -l)
[ "$n" = 3 ] || { fail=$((fail + 1)); echo "FAIL batch wrote $n results, wanted 3"; }
# Folders are taken in natural name order, pattern by pattern (*.bmp before *.jpeg).
for f in 001one_web.jpg sub/002three_web.jpg 003two_web.jpeg; do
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
grep -q "Cannot load file $tmp/none.jcp" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch profile message"; }
check batch-same-names 2 "$qvx" batch --profile "$tmp/web.jcp" --no-original-name "$b/in/one.bmp"
grep -q 'Resulting file names will not differ' "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch names message"; }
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

# A JPEG cut short still loads, with the decoder's warning on standard error.
size=$(stat -c %s "$w/src.jpg")
head -c $((size * 2 / 3)) "$w/src.jpg" >"$w/cut.jpg"
check warning-truncated 0 "$qvx" compress "$w/cut.jpg" -o "$w/cut_out.jpg"
grep -qxF "qvx: warning: $w/cut.jpg: Premature end of JPEG file" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL truncated-file warning"; cat "$tmp/err"; }
check warning-truncated-decode 0 "$qvx" decode "$w/cut.jpg" "$w/cut.bmp"
grep -qxF "qvx: warning: $w/cut.jpg: Premature end of JPEG file" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL decode truncated-file warning"; cat "$tmp/err"; }
check warning-truncated-batch 0 "$qvx" batch --profile "$w/half.jcp" --dest "$w/out5" "$w/cut.jpg"
grep -qxF "qvx: warning: $w/cut.jpg: Premature end of JPEG file" "$tmp/err" || { fail=$((fail + 1)); echo "FAIL batch truncated-file warning"; cat "$tmp/err"; }

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
