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
while IFS= read -r file; do
  from=${file%%/*}
  [ -n "${floor[$from]+set}" ] || { echo "$file: folder $from has no floor"; status=1; continue; }
  while IFS= read -r header; do
    to=${header%%/*}
    [ "$to" = "$from" ] && continue
    [ -n "${floor[$to]+set}" ] || continue  # a generated or system header
    if [ "${floor[$to]}" -ge "${floor[$from]}" ]; then
      echo "$file includes $header: $to is not below $from"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files -- '*.cpp' '*.h' | grep -E "^($(echo "${floors[@]}" | tr ' ' '|'))/")
[ $status -eq 0 ] && echo "Every include runs downward."
exit $status
