#!/usr/bin/env bash
# tools/check_floors.sh run on small trees of headers, each with one fault planted or
# none: it must pass the clean tree and fail each faulty one with the line that names
# the fault.
# Usage: check_floors_test.sh CHECK_FLOORS_SCRIPT
set -u
script=$(realpath "$1") || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree of three rooms whose includes all run downward: console/graphics on console on core.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools" "$work/tree/core" "$work/tree/console/graphics" "$work/tree/calendar" "$work/tree/graphs"
  cp "$script" "$work/tree/tools/check_floors.sh"
  printf '#pragma once\n' >"$work/tree/core/store.h"
  printf '#pragma once\n#include "core/store.h"\n' >"$work/tree/console/screen.h"
  printf '#pragma once\n#include "console/screen.h"\n#include <vector>\n' >"$work/tree/console/graphics/canvas.h"
  printf '#pragma once\n#include "console/graphics/canvas.h"\n' >"$work/tree/calendar/grid.h"
  printf '#pragma once\n#include "core/store.h"\n' >"$work/tree/graphs/chart.h"
}

# name | the include planted as "FILE:HEADER" (none: the clean tree) | what the output must hold ("" = pass)
cases=(
  "clean tree|none|"
  "a room and its subfolder include each other|console/screen.h:console/graphics/canvas.h|rooms include each other: console/graphics -> console -> console/graphics"
  "a cycle through three rooms|core/store.h:calendar/grid.h|rooms include each other: calendar -> console/graphics -> console -> core -> calendar"
  "an include up a floor|core/store.h:graphs/chart.h|core/store.h includes graphs/chart.h: graphs is not below core"
  "an include sideways|calendar/grid.h:graphs/chart.h|calendar/grid.h includes graphs/chart.h: graphs is not below calendar"
  "a subfolder with no floor|core/extra/more.h:core/store.h|core/extra holds program code but has no floor here"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name plant expected <<<"$entry"
  make_tree
  if [ "$plant" != none ]; then
    file=${plant%%:*}
    header=${plant#*:}
    mkdir -p "$work/tree/$(dirname "$file")"
    [ -f "$work/tree/$file" ] || printf '#pragma once\n' >"$work/tree/$file"
    printf '#include "%s"\n' "$header" >>"$work/tree/$file"
  fi
  output=$(bash "$work/tree/tools/check_floors.sh" 2>&1)
  status=$?
  if [ -z "$expected" ]; then
    if [ $status -ne 0 ]; then
      echo "FAIL: $name: exit $status, output:"
      echo "$output"
      failures=$((failures + 1))
    fi
  elif [ $status -eq 0 ] || ! grep -qxF "$expected" <<<"$output"; then
    echo "FAIL: $name: exit $status, expected the line \"$expected\", output:"
    echo "$output"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "check_floors.sh: every planted fault found, the clean tree passed"
exit $((failures > 0))
