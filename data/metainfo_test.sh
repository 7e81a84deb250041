#!/bin/sh
# The AppStream metainfo validates, names the .desktop file's media types
# (every one, nothing else) and shows a screenshot that is in the tree.
# usage: metainfo_test.sh METAINFO DESKTOP_FILE SCREENSHOTS_DIR
set -u
metainfo=$1 desktop=$2 shots=$3
fail=0
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null 2>&1 ||
  { appstreamcli validate --no-net --pedantic "$metainfo"; fail=1; }
want=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | grep . | sort)
got=$(grep -o '<mediatype>[^<]*</mediatype>' "$metainfo" | sed 's/<[^>]*>//g' | sort)
[ -n "$want" ] && [ "$got" = "$want" ] || { echo "FAIL media types: '$got', wanted '$want'"; fail=1; }
for image in $(grep -o '<image>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g'); do
  [ -s "$shots/$(basename "$image")" ] || { echo "FAIL no $(basename "$image") in $shots"; fail=1; }
done
exit $fail
