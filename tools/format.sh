#!/usr/bin/env bash
# Lays out every C++ source as the committed .clang-format says (Debian's clang-format).
# Usage: tools/format.sh          rewrites the sources that drift from it
#        tools/format.sh --check  changes nothing; names the sources that drift, and fails
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
command -v clang-format >/dev/null || { echo "clang-format is missing: run tools/setup.sh --install" >&2; exit 2; }
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  drifted=()
  for f in "${sources[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || drifted+=("$f")
  done
  if ((${#drifted[@]})); then
    echo "Not laid out as .clang-format says (tools/format.sh fixes them):" >&2
    printf '  %s\n' "${drifted[@]}" >&2
    exit 1
  fi
  echo "All ${#sources[@]} sources are laid out as .clang-format says."
else
  clang-format -i "${sources[@]}"
fi
