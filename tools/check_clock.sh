#!/usr/bin/env bash
# Fails when the program reads the calendar clock anywhere but at its edge: the day a
# computation is for is handed down from main, never asked for on the way. Only
# core/clock.cpp reads the system clock, only main (and the benchmark, an edge of its
# own) asks it to, and no program code sets the store's day for a test's sake.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
program=(core console analysis records screens calendar graphs results entry cli shell)
found=$(grep -rnE 'std::time\(|[^a-zA-Z_:.]time\(nullptr|localtime|gmtime|system_clock::|CLOCK_REALTIME|gettimeofday' \
  --include='*.cpp' --include='*.h' "${program[@]}" | grep -v '^core/clock\.cpp:')
if [ -n "$found" ]; then
  echo "the clock is read outside core/clock.cpp:"
  echo "$found" | sed 's/^/    /'
  status=1
fi
found=$(grep -rn '#include "core/system_clock.h"' --include='*.cpp' --include='*.h' "${program[@]}" |
  grep -vE '^(core/clock\.cpp|shell/main\.cpp):')
if [ -n "$found" ]; then
  echo "only main reads the clock; these ask for it too:"
  echo "$found" | sed 's/^/    /'
  status=1
fi
found=$(grep -rnE '\b(FixClock|ReleaseClock|SetStoreDay|ResetStore)\b' --include='*.cpp' --include='*.h' "${program[@]}")
if [ -n "$found" ]; then
  echo "program code pins a day as only tests may:"
  echo "$found" | sed 's/^/    /'
  status=1
fi
[ $status -eq 0 ] && echo "The clock is read at the program's edge only."
exit $status
