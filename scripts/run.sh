#!/usr/bin/env bash
# Builds Lunavue and starts it in the folder that holds its pages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUNAVUE_TESTS=OFF -DLUNAVUE_BENCH=OFF >/dev/null
cmake --build build/release --target lunavue pages >/dev/null
cd build/release
exec ./lunavue
