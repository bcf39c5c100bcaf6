#pragma once
#include <string>

// The picture of V in its kitty forms, printed after the terminal's figures: the bytes the
// program sent it in, the same canvas in zlib-compressed RGB, the sixel picture the
// program sent in a sixel terminal, and the least any palette PNG of 4 bits a pixel
// takes among zlib's settings, in base64; then the time each form takes to encode.
// kittyV and sixelV are what the program sent for V in each terminal.
void PrintKittyFigures(const std::string& kittyV, const std::string& sixelV);
