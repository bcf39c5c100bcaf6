#pragma once
#include "core/bounds.h"
#include "core/clock.h"
#include "core/fixed_string.h"
#include "core/types.h"

// Markers kept in the Temperature and DayType grids beside the real values.
constexpr double ReadingDue = 1.0;
constexpr double StartDayMark = 4711.0;
constexpr Int16 TypeDue = 6;

constexpr Int16 WindowColumns = 24;  // months in the window; column 24 is the current month
constexpr Int16 GridDays = 31;
constexpr Int16 DayTypeCount = 5;
constexpr Int16 GraphDays = 40;

// Any day of the window may be tagged, so the start list must hold one entry per cell:
// a user who tags more starts than 24 still sees every one of them counted.
constexpr Int16 MaxCycleStarts = GridDays * WindowColumns;

// What the calendar shows and edits.
enum EditMode : Int16 { TagMode = 0, TemperatureMode = 1, DayTypeMode = 2 };

// Background colour of a day type: 1 blue, 2 green, 3 cyan, 5 magenta, 6 brown. Red (4)
// is kept for cycle starts.
constexpr Int16 DayTypeColour(Int16 type) { return static_cast<Int16>(type + type / 4); }

constexpr int DescriptionCapacity = 255;
constexpr int FileNameCapacity = 14;

// One cell per day of the window, addressed as the records address it: the day of the
// month first (1..31), then the MonthColumn (1..24).
template <typename Cell>
class DayGrid {
public:
    Cell& operator()(Int16 day, Int16 column) {
        Check(day, column);
        return cells_[column - 1][day - 1];
    }
    const Cell& operator()(Int16 day, Int16 column) const {
        Check(day, column);
        return cells_[column - 1][day - 1];
    }
    void Fill(Cell value) {
        for (auto& month : cells_)
            for (auto& cell : month) cell = value;
    }
    bool operator==(const DayGrid&) const = default;
    // A month column's cells at once, day 1 first, for a pass that reads every cell.
    const Cell (&Month(Int16 column) const)[GridDays] {
        CheckIndex("month column", column, 1, WindowColumns);
        return cells_[column - 1];
    }
    // The next cell after (day, column) in calendar order whose value lies strictly
    // between low and high, or the first one when column is 0; false when there is none.
    // Here rather than cell by cell through the checked index: the walks over the few
    // cells that hold something scan every cell each time.
    bool NextBetween(Cell low, Cell high, Int16& day, Int16& column) const {
        int from = column == 0 ? 0 : day;  // 0-based: the cell after (day, column)
        for (int c = column == 0 ? 0 : column - 1; c < WindowColumns; ++c, from = 0) {
            for (int d = from; d < GridDays; ++d) {
                if (low < cells_[c][d] && cells_[c][d] < high) {
                    column = static_cast<Int16>(c + 1);
                    day = static_cast<Int16>(d + 1);
                    return true;
                }
            }
        }
        return false;
    }

private:
    static void Check(Int16 day, Int16 column) {
        CheckIndex("day", day, 1, GridDays);
        CheckIndex("month column", column, 1, WindowColumns);
    }
    Cell cells_[WindowColumns][GridDays] = {};
};

// A 1-based list of fixed length.
template <typename Item, int Length>
class OneBased {
public:
    Item& operator[](long index) {
        CheckIndex("list", index, 1, Length);
        return items_[index - 1];
    }
    const Item& operator[](long index) const {
        CheckIndex("list", index, 1, Length);
        return items_[index - 1];
    }
    void Fill(const Item& value) {
        for (auto& item : items_) item = value;
    }
    static constexpr int size = Length;

private:
    Item items_[Length] = {};
};

struct GraphTally {
    Int16& operator()(Int16 day, Int16 type) {
        CheckIndex("graph day", day, 1, GraphDays);
        CheckIndex("day type", type, 1, DayTypeCount);
        return cells_[day - 1][type - 1];
    }
    Int16 operator()(Int16 day, Int16 type) const { return const_cast<GraphTally&>(*this)(day, type); }
    void Fill(Int16 value) {
        for (auto& row : cells_)
            for (auto& cell : row) cell = value;
    }

private:
    Int16 cells_[GraphDays][DayTypeCount] = {};
};

struct CalendarDay {
    Int16 Day = 0;
    Int16 Month = 0;
    Int16 Year = 0;
};

struct Store {
    DayGrid<Int16> CycleStart;
    DayGrid<Int16> DayType;
    DayGrid<Int16> DayTypeWork;
    DayGrid<double> Temperature;
    DayGrid<double> TemperatureWork;
    OneBased<FixedString<DescriptionCapacity>, DayTypeCount> Description;
    OneBased<Int16, MaxCycleStarts> CycleLength;
    Int16 CycleCount = 0;
    GraphTally GraphCount;
    FixedString<FileNameCapacity> FileName;
    char MenuChoice = 0;
    char Answer = 0;
    bool HaveTemperatures = false;
    bool HaveDayTypes = false;
    bool HaveCycleData = false;
    bool StartTextOk = false;
    CalendarDay Today;
    // The day the records are viewed on: its month is MonthColumn 24, and it is "today"
    // for every computation on them. Set where the records are placed (the program's
    // start, a command's load, a look back's earlier day), never read from a clock here.
    ClockReading WindowDay{};
    // How many times ClearData has run: lines read from a file stand for the records only
    // as long as the store was not emptied after they were placed.
    unsigned long RecordsCleared = 0;
};

// The one store of the run.
extern Store Data;

// Empties the records; the working copies, the file name, the menu state, the start
// text verdict, Today and WindowDay keep their values. RecordsCleared counts the call.
void ClearData();
