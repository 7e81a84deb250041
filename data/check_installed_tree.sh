#!/usr/bin/env bash
# Checks an installed Quorvex tree: every file in its usual freedesktop place,
# nothing else installed, and the installed programs run from there.
# usage: check_installed_tree.sh PREFIX [--with-desktop]
#   PREFIX is the folder holding bin/ and share/ (a scratch --prefix, or usr/
#   of an unpacked package); --with-desktop expects the desktop program too.
set -u
prefix=$1
desktop=${2:-}
fail=0
required=(
  bin/qvx
  share/man/man1/qvx.1.gz
  share/bash-completion/completions/qvx
  share/doc/quorvex/README.md
  share/doc/quorvex/scaling.md
  # The manual, which Help and qvx's users read; the desktop program opens it from here.
  share/quorvex/help/index.html
  share/quorvex/help/keywords.html
  share/quorvex/help/help.css
  share/quorvex/help/images/main-window.png
)
if [[ "$desktop" == --with-desktop ]]; then
  required+=(
    bin/quorvex
    share/applications/quorvex.desktop
    share/icons/hicolor/scalable/apps/quorvex.svg
    share/metainfo/org.example.quorvex.metainfo.xml
    share/man/man1/quorvex.1.gz
  )
fi
for file in "${required[@]}"; do
  [[ -f "$prefix/$file" ]] || { echo "FAIL missing $file"; fail=1; }
done
# Nothing but the files above, the data folder and the package's documents.
while IFS= read -r file; do
  case "$file" in
    share/quorvex/* | share/doc/quorvex/*) continue ;;
  esac
  printf '%s\n' "${required[@]}" | grep -qxF "$file" || { echo "FAIL unexpected $file"; fail=1; }
done < <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)

[[ -x "$prefix/bin/qvx" ]] && { "$prefix/bin/qvx" --version >/dev/null || { echo "FAIL installed qvx does not run"; fail=1; }; }
if [[ "$desktop" == --with-desktop && -x "$prefix/bin/quorvex" ]]; then
  "$prefix/bin/quorvex" --version >/dev/null || { echo "FAIL installed quorvex does not run"; fail=1; }
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/quorvex.desktop" || fail=1
  fi
fi
# The man pages open with man.
if command -v man >/dev/null; then
  for page in "$prefix"/share/man/man1/*.1.gz; do
    MANWIDTH=80 man -l "$page" 2>&1 | grep -q '^NAME' || { echo "FAIL man -l $page"; fail=1; }
  done
fi
exit $fail
