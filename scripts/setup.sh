#!/usr/bin/env bash
# Installs what building and testing Lunavue needs on a Debian machine, when missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libgtest-dev libvterm-dev faketime libclang-rt-14-dev mandoc man-db dpkg-dev tmux libical-dev calcurse)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
