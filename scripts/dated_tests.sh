#!/usr/bin/env bash
# Runs the whole suite of one build (bash scripts/dated_tests.sh BUILD_DIR) again under a
# clock set to the days where a test that leans on the real date would fail: the 1st of
# a month just after midnight, the last day of a month (and of a year), 29 February, and
# the two days of a daylight-saving change, the hour of the change included. So a test
# that depends on the month we are in fails here, not in a user's January.
#
# libfaketime is preloaded into ctest itself, so every test and what it starts sees the
# date; the clock runs on from it. ctest is the first process to load the library, so its
# shared memory is named after ctest's process id and removed when ctest ends; should
# ctest be killed, it is removed here. The end-to-end tests start the program under a
# clock of their own.
#
# Prints one line per date and ends with "dated: N passed, M failed"; the logs are in
# build/logs/dated-*.log. JOBS sets ctest's parallel jobs.
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: dated_tests.sh BUILD_DIR}
jobs=${JOBS:-$(nproc)}
logs=build/logs
mkdir -p "$logs"

library=""
for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
  [ -e "$candidate" ] && library=$candidate && break
done
if [ -z "$library" ]; then
  echo "dated: libfaketime.so.1 not found (Debian's package libfaketime; scripts/setup.sh installs it)"
  echo "dated: 0 passed, 1 failed"
  exit 1
fi

# Name, zone, the moment the clock starts at (local time of the zone).
dates=(
  "first-of-month       Europe/Berlin    2027-03-01 00:00:20"
  "leap-day             America/New_York 2028-02-29 12:00:00"
  "year-end             Pacific/Auckland 2030-12-31 23:58:00"
  "summer-time-begins   Europe/Berlin    2027-03-28 01:59:00"
  "summer-time-ends     Europe/Berlin    2027-10-31 02:59:00"
)

passed=0
failed=0
for entry in "${dates[@]}"; do
  read -r name zone day time <<<"$entry"
  log=$logs/dated-$name.log
  (
    export TZ=$zone LD_PRELOAD=$library FAKETIME="@$day $time"
    exec ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  ) >"$log" 2>&1 &
  ctest_pid=$!
  wait "$ctest_pid"
  rm -f "/dev/shm/faketime_shm_$ctest_pid" "/dev/shm/sem.faketime_sem_$ctest_pid"
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log")
  if [ -z "$counts" ]; then
    echo "FAILED: ctest at $day $time ($zone) gave no summary (log: $log)"
    tail -n 40 "$log" | sed 's/^/    /'
    failed=$((failed + 1))
    continue
  fi
  bad=${counts% *} total=${counts#* }
  printf '%-20s %s %s %-18s %4d passed, %d failed\n' "$name" "$day" "$time" "$zone" $((total - bad)) "$bad"
  if [ "$bad" -gt 0 ]; then
    sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" | sed 's/^/    /'
  fi
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
echo "dated: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
