#!/bin/sh
# Each program's --version prints its name and the one version the build set.
# usage: version_test.sh VERSION PROGRAM...
set -u
version=$1
shift
fail=0
for program in "$@"; do
  want="$(basename "$program") $version"
  got=$("$program" --version)
  [ "$got" = "$want" ] || { echo "FAIL $program --version: '$got', wanted '$want'"; fail=1; }
done
exit $fail
