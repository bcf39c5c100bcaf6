#!/usr/bin/env bash
# Proves README's two commands on a machine that has nothing on it: makes a minimal
# Debian 12 root (debootstrap --variant=minbase) in a temporary folder, clones this
# repository into it at HEAD or at COMMIT, runs `bash scripts/test.sh` there, then
# `bash scripts/run.sh` three times in a pseudo-terminal (start text, Enter, Enter, the menu,
# Q). Prints one line per step with its outcome and time; the root is unmounted and
# removed however the run ends, and the logs are kept. Run by hand, as root, on a Debian
# machine; it takes many minutes, so CI does not run it.
# Usage: bash scripts/fresh_machine.sh [COMMIT]
# MIRROR names another Debian mirror; TMPDIR the disk the root is made on.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:-HEAD}
mirror=${MIRROR:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root: debootstrap, chroot and mount need it." >&2
  exit 2
fi
commit=$(git -C "$repository" rev-parse --verify --quiet "$ref^{commit}") || {
  echo "No commit $ref in $repository." >&2
  exit 2
}
if ! command -v debootstrap >/dev/null; then
  echo "Installing debootstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi

# Whole and without links, as the kernel names the root of a process in it.
work=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/lunavue-fresh.XXXXXX")")
root=$work/root
logs=$(mktemp -d "${TMPDIR:-/tmp}/lunavue-fresh-logs.XXXXXX")
# The root with its packages and every build of the tests comes to about 3 GiB.
free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kib" -lt $((6 * 1024 * 1024)) ]; then
  echo "Only $((free_kib / 1024)) MiB free on the disk of $work; 6 GiB are wanted." >&2
  rmdir "$work" "$logs"
  exit 2
fi

mounted=()
failures=0
note=""
current=""
current_log=""
# The terminal this was started from, for the lines printed when a signal ends the run in
# the middle of a step, whose output goes to its log.
exec 3>&1 4>&2
line() { printf '%-40s %-6s %7s  %s\n' "$1" "$2" "$3" "${4:-}"; }
elapsed() {
  local seconds=$(($(date +%s) - $1))
  printf '%d:%02d' $((seconds / 60)) $((seconds % 60))
}

# Everything still running in the root keeps its mounts busy: an interrupted test, or a
# program that did not end when told.
stop_processes_in_root() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
}
cleanup() {
  local status=$? start i
  trap - EXIT INT TERM HUP
  # Nothing that fails here may keep the rest from being cleared away.
  set +eu
  exec 1>&3 2>&4
  start=$(date +%s)
  if [ -n "$current" ]; then line "$current" STOPPED "" "exit $status, $current_log"; fi
  stop_processes_in_root
  sleep 1
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # Whatever is still mounted in the root is left alone, and the root with it.
  if grep -qF " $root/" /proc/self/mountinfo; then
    line "removal of the root" FAILED "$(elapsed "$start")" "still mounted below $root"
    echo "Logs: $logs"
    exit 1
  fi
  rm -rf --one-file-system "$work"
  line "removal of the root" ok "$(elapsed "$start")"
  echo "Logs: $logs"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Runs a step with its output in logs/NAME.log; its line (with what the step put in
# note), and on failure the end of the log.
step() {
  local title=$1 log=$logs/$2.log start status=0
  shift 2
  start=$(date +%s)
  note=""
  current=$title
  current_log=$log
  "$@" >"$log" 2>&1 </dev/null || status=$?
  current=""
  if [ "$status" -eq 0 ]; then
    line "$title" ok "$(elapsed "$start")" "$note"
  else
    line "$title" FAILED "$(elapsed "$start")" "exit $status, $log"
    tail -n 25 "$log" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
  return "$status"
}

# What the user would have: a login's PATH and HOME, and nothing of this shell's, not
# even its copy of the terminal.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    "$@" 3>&- 4>&-
}

make_root() {
  debootstrap --variant=minbase bookworm "$root" "$mirror"
}

# The tests use pseudo-terminals, the sanitizers and fuzzers read /proc, and a machine
# has shared memory; a pty instance of the root's own keeps the host's terminals out.
mount_filesystems() {
  mount -t proc proc "$root/proc" || return 1
  mounted+=("$root/proc")
  mount -t sysfs -o ro sysfs "$root/sys" || return 1
  mounted+=("$root/sys")
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts" || return 1
  mounted+=("$root/dev/pts")
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm" || return 1
  mounted+=("$root/dev/shm")
  grep -F " $root/" /proc/self/mountinfo | cut -d ' ' -f 5
}

# What is committed, not the working tree of this checkout.
clone_project() {
  git clone --no-hardlinks "$repository" "$root/root/lunavue" || return 1
  git -C "$root/root/lunavue" checkout --detach "$commit"
}

# In the background, so that a signal to this script is acted on at once, not when the
# tests are through.
run_tests() {
  in_root bash -c 'cd /root/lunavue && bash scripts/test.sh' &
  wait "$!" || return
  note=$(tail -n 1 "$logs/test.log")
}

# The screen as text: the escape sequences taken out. The program may set a letter apart
# by its colour in the middle of a word, so that what is looked for is read across them.
screen_text() {
  sed -e 's/\x1b\[[0-9;?]*[@-~]//g' -e 's/\x1b[()][0-9A-Za-z]//g' -e 's/\x1b[=>]//g' "$1" | tr -d '\r'
}
# Waits for TEXT to appear on the terminal, for up to SECONDS.
wait_for() {
  local text=$1 seconds=$2 what=$3 waited=0
  until screen_text "$output" | grep -qF -- "$text"; do
    if [ -s "$exit_file" ]; then
      echo "$what: the run ended (exit code $(cat "$exit_file")) before \"$text\" appeared."
      return 1
    fi
    if [ "$waited" -ge $((seconds * 10)) ]; then
      echo "$what: \"$text\" did not appear within $seconds seconds."
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  waited_for=$((waited / 10))
  echo "$what appeared after $waited_for s."
}

# README's run command in an 80 x 25 terminal of the root's own (`script`, of bsdutils,
# is in every Debian), with the keys a user would press; its output is kept in
# logs/NAME.screen.
drive_run() {
  local name=$1 keys pid waited=0 build_wait=$2 start_wait
  output=$logs/$name.screen
  exit_file=$logs/$name.exit
  keys=$(mktemp -u "$work/keys.XXXXXX")
  mkfifo "$keys"
  rm -f "$exit_file"
  # The sample must be written by this run, not left from the one before.
  local started=$work/$name.started
  touch "$started"
  sleep 1
  # script's own exit status is that of the command it ran.
  (
    in_root TERM=xterm-256color script -qfec \
      "stty rows 25 cols 80; cd /root/lunavue && bash scripts/run.sh" /dev/null \
      <"$keys" >"$output" 2>&1
    echo $? >"$exit_file"
  ) &
  pid=$!
  exec {keys_fd}>"$keys"
  local status=0
  wait_for "a diary of your cycles, and an estimate" "$build_wait" "the start text" &&
    start_wait=$waited_for &&
    printf '\r' >&"$keys_fd" &&
    wait_for "IMPORTANT NOTICE" 10 "the second page after Enter" &&
    printf '\r' >&"$keys_fd" &&
    wait_for "<Q>uit" 10 "the menu after Enter" &&
    wait_for "File has been retrieved successfully" 10 "the sample loaded" &&
    printf 'Q' >&"$keys_fd" || status=1
  if [ "$status" -eq 0 ]; then
    until [ -s "$exit_file" ] || [ "$waited" -ge 100 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    if [ ! -s "$exit_file" ]; then
      echo "The program did not end within 10 seconds of Q."
      status=1
    elif [ "$(cat "$exit_file")" != 0 ]; then
      echo "bash scripts/run.sh ended with exit code $(cat "$exit_file")."
      status=1
    elif [ ! -f "$root/root/lunavue/build/sample/TRY.DAT" ]; then
      echo "No build/sample/TRY.DAT after the run."
      status=1
    elif [ ! "$root/root/lunavue/build/sample/TRY.DAT" -nt "$started" ]; then
      echo "build/sample/TRY.DAT was not written afresh by this run."
      status=1
    else
      echo "Q ended it with exit code 0."
      note="start text (after $start_wait s), page, menu, sample loaded; Q: exit 0"
    fi
  fi
  exec {keys_fd}>&-
  rm -f "$keys"
  if [ "$status" -ne 0 ]; then
    stop_processes_in_root
    wait "$pid" 2>/dev/null || true
    echo "The terminal showed, at its end:"
    screen_text "$output" | tail -n 25
  fi
  wait "$pid" 2>/dev/null || true
  return "$status"
}

echo "Lunavue on a fresh Debian 12 (minbase) root, commit $(git -C "$repository" log -1 --format='%h %cs' "$commit")"
echo "Root: $root"
step "debootstrap --variant=minbase bookworm" debootstrap make_root || exit 1
step "mount /proc /sys /dev/pts /dev/shm" mounts mount_filesystems || exit 1
step "git clone, checkout ${commit:0:12}" clone "clone_project" || exit 1
step "bash scripts/test.sh" test run_tests || true
# The first run builds; the second and the third find the build and the sample of the run
# before, and write the sample afresh.
step "bash scripts/run.sh, first run" run-1 drive_run run-1 1800 || true
step "bash scripts/run.sh, second run" run-2 drive_run run-2 600 || true
step "bash scripts/run.sh, third run" run-3 drive_run run-3 600 || true
[ "$failures" -eq 0 ]
