#!/usr/bin/env bash
# The picture limit as a user meets it: a BMP of exactly 100 million pixels
# is compressed and decoded within the memory the program promises (the
# compression's peak at most 2.2 times the 24-bit picture, the decode's at
# most 1.2 times), and one pixel row over the limit is refused at once with
# the limit's message, before the picture's memory is asked for.
# usage: picture_limit_test.sh QVX
set -u
qvx=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say_fail() { echo "FAIL $*"; fail=1; }

le32() {  # a 32-bit little-endian number as printf escapes
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) \
    $((($1 >> 24) & 255))
}
# A 24-bit bottom-up BMP header for WIDTH x HEIGHT (WIDTH * 3 a multiple of 4).
bmp_header() {
  local width=$1 height=$2 pixels=$(($1 * $2 * 3))
  printf "BM$(le32 $((54 + pixels)))\\x00\\x00\\x00\\x00$(le32 54)$(le32 40)$(le32 "$width")"
  printf "$(le32 "$height")\\x01\\x00\\x18\\x00$(le32 0)$(le32 "$pixels")$(le32 2835)$(le32 2835)"
  printf "$(le32 0)$(le32 0)"
}
# Peak resident memory of a command in KiB.
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

picture_bytes=$((10000 * 10000 * 3))
{ bmp_header 10000 10000; yes 'Quorvex: 100 million pixels of a picture' | head -c "$picture_bytes"; } \
  >"$work/limit.bmp"

peak=$(peak_kib "$qvx" compress -q "$work/limit.bmp" -o "$work/limit.jpg")
[[ -s "$work/limit.jpg" ]] || say_fail "no JPEG of the picture at the limit"
((peak * 1024 * 10 <= picture_bytes * 22)) ||
  say_fail "compression peak $((peak / 1024)) MiB is over 2.2 x the picture ($((picture_bytes >> 20)) MiB)"

peak=$(peak_kib "$qvx" decode -q "$work/limit.jpg" "$work/back.bmp")
[[ $(stat -c %s "$work/back.bmp") -eq $((54 + picture_bytes)) ]] || say_fail "the decoded BMP's size"
((peak * 1024 * 10 <= picture_bytes * 12)) ||
  say_fail "decode peak $((peak / 1024)) MiB is over 1.2 x the picture"

# One row more than the limit: the header alone is enough to refuse it.
bmp_header 10000 10001 >"$work/over.bmp"
message=$("$qvx" compress -q "$work/over.bmp" -o "$work/over.jpg" 2>&1)
status=$?
[[ $status -eq 1 ]] || say_fail "over the limit: exit status $status"
[[ $message == *"Picture too large: 10000 x 10001 pixels"* ]] || say_fail "over the limit: $message"
[[ ! -e "$work/over.jpg" ]] || say_fail "over the limit: a file was written"
peak=$(peak_kib "$qvx" compress -q "$work/over.bmp" -o "$work/over.jpg")
((peak < 64 * 1024)) || say_fail "over the limit: $((peak / 1024)) MiB used before refusing"
exit $fail
