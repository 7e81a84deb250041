#!/usr/bin/env bash
# End-to-end checks of efficient encoding: compress, profile save and batch
# take --efficient, a profile carries it, and its files are ordinary JPEGs
# smaller than the standard pass's at the same levels.
source "$(dirname "$0")/check_support.sh" "$1"
expect() {  # expect NAME CONDITION... : counts a failed condition
  local name=$1; shift
  if "$@"; then pass=$((pass + 1)); else
    fail=$((fail + 1)); echo "FAIL $name"; cat "$tmp/out" "$tmp/err"; fi
}
size() { wc -c <"$1"; }
smaller() { [ "$(size "$1")" -lt "$(size "$2")" ]; }

# A 2 x 2 24-bit bitmap, bottom-up, enlarged and sharpened into a textured picture.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00' >"$tmp/a.bmp"
check fixture-picture 0 "$qvx" resize -q "$tmp/a.bmp" "$tmp/big.bmp" --resize 320x240
check fixture-texture 0 "$qvx" prefilter -q "$tmp/big.bmp" "$tmp/busy.bmp" --filter noise:100:9

# Every kind of file, standard and efficient at the same levels.
while IFS='|' read -r name flags; do
  # shellcheck disable=SC2086
  check "$name-standard" 0 "$qvx" compress -q "$tmp/busy.bmp" -o "$tmp/$name-std.jpg" --luma 20 $flags
  # shellcheck disable=SC2086
  check "$name-efficient" 0 "$qvx" compress -q "$tmp/busy.bmp" -o "$tmp/$name-eff.jpg" --luma 20 $flags --efficient
  expect "$name-smaller" smaller "$tmp/$name-eff.jpg" "$tmp/$name-std.jpg"
  check "$name-decodes-whole" 0 "$qvx" decode -q --strict --overwrite "$tmp/$name-eff.jpg" "$tmp/decoded.bmp"
done <<'CASES'
baseline|
progressive|--progressive
gray|--gray
high-precision-restart|--precision high --restart 3
selective|--select rect:0,0,160,120 --sel-levels 5,5
CASES
check progressive-type 0 "$qvx" info "$tmp/progressive-eff.jpg"
expect progressive-stays-progressive grep -q 'JPEG type: *progressive$' "$tmp/out"

# A profile carries the flag, written only when it is set; batch takes it too.
check profile-save 0 "$qvx" profile save -q "$tmp/eff.jcp" --luma 20 --efficient
expect profile-has-flag grep -q '^EfficientEncoding=1' "$tmp/eff.jcp"
check profile-save-plain 0 "$qvx" profile save -q "$tmp/plain.jcp" --luma 20
expect profile-plain-has-no-flag bash -c "! grep -q Efficient '$tmp/plain.jcp'"
check profile-compress 0 "$qvx" compress -q "$tmp/busy.bmp" -o "$tmp/from-profile.jpg" --profile "$tmp/eff.jcp"
expect profile-same-bytes cmp -s "$tmp/from-profile.jpg" "$tmp/baseline-eff.jpg"
mkdir -p "$tmp/in"
cp "$tmp/busy.bmp" "$tmp/in/busy.bmp"
check batch-efficient 0 "$qvx" batch -q --profile "$tmp/plain.jcp" --efficient --dest "$tmp/out-eff" "$tmp/in"
expect batch-same-bytes cmp -s "$tmp/out-eff/busy.jpg" "$tmp/baseline-eff.jpg"

finish
