#!/usr/bin/env bash
# The man pages render without groff warnings, and qvx.1 names every command
# and every option that `qvx COMMAND --help` offers, so the page cannot fall
# behind the program.
# usage: man_test.sh QVX QVX_MAN_PAGE QUORVEX_MAN_PAGE
set -u
qvx=$1
fail=0
render() {  # render PAGE: plain text; groff's warnings go to standard error
  groff -man -Tascii -ww -P-cbou "$1"
}
for page in "$2" "$3"; do
  warnings=$(render "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || { echo "FAIL $page: $warnings"; fail=1; }
done
text=$(render "$2" 2>/dev/null)
for command in info compress batch 'profile save' 'profile list' decode resize prefilter optimize \
  compare; do
  grep -qE "qvx +${command/ / +}" <<<"$text" || { echo "FAIL qvx.1 does not show 'qvx $command'"; fail=1; }
  # shellcheck disable=SC2086  # the command's words are meant to split
  for option in $("$qvx" $command --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]//' |
    sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$text" ||
      { echo "FAIL qvx.1 does not describe $option of $command"; fail=1; }
  done
done
exit $fail
