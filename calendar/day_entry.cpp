#include "calendar/day_entry.h"

#include <cstdio>
#include <string_view>

#include "calendar/month_grid.h"
#include "console/console.h"
#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"
#include "screens/screen_routines.h"

namespace {
constexpr char Enter = 13;
constexpr char Backspace = 8;
constexpr char DegreeSign = static_cast<char>(248);  // code page 437

// The text of a field while it is edited; fields are a few characters long.
struct FieldText {
    static constexpr int Capacity = 15;
    char chars[Capacity + 1] = {};
    int length = 0;

    std::string_view View() const { return {chars, static_cast<size_t>(length)}; }
    void Show(const char* format, double value) {
        int written = std::snprintf(chars, sizeof chars, format, value);
        length = written < 0 ? 0 : (written > Capacity ? Capacity : written);
    }
};

bool IsDigit(char key) { return key >= '0' && key <= '9'; }
bool IsTemperatureKey(char key) { return IsDigit(key) || key == '.'; }
bool IsDayTypeKey(char key) { return key >= '1' && key <= '5'; }

// What one kind of day field takes, and what it leaves in the store's cell.
struct FieldRule {
    const char* format;                  // how a kept value is offered for editing
    bool (*accepts)(char);               // the keys that go into the field
    bool (*acceptsValue)(double value);  // the values kept, shared with the commands
    double emptyValue;                   // what an empty field leaves: the day is still due
    double refusedValue;                 // what the cell holds while a refused value is asked again
};

constexpr FieldRule TemperatureRule = {"%3.1f", IsTemperatureKey, AcceptedTemperature, ReadingDue, ReadingDue};
constexpr FieldRule DayTypeRule = {"%2.0f", IsDayTypeKey, AcceptedDayType, TypeDue, 0};

// Lets the user edit text at (column, row) until Enter. Only Backspace and the keys the
// field accepts count; everything else, Escape and the zero of an extended key
// included, is passed over without a sign.
void EditField(FieldText& text, int column, int row, int maximumLength, bool (*accepts)(char)) {
    if (maximumLength > FieldText::Capacity) maximumLength = FieldText::Capacity;
    for (;;) {
        MoveCursor(column, row);
        ClearToLineEnd();
        WriteText(text.View());
        char key;
        do key = ReadKey();
        while (key != Enter && key != Backspace && !accepts(key));
        if (key == Enter) return;
        if (key == Backspace) {
            if (text.length > 0) --text.length;
        } else if (text.length < maximumLength) {
            text.chars[text.length++] = key;
        }
    }
}

size_t SkipBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    return at;
}

// A number after any leading blanks: a kept day type is offered as " 3".
bool ParseDecimal(std::string_view text, double& value) {
    return ParseFieldNumber(text.substr(SkipBlanks(text)), value);
}

// Keeps asking until the field is empty or holds an acceptable value. A cell already
// holding a value (not the empty one) offers it for editing. The cell holds what the
// field stands for at every moment, also while a refused value is asked again.
template <typename Value>
void ReadField(const FieldRule& rule, Value& value, int column, int row, int maximumLength) {
    HighIntensity();
    bool retry = false;
    do {
        FieldText text;
        if (value >= 1.0 && value != rule.emptyValue) text.Show(rule.format, value);
        EditField(text, column, row, maximumLength, rule.accepts);
        double number = 0.0;
        if (text.length == 0) {
            value = static_cast<Value>(rule.emptyValue);
            retry = false;
        } else if (ParseDecimal(text.View(), number) && rule.acceptsValue(number)) {
            value = static_cast<Value>(number);
            retry = false;
        } else {
            value = static_cast<Value>(rule.refusedValue);
            retry = true;
        }
    } while (retry);
    MoveCursor(column, row);
    NormalIntensity();
}

void WriteMonthDay(Int16 month, Int16 day) {
    WriteInteger(month, 0);
    WriteChar('/');
    WriteInteger(day, 0);
}

void WriteFullDate(Int16 month, Int16 day, Int16 year) {
    WriteMonthDay(month, day);
    WriteChar('/');
    WriteInteger(year, 0);
}

void RewriteDayBright(Int16 day, Int16 month, Int16 year) {
    Int16 column, row;
    CellOf(day, month, year, column, row);
    SetBackground(Black);
    MarkBesideDay(day, month, year, NoMarker);  // the bright number on black is the whole mark
    MoveCursor(column, row);
    HighIntensity();
    WriteInteger(day, 2);
    NormalIntensity();
}
}  // namespace

void ShowTemperature(Int16 day, Int16 month, Int16 year) {
    Int16 column = ColumnOf(month, year);
    MoveCursor(3, 22);
    ClearToLineEnd();
    double value = Data.Temperature(day, column);
    if (IsReadingDue(value)) {
        WriteText("Temperature on ");
        WriteMonthDay(month, day);
        WriteText(" missing");
    } else if (IsReading(value)) {
        WriteText("Temperature on ");
        WriteMonthDay(month, day);
        WriteText(" : ");
        HighIntensity();
        WriteReal(value, 3, 1);
        NormalIntensity();
        WriteChar(' ');
        WriteChar(DegreeSign);
        // Readings stay in the unit they were typed in; above 40 they can only be Fahrenheit.
        WriteChar(value > FahrenheitAbove ? 'F' : 'C');
    }
}

void EnterTemperature(Int16 day, Int16 month, Int16 year) {
    Int16 column = ColumnOf(month, year);
    MoveCursor(3, 22);
    ClearToLineEnd();
    WriteText("Body temperature on ");
    WriteMonthDay(month, day);
    WriteText(" : ");
    double& value = Data.Temperature(day, column);
    ReadTemperature(value, CursorColumn(), CursorRow(), LongestReadingText);
    if (IsReading(value)) {
        PaintDay(day, month, year, Black, NoMarker);
        RewriteDayBright(day, month, year);
    } else if (IsReadingDue(value)) {
        PaintDay(day, month, year, Green, ReadingDueMarker);
    }
}

void ReadTemperature(double& value, int column, int row, int maximumLength) {
    ReadField(TemperatureRule, value, column, row, maximumLength);
}

void ShowDayType(Int16 day, Int16 month, Int16 year) {
    Int16 type = Data.DayType(day, ColumnOf(month, year));
    if (!IsDayType(type)) return;
    MoveCursor(35, 21);
    WriteFullDate(month, day, year);
    WriteText(" is categorized as : ");
    WriteWithinRow(Data.Description[type].View());
}

void EnterDayType(Int16 day, Int16 month, Int16 year) {
    Int16 column = ColumnOf(month, year);
    MoveCursor(35, 21);
    WriteText("Day type for ");
    WriteFullDate(month, day, year);
    WriteText(" is :");
    Int16& type = Data.DayType(day, column);
    ReadDayType(type, CursorColumn(), CursorRow(), 2);
    if (IsDayType(type)) {
        PaintDay(day, month, year, DayTypeColour(type), DayTypeMarker(type));
    } else if (IsTypeDue(type)) {
        RewriteDayBright(day, month, year);
    }
}

void ReadDayType(Int16& value, int column, int row, int maximumLength) {
    ReadField(DayTypeRule, value, column, row, maximumLength);
}

void ShowDescriptions() {
    MoveCursor(1, 21);
    ClearToLineEnd();
    WriteText("DESCRIPTIONS:");
    WriteLineEnd();
    for (Int16 type = 1; type <= DayTypeCount; ++type) {
        int column = 3 + 25 * ((type - 1) % 3);
        int row = 22 + type / 4;
        MoveCursor(column, row);
        ClearToLineEnd();
        SetBackground(DayTypeColour(type));
        WriteChar('<');
        WriteInteger(type, 0);
        WriteChar('>');
        SetBackground(Black);
        WriteText(" = ");
        WriteWithinRow(Data.Description[type].View());
        MoveCursor(column + 1, row);
        HighIntensity();
        WriteInteger(type, 0);
        NormalIntensity();
    }
}
