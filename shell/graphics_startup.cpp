#include "shell/graphics_startup.h"

#include "console/console.h"
#include "console/graphics/registry.h"

namespace {
const char* const DriverNames[] = {"AT&T", "CGA", "EGA-VGA", "Hercules", "PC-3720"};
const char* const FontNames[] = {"Gothic", "SansSerif", "Small", "Triplex"};
}  // namespace

void RegisterDrivers() {
    for (const char* name : DriverNames)
        if (RegisterDisplayDriver(name) < 0) DriverFailure(name);
}

void RegisterFonts() {
    for (const char* name : FontNames)
        if (RegisterStrokedFont(name) < 0) FontFailure(name);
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
