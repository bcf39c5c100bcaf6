#pragma once

// The graphics layer's own tables of display drivers and stroked fonts. Everything is
// built into the program, so registering only enters a name; a negative result is a
// failure, explained by GraphicsErrorText.
int RegisterDisplayDriver(const char* name);
int RegisterStrokedFont(const char* name);
const char* GraphicsErrorText();
int RegisteredDriverCount();
int RegisteredFontCount();
void ForgetRegistrations();
