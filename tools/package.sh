#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as a user would meet it:
# lintian must report no errors; unpacked into a temporary root, the installed `sonavel` runs
# the example generator headless from the installed files alone; and with --system (root or sudo)
# the package is installed with apt, run from /usr/bin, and removed again, leaving none of its
# files behind.
# Usage: tools/package.sh [build-dir] [--system]
#   (default: build; the folder is configured and the installed targets built if needed)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
system=false
for arg in "$@"; do
  case $arg in
    --system) system=true ;;
    *) build=$(cd "$arg" && pwd) ;;
  esac
done
start=$SECONDS

# Only what the package holds (the test programs are not needed).
"$top/tools/setup.sh" "$build" --target sonavel --target sonavel-data --target kettova-changelog

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
logged=$(sed -n '1s/^kettova (\([^)]*\)).*/\1/p' "$top/cmake/changelog")
if [ "$logged" != "$version" ]; then
  echo "package: cmake/changelog's newest entry is $logged, the project is $version: add an entry" >&2
  exit 1
fi

out=$build/packaging
rm -f "$out"/kettova_*.deb
(cd "$build" && cpack -G DEB -B "$out" >"$out.log" 2>&1) || {
  cat "$out.log" >&2
  exit 1
}
deb=$(ls "$out"/kettova_*.deb)
echo "package: built $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -f "$deb" Depends Recommends

# lintian: every tag is shown; an error fails the check.
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" || {
  echo "package: lintian reports errors" >&2
  exit 1
}

work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# The headless demonstration, from the installed files of the tree under $1 (/ for the
# system), run from a folder of its own.
run_installed() {
  local root=$1 examples=$1/usr/share/doc/kettova/examples
  mkdir -p "$work/run"
  (cd "$work/run" && timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/usr/bin/sonavel" --config "$work/run/sonavel.cfg" \
    --demo-screenshot "$work/run/workbench.png" --demo-script "$examples/chord.ny" \
    --demo-expect "$examples/chord.out") || {
    echo "package: the installed sonavel under $root failed its demonstration" >&2
    return 1
  }
}

# A temporary root, with a space in its name as a user's folder may have.
root="$work/unpacked root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/sonavel.desktop"
run_installed "$root"

if $system; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # One check at a time on this machine: two would install and remove under each other.
  exec 9>>/tmp/kettova-package-check.lock
  flock 9
  if dpkg-query -W -f='${Status}' kettova 2>/dev/null | grep -q 'ok installed'; then
    echo "package: kettova is installed on this machine; it is left as it is, and the real" \
         "install and removal are not checked" >&2
  else
    dpkg-deb -c "$deb" | awk '{print substr($0, index($0, "./") + 1)}' | sed 's,/$,,' \
      >"$work/contents"
    # What was there before the package (the folders it shares with others).
    while read -r path; do
      [ -z "$path" ] || [ ! -e "$path" ] || echo "$path"
    done <"$work/contents" >"$work/before"
    "${sudo_cmd[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 || {
      cat "$work/apt.log" >&2
      exit 1
    }
    status=0
    run_installed "" || status=$?
    "${sudo_cmd[@]}" apt-get remove -y -qq -o DPkg::Lock::Timeout=300 kettova >>"$work/apt.log" 2>&1 || {
      cat "$work/apt.log" >&2
      exit 1
    }
    [ "$status" -eq 0 ] || exit 1
    # Whatever the package put there is gone; the folders that were there before stay.
    left=()
    while read -r path; do
      if [ -n "$path" ] && [ -e "$path" ] && ! grep -qxF "$path" "$work/before"; then
        left+=("$path")
      fi
    done <"$work/contents"
    if ((${#left[@]})) ||
      dpkg-query -W -f='${Status}' kettova 2>/dev/null | grep -q 'ok installed\|config-files'; then
      echo "package: apt remove left behind:" "${left[@]}" >&2
      exit 1
    fi
    echo "package: installed with apt, ran /usr/bin/sonavel, removed with nothing left"
  fi
fi
echo "=== package: $((SECONDS - start)) s"
