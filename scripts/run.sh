#!/usr/bin/env bash
# Builds Lunavue and starts it in the folder that holds its pages.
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
exec ./lunavue
