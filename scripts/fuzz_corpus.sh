#!/usr/bin/env bash
# Run by hand, never in CI: fuzzes each target for a while on what earlier runs grew in
# build/fuzz/grown/ (scripts/test.sh keeps its runs there), then merges into fuzz/corpus/
# only the inputs that add coverage (libFuzzer's -merge=1). Review the new files and
# commit them.
#
#   bash scripts/fuzz_corpus.sh            # 300 seconds per fuzzer, one worker, then the merge
#   bash scripts/fuzz_corpus.sh 8          # the same with 8 workers per fuzzer
#   FUZZ_WORKERS=8 bash scripts/fuzz_corpus.sh   # as above
#   FUZZ_SECONDS=0 bash scripts/fuzz_corpus.sh   # only the merge of what was grown
#
# The worker count (the first argument, else FUZZ_WORKERS, else 1) is the number of
# fuzzing processes per fuzzer, run one fuzzer after the other: independent processes
# that share the grown folder (-reload), each with its log in build/fuzz/logs/. They are
# not libFuzzer's -fork=N, whose short jobs each run their share of the corpus again
# before they fuzz: for the key fuzzer that took most of the time. A worker stops at its
# first crash, kept as build/fuzz/crash-*; the others go on. Keep the count at or below
# the cores free for it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/fuzz_limits.sh
seconds=${FUZZ_SECONDS:-300}
workers=${1:-${FUZZ_WORKERS:-1}}
case $workers in
  '' | *[!0-9]* | 0) echo "fuzz_corpus.sh: the worker count is a whole number from 1 up, not '$workers'" >&2; exit 2 ;;
esac

CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVUE_FUZZ=ON \
  -DLUNAVUE_TESTS=OFF -DLUNAVUE_BENCH=OFF -DLUNAVUE_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"

for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  target=${name%_fuzz}
  # Whole paths: the key fuzzer works in a folder of its own, and starts itself again
  # there for a merge.
  corpus=$PWD/fuzz/corpus/$target
  grown=$PWD/build/fuzz/grown/$target
  mkdir -p "$corpus" "$grown"
  read -r -a limits <<<"$(fuzz_limits "$name")"
  if [ "$seconds" -gt 0 ]; then
    logs=$PWD/build/fuzz/logs/$target
    rm -rf "$logs"
    mkdir -p "$logs"
    echo "Fuzzing $name for $seconds seconds with $workers worker(s) into $grown"
    for worker in $(seq 1 "$workers"); do
      "$PWD"/build/fuzz/"$name" -max_total_time="$seconds" "${limits[@]}" -reload=60 \
        -artifact_prefix="$PWD/build/fuzz/" -print_final_stats=1 "$grown" "$corpus" >"$logs/worker-$worker.log" 2>&1 &
    done
    wait || true
    grep -h "stat::number_of_executed_units" "$logs"/worker-*.log |
      awk -v name="$name" '{ runs += $2 } END { print name ": " runs + 0 " executions in all" }' || true
    grep -L "stat::number_of_executed_units" "$logs"/worker-*.log | sed 's/^/stopped early (a crash?): /' || true
  fi
  before=$(find "$corpus" -type f | wc -l)
  "$PWD"/build/fuzz/"$name" -merge=1 "${limits[@]}" "$corpus" "$grown" 2>&1 | grep -E "MERGE-OUTER: [0-9]+ new files" || true
  after=$(find "$corpus" -type f | wc -l)
  echo "$corpus: $before inputs before, $after after"
done
