#pragma once

// The graphics layer's own tables of display drivers and stroked fonts. Everything is
// built into the program, so registering only enters a name, and only the names of the
// displays and fonts the program carries are taken; a negative result is a failure,
// explained by GraphicsErrorText.
int RegisterDisplayDriver(const char* name);
int RegisterStrokedFont(const char* name);
const char* GraphicsErrorText();
int RegisteredDriverCount();
int RegisteredFontCount();
bool DisplayDriverRegistered(const char* name);
bool StrokedFontRegistered(const char* name);
void ForgetRegistrations();

// Every display driver and stroked font the program carries, the drivers first, each
// kind in the order of its names, up to the first refusal: nullptr when all are
// registered, else the refused name (refusedFont says of which kind; GraphicsErrorText
// why) with the later ones not tried.
const char* RegisterBuiltInGraphics(bool& refusedFont);

// Asked before every registration: nullptr lets it go ahead, a text refuses it with that
// text as the error. The program's own answer always lets it go ahead; a test build may
// link its own in place of it to make a registration fail.
const char* RegistrationRefusal(const char* name);
