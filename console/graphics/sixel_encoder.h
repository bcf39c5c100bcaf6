#pragma once
#include <string>

#include "console/graphics/canvas.h"

// The canvas as one sixel image in the sixteen colours of the palette: a DCS string with
// square pixels, the canvas's size, and every pixel painted (none left transparent), so
// that it shows the same whatever the terminal's background.
std::string EncodeSixel(const Canvas& image);
