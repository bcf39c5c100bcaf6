#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/store.h"

// The records in the CSV of the cycle tracker drip, both ways. Nothing here touches a
// file or writes a message: the caller brings the text and words the outcome.
//
// drip refuses a file with a column it does not know, so what drip has no column for
// travels as lines of text in note.value, which drip keeps as it is:
//   "Lunavue day type N: DESCRIPTION"          the day's type and its description
//   "Lunavue cycle start"                      a tagged start (bleeding shows it to drip)
//   "Lunavue name of day type N: DESCRIPTION"  the five descriptions, on the first row
// drip writes its notes in small letters; the lines are found in either case.

// drip's columns, in the order drip writes them.
extern const char* const DripColumns[];
extern const int DripColumnCount;

// The CSV for the records in memory: drip's header, then one row per day with a tagged
// start, a reading or a day type, oldest first, CRLF line ends. A start is a day of
// medium bleeding (2); the days after it have no bleeding value. A reading above 40 is
// Fahrenheit: temperature.value holds it in Celsius and temperature.note the reading
// itself ("98.42 F"), so that it comes back as it was. rows, when given, gets the
// number of rows after the header.
std::string CsvRecordsText(int* rows = nullptr);
// The same for every day of the records' whole history (HistoryOfRecords), before the
// window too; what is set aside is not among them.
std::string CsvHistoryText(int* rows = nullptr);

// A day type taken from a column of the file: a day whose column holds anything but
// nothing or "false" gets the type.
struct CsvTypeColumn {
    std::string column;
    std::string description;
};

// What makes a file unusable as a whole. Nothing is stored then.
enum class CsvFault {
    None,
    Empty,
    NotText,            // byte: the control character
    QuoteOpen,          // line: where the quote opened
    TextAfterQuote,
    NoDateColumn,
    ColumnTwice,        // column
    NoTypeColumn,       // column: named by a type, missing from the header
    NoDate,
    NotADate,           // value
    ReadingNotNumber,   // column, value
    BleedingNotLevel,   // value: not 0, 1, 2 or 3
    FlagNotTrueFalse,   // column, value
};

struct CsvFailure {
    CsvFault fault = CsvFault::None;
    long line = 0;
    std::string column;
    std::string value;
    unsigned char byte = 0;
};

// A row, or part of one, left unread while the rest of the file was taken.
enum class CsvRowProblem {
    MoreFields,         // the whole row: more fields than the header has columns
    SecondRow,          // the whole row: a second row for a date
    ReadingNotCarried,  // the reading only: outside what a data file holds
};

struct CsvUnreadRow {
    long line = 0;
    CsvRowProblem problem = CsvRowProblem::MoreFields;
    std::string value;  // the date of a second row, the reading not carried
};

// Why a day was taken as a cycle start.
enum class CsvStartCause {
    Note,      // its note holds Lunavue's line for a start
    Spotting,  // bleeding.value 0 after days without bleeding
    Bleeding,  // bleeding.value 1 to 3 after days without bleeding
};

struct CsvStart {
    long line = 0;
    CalendarDay date;
    CsvStartCause cause = CsvStartCause::Bleeding;
    int bleeding = -1;  // the row's bleeding.value, -1 for none
};

// Two starts taken one after the other less than ShortestImportedCycle days apart.
struct CsvShortCycle {
    CsvStart from, to;
    long days = 0;
};
// A tag in the calendar makes no cycle shorter than this; an import is told of each.
constexpr long ShortestImportedCycle = 15;
// Days without bleeding before a bleeding day that starts a cycle.
constexpr long DaysWithoutBleeding = 2;

struct CsvImport {
    CsvFailure failure;
    long rows = 0;  // rows of days in the file
    int starts = 0;
    int readings = 0;
    int fahrenheitReadings = 0;
    int typedDays = 0;
    int daysOfType[DayTypeCount] = {};
    long outsideWindow = 0;     // rows of days after the window
    long beforeWindow = 0;      // rows of days before it: kept in the records before the window
    long excludedReadings = 0;
    long readingsOnStarts = 0;  // a start day takes no reading
    long feverReadings = 0;     // above 40.0 °C: a data file reads those as Fahrenheit
    long refusedReadings = 0;   // no body temperature the entry takes (below 34.5 °C)
    long readingsOnDaysWithout = 0;  // the two days after a start, which ask no reading
    long secondTypes = 0;       // days with more than one type keep the first
    bool lunavueTypes = false;  // the day types came from Lunavue's lines in note.value
    std::vector<CsvUnreadRow> unread;
    std::vector<CsvShortCycle> shortCycles;  // oldest first, before the window too
    bool Failed() const { return failure.fault != CsvFault::None; }
};

// Empties the store and fills it from a CSV of drip's columns (only "date" is needed;
// columns are found by name). A day is a cycle start, as drip finds its starts, when it
// bleeds (any bleeding.value, spotting's 0 too, not excluded) after two days that do
// not, or when its note says so; the first bleeding day of the file is a start.
// temperature.value is Celsius, unless temperature.note holds the Fahrenheit reading it
// was converted from. Excluded readings are left out, and so are readings the entry of
// a day would not take: above 40.0 °C, outside a body temperature, or on a day that asks
// no reading (a start and the two days after it). The day
// types come from the columns given, in their order, or, when none is given, from
// Lunavue's lines in note.value. Dates are placed in the window as a data file's are;
// what the rows before the window give, by the same rules, becomes the records before
// it (records/record_text.h: KeepRecordsBeforeWindow), which a save writes into the data
// file as a load of it would find them. A file that fails leaves the store empty.
CsvImport ReadCsvRecords(std::string_view text, const std::vector<CsvTypeColumn>& types);
