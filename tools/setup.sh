#!/usr/bin/env bash
# Installs what a fresh Debian bookworm machine lacks, then configures and builds.
# Usage: tools/setup.sh [build-dir [cmake-option... ] [--target TARGET]...]
#   (default: build; e.g. tools/setup.sh build-asan -DKETTOVA_SANITIZE=ON)
#        tools/setup.sh --install   only installs what is missing
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
install_only=false
if [ "${1:-}" = --install ]; then
  install_only=true
  shift
fi
build=${1:-$top/build}
shift $(($# > 0 ? 1 : 0))
options=()
targets=()
while (($#)); do
  case $1 in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) options+=("$1"); shift ;;
  esac
done

packages=(cmake make g++ pkg-config libwxgtk3.2-dev libgtk-3-dev xvfb xauth nyquist
          libgtest-dev libgmock-dev fonts-dejavu-core openbox
          libsndfile1-dev portaudio19-dev clang-format emacs-nox
          librsvg2-bin dpkg-dev file lintian desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

$install_only && exit 0

# A compiler cache, where the machine has one, makes builds after the first much faster.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache ${options[@]+"${options[@]}"})
fi
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${options[@]+"${options[@]}"} >/dev/null
cmake --build "$build" -j"$(nproc)" ${targets[@]+"${targets[@]}"}
