#!/usr/bin/env bash
# End-to-end checks of compress with many files (--dest, --in-place), the
# cjpeg quality scale (--quality), the source's times kept (--preserve) and
# batch without a profile file (compression options, --max-size).
source "$(dirname "$0")/check_support.sh" "$1"
bad() { fail=$((fail + 1)); echo "FAIL $*"; }
said() {  # said NAME TEXT: standard error of the last check has a line with TEXT
  grep -qF -- "$2" "$tmp/err" || { bad "$1: '$2' not said"; cat "$tmp/err"; }
}
same() {  # same NAME A B: the files have the same bytes
  cmp -s "$2" "$3" || bad "$1: $2 and $3 differ"
}
size_of() { wc -c <"$1"; }
export LC_ALL=C

# A busy 256 x 192 picture, as PNG and BMP, and JPEG files of it: large
# (level 1) and small (level 60).
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00' >"$tmp/a.bmp"
f="$tmp/fixtures"
mkdir -p "$f"
"$qvx" resize -q "$tmp/a.bmp" "$tmp/big.bmp" --resize 256x192 || bad "fixture: resize"
"$qvx" prefilter -q "$tmp/big.bmp" "$f/busy.bmp" --filter unsharp:100:9 || bad "fixture: texture"
"$qvx" decode -q "$f/busy.bmp" "$f/busy.png" || bad "fixture: PNG"
"$qvx" compress -q "$f/busy.bmp" -o "$f/large.jpg" --luma 1 --chroma 1 || bad "fixture: large JPEG"
"$qvx" compress -q "$f/busy.bmp" -o "$f/small.jpg" --luma 60 || bad "fixture: small JPEG"

# Where the results of several inputs go must be said; -o names one result.
u="$tmp/usage"
mkdir -p "$u"
cp "$f/large.jpg" "$u/one.jpg"
cp "$f/large.jpg" "$u/two.jpg"
while IFS='|' read -r name message args; do
  # shellcheck disable=SC2086  # the arguments are meant to split
  check "usage-$name" 2 "$qvx" compress $args
  said "usage-$name" "$message"
done <<CASES
two-inputs|qvx: compress: several inputs need --dest DIR (results in a folder) or --in-place (JPEG sources replaced)|$u/one.jpg $u/two.jpg
two-inputs-one-output|qvx: --output: names one result; for several inputs give --dest DIR or --in-place|$u/one.jpg $u/two.jpg -o $u/x.jpg
one-input-no-place|qvx: --output: is required|$u/one.jpg
output-and-dest|cannot go with|$u/one.jpg -o $u/x.jpg --dest $u/out
dest-and-in-place|cannot go with|$u/one.jpg --dest $u/out --in-place
force-alone|qvx: --force: needs --in-place|$u/one.jpg --dest $u/out --force
metrics-many|qvx: --metrics: takes one input with -o, not --dest|$u/one.jpg --dest $u/out --metrics
stdin-many|qvx: -: standard input is one picture; give it with -o, not --in-place|- $u/one.jpg --in-place
quality-and-luma|qvx: --luma: cannot go with --quality|$u/one.jpg -o $u/x.jpg --quality 80 --luma 3
quality-and-eq-full|cannot go with|$u/one.jpg -o $u/x.jpg --quality 80 --eq-full
quality-range|qvx: --quality: takes a whole number from 1 to 100, not '0'|$u/one.jpg -o $u/x.jpg --quality 0
luma-hint|qvx: --luma: takes a whole number from 1 to 100, not '101' (--quality takes cjpeg's quality scale, higher is better)|$u/one.jpg -o $u/x.jpg --luma 101
CASES
[ ! -e "$u/out" ] && [ ! -e "$u/x.jpg" ] || bad "a refused compress wrote something"
same "refused runs leave the sources" "$u/one.jpg" "$f/large.jpg"

# --dest: each result under its source's name, the bytes compress -o gives;
# the sources untouched; one line a file and a total; -j 2 changes nothing.
d="$tmp/dest"
mkdir -p "$d/in"
cp "$f/large.jpg" "$d/in/one.jpg"
cp "$f/small.jpg" "$d/in/two.JPEG"
cp "$f/busy.png" "$d/in/three.png"
check dest 0 "$qvx" compress --quality 75 --dest "$d/out" "$d/in/one.jpg" "$d/in/two.JPEG" "$d/in/three.png"
said dest-total "qvx: 3 files compressed, "
while IFS='|' read -r name result; do
  said "dest line for $name" "$d/in/$name -> $d/out/$result: 256 x 192, "
done <<'NAMES'
one.jpg|one.jpg
two.JPEG|two.JPEG
three.png|three.jpg
NAMES
while IFS='|' read -r name result; do
  check "dest-single-$name" 0 "$qvx" compress -q --quality 75 "$d/in/$name" -o "$d/single-$result"
  same "dest result of $name" "$d/out/$result" "$d/single-$result"
done <<'NAMES'
one.jpg|one.jpg
two.JPEG|two.JPEG
three.png|three.jpg
NAMES
same "dest leaves a JPEG source" "$d/in/one.jpg" "$f/large.jpg"
same "dest leaves another JPEG source" "$d/in/two.JPEG" "$f/small.jpg"
check dest-jobs 0 "$qvx" compress -q -j 2 --quality 75 --dest "$d/jobs" "$d/in/one.jpg" "$d/in/two.JPEG" "$d/in/three.png"
for result in one.jpg two.JPEG three.jpg; do same "-j 2 result $result" "$d/jobs/$result" "$d/out/$result"; done
# Two inputs that map to one result name are refused before anything is written.
cp "$f/busy.png" "$d/in/one.png"
check dest-shared-name 2 "$qvx" compress --dest "$d/shared" "$d/in/one.jpg" "$d/in/one.png"
said dest-shared-name "qvx: $d/shared/one.jpg: the result of both $d/in/one.jpg and $d/in/one.png"
[ ! -e "$d/shared" ] || bad "a refused --dest run made its folder"
check dest-same-input-twice 2 "$qvx" compress --dest "$d/twice" "$d/in/one.jpg" "$d/in/one.jpg"
# A result never replaces its own source, a read-only file or a file that is
# no JPEG unless --overwrite says so; nothing of the run is written first.
check dest-own-folder 2 "$qvx" compress --dest "$d/in" "$d/in/two.JPEG"
said dest-own-folder "qvx: $d/in/two.JPEG: would replace its own source (--dest is the source's folder: give --in-place"
same "dest-own-folder leaves the source" "$d/in/two.JPEG" "$f/small.jpg"
mkdir -p "$d/guarded"
printf 'notes' >"$d/guarded/three.jpg"
check dest-other-content 2 "$qvx" compress --dest "$d/guarded" "$d/in/one.jpg" "$d/in/three.png"
said dest-other-content "qvx: $d/guarded/three.jpg: would replace a file that is not a JPEG (--overwrite allows it)"
[ ! -e "$d/guarded/one.jpg" ] || bad "dest-other-content wrote the first result"
[ "$(cat "$d/guarded/three.jpg")" = notes ] || bad "dest-other-content replaced the file"

# --in-place: a JPEG source is replaced by the bytes compress -o gives, only
# when they are smaller unless --force, keeping its mode; a source that is no
# JPEG or is read-only is refused before any file is written.
p="$tmp/in-place"
mkdir -p "$p"
cp "$f/large.jpg" "$p/large.jpg"
cp "$f/small.jpg" "$p/small.jpg"
chmod 640 "$p/large.jpg"
check in-place-single 0 "$qvx" compress -q --quality 50 "$f/large.jpg" -o "$p/expected.jpg"
check in-place 0 "$qvx" compress --in-place --quality 50 "$p/large.jpg" "$p/small.jpg"
same "in place, smaller result" "$p/large.jpg" "$p/expected.jpg"
same "in place, larger result kept the source" "$p/small.jpg" "$f/small.jpg"
said "in place, kept source said" "$p/small.jpg -> $p/small.jpg: "
said "in place, kept source said" "bytes were kept"
[ "$(stat -c %a "$p/large.jpg")" = 640 ] || bad "in place lost the mode bits"
ls -A "$p" | grep -q '^\.qvx-' && bad "in place left a temporary file"
check in-place-force 0 "$qvx" compress -q --in-place --force --quality 50 "$p/small.jpg"
check in-place-force-single 0 "$qvx" compress -q --quality 50 "$f/small.jpg" -o "$p/expected-small.jpg"
same "in place --force" "$p/small.jpg" "$p/expected-small.jpg"
cp "$f/large.jpg" "$p/again.jpg"
cp "$f/busy.png" "$p/picture.png"
check in-place-not-jpeg 2 "$qvx" compress --in-place "$p/again.jpg" "$p/picture.png"
said in-place-not-jpeg "qvx: $p/picture.png: is not a JPEG; --in-place replaces JPEG files only (give --dest DIR"
same "in-place-not-jpeg left the JPEG" "$p/again.jpg" "$f/large.jpg"
same "in-place-not-jpeg left the PNG" "$p/picture.png" "$f/busy.png"
chmod 444 "$p/again.jpg"
check in-place-read-only 2 "$qvx" compress --in-place "$p/again.jpg"
said in-place-read-only "qvx: $p/again.jpg: is read-only (--overwrite replaces it)"
same "in-place-read-only left the file" "$p/again.jpg" "$f/large.jpg"
chmod 644 "$p/again.jpg"
# A file that fails is named with its reason; the others are done, the status is 1.
check in-place-one-missing 1 "$qvx" compress --in-place --quality 50 "$p/missing.jpg" "$p/again.jpg"
said in-place-one-missing "qvx: $p/missing.jpg: "
said in-place-one-missing "qvx: 1 file compressed, "
said in-place-one-missing "1 of 2 failed"
same "in-place-one-missing did the other file" "$p/again.jpg" "$p/expected.jpg"

# --quality Q: the levels whose tables match cjpeg's quality Q, in compress,
# batch and profile save alike.
q="$tmp/quality"
mkdir -p "$q"
while read -r quality level; do
  check "quality-$quality" 0 "$qvx" compress -q "$f/busy.bmp" -o "$q/q$quality.jpg" --quality "$quality"
  check "level-$level" 0 "$qvx" compress -q "$f/busy.bmp" -o "$q/l$level.jpg" --luma "$level" --chroma "$level"
  same "--quality $quality is level $level" "$q/q$quality.jpg" "$q/l$level.jpg"
  check "profile-quality-$quality" 0 "$qvx" profile save -q "$q/q$quality.jcp" --quality "$quality"
  grep -qx "LumCompressionLevel=$level"$'\r' "$q/q$quality.jcp" && grep -qx "ChromCompressionLevel=$level"$'\r' "$q/q$quality.jcp" ||
    bad "profile save --quality $quality does not hold level $level"
done <<'LEVELS'
95 4
90 8
80 16
75 20
49 41
25 80
10 100
LEVELS
check batch-quality 0 "$qvx" batch -q --quality 80 --dest "$q/batch" "$f/busy.bmp"
same "batch --quality 80" "$q/batch/busy.jpg" "$q/q80.jpg"

# --preserve: the result gets the source's modification and access times, as
# they were before qvx read it; without it the result has its own.
t="$tmp/times"
mkdir -p "$t"
cp "$f/large.jpg" "$t/src.jpg"
touch -m -d '2021-03-04 05:06:07.123456789' "$t/src.jpg"
touch -a -d '2020-01-02 03:04:05.5' "$t/src.jpg"
times() { stat -c '%x|%y' "$1"; }
wanted=$(times "$t/src.jpg")
check preserve 0 "$qvx" compress -q --preserve "$t/src.jpg" -o "$t/kept.jpg"
[ "$(times "$t/kept.jpg")" = "$wanted" ] || bad "--preserve: $(times "$t/kept.jpg"), wanted $wanted"
check no-preserve 0 "$qvx" compress -q "$t/src.jpg" -o "$t/own.jpg"
[ "$(stat -c %y "$t/own.jpg")" != "$(stat -c %y "$t/src.jpg")" ] || bad "compress kept the time unasked"
cp -p "$t/src.jpg" "$t/in-place.jpg"
touch -a -d '2020-01-02 03:04:05.5' "$t/in-place.jpg"
check preserve-in-place 0 "$qvx" compress -q --in-place --preserve --quality 50 "$t/in-place.jpg"
[ "$(times "$t/in-place.jpg")" = "$wanted" ] || bad "--in-place --preserve: $(times "$t/in-place.jpg"), wanted $wanted"
for option in --preserve --keep-time; do
  touch -a -d '2020-01-02 03:04:05.5' "$t/src.jpg"
  check "batch$option" 0 "$qvx" batch -q "$option" --quality 50 --dest "$t/batch$option" "$t/src.jpg"
  [ "$(times "$t/batch$option/src.jpg")" = "$wanted" ] || bad "batch $option: $(times "$t/batch$option/src.jpg")"
done
for option in --no-preserve --no-keep-time; do
  check "batch$option" 0 "$qvx" batch -q "$option" --quality 50 --dest "$t/batch$option" "$t/src.jpg"
  [ "$(stat -c %y "$t/batch$option/src.jpg")" != "$(stat -c %y "$t/src.jpg")" ] || bad "batch $option kept the time"
done

# batch without a profile file: compress's options, over a profile when one
# is given; --max-size caps each result.
b="$tmp/batch"
mkdir -p "$b"
printf '[ Main ]\r\nLumCompressionLevel=30\r\nChromCompressionLevel=30\r\n' >"$b/web.jcp"
check batch-nothing 2 "$qvx" batch --dest "$b/none" "$f/busy.bmp"
said batch-nothing "qvx: --profile: is required, or compression options (--quality, --luma, --ratio, --max-size...)"
check batch-over-profile 0 "$qvx" batch -q --profile "$b/web.jcp" --chroma 70 --progressive --dest "$b/over" "$f/busy.bmp"
check compress-over-profile 0 "$qvx" compress -q --profile "$b/web.jcp" --chroma 70 --progressive "$f/busy.bmp" -o "$b/over.jpg"
same "batch options override the profile as compress's do" "$b/over/busy.jpg" "$b/over.jpg"
source_bytes=$(size_of "$f/large.jpg")
check batch-max-percent 0 "$qvx" batch -q --max-size 40% --dest "$b/percent" "$f/large.jpg"
[ "$(size_of "$b/percent/large.jpg")" -le $((source_bytes * 40 / 100)) ] || bad "--max-size 40% not held"
check batch-max-bytes 0 "$qvx" batch -q --max-size 12K --luma 1 --dest "$b/bytes" "$f/busy.bmp" "$f/large.jpg"
for result in busy.jpg large.jpg; do
  [ "$(size_of "$b/bytes/$result")" -le 12288 ] || bad "--max-size 12K not held for $result"
done
check batch-max-too-small 1 "$qvx" batch -q --max-size 100 --dest "$b/tiny" "$f/large.jpg"
said batch-max-too-small "more than the target size of 100 bytes"
[ ! -e "$b/tiny/large.jpg" ] || bad "a result over --max-size was written"
while IFS='|' read -r name message args; do
  # shellcheck disable=SC2086  # the arguments are meant to split
  check "batch-usage-$name" 2 "$qvx" batch $args --dest "$b/refused" "$f/busy.bmp"
  said "batch-usage-$name" "$message"
done <<'CASES'
max-zero|qvx: --max-size: takes a size in bytes (K or M after the number) or a percentage N% from 1 to 100, not '0%'|--max-size 0%
max-over|not '101%'|--max-size 101%
max-and-ratio|cannot go with|--max-size 50% --ratio 20
preserve-both|cannot go with|--preserve --no-keep-time
CASES
[ ! -e "$b/refused" ] || bad "a refused batch wrote something"
finish
