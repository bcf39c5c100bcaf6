#!/usr/bin/env bash
# Builds the Debian package both ways, with CPack (the quick way) and with
# dpkg-buildpackage from debian/, holds both against lintian and against each other, and
# runs what each installs once in an 80 x 25 pseudo-terminal from an empty folder, its
# manual page through man and its completions through their shells. Each package is
# unpacked into a scratch folder and run from there (a moved tree must still find its
# pages), so the machine's own packages are never touched: a lunavue installed on it stays
# as it is. Prints a line for each failed check with what it saw, and ends with
# "package: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
out=build/package
logs=$out/logs
state=$(mktemp -d)
cleanup() {
  tmux -S "$state/tmux" kill-server 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT
rm -rf "$out"
mkdir -p "$logs"

passed=0
failed=0
# Runs a check, its output kept in $state/output; a failure prints the check's name and
# the end of that output.
check() {
  local title=$1
  shift
  if "$@" >"$state/output" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $title"
    tail -n 40 "$state/output" | sed 's/^/    /'
  fi
}

# The quick way: Release with Debian's flags, its files stripped as dh_strip strips them.
build_cpack() {
  cmake -S . -B "$out/cpack" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNAVUE_TESTS=OFF -DLUNAVUE_BENCH=OFF \
    -DLUNAVUE_DEBIAN_BUILDFLAGS=ON -DCMAKE_INSTALL_PREFIX=/usr >"$logs/cpack.log" 2>&1 &&
    cmake --build "$out/cpack" -j "$jobs" >>"$logs/cpack.log" 2>&1 &&
    (cd "$out/cpack" && cpack -G DEB) >>"$logs/cpack.log" 2>&1 || { tail -n 40 "$logs/cpack.log"; return 1; }
  ls "$out"/cpack/lunavue_*.deb
}

# dpkg-buildpackage writes beside the source folder, so it builds a copy of the tree
# (without its builds) inside build/: nothing lands outside the tree.
build_debian() {
  local copy=$out/debian/lunavue
  mkdir -p "$copy"
  tar --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf - || return 1
  (cd "$copy" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$logs/debian.log" 2>&1 ||
    { tail -n 40 "$logs/debian.log"; return 1; }
  ls "$out"/debian/lunavue_*.deb
}

# Not one tag: errors and warnings fail lintian itself, and every info, pedantic or
# experimental tag is either fixed or overridden with its reason in
# debian/lunavue.lintian-overrides.
lintian_clean() {
  local report
  report=$(lintian -EvIL +pedantic --fail-on error,warning "$1" 2>&1) || { echo "$report"; return 1; }
  ! grep -E '^[EWIPX]: ' <<<"$report"
}

# The two packages say the same of themselves and hold the same files.
same_packages() {
  local field status=0
  for field in Package Version Architecture Maintainer Depends Section Priority Description; do
    if [ "$(dpkg-deb -f "$1" "$field")" != "$(dpkg-deb -f "$2" "$field")" ]; then
      echo "$field: $(dpkg-deb -f "$1" "$field") (CPack) but $(dpkg-deb -f "$2" "$field") (dpkg-buildpackage)"
      status=1
    fi
  done
  diff <(dpkg-deb -c "$1" | awk '$6 != "./" { print $1, $6 }' | sort -k 2) \
    <(dpkg-deb -c "$2" | awk '$6 != "./" { print $1, $6 }' | sort -k 2) || status=1
  return "$status"
}

term() { tmux -S "$state/tmux" -f /dev/null "$@"; }
# Polls the screen, since how long the program takes to draw is not ours to fix.
wait_for_text() {
  local screen
  for _ in $(seq 100); do
    screen=$(term capture-pane -p 2>/dev/null || true)
    grep -qF -- "$1" <<<"$screen" && return 0
    sleep 0.1
  done
  echo "$2: \"$1\" did not appear within 10 seconds. The screen:"
  term capture-pane -p || true
  return 1
}

# Start text, second page, menu, Q: exit code 0, and no file left in the folder.
try_screens() {
  local program=$1 folder
  folder=$(mktemp -d "$state/empty.XXXXXX")
  rm -f "$state/exit-code"
  term kill-server 2>/dev/null || true
  # The pane stays after the program ends, so its last screen can still be shown.
  term new-session -d -x 80 -y 25 -c "$folder" -- \
    sh -c "'$program'; echo \$? > '$state/exit-code'" \; set-option -w remain-on-exit on || return 1
  wait_for_text "a diary of your cycles, and an estimate" "the start text" &&
    term send-keys Enter &&
    wait_for_text "IMPORTANT NOTICE" "the second page after Return" &&
    term send-keys Enter &&
    wait_for_text "<Q>uit" "the menu after Return" &&
    term send-keys Q || return 1
  for _ in $(seq 100); do
    [ -s "$state/exit-code" ] && break
    sleep 0.1
  done
  [ -s "$state/exit-code" ] || { echo "The program did not end within 10 seconds of Q."; return 1; }
  [ "$(cat "$state/exit-code")" = 0 ] || { echo "The program ended with exit code $(cat "$state/exit-code")."; return 1; }
  [ -z "$(ls -A "$folder")" ] || { echo "The program left files in the folder it ran in: $(ls -A "$folder")"; return 1; }
}

# The options answer without a terminal (the timeout stops a program that would wait for
# one), and --version names the package's version.
try_options() {
  local program=$1 version=$2 folder
  folder=$(mktemp -d "$state/empty.XXXXXX")
  (cd "$folder" && timeout 10 "$program" --version </dev/null) >"$state/version" ||
    { echo "--version did not exit with 0."; return 1; }
  grep -qxF "lunavue $version" "$state/version" ||
    { echo "--version says $(cat -v "$state/version"), not $version."; return 1; }
  (cd "$folder" && timeout 10 "$program" --help </dev/null) >"$state/help" || { echo "--help did not exit with 0."; return 1; }
  grep -qF -- "--sample NAME" "$state/help" || { echo "--help does not list --sample."; return 1; }
}

# man finds the manual page where the package puts it, and reads it without a complaint.
try_manual() {
  local manuals=$1/usr/share/man page
  page=$(MANPATH=$manuals man -w lunavue) || return 1
  [ "$page" = "$manuals/man1/lunavue.1.gz" ] || { echo "man found $page"; return 1; }
  ! MANWIDTH=80 man -l "$page" 2>&1 >/dev/null | grep .
}

# The completions where the package puts them, each asked by its shell, against the
# packaged program's commands.
try_completions() {
  local share=$1/usr/share
  bash tests/cli/completion_test.sh "$share/bash-completion/completions/lunavue" "$1/usr/bin/lunavue" &&
    bash tests/cli/shell_completion_test.sh "$share/zsh/vendor-completions/_lunavue" \
      "$share/fish/vendor_completions.d/lunavue.fish" "$1/usr/bin/lunavue"
}

check "the CPack package builds (log: $logs/cpack.log)" build_cpack
cpack_deb=$(ls "$out"/cpack/lunavue_*.deb 2>/dev/null)
check "dpkg-buildpackage -us -uc -b builds the package (log: $logs/debian.log)" build_debian
debian_deb=$(ls "$out"/debian/lunavue_*.deb 2>/dev/null)

for deb in $cpack_deb $debian_deb; do
  check "lintian finds nothing in $deb" lintian_clean "$deb"
  version=$(dpkg-deb -f "$deb" Version)
  root=$state/root-$(basename "$(dirname "$deb")")
  if ! dpkg-deb -x "$deb" "$root"; then
    failed=$((failed + 1))
    echo "FAILED: $deb could not be unpacked"
    continue
  fi
  check "$deb: start text, page, menu and Q from an empty folder" try_screens "$root/usr/bin/lunavue"
  check "$deb: --version and --help" try_options "$root/usr/bin/lunavue" "$version"
  check "$deb: the manual page" try_manual "$root"
  check "$deb: the bash, zsh and fish completions" try_completions "$root"
done
if [ -n "$cpack_deb" ] && [ -n "$debian_deb" ]; then
  check "the CPack package and that of dpkg-buildpackage are the same" same_packages "$cpack_deb" "$debian_deb"
fi
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
