#!/usr/bin/env bash
# Fails when a program folder includes a header of a folder on its own floor or above.
# The floors, from the ground up; folders on one line stand side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
floors=(
  "core"
  "console"
  "analysis"
  "records"
  "screens"
  "calendar graphs"
  "results"
  "entry"
  "cli"
  "shell"
)
declare -A floor
for i in "${!floors[@]}"; do
  for folder in ${floors[$i]}; do floor[$folder]=$i; done
done
status=0
# Tests, benchmarks, fuzz targets and build tools stand beside the program, not in it.
for folder in */; do
  folder=${folder%/}
  case $folder in tests | bench | fuzz | tools | build) continue ;; esac
  if [ -z "${floor[$folder]+set}" ] && [ -n "$(find "$folder" -name '*.cpp' -o -name '*.h' | head -n 1)" ]; then
    echo "$folder holds program code but has no floor here"
    status=1
  fi
done
while IFS= read -r file; do
  from=${file%%/*}
  while IFS= read -r header; do
    to=${header%%/*}
    [ "$to" = "$from" ] && continue
    [ -n "${floor[$to]+set}" ] || continue  # a generated or system header
    if [ "${floor[$to]}" -ge "${floor[$from]}" ]; then
      echo "$file includes $header: $to is not below $from"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(for folder in "${!floor[@]}"; do [ -d "$folder" ] && find "$folder" -name '*.cpp' -o -name '*.h'; done | sort)
[ $status -eq 0 ] && echo "Every include runs downward."
exit $status
