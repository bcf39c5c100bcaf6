#pragma once
#include <cstdint>

// The program counts days, months, years and cycles in 16-bit signed integers.
using Int16 = std::int16_t;
