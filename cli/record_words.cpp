/*
 * Words a temperature reading with its unit and a day type with its name.
 */
#include "cli/record_words.h"

#include <cstdio>
#include <string_view>

#include "cli/commands.h"
#include "core/day_values.h"
#include "core/store.h"

std::string ReadingText(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f ", value);
    // The value alone picks the unit: F only above FahrenheitAbove.
    return text + std::string(DegreeSign()) + (value > FahrenheitAbove ? 'F' : 'C');
}

// type indexes Data.Description unchecked, so it must be one the table has.
std::string DayTypeText(Int16 type) {
    std::string text = "day type " + std::to_string(type);
    std::string_view description = Data.Description[type].View();
    if (!description.empty()) text += " (" + std::string(description) + ")";
    return text;
}
