#pragma once

// Make the built-in display drivers and stroked fonts known to the graphics layer; a
// failure ends the program with exit code 1 and does not return.
void RegisterGraphics();
[[noreturn]] void DriverFailure(const char* name);
[[noreturn]] void FontFailure(const char* name);
