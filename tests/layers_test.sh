#!/usr/bin/env bash
# The layers stay one-way: a folder includes only its own headers and those of
# the folders below it. The order, bottom first; folders on one line share a
# layer, and the later one of them may include the earlier, never the reverse
# (the command-line tool and the desktop program never use each other). Only the
# desktop program includes Qt, and a module's *_internal.h headers are for
# its own folder.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(
  "imaging"
  "engine/codec"
  "engine"
  "io io/formats"
  "batch"
  "documents"
  "cli shell/controls shell/tools shell"
)
declare -A rank
r=0
for line in "${layers[@]}"; do
  for folder in $line; do rank[$folder]=$r; r=$((r + 1)); done
done
folder_of() {  # the deepest known folder that holds a path
  local dir=$1
  while [[ -n $dir && $dir != . ]]; do
    [[ -n ${rank[$dir]+x} ]] && { echo "$dir"; return; }
    dir=$(dirname "$dir")
  done
}
bad=0
for folder in "${!rank[@]}"; do
  for file in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
    [[ -e $file ]] || continue
    while IFS= read -r header; do
      target=$(folder_of "$(dirname "$header")")
      [[ -z $target || $target == "$folder" ]] && continue
      if [[ $header == *_internal.h ]]; then
        echo "${file#"$root"/} includes $header: a module's inner header stays in its folder"
        bad=1
      fi
      if ((rank[$target] > rank[$folder])) ||
        [[ $folder == cli && $target == shell* ]]; then
        echo "${file#"$root"/} includes $header: $folder may not use $target"
        bad=1
      fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    if [[ $folder != shell* ]] && grep -q '^#include <Q' "$file"; then
      echo "${file#"$root"/} includes Qt: only the desktop program may"
      bad=1
    fi
  done
done
exit $bad
