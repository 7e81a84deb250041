# The harness of qvx's end-to-end scripts, sourced by each: a scratch folder
# removed at exit, and the counted checks. Usage: source it with QVX as $1.
set -u
qvx=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pass=0 fail=0
check() {  # check NAME EXPECTED_STATUS COMMAND...: output in $tmp/out and $tmp/err
  local name=$1 want=$2; shift 2
  "$@" >"$tmp/out" 2>"$tmp/err"
  local got=$?
  if [ "$got" = "$want" ]; then pass=$((pass + 1)); else
    fail=$((fail + 1)); echo "FAIL $name: status $got, wanted $want"; cat "$tmp/err"; fi
}
# Ends the script: the counts, and its status.
finish() {
  echo "$pass passed, $fail failed"
  [ "$fail" = 0 ]
}
