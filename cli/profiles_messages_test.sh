#!/usr/bin/env bash
# End-to-end checks of what qvx says about profiles and options: --profile
# takes profiles (files or the bundled profiles' names) and nothing else, a
# profile saved from options keeps every one of them, and the messages name
# the option or file with the right reason, count right and fit their case.
# usage: profiles_messages_test.sh QVX BUNDLED_PROFILES_FOLDER
set -u
qvx=$(realpath "$1")
bundled=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fail=0
failed() { fail=1; echo "FAIL $*"; }
run() {  # run COMMAND...: status in $status, output in out and err
  "$@" >out 2>err
  status=$?
}
expect() {  # expect NAME STATUS ERR_LINE COMMAND...: the status and a line of standard error
  local name=$1 want=$2 line=$3
  shift 3
  run "$@"
  [ "$status" = "$want" ] || { failed "$name: status $status, wanted $want"; cat err; return; }
  [ -z "$line" ] || grep -qxF -- "$line" err || { failed "$name: wanted '$line', got:"; cat err; }
}
export LC_ALL=C
# A 2 x 2 picture to compress, and files that are no profiles.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00' >pic.bmp
printf 'root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/bin/sh\n' >passwd
printf '[section]\nname=value\n' >other.ini
mkdir folder
printf 'LumCompressionLevel=20\r\n' >old.jcp  # no section lines, as older programs wrote

bundled_names() {  # the bundled profiles' names, in the order qvx lists them
  local file
  for file in "$bundled"/*.jcp; do
    file=${file##*/}
    echo "${file%.jcp}"
  done | sort -f
}

# --profile: a file that is no profile, or none at all, is a usage error
# naming the file and the reason, in every command that takes a profile.
no_profile_cases() {
  cat <<CASES
passwd|qvx: --profile: passwd: not a compression profile: no profile settings (lines such as LumCompressionLevel=51)
other.ini|qvx: --profile: other.ini: not a compression profile: no profile settings (lines such as LumCompressionLevel=51)
pic.bmp|qvx: --profile: pic.bmp: not a compression profile: binary data
folder|qvx: --profile: folder: is a folder, not a profile
missing.jcp|qvx: --profile: missing.jcp: No such file, nor a bundled profile of that name ($(bundled_names | paste -sd, | sed 's/,/, /g'))
./web|qvx: --profile: ./web: No such file, nor a bundled profile of that name ($(bundled_names | paste -sd, | sed 's/,/, /g'))
|qvx: --profile: takes a profile file or a bundled profile's name
CASES
}
while IFS='|' read -r value line; do
  expect "compress --profile '$value'" 2 "$line" "$qvx" compress pic.bmp -o out.jpg --profile "$value"
  expect "batch --profile '$value'" 2 "$line" "$qvx" batch --dest results --profile "$value" pic.bmp
  expect "profile save --profile '$value'" 2 "$line" "$qvx" profile save p.jcp --profile "$value"
done < <(no_profile_cases)
[ ! -e out.jpg ] && [ ! -e results ] && [ ! -e p.jcp ] || failed "a refused profile left a result"

# Profiles of every kind load: older files without section lines, every
# bundled profile by its file and by its name in any case, with or without
# .jcp; a file of that name wins over a bundled profile.
expect "older profile" 0 "" "$qvx" profile save -q p.jcp --profile old.jcp
grep -q '^LumCompressionLevel=20' p.jcp || failed "older profile not read"
expect "profile list" 0 "" "$qvx" profile list
listed=$(cut -d' ' -f1 out | paste -sd' ')
wanted=$(bundled_names | paste -sd' ')
[ -n "$wanted" ] && [ "$listed" = "$wanted" ] || failed "profile list gave '$listed', wanted '$wanted'"
for name in $listed; do
  lower=${name,,}
  expect "bundled $name by file" 0 "" "$qvx" profile save -q "by-file-$name.jcp" --profile "$bundled/$name.jcp"
  for value in "$name" "$lower" "${name^^}.JCP" "$lower.jcp"; do
    expect "bundled $name as $value" 0 "" "$qvx" profile save -q "by-name.jcp" --profile "$value"
    cmp -s "by-name.jcp" "by-file-$name.jcp" || failed "--profile $value is not $bundled/$name.jcp"
  done
  expect "compress with bundled $lower" 0 "" "$qvx" compress -q pic.bmp -o "$lower.jpg" --profile "$lower"
  expect "batch with bundled $lower" 0 "" "$qvx" batch -q --dest "batch-$lower" --profile "$lower" pic.bmp
  cmp -s "$lower.jpg" "batch-$lower/pic.jpg" || failed "batch and compress differ with bundled $lower"
done
cp passwd web
expect "a file wins over a bundled name" 2 \
  "qvx: --profile: web: not a compression profile: no profile settings (lines such as LumCompressionLevel=51)" \
  "$qvx" compress pic.bmp -o out.jpg --profile web
rm web

# A profile keeps every option whose value a profile holds. Every option of
# `profile save --help` has a row: saving with it (over BASE) must change the
# file, and saving again from that file must give the same bytes, so nothing
# is lost on the way out or back in. BASE holds what the option needs beside
# it, or a profile whose value the option changes.
expect "default profile" 0 "" "$qvx" profile save -q default.jcp
"$qvx" profile save -q progressive.jcp --progressive
"$qvx" profile save -q stripped.jcp --strip-comment
"$qvx" profile save -q kept.jcp --keep-exif --keep-icc
option_cases() {
  cat <<CASES
--luma||--luma 20
--chroma||--chroma 30
--quality||--quality 80
--eq||--eq 1,2,3,4,-5
--eq-full||--eq-full
--gray||--gray
--progressive||--progressive
--baseline|--profile progressive.jcp|--baseline
--efficient||--efficient
--precision||--precision high
--restart||--restart 7
--dpi||--dpi 300,150
--comment||--comment Hello
--keep-comment|--profile stripped.jcp|--keep-comment
--strip-comment||--strip-comment
--keep-exif||--keep-exif
--strip-exif|--profile kept.jcp|--strip-exif
--keep-icc||--keep-icc
--strip-icc|--profile kept.jcp|--strip-icc
--ratio||--ratio 12.5
--filter||--filter noise:60:3
--sel-levels||--sel-levels 5,6
--sel-eq||--sel-eq -1,-2,-3,-4,-5
--sel-filter||--sel-filter unsharp:40:2
--threshold||--threshold 30
--watermark-text||--watermark-text Q
--watermark-image||--watermark-image $tmp/pic.bmp
--font|--watermark-text Q|--font Serif
--size|--watermark-text Q|--size 12
--color|--watermark-text Q|--color ff0000
--opacity|--watermark-text Q|--opacity 50
--position|--watermark-text Q|--position 10,20
--transparent-color|--watermark-image $tmp/pic.bmp|--transparent-color 00ff00
--tolerance-level|--watermark-image $tmp/pic.bmp --transparent-color 00ff00|--tolerance-level 200
--resize||--resize 50%
--thumbnail||--thumbnail 64x48
--method|--resize 50%|--method bell
--fidelity|--resize 50%|--fidelity 128
CASES
}
help_options() {  # help_options COMMAND...: the options its help offers
  "$qvx" "$@" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u
}
# Options that are no profile field: help, quiet, and --profile itself.
for option in $(help_options profile save | grep -vxE -- '-h|--help|-q|--quiet|--profile'); do
  row=$(option_cases | grep -- "^$option|") || { failed "no profile field case for $option"; continue; }
  IFS='|' read -r _ base args <<<"$row"
  # shellcheck disable=SC2086  # the options' words are meant to split
  "$qvx" profile save -q base.jcp $base
  # shellcheck disable=SC2086
  expect "save $option" 0 "" "$qvx" profile save -q changed.jcp $base $args
  ! cmp -s base.jcp changed.jcp || failed "profile save $args keeps nothing of $option"
  expect "read back $option" 0 "" "$qvx" profile save -q back.jcp --profile changed.jcp
  cmp -s changed.jcp back.jcp || { failed "$option is lost reading it back"; diff changed.jcp back.jcp; }
done

# Every field at once, field by field: what the file says each holds, and
# the file read back and saved again unchanged; compressing with it gives
# the bytes the options give.
# shellcheck disable=SC2054  # the commas are the options' own
all_options=(--chroma 30 --eq 1,2,3,4,5 --eq-full --gray --progressive --precision high
  --restart 7 --dpi 300,150 --comment 'Hello there' --keep-exif --keep-icc --ratio 12.5
  --filter noise:60:3 --sel-levels 5,6 --sel-eq -1,-2,-3,-4,-5 --sel-filter unsharp:40:2
  --threshold 30 --watermark-text Q --font Serif --size 12 --color ff0000 --opacity 50
  --position 10,20 --resize 50% --method bell --fidelity 128)
expect "save every field" 0 "" "$qvx" profile save -q all.jcp "${all_options[@]}"
while read -r entry; do
  grep -qxF "$entry"$'\r' all.jcp || failed "every-field profile lacks $entry"
done <<'FIELDS'
MatchMask=65535
KeepJPEGDataMask=65542
LumCompressionLevel=51
ChromCompressionLevel=30
ComprRatio=12500
QualityEqualizerBand1=1
QualityEqualizerBand5=5
ActiveFilter=3
FilterValue=60
FilterRadius=3
Grayscale=1
ProgressiveEncoding=1
Precision=1
RestartInterval=7
EqualizerFullControl=1
Comments=Hello there
ResamplingPurpose=0
ResamplingWidth=50
ResamplingHeight=50
ResamplingWUnits=1
ResamplingHUnits=1
ResamplingFidLevel=128
ResolutionHorzDPI=300
ResolutionVertDPI=150
SelectiveCompression=1
SelLumCompressionLevel=5
SelChromCompressionLevel=6
SelThreshold=30
SelQualityEqualizerBand1=-1
SelQualityEqualizerBand5=-5
SelActiveFilter=1
SelFilterValue=40
SelFilterRadius=2
NumOverlays=1
OverlayType1=0
OverlayHPos1=10
OverlayVPos1=20
OverlayOpacity1=50
OverlayText1=Q
OverlayFontName1=Serif
OverlayFontSize1=12
OverlayFontColor1=255
FIELDS
expect "read every field back" 0 "" "$qvx" profile save -q all-back.jcp --profile all.jcp
cmp -s all.jcp all-back.jcp || { failed "every-field profile changes reading it back"; diff all.jcp all-back.jcp; }
expect "compress with every option" 0 "" "$qvx" compress -q pic.bmp -o options.jpg "${all_options[@]}"
expect "compress with every field" 0 "" "$qvx" compress -q pic.bmp -o profile.jpg --profile all.jcp
cmp -s options.jpg profile.jpg || failed "the every-field profile compresses otherwise than its options"

# What compress takes and a profile cannot hold is refused by profile save,
# which writes nothing; so is a value beyond what a profile file reads back.
refusal_value() {  # a good value for compress's options that take one; flags take none
  case $1 in
    --select) echo rect:0,0,1,1 ;;
    --target-size) echo 20K ;;
    --tolerance | --max-attempts) echo 5 ;;
  esac
}
profile_save_options=$(help_options profile save)
for option in $(help_options compress | grep -vxE -- '-o|--output'); do
  grep -qxF -- "$option" <<<"$profile_save_options" && continue
  value=$(refusal_value "$option")
  run "$qvx" profile save refused.jcp "$option" ${value:+"$value"}
  [ "$status" = 2 ] && grep -q -- "^qvx: $option: " err ||
    { failed "profile save does not refuse $option (status $status)"; cat err; }
  [ ! -e refused.jcp ] || { failed "profile save $option wrote a profile"; rm refused.jcp; }
done
expect "a program setting" 2 \
  "qvx: --no-max-optimization: a program setting, not a profile field; give it to compress" \
  "$qvx" profile save refused.jcp --no-max-optimization
expect "dpi beyond a profile" 2 "qvx: --dpi: a profile holds 1 to 32000 dpi, not 40000" \
  "$qvx" profile save refused.jcp --dpi 40000
expect "dpi beyond a profile in compress" 0 "" "$qvx" compress -q pic.bmp -o dpi.jpg --dpi 40000

# Usage messages: commands, numbers in decimal only, empty file names, the
# tool's one form "qvx: --OPTION: ..." for every refused option.
commands="info, compress, profile, decode, resize, prefilter, batch, optimize, compare"
while IFS='|' read -r line args; do
  # shellcheck disable=SC2086  # the arguments are meant to split
  expect "qvx $args" 2 "$line" "$qvx" $args
done <<CASES
qvx: unknown command 'bogus'; the commands are $commands|bogus
qvx: unknown command 'bogus'; the commands are $commands|-q bogus pic.bmp
qvx: a command is required; the commands are $commands|
qvx: unknown command 'profile bogus'; the commands are save, list|profile bogus
qvx: --luma: takes a whole number from 1 to 100, not '0x10' (--quality takes cjpeg's quality scale, higher is better)|compress pic.bmp -o out.jpg --luma 0x10
qvx: --chroma: takes a whole number from 1 to 100, not '1e2' (--quality takes cjpeg's quality scale, higher is better)|compress pic.bmp -o out.jpg --chroma 1e2
qvx: --restart: takes a whole number from 0 to 9999, not '+5'|compress pic.bmp -o out.jpg --restart +5
qvx: --size: takes a whole number from 1 to 4096, not '0x20'|compress pic.bmp -o out.jpg --watermark-text Q --size 0x20
qvx: --opacity: takes a whole number from 0 to 100, not '0b1'|compress pic.bmp -o out.jpg --watermark-text Q --opacity 0b1
qvx: --threshold: takes a whole number from 0 to 100, not '0x1'|compress pic.bmp -o out.jpg --threshold 0x1
qvx: --tolerance-level: takes a whole number from 0 to 250, not '0x1'|compress pic.bmp -o out.jpg --watermark-image pic.bmp --tolerance-level 0x1
qvx: --fidelity: takes a whole number from 0 to 256, not '0x10'|compress pic.bmp -o out.jpg --fidelity 0x10
qvx: --max-attempts: takes a whole number from 1 to 100, not '0x3'|compress pic.bmp -o out.jpg --max-attempts 0x3
qvx: --tolerance: takes a whole number from 0 to 100, not '0x3'|compress pic.bmp -o out.jpg --tolerance 0x3
qvx: --ratio: takes 0 (off) or a ratio from 1 to 10000, not '0x10'|compress pic.bmp -o out.jpg --ratio 0x10
qvx: --ratio: takes 0 (off) or a ratio from 1 to 10000, not '1e3'|compress pic.bmp -o out.jpg --ratio 1e3
qvx: --fidelity: takes a whole number from 0 to 256, not '0x10'|resize pic.bmp out.png --resize 50% --fidelity 0x10
qvx: --jobs: takes a whole number from 1 to 256, not '0x2'|batch -j 0x2 --profile web pic.bmp
qvx: --digits: takes a whole number from 2 to 8, not '0x3'|batch --digits 0x3 --profile web pic.bmp
qvx: --prefix-number: takes a whole number from 0 to 32767, not '0x1'|batch --prefix-number 0x1 --profile web pic.bmp
qvx: --suffix-number: takes a whole number from 0 to 32767, not '0x1'|batch --suffix-number 0x1 --profile web pic.bmp
qvx: --tolerance: takes a whole number from 0 to 100, not '0x1'|batch --tolerance 0x1 --profile web pic.bmp
qvx: --max-attempts: takes a whole number from 1 to 100, not '0x1'|batch --max-attempts 0x1 --profile web pic.bmp
qvx: --font: a watermark setting; give --watermark-text or --watermark-image too|compress pic.bmp -o out.jpg --font Serif
qvx: --luma: cannot go with --eq-full|compress pic.bmp -o out.jpg --luma 2 --eq-full
qvx: --output: is required|compress pic.bmp
qvx: --json: not an option of profile save|profile save p.jcp --json
qvx: --no-original-name: the results' names would not differ; give --prefix-number or --suffix-number too|batch --profile web --no-original-name pic.bmp
CASES
# Leading zeros are decimal: 010 is ten, not eight.
expect "decimal 010" 0 "" "$qvx" profile save -q ten.jcp --restart 010
grep -q '^RestartInterval=10' ten.jcp || failed "--restart 010 is not 10"
# Empty names of files to write are usage errors.
expect "empty -o" 2 "qvx: --output: takes a file name (- for standard output), not an empty text" \
  "$qvx" compress pic.bmp -o ''
expect "empty profile name" 2 "qvx: FILE: takes a file name, not an empty text" "$qvx" profile save ''
expect "empty --dest" 2 "qvx: --dest: takes a folder, not an empty text" \
  "$qvx" batch --profile web --dest '' pic.bmp
for command in decode resize prefilter; do
  extra=()
  [ "$command" = resize ] && extra=(--resize 50%)
  [ "$command" = prefilter ] && extra=(--filter noise:50)
  expect "empty $command output" 2 "qvx: OUTPUT: takes a file name ending in .png or .bmp, not an empty text" \
    "$qvx" "$command" pic.bmp '' "${extra[@]}"
done

# The hint after a refused result fits its case: a folder is never replaced
# (--overwrite does not help), --dest already given is not asked for again.
cp pic.bmp keep.jpg
expect "compress onto a folder" 2 "qvx: folder: is a folder (name a file with -o)" \
  "$qvx" compress pic.bmp -o folder --overwrite
expect "compress onto its source" 2 "qvx: keep.jpg: would replace its own source (--overwrite allows it)" \
  "$qvx" compress keep.jpg -o keep.jpg
expect "compress onto a file that is no JPEG" 2 \
  "qvx: passwd: would replace a file that is not a JPEG (--overwrite allows it)" \
  "$qvx" compress pic.bmp -o passwd
mkdir -p src dst/pic.jpg
cp pic.bmp src/pic.bmp
cp pic.bmp src/own.jpg
expect "batch onto a folder" 2 \
  "qvx: dst/pic.jpg: is a folder (a folder is never replaced; give another --dest, a prefix or a suffix)" \
  "$qvx" batch --overwrite --profile web --dest dst src/pic.bmp
expect "batch in place" 2 \
  "qvx: src/own.jpg: would replace its own source (give --dest, a prefix or a suffix, or --overwrite to allow it)" \
  "$qvx" batch --profile web src/own.jpg
expect "batch into the sources' folder" 2 \
  "qvx: src/own.jpg: would replace its own source (--dest is where the sources are; give another --dest, another prefix or suffix, or --overwrite to allow it)" \
  "$qvx" batch --profile web --dest src --prefix '' src/own.jpg
printf 'text' >src/pic.jpg
expect "batch onto a file that is no JPEG" 2 \
  "qvx: src/pic.jpg: would replace a file that is not a JPEG (give --dest, a prefix or a suffix, or --overwrite to allow it)" \
  "$qvx" batch --profile web src/pic.bmp
mkdir empty
expect "batch of an empty folder" 1 "qvx: empty: no picture files found" "$qvx" batch --profile web empty

# Counts agree with their words.
expect "one file" 0 "" "$qvx" batch --profile web --dest one src/pic.bmp
grep -qE '^qvx: 1 file processed in ' err || { failed "one file's summary"; cat err; }
cp pic.bmp other.bmp
expect "two files" 0 "" "$qvx" batch --profile web --dest two src/pic.bmp other.bmp
grep -qE '^qvx: 2 files processed in ' err || { failed "two files' summary"; cat err; }
printf 'not a picture' >broken.bmp
expect "one error" 1 "1 error encountered during batch processing." \
  "$qvx" batch -q --profile web --dest three broken.bmp pic.bmp
grep -qxF 'Successfully processed 1 image of 2' err || { failed "one image's summary"; cat err; }
expect "two errors" 1 "2 errors encountered during batch processing." \
  "$qvx" batch -q --profile web --dest four broken.bmp missing.bmp pic.bmp other.bmp
grep -qxF 'Successfully processed 2 images of 4' err || { failed "two images' summary"; cat err; }
expect "one pass" 0 "" "$qvx" compress pic.bmp -o pass.jpg --ratio 10000 --max-attempts 1
grep -qE '^qvx: warning: pic.bmp: ratio 1:10000 not reached .* after 1 pass$' err || { failed "one pass"; cat err; }

# Failed compressions say why: a comment too long for a JPEG, a missing
# watermark picture.
expect "long comment" 1 "qvx: pic.bmp: comment is 70000 bytes; a JPEG comment holds at most 65533" \
  "$qvx" compress pic.bmp -o long.jpg --comment "$(head -c 70000 /dev/zero | tr '\0' c)"
expect "missing watermark picture" 1 "qvx: pic.bmp: watermark picture $tmp/gone.png: No such file" \
  "$qvx" compress pic.bmp -o mark.jpg --watermark-image gone.png
[ ! -e long.jpg ] && [ ! -e mark.jpg ] || failed "a failed compression left a file"

# Help says what the pixel commands write.
run "$qvx" --help
for command in decode resize prefilter; do
  grep -qE "^ +$command .*24-bit PNG or BMP" out || failed "--help on $command"
done
exit $fail
