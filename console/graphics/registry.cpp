#include "console/graphics/registry.h"

#include <cstring>

namespace {
constexpr int TableSize = 8;

struct NameTable {
    const char* names[TableSize] = {};
    int count = 0;
};

NameTable drivers;
NameTable fonts;
const char* lastError = "No error";

int Enter(NameTable& table, const char* name, const char* fullText) {
    if (name == nullptr || *name == '\0') {
        lastError = "Invalid name";
        return -1;
    }
    for (int i = 0; i < table.count; ++i)
        if (std::strcmp(table.names[i], name) == 0) return i;
    if (table.count == TableSize) {
        lastError = fullText;
        return -1;
    }
    table.names[table.count] = name;
    return table.count++;
}
}  // namespace

int RegisterDisplayDriver(const char* name) { return Enter(drivers, name, "Too many display drivers"); }
int RegisterStrokedFont(const char* name) { return Enter(fonts, name, "Too many fonts"); }
const char* GraphicsErrorText() { return lastError; }
int RegisteredDriverCount() { return drivers.count; }
int RegisteredFontCount() { return fonts.count; }
void ForgetRegistrations() {
    drivers = {};
    fonts = {};
    lastError = "No error";
}
