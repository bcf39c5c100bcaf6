#pragma once
#include <string_view>

#include "core/types.h"

// What a day's fields take: the calendar's entries and the commands that record a day
// judge a value by the same rules, so a value one of them takes the other takes too.

// The temperature field holds this many characters; a longer text cannot be typed.
constexpr int LongestReadingText = 6;
// A reading above this is in Fahrenheit, one up to it in Celsius: the unit is never
// stored, the value tells it.
constexpr double FahrenheitAbove = 40.0;

// Digits, optionally followed by a point and more digits; nothing else, not even a
// blank. The value is the typed number itself: both parts are exact integers, so the one
// division rounds it as the compiler rounds the same literal.
bool ParseFieldNumber(std::string_view text, double& value);

// A body temperature whose nearest whole number is 35..40 (Celsius) or 95..104
// (Fahrenheit).
bool AcceptedTemperature(double value);
// A day type whose nearest whole number is 1..5.
bool AcceptedDayType(double value);

// A start day carries StartDayMark in place of a reading, so tagging a day drops the
// reading it had; untagging leaves it without one. HaveCycleData follows whether any day
// is left tagged. The day is a day of the month in MonthColumn column.
void TagCycleStart(Int16 day, Int16 column);
void UntagCycleStart(Int16 day, Int16 column);
