/*
 * Keeps two fixed tables of names, one for drivers and one for fonts, both filled through Enter. A
 * name's index in its table is the result of registering it, and a failure returns -1 and leaves
 * its reason in the shared lastError. A later success does not clear that text, so it means
 * something only right after a failure.
 */
#include "console/graphics/registry.h"

#include <cstring>

#include "console/graphics/display_modes.h"
#include "console/graphics/stroke_font.h"

namespace {
constexpr int TableSize = 8;

struct NameTable {
    const char* names[TableSize] = {};
    int count = 0;
};

const char* const BuiltInDrivers[] = {"AT&T", "CGA", "EGA-VGA", "Hercules", "PC-3720"};
// A display mode added without its name in this list stops the build here.
static_assert(sizeof BuiltInDrivers / sizeof BuiltInDrivers[0] == DisplayModeCount);

NameTable drivers;
NameTable fonts;
const char* lastError = "No error";

int Find(const NameTable& table, const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < table.count; ++i)
        if (std::strcmp(table.names[i], name) == 0) return i;
    return -1;
}

int Enter(NameTable& table, const char* name, bool known, const char* unknownText, const char* fullText) {
    if (name == nullptr || *name == '\0') {
        lastError = "Invalid name";
        return -1;
    }
    // Asked before the lookup, so a refusal also hits a name that is already in the table.
    if (const char* refusal = RegistrationRefusal(name)) {
        lastError = refusal;
        return -1;
    }
    // Comes before the check for a full table: registering a name twice returns its first index
    // and takes no new slot.
    int existing = Find(table, name);
    if (existing >= 0) return existing;
    if (!known) {
        lastError = unknownText;
        return -1;
    }
    if (table.count == TableSize) {
        lastError = fullText;
        return -1;
    }
    // Only the pointer is stored, so the caller's string must outlive the entry.
    table.names[table.count] = name;
    return table.count++;
}
}  // namespace

int RegisterDisplayDriver(const char* name) {
    return Enter(drivers, name, DisplayModeByName(name) != nullptr, "No such display driver",
                 "Too many display drivers");
}
int RegisterStrokedFont(const char* name) {
    return Enter(fonts, name, StrokeFontByName(name) >= 0, "No such stroked font", "Too many fonts");
}
const char* GraphicsErrorText() { return lastError; }
const char* RegisterBuiltInGraphics(bool& refusedFont) {
    refusedFont = false;
    for (const char* name : BuiltInDrivers)
        if (RegisterDisplayDriver(name) < 0) return name;
    // Set before the fonts are tried and left true on success, so it tells something only when the
    // result is not nullptr.
    refusedFont = true;
    for (int font = 0; font < StrokeFontCount; ++font)
        if (RegisterStrokedFont(StrokeFontName(font)) < 0) return StrokeFontName(font);
    return nullptr;
}
int RegisteredDriverCount() { return drivers.count; }
int RegisteredFontCount() { return fonts.count; }
bool DisplayDriverRegistered(const char* name) { return Find(drivers, name) >= 0; }
bool StrokedFontRegistered(const char* name) { return Find(fonts, name) >= 0; }
void ForgetRegistrations() {
    drivers = {};
    fonts = {};
    lastError = "No error";
}
