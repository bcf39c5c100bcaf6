#!/usr/bin/env bash
# Builds Lunavue and runs every test: a normal build (its suite run again at five other
# dates), one under AddressSanitizer and UndefinedBehaviorSanitizer, Release builds with
# g++ and with clang++, a short run of each fuzzer, and the Debian package built both
# ways, checked by lintian and run from an unpacked tree. The builds are quiet (their logs
# are in build/logs/); what fails is shown with its output. Ends with one line per stage
# and one for all: "N passed, M failed".
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (the number of processors if unset).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
logs=build/logs
mkdir -p "$logs"

summary=()
all_passed=0
all_failed=0
stage_start=0
begin() {
  stage_start=$SECONDS
  echo "== $1"
}
# Adds a stage's line: its name, how many passed and failed, the time it took.
record() {
  local seconds=$((SECONDS - stage_start))
  summary+=("$(printf '%-22s %5d passed, %d failed  (%d:%02d)' "$1:" "$2" "$3" $((seconds / 60)) $((seconds % 60)))")
  all_passed=$((all_passed + $2))
  all_failed=$((all_failed + $3))
}

# Configures and builds into $2 with the options after it, the output in the log of the
# stage $1; a failure shows the log's end.
build() {
  local name=$1 dir=$2
  shift 2
  if ! { cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j "$jobs"; } >"$logs/$name-build.log" 2>&1; then
    echo "FAILED: the build of $name (log: $logs/$name-build.log)"
    grep -E -m 20 'error|FAILED' "$logs/$name-build.log" | sed 's/^/    /'
    tail -n 30 "$logs/$name-build.log" | sed 's/^/    /'
    return 1
  fi
}

# Builds and runs the tests of one build; the variables named before the command are set
# for ctest. A failure shows ctest's output without the lines of the tests that passed.
ctest_stage() {
  local name=$1 dir=$2 environment=$3 log
  shift 3
  begin "$name"
  build "$name" "$dir" "$@" || { record "$name" 0 1; return; }
  log=$logs/$name-ctest.log
  # shellcheck disable=SC2086 # the variables are words of their own on purpose
  env $environment ctest --test-dir "$dir" --output-on-failure -j "$jobs" >"$log" 2>&1
  local counts
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log")
  if [ -z "$counts" ]; then
    echo "FAILED: ctest of $name gave no summary (log: $log)"
    tail -n 40 "$log" | sed 's/^/    /'
    record "$name" 0 1
    return
  fi
  local failed=${counts% *} total=${counts#* }
  if [ "$failed" -gt 0 ]; then
    echo "FAILED: $failed of $total tests of $name (log: $log)"
    grep -Ev '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$|^(Start|Test project|Internal ctest)|^ +Start +[0-9]+: ' "$log" |
      sed 's/^/    /'
  fi
  record "$name" $((total - failed)) "$failed"
}

ctest_stage normal build/test "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVUE_WERROR=ON
# The normal build's whole suite again at other dates (scripts/dated_tests.sh): a test
# that leans on the real month fails here rather than in some later month.
begin dated
if [ -x build/test/unit_tests ]; then
  JOBS=$jobs bash scripts/dated_tests.sh build/test >"$logs/dated.log" 2>&1
  grep -v '^dated: [0-9]* passed, [0-9]* failed$' "$logs/dated.log"
  counts=$(sed -n 's/^dated: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$logs/dated.log")
  if [ -n "$counts" ]; then
    record dated "${counts% *}" "${counts#* }"
  else
    echo "FAILED: scripts/dated_tests.sh gave no summary (log: $logs/dated.log)"
    record dated 0 1
  fi
else
  echo "FAILED: the normal build has no tests to run at other dates"
  record dated 0 1
fi
# The end-to-end tests run the program under faketime, whose preload comes before the
# sanitizer runtime.
ctest_stage sanitize build/sanitize \
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1" \
  -DCMAKE_BUILD_TYPE=Debug -DLUNAVUE_SANITIZE=ON -DLUNAVUE_BENCH=OFF -DLUNAVUE_WERROR=ON
# What a packager builds: Release, with each compiler, tests included.
for compiler in g++ clang++; do
  CXX=$compiler ctest_stage "release-$compiler" "build/release-$compiler" "" -DCMAKE_BUILD_TYPE=Release \
    -DLUNAVUE_WERROR=ON
done

if ls fuzz/*.cpp >/dev/null 2>&1; then
  begin fuzz
  fuzz_passed=0
  fuzz_failed=0
  if CXX=clang++ build fuzz build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVUE_FUZZ=ON -DLUNAVUE_TESTS=OFF \
    -DLUNAVUE_BENCH=OFF -DLUNAVUE_WERROR=ON; then
    source scripts/fuzz_limits.sh
    for source in fuzz/*.cpp; do
      name=$(basename "$source" .cpp)
      # Whole paths: the key fuzzer works in a folder of its own, and starts itself again
      # there for a merge.
      corpus=$PWD/fuzz/corpus/${name%_fuzz}
      # New inputs go to the first folder only: the kept corpus in the tree is read, never
      # written. scripts/fuzz_corpus.sh, run by hand, merges what adds coverage into it.
      grown=$PWD/build/fuzz/grown/${name%_fuzz}
      mkdir -p "$grown"
      seeds=()
      [ -d "$corpus" ] && seeds=("$corpus")
      read -r -a limits <<<"$(fuzz_limits "$name")"
      log=$logs/fuzz-$name.log
      if "$PWD"/build/fuzz/"$name" -max_total_time="${FUZZ_SECONDS:-60}" "${limits[@]}" -print_final_stats=1 \
        "$grown" "${seeds[@]}" >"$log" 2>&1; then
        fuzz_passed=$((fuzz_passed + 1))
      else
        fuzz_failed=$((fuzz_failed + 1))
        echo "FAILED: fuzzing $name (log: $log)"
        tail -n 40 "$log" | sed 's/^/    /'
      fi
    done
  else
    fuzz_failed=1
  fi
  record fuzz "$fuzz_passed" "$fuzz_failed"
fi

begin package
bash scripts/package_test.sh >"$logs/package.log" 2>&1
counts=$(sed -n 's/^package: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$logs/package.log")
grep -v '^package: [0-9]* passed, [0-9]* failed$' "$logs/package.log"
if [ -n "$counts" ]; then
  record package "${counts% *}" "${counts#* }"
else
  echo "FAILED: scripts/package_test.sh gave no summary (log: $logs/package.log)"
  record package 0 1
fi

echo
printf '%s\n' "${summary[@]}"
printf '%-22s %5d passed, %d failed\n' "all:" "$all_passed" "$all_failed"
[ "$all_failed" -eq 0 ]
