#!/usr/bin/env bash
# Installs with apt-get what this machine lacks for what the caller is about to do, or names
# what is missing and stops. The caller says what it needs; nothing else is asked for, so a
# script that only builds runs on a machine without the test tools.
#
#   setup.sh [need ...]     no need named: every one
#
#   linux    the native build: CMake, Ninja, g++
#   windows  the Windows build: CMake, Ninja, the mingw-w64 posix cross compiler
#   clang    clang, for the build that keeps the code within both compilers
#   tests    GoogleTest (the distribution's build natively, its sources for Windows)
#   bench    Google Benchmark
#   wine     wine64, to run the Windows test programs
set -euo pipefail

packagesFor() {
  case $1 in
    linux) echo cmake ninja-build g++ ;;
    windows) echo cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 ;;
    clang) echo clang ;;
    tests) echo libgtest-dev googletest ;;
    bench) echo libbenchmark-dev ;;
    wine) echo wine64 ;;
    *) return 1 ;;
  esac
}

needs=("$@")
[ ${#needs[@]} -eq 0 ] && needs=(linux windows clang tests bench wine)
packages=()
for need in "${needs[@]}"; do
  if ! list=$(packagesFor "$need"); then
    echo "setup.sh: unknown need '$need' (linux, windows, clang, tests, bench, wine)" >&2
    exit 2
  fi
  for p in $list; do
    [[ " ${packages[*]} " == *" $p "* ]] || packages+=("$p")
  done
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages (for ${needs[*]}): ${missing[*]}" >&2
  echo "Run as root, or install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
