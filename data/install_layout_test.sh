#!/usr/bin/env bash
# cmake --install of the build into a scratch prefix gives the usual layout.
# usage: install_layout_test.sh BUILD_DIR
set -u
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/usr" >/dev/null || { echo "FAIL cmake --install"; exit 1; }
desktop=
[[ -x "$build/shell/quorvex" ]] && desktop=--with-desktop
exec "$(dirname "$0")/check_installed_tree.sh" "$scratch/usr" $desktop
