#include "calendar/calendar_editor.h"

#include "analysis/cycle_lengths.h"
#include "calendar/day_entry.h"
#include "calendar/month_grid.h"
#include "console/console.h"
#include "core/day_values.h"
#include "core/month_window.h"
#include "screens/screen_routines.h"
#include "screens/text_pages.h"

namespace {
enum class Action { None, Up, Down, Left, Right, PreviousPage, NextPage, DayAction, Help, Finish };

// Letters are upper-cased before the lookup and extended keys arrive as their scan
// code, so one table serves both: H, P, K and M move like the arrows whose scan codes
// they share, F5 (63) is '?', Alt-Q (16) is Ctrl-P and Alt-W (17) is Ctrl-Q.
struct KeyBinding {
    int code;
    Action action;
};
constexpr KeyBinding KeyTable[] = {
    {72, Action::Up},           {56, Action::Up},       {80, Action::Down},      {50, Action::Down},
    {75, Action::Left},         {52, Action::Left},     {77, Action::Right},     {54, Action::Right},
    {16, Action::PreviousPage}, {14, Action::NextPage}, {13, Action::DayAction}, {53, Action::DayAction},
    {63, Action::Help},         {17, Action::Finish},
};

struct ModeTexts {
    const char* action;
    const char* helpPage;
};
constexpr ModeTexts ModeTable[] = {
    {"tag/untag day", "Tag.txt"},
    {"enter temp.", "Temp.txt"},
    {"day type", "Descrip.txt"},
};

// A move of the cursor, or a key that does nothing.
bool MovesAtMost(Action action) {
    return action == Action::Up || action == Action::Down || action == Action::Left || action == Action::Right ||
           action == Action::None;
}

Action ActionOf(int code) {
    for (const KeyBinding& binding : KeyTable)
        if (binding.code == code) return binding.action;
    return Action::None;
}

// One key code: a character upper-cased, or the scan code that follows the zero of an
// extended key, unchanged.
int ReadKeyCode() {
    char key = UpperCase(ReadKey());
    if (key == 0) return static_cast<unsigned char>(ReadKey());
    return static_cast<unsigned char>(key);
}

bool InLowerRow(Int16 column) { return ((column - 1) / 3) % 2 == 1; }
bool InLeftColumn(Int16 column) { return column % 3 == 1; }
bool InRightColumn(Int16 column) { return column % 3 == 0; }

// The month of the cursor, with the weekday and screen row of its days.
struct CursorMonth {
    Int16 month;
    Int16 year;
    Int16 days;

    explicit CursorMonth(Int16 column) {
        MonthOf(column, month, year);
        days = DaysInMonth(month, year);
    }
    Int16 Weekday(Int16 day) const { return WeekdayOf(day, month, year); }
    // Also for a day number past the month's end: the row it would have.
    Int16 ScreenRow(Int16 day) const {
        Int16 column, row;
        CellOf(day, month, year, column, row);
        return row;
    }
};

constexpr Int16 Sunday = 0;
constexpr Int16 Saturday = 6;

CalendarCursor MoveUp(CalendarCursor cursor) {
    if (cursor.Day > 7) return {static_cast<Int16>(cursor.Day - 7), cursor.Column};
    if (!InLowerRow(cursor.Column)) return cursor;
    Int16 weekday = CursorMonth(cursor.Column).Weekday(cursor.Day);
    CursorMonth above(static_cast<Int16>(cursor.Column - 3));
    Int16 day = above.days;
    while (above.Weekday(day) != weekday) --day;
    return {day, static_cast<Int16>(cursor.Column - 3)};
}

CalendarCursor MoveDown(CalendarCursor cursor) {
    CursorMonth here(cursor.Column);
    if (cursor.Day + 7 <= here.days) return {static_cast<Int16>(cursor.Day + 7), cursor.Column};
    if (InLowerRow(cursor.Column)) return cursor;
    Int16 weekday = here.Weekday(cursor.Day);
    CursorMonth below(static_cast<Int16>(cursor.Column + 3));
    Int16 day = 1;
    while (below.Weekday(day) != weekday) ++day;
    return {day, static_cast<Int16>(cursor.Column + 3)};
}

// Lands on the rightmost day of the same screen line in the month to the left, or on
// its last day when that month has no such line.
CalendarCursor MoveLeft(CalendarCursor cursor) {
    CursorMonth here(cursor.Column);
    Int16 day = cursor.Day;
    if (here.Weekday(day) > Sunday && day > 1) return {static_cast<Int16>(day - 1), cursor.Column};
    if (InLeftColumn(cursor.Column)) return cursor;
    Int16 rowHere = here.ScreenRow(day);
    CursorMonth left(static_cast<Int16>(cursor.Column - 1));
    Int16 n = left.days;
    auto stepToSaturday = [&] {
        while (left.Weekday(day) != Saturday && day < n) ++day;
    };
    if (day > n) {
        day = n;
    } else if (left.ScreenRow(day) == rowHere) {
        stepToSaturday();
    } else if (day + 7 < n) {
        day = static_cast<Int16>(day + 7);
        stepToSaturday();
    } else {
        day = n;
    }
    return {day, static_cast<Int16>(cursor.Column - 1)};
}

// Lands on the leftmost day of the same screen line in the month to the right, or on
// its last line when that month has no such line.
CalendarCursor MoveRight(CalendarCursor cursor) {
    CursorMonth here(cursor.Column);
    Int16 day = cursor.Day;
    if (here.Weekday(day) < Saturday && day < here.days) return {static_cast<Int16>(day + 1), cursor.Column};
    if (InRightColumn(cursor.Column)) return cursor;
    Int16 rowHere = here.ScreenRow(day);
    CursorMonth right(static_cast<Int16>(cursor.Column + 1));
    Int16 n = right.days;
    Int16 rowThere = right.ScreenRow(day);
    auto stepToSunday = [&] {
        while (right.Weekday(day) != Sunday && day > 1) --day;
    };
    if (rowThere == rowHere) {
        stepToSunday();
        if (day > n) {  // the line exists there but ends before this day: its last Sunday
            day = n;
            while (right.Weekday(day) != Sunday) --day;
        }
    } else if (day == here.days && rowHere > rowThere) {
        day = n;
        while (right.Weekday(day) != Sunday) --day;
    } else if (day - 7 < 1) {
        day = 1;
    } else {
        day = static_cast<Int16>(day - 7);
        stepToSunday();
    }
    return {day, static_cast<Int16>(cursor.Column + 1)};
}

// The editor's state between keys.
struct Editor {
    EditMode mode;
    CalendarCursor cursor;
    Int16 month = 0;
    Int16 year = 0;
    // Rows 24 and 25 still show the keys: a move of the cursor writes nowhere else than
    // the status rows above them, so only the other keys make the next loop write them.
    bool keysShown = false;
    // The tags whose cycles over 40 days were warned of by the last Ctrl-Q.
    bool longWarned = false;
    DayGrid<Int16> warnedTags;

    void ShowToday() {
        Int16 todayMonth, todayYear;
        GetToday(cursor.Day, todayMonth, todayYear);
        DrawCalendar(todayMonth, todayYear, mode);
        cursor.Column = ColumnOf(todayMonth, todayYear);
    }
    void ShowPageEndingAt(Int16 column) {
        MonthOf(column, month, year);
        DrawCalendar(month, year, mode);
    }
    void ShowStatus() {
        switch (mode) {
            case TagMode:
                ShowKeys();
                break;
            case TemperatureMode:
                ShowTemperature(cursor.Day, month, year);
                ShowKeys();
                break;
            case DayTypeMode:
                ShowKeys();
                ShowDescriptions();
                ShowDayType(cursor.Day, month, year);
                break;
        }
    }
    void ShowKeys() {
        if (!keysShown) ShowKeyHelp(ModeTable[mode].action);
        keysShown = true;
    }
    void PlaceTextCursor() {
        Int16 column, row;
        CellOf(cursor.Day, month, year, column, row);
        MoveCursor(column, row);
    }
    void PreviousPage() {
        if (cursor.Column <= 6) return;
        cursor.Column = static_cast<Int16>(((cursor.Column - 7) / 6 + 1) * 6);
        ShowPageEndingAt(cursor.Column);
        cursor.Day = DaysInMonth(month, year);
    }
    void NextPage() {
        if (cursor.Column >= 19) return;
        cursor.Column = static_cast<Int16>(((cursor.Column + 5) / 6 + 1) * 6);
        ShowPageEndingAt(cursor.Column);
        cursor.Day = 1;
    }
    void DayAction() {
        Int16 day = cursor.Day;
        switch (mode) {
            case TagMode:
                ToggleCycleStart(day, month, year);
                break;
            case TemperatureMode: {
                double value = Data.Temperature(day, cursor.Column);
                if (IsReadingDue(value) || IsReading(value)) EnterTemperature(day, month, year);
                break;
            }
            case DayTypeMode: {
                Int16 type = Data.DayType(day, cursor.Column);
                if (IsTypeDue(type) || IsDayType(type)) EnterDayType(day, month, year);
                break;
            }
        }
    }
    void Help() {
        ShowTextPage(ModeTable[mode].helpPage, Blue);
        ShowToday();
    }
    // True when the editor may end. Cycles over 40 days are real (a pregnancy, a pause):
    // the warning comes once, and Ctrl-Q again with the same tags takes them. The passes
    // after the tags' own cannot change a tag, so they take what that pass took. A cycle
    // under 15 days is a wrong tag far more often, and always stops the editor.
    bool Finish() {
        if (BuildCycleLengths() == CycleLengthsPlausible) return true;
        const bool onlyLong = OnlyLongCycles();
        if (onlyLong && (mode != TagMode || (longWarned && warnedTags == Data.CycleStart))) return true;
        FlashMessage("One/Some of your cycle lengths are too far from reality.  Please check it!", 21);
        longWarned = onlyLong;
        if (onlyLong) warnedTags = Data.CycleStart;
        return false;
    }
    static bool OnlyLongCycles() {
        for (Int16 k = 1; k <= Data.CycleCount; ++k)
            if (Data.CycleLength[k] < ShortestPlausibleCycle) return false;
        return true;
    }
};
}  // namespace

CalendarCursor MoveCursorByKey(CalendarCursor cursor, int code) {
    switch (ActionOf(code)) {
        case Action::Up:
            return MoveUp(cursor);
        case Action::Down:
            return MoveDown(cursor);
        case Action::Left:
            return MoveLeft(cursor);
        case Action::Right:
            return MoveRight(cursor);
        default:
            return cursor;
    }
}

void ShowKeyHelp(const char* action) {
    MoveCursor(1, 24);
    ClearToLineEnd();
    WriteText("   -> Use arrow keys to move around       Enter/<5> -> ");
    WriteText(action);
    WriteLineEnd();
    WriteText("^P -> prev. months   ^N -> succ. months   ^Q -> input finished    ? -> help");
    WriteAt(2, 25, "P");
    WriteAt(23, 25, "N");
    WriteAt(44, 25, "Q");
    WriteAt(11, 24, "arrow");
    WriteAt(43, 24, "Enter");
    WriteAt(50, 24, "5");
    WriteAt(67, 25, "?");
}

void ToggleCycleStart(Int16 day, Int16 month, Int16 year) {
    Int16 column = ColumnOf(month, year);
    if (!IsTaggedStart(day, column)) {
        TagCycleStart(day, column);
        PaintDay(day, month, year, Red, StartMarker);
    } else {
        UntagCycleStart(day, column);
        PaintDay(day, month, year, Black, NoMarker);
    }
}

void EditCalendar(EditMode mode) {
    Editor editor{mode, {0, 0}, 0, 0, false, false, {}};
    editor.ShowToday();
    for (;;) {
        MonthOf(editor.cursor.Column, editor.month, editor.year);
        editor.ShowStatus();
        editor.PlaceTextCursor();
        Action action = ActionOf(ReadKeyCode());
        if (!MovesAtMost(action)) editor.keysShown = false;
        switch (action) {
            case Action::Up:
                editor.cursor = MoveUp(editor.cursor);
                break;
            case Action::Down:
                editor.cursor = MoveDown(editor.cursor);
                break;
            case Action::Left:
                editor.cursor = MoveLeft(editor.cursor);
                break;
            case Action::Right:
                editor.cursor = MoveRight(editor.cursor);
                break;
            case Action::PreviousPage:
                editor.PreviousPage();
                break;
            case Action::NextPage:
                editor.NextPage();
                break;
            case Action::DayAction:
                editor.DayAction();
                break;
            case Action::Help:
                editor.Help();
                break;
            case Action::Finish:
                if (editor.Finish()) return;
                break;
            case Action::None:
                break;
        }
    }
}
