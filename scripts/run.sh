#!/usr/bin/env bash
# Builds Lunavue and starts it in the folder that holds its pages, with two years of
# sample records loaded (made anew for today on every run), so that every screen has
# something to show. With a name, starts with that data file loaded instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p build
log=build/run-build.log
if ! { cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVUE_TESTS=OFF \
         -DLUNAVUE_BENCH=OFF && cmake --build build/release --target lunavue pages; } >"$log" 2>&1; then
  cat "$log"
  echo "The build failed; the log above is also in $log." >&2
  exit 1
fi
cd build/release
if [ $# -gt 0 ]; then exec ./lunavue "$@"; fi
# The sample has a folder of its own, so that no file of the user's is ever replaced. Its
# name is given whole: whether an extension is added to a name is the program's rule, and
# the file removed here must be exactly the one written, on every run.
sample=../sample/TRY.DAT
mkdir -p ../sample
rm -f "$sample"
./lunavue --sample "$sample" >/dev/null
exec ./lunavue "$sample"
