#!/usr/bin/env bash
# Builds the Debian package and runs what it installs once in an 80 x 25 pseudo-terminal
# from an empty folder: first unpacked into a scratch folder (a moved tree must still find
# its pages), then installed on the machine with apt-get when we are root or may use sudo
# without a password; the package is removed again afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

rm -f build/package/lunavue_*.deb
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNAVUE_TESTS=OFF \
  -DLUNAVUE_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/package -j "$(nproc)"
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/lunavue_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "Built $deb: $(dpkg-deb -f "$deb" Package) $version $(dpkg-deb -f "$deb" Architecture)," \
  "depends on $(dpkg-deb -f "$deb" Depends)"

state=$(mktemp -d)
package_installed=""
cleanup() {
  tmux -S "$state/tmux" kill-server 2>/dev/null || true
  rm -rf "$state"
  if [ -n "$package_installed" ]; then apt_get remove -y -qq lunavue >/dev/null; fi
}
trap cleanup EXIT

term() { tmux -S "$state/tmux" -f /dev/null "$@"; }
fail() {
  echo "FAILED ($program): $1" >&2
  echo "The screen:" >&2
  term capture-pane -p >&2 || true
  exit 1
}
# Polls the screen, since how long the program takes to draw is not ours to fix.
wait_for_text() {
  for _ in $(seq 100); do
    screen=$(term capture-pane -p 2>/dev/null || true)
    grep -qF -- "$1" <<<"$screen" && return 0
    sleep 0.1
  done
  fail "$2: \"$1\" did not appear within 10 seconds."
}

# Start text, second page, menu, Q: exit code 0. Then the two options, which must answer
# without a terminal (the timeout stops a program that would wait for one).
try_program() {
  program=$1
  folder=$(mktemp -d "$state/empty.XXXXXX")
  rm -f "$state/exit-code"
  term kill-server 2>/dev/null || true
  # The pane stays after the program ends, so its last screen can still be shown.
  term new-session -d -x 80 -y 25 -c "$folder" -- \
    sh -c "'$program'; echo \$? > '$state/exit-code'" \; set-option -w remain-on-exit on
  wait_for_text "a diary of your cycles, and an estimate" "the start text"
  term send-keys Enter
  wait_for_text "IMPORTANT NOTICE" "the second page after Return"
  term send-keys Enter
  wait_for_text "<Q>uit" "the menu after Return"
  term send-keys Q
  for _ in $(seq 100); do
    [ -s "$state/exit-code" ] && break
    sleep 0.1
  done
  [ -s "$state/exit-code" ] || fail "the program did not end within 10 seconds of Q."
  [ "$(cat "$state/exit-code")" = 0 ] || fail "the program ended with exit code $(cat "$state/exit-code")."
  [ -z "$(ls -A "$folder")" ] || fail "the program left files in the folder it ran in: $(ls -A "$folder")"

  (cd "$folder" && timeout 10 "$program" --version </dev/null) >"$state/version" ||
    fail "--version did not exit with 0."
  grep -qxF "lunavue $version" "$state/version" || fail "--version says $(cat -v "$state/version"), not $version."
  (cd "$folder" && timeout 10 "$program" --help </dev/null) >"$state/help" || fail "--help did not exit with 0."
  grep -qF -- "--sample NAME" "$state/help" || fail "--help does not list --sample."
  echo "$program: start text, page, menu, Q and the options work from an empty folder."
}

dpkg-deb -x "$deb" "$state/root"
try_program "$state/root/usr/bin/lunavue"

if [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
  echo "Not root and no sudo without a password: the package was not installed on this machine."
  exit 0
fi
# Removing the package at the end must not take away a copy someone installed on purpose.
if installed lunavue; then
  echo "lunavue is already installed; the installed package was not tried." >&2
  exit 1
fi
package_installed=yes
apt_get install -y -qq "./$deb" >/dev/null
try_program /usr/bin/lunavue
man -w lunavue >/dev/null || { echo "FAILED: man does not find the installed manual page." >&2; exit 1; }
echo "Package test passed."
