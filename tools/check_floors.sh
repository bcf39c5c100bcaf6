#!/usr/bin/env bash
# Fails when a program room includes a header of a room on its own floor or above, and
# when two rooms include each other, directly or through others. Every folder that holds
# program code is a room of its own, a subfolder apart from the folder above it.
# The floors, from the ground up; rooms on one line stand side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
floors=(
  "core"
  "console"
  "console/graphics"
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
# Tests, benchmarks, fuzz targets, build tools and the replay terminal they share stand
# beside the program, not in it.
for folder in */; do
  folder=${folder%/}
  case $folder in tests | bench | fuzz | tools | replay | build) continue ;; esac
  if [ -z "${floor[$folder]+set}" ] && [ -n "$(find "$folder" -name '*.cpp' -o -name '*.h' | head -n 1)" ]; then
    echo "$folder holds program code but has no floor here"
    status=1
  fi
done
program_files() {
  for folder in "${!floor[@]}"; do
    [ "$folder" = "${folder%%/*}" ] && [ -d "$folder" ] && find "$folder" -name '*.cpp' -o -name '*.h'
  done | sort
}
# A subfolder needs a floor of its own as much as a folder does.
while IFS= read -r room; do
  if [ -z "${floor[$room]+set}" ]; then
    echo "$room holds program code but has no floor here"
    status=1
  fi
done < <(program_files | xargs -r -n 1 dirname | sort -u)
declare -A includes  # room -> the rooms it includes, each once
while IFS= read -r file; do
  from=$(dirname "$file")
  [ -n "${floor[$from]+set}" ] || continue
  while IFS= read -r header; do
    to=$(dirname "$header")
    [ "$to" = "$from" ] && continue
    [ -n "${floor[$to]+set}" ] || continue  # a generated or system header
    case " ${includes[$from]-} " in *" $to "*) ;; *) includes[$from]="${includes[$from]-} $to" ;; esac
    if [ "${floor[$to]}" -ge "${floor[$from]}" ]; then
      echo "$file includes $header: $to is not below $from"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(program_files)
# A walk along the includes that comes back to a room it is still inside is a cycle;
# state: unset before the walk reaches a room, 1 while inside it, 2 once it is done.
declare -A state
path=()
visit() {
  local room=$1 next
  state[$room]=1
  path+=("$room")
  for next in ${includes[$room]-}; do
    if [ "${state[$next]-}" = 1 ]; then
      local chain="" i
      for ((i = ${#path[@]} - 1; i >= 0; i--)); do
        chain="${path[$i]} -> $chain"
        [ "${path[$i]}" = "$next" ] && break
      done
      echo "rooms include each other: $chain$next"
      status=1
    elif [ -z "${state[$next]-}" ]; then
      visit "$next"
    fi
  done
  unset 'path[${#path[@]}-1]'
  state[$room]=2
}
for room in $(printf '%s\n' "${!includes[@]}" | sort); do
  [ -z "${state[$room]-}" ] && visit "$room"
done
[ $status -eq 0 ] && echo "Every include runs downward."
exit $status
