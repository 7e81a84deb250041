#!/usr/bin/env bash
# qvx spread by GNU parallel gives the same files as one qvx batch run and a
# plain loop, byte for byte: the one-machine form (a qvx compress per file),
# qvx batch on shares of the list, and the many-machine form, whose transfer,
# return and clean-up run through a stand-in for ssh that reaches a scratch
# "remote" home on this machine.
# The Kubernetes Job's container script is taken from the scaling page and
# run once for every index.
# usage: parallel_test.sh QVX SCALING_PAGE
set -u
qvx=$(realpath "$1")
page=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
say_fail() { echo "FAIL $*"; fail=1; }

# Small pictures of several kinds and contents: ASCII PPMs drawn by awk, and
# BMP and PNG copies of some of them written by qvx itself.
mkdir photos
for n in 1 2 3 4 5 6; do
  awk -v n="$n" 'BEGIN {
    w = 16 + 8 * n; h = 12 + 4 * n; print "P3"; print w, h; print 255
    for (y = 0; y < h; y++) for (x = 0; x < w; x++)
      print (x * 11 * n) % 256, (y * 17 + x * n) % 256, ((x + y) * (7 - n) * 5) % 256
  }' >"photos/p$n.ppm"
done
"$qvx" decode -q photos/p5.ppm photos/b5.bmp && rm photos/p5.ppm
"$qvx" decode -q photos/p6.ppm photos/g6.png && rm photos/p6.ppm
"$qvx" profile save -q web.jcp --luma 40 --chroma 60 --progressive --filter unsharp:30
mapfile -t pictures < <(ls photos/*)

# The references: one qvx batch run, and a sequential loop of qvx compress.
"$qvx" batch -q --profile web.jcp --dest batch "${pictures[@]}" ||
  say_fail "qvx batch"
mkdir loop
for picture in "${pictures[@]}"; do
  name=${picture##*/}
  "$qvx" compress -q --profile web.jcp "$picture" -o "loop/${name%.*}.jpg" || say_fail "compress $picture"
done

# same FOLDER: every reference result is in FOLDER with the same bytes.
same() {
  local folder=$1 reference
  [[ $(ls "$folder" | wc -l) -eq ${#pictures[@]} ]] || say_fail "$folder holds $(ls "$folder" 2>/dev/null)"
  for reference in batch/*.jpg; do
    cmp -s "$reference" "$folder/${reference##*/}" || say_fail "$folder/${reference##*/} differs from $reference"
  done
}
same loop

# One machine: a qvx compress per file, four at once, with JSON results.
mkdir local
parallel --will-cite -j 4 "$qvx" compress -q --json --profile web.jcp {} -o local/{/.}.jpg \
  ::: "${pictures[@]}" >local.jsonl || say_fail "parallel compress"
same local
[[ $(grep -c '"error":null' local.jsonl) -eq ${#pictures[@]} ]] || say_fail "JSON lines: $(cat local.jsonl)"

# One machine: qvx batch on shares of three files.
parallel --will-cite -j 2 -N 3 "$qvx" batch -q --profile web.jcp --dest shares {} \
  ::: "${pictures[@]}" || say_fail "parallel batch"
same shares

# Many machines: each picture travels to the worker and its result back,
# both removed there afterwards. The stand-in for ssh runs the command in a
# scratch home on this machine, as sshd would on the worker.
mkdir remote
cat >fake-ssh <<'SSH'
#!/usr/bin/env bash
while [[ $# -gt 0 && $1 == -* ]]; do
  case $1 in -o | -p | -l | -i | -S) shift 2 ;; *) shift ;; esac
done
shift  # the host
[[ ${1:-} == -- ]] && shift
# sshd gives the command a login environment: HOME and SHELL, which
# parallel's remote wrapper runs the job with.
cd "$REMOTE_HOME" && HOME=$REMOTE_HOME SHELL=/bin/bash exec bash -c "$*"
SSH
chmod +x fake-ssh
export REMOTE_HOME=$work/remote
parallel --will-cite --ssh "$work/fake-ssh" --sshlogin 2/worker1 --workdir ... \
  --transferfile {} --transferfile web.jcp --return out/{/.}.jpg --cleanup \
  "mkdir -p out && $qvx compress -q --json --profile web.jcp {} -o out/{/.}.jpg" \
  ::: "${pictures[@]}" >remote.jsonl || say_fail "parallel over ssh"
same out
[[ $(grep -c '"error":null' remote.jsonl) -eq ${#pictures[@]} ]] || say_fail "remote JSON lines: $(cat remote.jsonl)"
leftovers=$(find remote -mindepth 1 -not -path 'remote/.parallel' -not -path 'remote/.parallel/tmp')
[[ -z "$leftovers" ]] || say_fail "left on the worker: $leftovers"

# The Kubernetes Job: the container's script, as the page shows it, for each
# index, with qvx found on the PATH as in the image.
script=$(sed -n '/^          args:$/,/^          resources:$/p' "$page" | sed '1,2d;$d' | sed 's/^ \{14\}//')
shares=$(grep -o 'completions: [0-9]*' "$page" | grep -o '[0-9]*$')
[[ -n "$script" && -n "$shares" ]] || say_fail "no Job script or completions on $page"
mkdir job && cp -r photos web.jcp job/
(cd job && ls photos/* >files.txt)
mkdir -p job/bin && ln -s "$qvx" job/bin/qvx
for ((index = 0; index < shares; index++)); do
  (cd job && PATH="$work/job/bin:$PATH" JOB_COMPLETION_INDEX=$index sh -c "$script") ||
    say_fail "Job index $index"
done
same job/out/photos
[[ $(cat job/results/part-*.jsonl | grep -c '"error":null') -eq ${#pictures[@]} ]] ||
  say_fail "Job JSON lines: $(cat job/results/*)"
exit $fail
