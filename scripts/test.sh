#!/usr/bin/env bash
# Builds Lunavue and runs every test: a normal build, one under AddressSanitizer and
# UndefinedBehaviorSanitizer, Release builds with g++ and with clang++, a short run of
# each fuzzer, and the Debian package installed and started from an empty folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVUE_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUNAVUE_SANITIZE=ON -DLUNAVUE_BENCH=OFF \
  -DLUNAVUE_WERROR=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
# The end-to-end tests run the program under faketime, whose preload comes before the
# sanitizer runtime.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# What a packager builds: Release, with each compiler, tests included.
for compiler in g++ clang++; do
  CXX=$compiler cmake -S . -B "build/release-$compiler" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DLUNAVUE_WERROR=ON >/dev/null
  cmake --build "build/release-$compiler" -j "$jobs"
  ctest --test-dir "build/release-$compiler" --output-on-failure -j "$jobs"
done

if ls fuzz/*.cpp >/dev/null 2>&1; then
  CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVUE_FUZZ=ON \
    -DLUNAVUE_TESTS=OFF -DLUNAVUE_BENCH=OFF -DLUNAVUE_WERROR=ON >/dev/null
  cmake --build build/fuzz -j "$jobs"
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
    echo "Fuzzing $name for ${FUZZ_SECONDS:-60} seconds"
    "$PWD"/build/fuzz/"$name" -max_total_time="${FUZZ_SECONDS:-60}" "${limits[@]}" -print_final_stats=1 "$grown" "${seeds[@]}" \
      2>&1 | tail -n 12
  done
fi

bash scripts/package_test.sh
echo "All tests passed."
