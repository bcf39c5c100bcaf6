#!/usr/bin/env bash
# Builds the Debian package, installs it, runs the installed program once in an 80 x 25
# pseudo-terminal from an empty folder, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for package in dpkg-dev tmux; do installed "$package" || missing+=("$package"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq "${missing[@]}"
fi
# Removing the package at the end must not take away a copy someone installed on purpose.
if installed lunavue; then
  echo "lunavue is already installed; remove it before running this test." >&2
  exit 1
fi

rm -f build/package/lunavue_*.deb
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNAVUE_TESTS=OFF \
  -DLUNAVUE_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/package -j "$(nproc)"
(cd build/package && cpack -G DEB)

state=$(mktemp -d)
folder=$(mktemp -d)
package_installed=""
cleanup() {
  tmux -S "$state/tmux" kill-server 2>/dev/null || true
  rm -rf "$state" "$folder"
  if [ -n "$package_installed" ]; then apt_get remove -y -qq lunavue; fi
}
trap cleanup EXIT
apt_get install -y -qq ./build/package/lunavue_*.deb
package_installed=yes

term() { tmux -S "$state/tmux" -f /dev/null "$@"; }
fail() {
  echo "FAILED: $1" >&2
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

# The pane stays after the program ends, so its last screen can still be shown.
term new-session -d -x 80 -y 25 -c "$folder" -- \
  sh -c "/usr/bin/lunavue; echo \$? > '$state/exit-code'" \; set-option -w remain-on-exit on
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

# An option must answer without a terminal; the timeout stops a program that ignores it.
version=$(dpkg-query -W -f='${Version}' lunavue)
(cd "$folder" && timeout 10 /usr/bin/lunavue --version </dev/null) >"$state/version" ||
  { echo "FAILED: lunavue --version did not exit with 0." >&2; exit 1; }
grep -qF "$version" "$state/version" ||
  { echo "FAILED: lunavue --version does not name version $version:" >&2; cat -v "$state/version" >&2; exit 1; }
(cd "$folder" && timeout 10 /usr/bin/lunavue --help </dev/null) >"$state/help" ||
  { echo "FAILED: lunavue --help did not exit with 0." >&2; exit 1; }
grep -qF -- "--version" "$state/help" ||
  { echo "FAILED: lunavue --help does not list --version:" >&2; cat -v "$state/help" >&2; exit 1; }

apt_get remove -y -qq lunavue
package_installed=""
echo "Package test passed."
