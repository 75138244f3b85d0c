#!/usr/bin/env bash
# Installs the Debian packages the console needs to build, run and test,
# only those that are missing. Runs as root or through sudo.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  clang libclang-rt-dev   # the fuzz targets: clang with libFuzzer and its sanitizer runtimes
  qtbase5-dev libqt5serialport5-dev libqcustomplot-dev
  libqt5svg5
  xvfb xauth x11-utils imagemagick
  fonts-dejavu-core fonts-liberation2 fonts-urw-base35 culmus
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
