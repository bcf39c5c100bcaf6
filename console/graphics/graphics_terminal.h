#pragma once
// The terminal's side of the graphics screen is the console's own now; this name stays
// for the includes that still use it.
#include "console/graphics_terminal.h"
