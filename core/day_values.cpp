/*
 * Parses typed numbers, judges whether a value may be recorded or kept in a file, and tags or
 * untags cycle starts in the store. The judging functions only look at the value given. Tagging
 * changes the CycleStart and Temperature cells together and then brings HaveCycleData up to date.
 */
#include "core/day_values.h"

#include <charconv>
#include <cmath>

#include "core/store.h"
#include "core/walks.h"

namespace {
// Enough for any number a field can hold; more digits could only overflow the count.
constexpr size_t MostDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Judged by the nearest whole number, as the fields always have been.
bool WholeWithin(double value, long lowest, long highest) {
    // lround takes halves away from zero, so 34.5 passes as 35 while 40.5 becomes 41 and fails.
    long whole = std::lround(value);
    return whole >= lowest && whole <= highest;
}
}  // namespace

bool ParseFieldNumber(std::string_view text, double& value) {
    size_t at = 0;
    long long digits = 0;
    long long scale = 1;
    size_t count = 0;
    while (at < text.size() && IsDigit(text[at])) {
        // Digits past the limit are still counted and skipped, so the sum cannot overflow and the
        // text is refused at the end. For 36.6 digits is 366 and scale 10.
        if (++count <= MostDigits) digits = digits * 10 + (text[at] - '0');
        ++at;
    }
    if (count == 0) return false;
    if (at < text.size() && text[at] == '.') {
        size_t fractionStart = ++at;
        while (at < text.size() && IsDigit(text[at])) {
            if (++count <= MostDigits) {
                digits = digits * 10 + (text[at] - '0');
                scale *= 10;
            }
            ++at;
        }
        // A point needs digits on both sides: "36." fails here and ".5" failed at the count above.
        if (at == fractionStart) return false;
    }
    if (at != text.size() || count > MostDigits) return false;
    value = static_cast<double>(digits) / static_cast<double>(scale);
    return true;
}

bool AcceptedTemperature(double value) { return WholeWithin(value, 35, 40) || WholeWithin(value, 95, 104); }

bool AcceptedDayType(double value) { return WholeWithin(value, 1, DayTypeCount); }

bool InFileReadingRange(double value) { return value > ReadingDue && value < HighestFileReading; }

bool DataFileCarriesReading(double value) {
    // Testing the range first also keeps the text short enough for the buffer. The second test
    // catches rounding at the top: 999.996 is written as 1000.00 and refused.
    if (!InFileReadingRange(value)) return false;
    char text[32];
    auto [written, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, ReadingDecimals);
    if (error != std::errc()) return false;
    double back = 0.0;
    auto [end, readError] = std::from_chars(text, written, back, std::chars_format::fixed);
    return readError == std::errc() && end == written && InFileReadingRange(back);
}

namespace {
void NoteWhetherAnyDayIsTagged() {
    Int16 day, column;
    Data.HaveCycleData = FirstTaggedStart(day, column);
}
}  // namespace

void TagCycleStart(Int16 day, Int16 column) {
    Data.CycleStart(day, column) = 1;
    Data.Temperature(day, column) = StartDayMark;
    Data.HaveCycleData = true;
}

void UntagCycleStart(Int16 day, Int16 column) {
    Data.CycleStart(day, column) = 0;
    // Only the mark is removed; any other value in the cell stays.
    if (IsStartMark(Data.Temperature(day, column))) Data.Temperature(day, column) = 0.0;
    NoteWhetherAnyDayIsTagged();
}
