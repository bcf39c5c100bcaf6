#pragma once
#include <string>

#include "console/graphics/canvas.h"

// The canvas as a kitty graphics image in RGB, zlib-compressed (o=z) where the build has
// zlib, shown at the cursor across columns x rows cells (the terminal scales it), the
// cursor left where it is, replies suppressed.
std::string EncodeKittyImage(const Canvas& image, int id, int columns, int rows);
// Takes the image off the screen and out of the terminal's memory.
std::string KittyImageRemoval(int id);

// Base64 payload bytes per chunk.
constexpr int KittyChunkSize = 4096;

// Whether the build sends the pixels compressed.
#ifdef LUNAVUE_HAVE_ZLIB
constexpr bool KittyPixelsCompressed = true;
#else
constexpr bool KittyPixelsCompressed = false;
#endif
