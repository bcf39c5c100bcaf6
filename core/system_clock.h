#pragma once
#include "core/clock.h"

// The only place that reads the system clock. Only the program's edge (main) calls it
// and hands the moment down; nothing below it asks the clock for itself.
Moment ReadMoment();
