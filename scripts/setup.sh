#!/usr/bin/env bash
# Installs what building, testing and packaging Lunavue needs on a Debian machine, when
# missing. This is the one list: scripts/run.sh, scripts/test.sh and CI all come through
# here, and a minimal Debian (debootstrap --variant=minbase) has none of it.
set -euo pipefail
packages=(
  # The build and the tests.
  cmake ninja-build g++ clang libgtest-dev
  # The terminal tests: an emulated terminal and a real one, the clock set, a Latin-1
  # locale, the time zones the suite is run in at other dates.
  libvterm-dev faketime locales tzdata tmux
  # The fuzzers link against clang's runtime libraries.
  libclang-rt-14-dev
  # The shells whose completions are tried.
  zsh fish
  # The manual page, checked and looked up as man would.
  mandoc man-db
  # The readers the exported files are held against, and the comparison benchmark.
  libical-dev calcurse librsvg2-bin libxml2-utils zlib1g-dev libncurses-dev
  libpng-dev  # the kitty pictures sent as PNG files, read back
  # The Debian package: CPack asks file which of the installed files are programs, and
  # dpkg-shlibdeps what they depend on; dpkg-buildpackage builds it from debian/ with
  # debhelper (and build-essential, which it asks for); lintian judges both.
  dpkg-dev file debhelper build-essential lintian
  libsodium-dev age pkg-config  # records encrypted at rest (age on libsodium); age for the tests
  acl  # setfacl and getfacl: the tests give a data file an ACL and read it back after a save
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # dpkg tells of every file it unpacks: its words are shown only when something failed.
  log=$(mktemp)
  if ! { $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; } \
    >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    echo "Installing the packages failed." >&2
    exit 1
  fi
  rm -f "$log"
fi
# The end-to-end tests run the program in a Latin-1 locale too.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.iso88591'; then
  echo "Generating the locale de_DE.ISO-8859-1"
  $sudo localedef -i de_DE -f ISO-8859-1 de_DE.ISO-8859-1
fi
