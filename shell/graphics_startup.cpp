/*
 * Registers the built-in graphics and turns a refusal into an error line and exit code 1. The
 * registration returns null on success, otherwise the refused name, and its font flag picks which
 * of the two messages is written.
 */
#include "shell/graphics_startup.h"

#include "console/console.h"
#include "console/graphics/registry.h"

void RegisterGraphics() {
    bool font = false;
    const char* refused = RegisterBuiltInGraphics(font);
    if (refused == nullptr) return;
    if (font) FontFailure(refused);
    DriverFailure(refused);
}

void DriverFailure(const char* name) {
    WriteLineEnd();
    WriteText(name);
    WriteText(": ");
    WriteText(GraphicsErrorText());
    WriteLineEnd();
    EndProgram(1);
}

void FontFailure(const char* name) {
    WriteLineEnd();
    WriteText(name);
    WriteText("font: ");
    WriteText(GraphicsErrorText());
    WriteLineEnd();
    EndProgram(1);
}
