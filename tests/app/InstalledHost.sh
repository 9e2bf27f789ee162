#!/usr/bin/env bash
# `cmake --install` into a temporary prefix (with a space in it): the installed host runs the
# installed example with the installed module, found from the host's own place. It takes no
# module from the folder it is run in nor from beside itself, and without the installed
# module it says where it looked instead of loading another.
# Usage: InstalledHost.sh BUILD-DIR MODULES-DIR BAD-MODULE
#   MODULES-DIR: the modules folder relative to the prefix; BAD-MODULE: a library that is
#   no module
set -euo pipefail
build=$1
modules=$2
bad=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
prefix="$dir/pre fix"
cmake --install "$build" --prefix "$prefix" >"$dir/install.log" || {
  cat "$dir/install.log" >&2
  exit 1
}
mkdir "$dir/cwd"
cp "$bad" "$dir/cwd/mod-kettova.so"
cp "$bad" "$prefix/bin/mod-kettova.so"
examples=$prefix/share/doc/kettova/examples

demo() {
  (cd "$dir/cwd" && XDG_STATE_HOME=$dir/state timeout 90 "$prefix/bin/sonavel" \
    --config "$dir/sonavel.cfg" --demo-screenshot "$dir/workbench.png" \
    --demo-script "$examples/hello.ny" --demo-expect "$examples/hello.out" \
    >"$dir/stdout" 2>"$dir/stderr")
}

if ! demo; then
  cat "$dir/stdout"
  cat "$dir/stderr" >&2
  echo "InstalledHost: the installed sonavel failed with the installed module" >&2
  exit 1
fi
cat "$dir/stdout"

rm "$prefix/$modules/mod-kettova.so"
if demo; then
  echo "InstalledHost: without the installed module the installed sonavel still ran" >&2
  exit 1
fi
if ! grep -qF "Cannot find the module mod-kettova.so: looked in \"$prefix/$modules\"." \
  "$dir/stderr"; then
  cat "$dir/stderr" >&2
  echo "InstalledHost: the missing module was not reported with the folder searched" >&2
  exit 1
fi
