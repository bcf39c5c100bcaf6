#!/usr/bin/env bash
# Installs what building and testing Lunavue needs on a Debian machine, when missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libgtest-dev libvterm-dev faketime libclang-rt-14-dev mandoc man-db dpkg-dev tmux libncurses-dev
  locales libical-dev calcurse librsvg2-bin libxml2-utils zlib1g-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# The end-to-end tests run the program in a Latin-1 locale too.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.iso88591'; then
  echo "Generating the locale de_DE.ISO-8859-1"
  $sudo localedef -i de_DE -f ISO-8859-1 de_DE.ISO-8859-1
fi
