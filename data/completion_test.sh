#!/usr/bin/env bash
# The bash completion of qvx: commands, options and their values for a few
# prefixes, file kinds by place, and every command's option list equal to
# what `qvx COMMAND --help` offers, so neither can drift from the other.
# usage: completion_test.sh QVX COMPLETION_FILE
set -u
qvx=$(realpath "$1")
source "$(realpath "$2")"
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir photos
touch a.png B.JPG notes.txt web.jcp photos/c.tif
# --profile offers the bundled profiles' names too, matched in any case, from the data
# folder beside the qvx on the PATH.
tree=$(mktemp -d)
trap 'rm -rf "$work" "$tree"' EXIT
mkdir -p "$tree/bin" "$tree/share/quorvex/profiles"
printf '#!/bin/sh\n' >"$tree/bin/qvx"
chmod +x "$tree/bin/qvx"
touch "$tree/share/quorvex/profiles/Studio.jcp" "$tree/share/quorvex/profiles/E-mail.jcp"
PATH="$tree/bin:$PATH"

# complete LINE: the sorted completions bash offers at the end of LINE.
complete_line() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  _qvx 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {  # expect LINE WANTED
  local got
  got=$(complete_line "$1")
  [[ "$got" == "$2" ]] || { echo "FAIL '$1': got '$got', wanted '$2'"; fail=1; }
}

expect 'qvx co' 'compare compress'
expect 'qvx op' 'optimize'
expect 'qvx ' 'batch compare compress decode info optimize prefilter profile resize'
expect 'qvx --v' '--version'
expect 'qvx compress --pro' '--profile --progressive'
expect 'qvx -q compress --sel-' '--sel-eq --sel-filter --sel-levels'
expect 'qvx compress a.png --precision h' 'high'
expect 'qvx resize a.png out.png --method b-' 'b-spline'
expect 'qvx compress --filter n' 'noise:'
expect 'qvx profile s' 'save'
expect 'qvx profile ' 'list save'
expect 'qvx profile save p.jcp --t' '--threshold --thumbnail --tolerance-level --transparent-color'
expect 'qvx compress --t' '--target-size --threshold --thumbnail --tolerance --tolerance-level --transparent-color'
# File kinds: pictures (any case) and folders as inputs, profiles after
# --profile, JPEG files after -o, PNG or BMP as a decoded output.
expect 'qvx compress ' 'B.JPG a.png photos'
expect 'qvx compress a.png --profile ' 'E-mail Studio photos web.jcp'
expect 'qvx compress a.png --luma 30 -o ' 'B.JPG photos'
expect 'qvx decode a.png ' 'a.png photos'
expect 'qvx batch --profile web.jcp --dest ' 'photos'
expect 'qvx optimize --dest ' 'photos'
expect 'qvx optimize --in-place ' 'B.JPG photos'
expect 'qvx compare a.png ' 'B.JPG a.png photos'
expect 'qvx batch --profile web.jcp photos/' 'photos/c.tif'
expect 'qvx info a.png --json ' ''
expect 'qvx compress a.png --profile s' 'Studio'
expect 'qvx batch --profile e' 'E-mail'

# --option=value, as bash splits it (at "=") and as one word.
expect_words() {  # expect_words WANTED WORD...
  local wanted=$1 got
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _qvx 2>/dev/null
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  [[ "$got" == "$wanted" ]] || { echo "FAIL '$*': got '$got', wanted '$wanted'"; fail=1; }
}
expect_words 'high' qvx compress --precision = h
expect_words 'high low normal' qvx compress --precision =
expect_words '--precision=high' qvx compress --precision=h
expect_words 'a.png photos' qvx decode --quiet B.JPG ''
expect_words 'a.png photos' qvx resize --method = bell B.JPG ''

# Every command offers exactly the options of its help.
help_options() {
  "$qvx" "$@" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u | tr '\n' ' '
}
for command in '' info compress batch profile 'profile save' 'profile list' decode resize prefilter \
  optimize compare; do
  # shellcheck disable=SC2086  # the command's words are meant to split
  wanted=$(help_options $command)
  got=$(_qvx_options_of "$command" | tr -s ' \n' '\n\n' | grep . | sort -u | tr '\n' ' ')
  [[ "$got" == "$wanted" ]] ||
    { echo "FAIL options of '$command': completion '$got', help '$wanted'"; fail=1; }
done
exit $fail
