#!/usr/bin/env bash
# What tools/run.sh does without a display: the host opens the example in the workbench,
# runs it, checks what it printed and saves a picture. Under the sanitizer build a report
# ends the program with a failing status; the report text is checked as well, in case a
# report ever comes without one. A crash-recovery copy left by a dead workbench must neither
# stop the run with a question nobody can answer nor be taken away from the user.
# Usage: HeadlessDemo.sh SONAVEL EXAMPLES-DIR
set -euo pipefail
sonavel=$1
examples=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/state/sonavel"
copy="$dir/state/sonavel/kettova-99999-0.recovery"
printf 'Kettova recovery copy 1\n%s\n0\n\n(print "unsaved")' "$(date +%s)" >"$copy"
cp "$copy" "$dir/copy-before"
status=0
XDG_STATE_HOME=$dir/state timeout 90 "$sonavel" --config "$dir/sonavel.cfg" --demo-screenshot "$dir/workbench.png" \
  --demo-script "$examples/hello.ny" --demo-expect "$examples/hello.out" \
  >"$dir/stdout" 2>"$dir/stderr" || status=$?
cat "$dir/stdout"
cat "$dir/stderr" >&2
if [ "$status" -ne 0 ]; then
  echo "HeadlessDemo: sonavel exited with status $status" >&2
  exit 1
fi
if ! cmp -s "$copy" "$dir/copy-before"; then
  echo "HeadlessDemo: the user's crash-recovery copy was taken or changed" >&2
  exit 1
fi
if [ -n "$(ls "$dir/state/sonavel" | grep -v '^kettova-99999-0.recovery$')" ]; then
  echo "HeadlessDemo: the demonstration left state in the user's folder" >&2
  exit 1
fi
if grep -Eq 'ERROR: [A-Za-z]+Sanitizer|runtime error:|WARNING: [A-Za-z]+Sanitizer' "$dir/stderr"; then
  echo "HeadlessDemo: a sanitizer reported a problem" >&2
  exit 1
fi
if [ "$(head -c 8 "$dir/workbench.png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
  echo "HeadlessDemo: no PNG picture was saved" >&2
  exit 1
fi
