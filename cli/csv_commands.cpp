/*
 * Carries records between the CSV form of drip and Lunavue's data files, for import and for export
 * --csv. An import passes through its arguments, the bytes of the file, ReadCsvRecords, a check
 * that anything was taken, a change note and the save; the report comes last. The records travel
 * through the shared store (Data and the records' history), not through return values, so these
 * steps must keep their order. CsvImport brings back only the counts, rows and faults that the
 * text helpers here put into words. A failure is told on standard error and ends the command with
 * a nonzero exit code.
 */
#include "cli/csv_commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/text_controls.h"
#include "records/change_history.h"
#include "records/drip_csv.h"
#include "records/record_file.h"
#include "records/record_text.h"

// The limits in this text (40.0, 34.5, two days, 24 months) are typed by hand and stand again in
// the wording of PrintReport, so a changed limit has to be changed in both places.
const CommandHelp ImportHelp = {
    nullptr,
    "\n"
    "Reads a CSV file of the cycle tracker drip, or one that lunavue export --csv\n"
    "wrote, and writes its records to the data file NAME (.DAT is added to a name\n"
    "without a full stop). Columns are found by name; only \"date\" is needed.\n"
    "\n",
    "\n"
    "A cycle starts on a bleeding day (any bleeding.value, spotting's 0 too, not\n"
    "excluded) after two days without bleeding, as drip finds its starts.\n"
    "temperature.value is Celsius. Left out are excluded readings, readings above\n"
    "40.0 or below 34.5, readings on a start and the two days after it, and what\n"
    "lies after this month; rows before the 24 months go into the file as well.\n"
    "Without --type, the day types of a file Lunavue wrote are read as they were.\n",
};

namespace {

// Files of cycle records are small: anything this large is something else.
constexpr size_t LongestFile = 64 * 1024 * 1024;
// Counted in bytes, before Shown adds its marks: a value of 41 bytes comes out as 40, three full
// stops and two quotes, 45 in all.
constexpr size_t LongestValueShown = 40;
constexpr size_t MostUnreadShown = 20;
constexpr int DescriptionLength = 15;  // what the entry of descriptions takes

// Months count from 1 and this table from 0, so every use subtracts 1.
const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// Changes a to z only, whatever the locale: the bytes of an accented UTF-8 letter stay as they
// are, and IsLetter then refuses them.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Knows capitals only, so a character goes through Upper first.
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// A column's name as a description: its letters in capitals, anything between them a
// blank, cut to what the entry takes.
std::string DescriptionOfColumn(std::string_view column) {
    // A run of other characters gives one blank, and none at the front: "mood.sad_2" becomes "MOOD
    // SAD", the blank left by "_2" being taken off at the end. A column without any letter from A
    // to Z gives an empty description.
    std::string text;
    for (char c : column) {
        char upper = Upper(c);
        if (IsLetter(upper))
            text += upper;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    // The cut comes before the trimming because it can itself leave a blank at the end:
    // "pain.headaches.x" is cut to 15 characters just after the second blank and then trimmed to
    // "PAIN HEADACHES".
    if (text.size() > static_cast<size_t>(DescriptionLength)) text.resize(DescriptionLength);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A description as the entry keeps it: capitals and blanks, at most 15. False when the
// text has anything else, or more.
bool EntryDescription(std::string_view given, std::string& text) {
    // Unlike DescriptionOfColumn, this refuses what does not fit instead of mending it. An empty
    // text passes, so "--type pain=" gives an empty description, and blanks stay where they were
    // typed. After false, text may hold part of the input and is not to be used.
    text.clear();
    for (char c : given) {
        char upper = Upper(c);
        if (!IsLetter(upper) && upper != ' ') return false;
        text += upper;
    }
    return text.size() <= static_cast<size_t>(DescriptionLength);
}

// A value of the file as it can be shown on one line.
std::string Shown(std::string_view value) {
    // Control characters are still in the result: TellError escapes them for a fault, and
    // Printable does so for a row in the report.
    std::string text(value.substr(0, LongestValueShown));
    if (value.size() > LongestValueShown) text += "...";
    return "\"" + text + "\"";
}

// Gives the middle of a message only: RunImportCommand puts the file and line before it and ";
// nothing was written." after it. These faults end the import, while the problems UnreadText words
// cost one row or one reading.
std::string FaultText(const CsvFailure& failure) {
    // Room for "0x1B" and its ending null, five bytes, with some to spare.
    char byte[8];
    switch (failure.fault) {
        case CsvFault::None: return {};
        case CsvFault::Empty: return "the file is empty";
        case CsvFault::NotText:
            std::snprintf(byte, sizeof byte, "0x%02X", failure.byte);
            return std::string("a control character (") + byte + "): this is not a CSV text";
        case CsvFault::QuoteOpen: return "a quoted field opened on this line is never closed";
        case CsvFault::TextAfterQuote: return "text after the closing quote of a field";
        case CsvFault::NoDateColumn: return "the header has no \"date\" column";
        case CsvFault::ColumnTwice: return "the column " + Shown(failure.column) + " appears twice in the header";
        case CsvFault::NoTypeColumn: return "the header has no column " + Shown(failure.column) + " (named by --type)";
        case CsvFault::NoDate: return "the row has no date";
        case CsvFault::NotADate: return Shown(failure.value) + " is not a date (YYYY-MM-DD)";
        case CsvFault::ReadingNotNumber: return failure.column + " " + Shown(failure.value) + " is not a number";
        case CsvFault::BleedingNotLevel: return "bleeding.value " + Shown(failure.value) + " is not 0, 1, 2 or 3";
        case CsvFault::FlagNotTrueFalse:
            return failure.column + " " + Shown(failure.value) + " is neither true nor false";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, so a
    // compiler can warn when a new fault has no words here.
    return {};
}

// The words follow "line N: " in the report. row.value is put in as it was read, so the caller
// escapes the whole text.
std::string UnreadText(const CsvUnreadRow& row) {
    switch (row.problem) {
        case CsvRowProblem::MoreFields: return "more fields than the header has columns";
        case CsvRowProblem::SecondRow: return "a second row for " + row.value;
        case CsvRowProblem::ReadingNotCarried:
            return "the reading " + row.value + " lies outside 1 to 1000 (the rest of the row was taken)";
    }
    return {};
}

// The first and last month of the window, taken from its columns 1 and WindowColumns at the time
// of the call, so the text is right only for the window the store has then.
std::string WindowText() {
    Int16 firstMonth, firstYear, lastMonth, lastYear;
    MonthOf(1, firstMonth, firstYear);
    MonthOf(WindowColumns, lastMonth, lastYear);
    char text[64];
    // The remainder changes nothing for months 1 to 12 (12 gives index 11, December) and keeps a
    // larger number inside the table. Two Septembers with years of four digits take 32 characters
    // of the 64.
    std::snprintf(text, sizeof text, "%s %d to %s %d", MonthNames[(firstMonth - 1) % 12], firstYear,
                  MonthNames[(lastMonth - 1) % 12], lastYear);
    return text;
}

// Zero takes the plural, as in "0 rows". The result is one of the two pointers passed in, so the
// strings behind them must live as long as it is used.
const char* Plural(long count, const char* one, const char* many) { return count == 1 ? one : many; }

// Why a row was taken for a start, after "line N: ".
std::string StartCauseText(const CsvStart& start) {
    // A start by its note returns at once, because no count of days led to it. The two other
    // causes share the ending about the days without bleeding.
    std::string text;
    switch (start.cause) {
        case CsvStartCause::Note:
            return "a cycle start by its note";
        case CsvStartCause::Spotting:
            text = "spotting (bleeding.value 0)";
            break;
        case CsvStartCause::Bleeding:
            text = "bleeding.value ";
            text += std::to_string(start.bleeding);
            break;
    }
    text += " after ";
    text += std::to_string(DaysWithoutBleeding);
    text += " days without bleeding";
    return text;
}

// The cycles under 15 days the starts taken make, which no tag in the calendar makes:
// each with the two rows that began and ended it.
void PrintShortCycles(const CsvImport& result) {
    if (result.shortCycles.empty()) return;
    const long count = static_cast<long>(result.shortCycles.size());
    std::printf("Took %ld %s shorter than %ld days (a tag in the calendar makes none), from these starts:\n", count,
                Plural(count, "cycle", "cycles"), ShortestImportedCycle);
    for (const CsvShortCycle& cycle : result.shortCycles) {
        std::printf("  %ld %s, %s:\n", cycle.days, Plural(cycle.days, "day", "days"),
                    DaySpan(cycle.from.date, cycle.to.date).c_str());
        // The braces hold the addresses of the two starts, so one loop prints both rows, the
        // beginning first, without copying them.
        for (const CsvStart* start : {&cycle.from, &cycle.to})
            std::printf("    line %ld, %s: %s\n", start->line, FullDate(start->date).c_str(),
                        StartCauseText(*start).c_str());
    }
}

// Runs after a save that succeeded, since its last line says the file was written, and while Data
// still holds the import, whose descriptions it prints. Results of printf are not looked at here;
// the caller's Flushed finds a failed write.
void PrintReport(const CsvImport& result, const char* file, const char* written) {
    std::printf("Read %s: %ld %s.\n", Printable(file).c_str(), result.rows, Plural(result.rows, "row", "rows"));
    std::printf("Took %d cycle %s, %d %s", result.starts, Plural(result.starts, "start", "starts"), result.readings,
                Plural(result.readings, "reading", "readings"));
    if (result.fahrenheitReadings > 0) std::printf(" (%d in Fahrenheit)", result.fahrenheitReadings);
    std::printf(" and %d %s with a day type", result.typedDays, Plural(result.typedDays, "day", "days"));
    std::printf("%s\n", result.lunavueTypes ? " (as Lunavue wrote them):" : ":");
    // Descriptions are numbered from 1 and daysOfType from 0, so type 1 has its count at index 0.
    for (Int16 i = 1; i <= DayTypeCount; ++i) {
        // A type is passed over only when it has neither a description nor days: a named column
        // that marked no day still shows its 0.
        if (Data.Description[i].Empty() && result.daysOfType[i - 1] == 0) continue;
        const std::string description = Printable(Data.Description[i].View());
        // The width 15 is DescriptionLength written out, which keeps the counts in one column.
        std::printf("  %d %-15s %5d %s\n", i, description.c_str(), result.daysOfType[i - 1],
                    Plural(result.daysOfType[i - 1], "day", "days"));
    }
    // Rows before the window are records all the same: the file holds them before it.
    if (result.beforeWindow > 0) {
        Int16 firstMonth, firstYear;
        MonthOf(1, firstMonth, firstYear);
        std::printf("Kept %ld %s from before %s %d in the file as well.\n", result.beforeWindow,
                    Plural(result.beforeWindow, "row", "rows"), MonthNames[(firstMonth - 1) % 12], firstYear);
    }
    PrintShortCycles(result);
    // The degree sign as the locale's character set has it, as report and add write it.
    const std::string celsius = std::string(DegreeSign()) + "C";
    // Both wordings are held in full because more than the noun changes between them ("read it",
    // "read them"). The order here is the order printed, and the rows outside the window must stay
    // first: the loop adds the window's months to index 0.
    struct Left {
        long count;
        std::string one;
        std::string many;
    } left[] = {
        {result.outsideWindow, "row outside the 24-month window", "rows outside the 24-month window"},
        {result.excludedReadings, "excluded reading", "excluded readings"},
        {result.readingsOnStarts, "reading on a cycle start (a start day takes none)",
         "readings on cycle starts (a start day takes none)"},
        {result.readingsOnDaysWithout, "reading on the two days after a cycle start (the calendar asks none there)",
         "readings on the two days after cycle starts (the calendar asks none there)"},
        {result.feverReadings, "reading above 40.0 " + celsius + " (a data file would read it as Fahrenheit)",
         "readings above 40.0 " + celsius + " (a data file would read them as Fahrenheit)"},
        {result.refusedReadings, "reading below 34.5 " + celsius + " (no body temperature the entry takes)",
         "readings below 34.5 " + celsius + " (no body temperature the entry takes)"},
        {result.secondTypes, "second day type of a day (the first was kept)",
         "second day types of days (the first was kept)"},
    };
    bool any = false;
    for (size_t i = 0; i < sizeof left / sizeof left[0]; ++i) {
        const Left& item = left[i];
        if (item.count == 0) continue;
        // The first count that is not zero gets the word "Left", later ones four blanks of the
        // same width, so the counts line up whichever item comes first.
        std::printf("%s %ld %s", any ? "    " : "Left", item.count, Plural(item.count, item.one.c_str(), item.many.c_str()));
        if (i == 0) std::printf(" (%s)", WindowText().c_str());
        std::printf("\n");
        any = true;
    }
    // Speaks of the counts above only; rows that could not be read are listed apart and may still
    // follow this line.
    if (!any) std::printf("Left nothing out.\n");
    if (!result.unread.empty()) {
        std::printf("Could not read %zu %s:\n", result.unread.size(), Plural(static_cast<long>(result.unread.size()), "row", "rows"));
        for (size_t i = 0; i < result.unread.size() && i < MostUnreadShown; ++i)
            std::printf("  line %ld: %s\n", result.unread[i].line, Printable(UnreadText(result.unread[i])).c_str());
        // With 23 unread rows, 20 are listed and this line says "and 3 more".
        if (result.unread.size() > MostUnreadShown) std::printf("  and %zu more\n", result.unread.size() - MostUnreadShown);
    }
    std::printf("Wrote %s.\n", Printable(written).c_str());
}

// Why an import that was read took no record at all.
std::string NothingTakenText(const CsvImport& result) {
    // A file with a header and nothing below it ends here. Otherwise the text reads like "none of
    // its 12 rows gave a record to keep", with the rows outside the window counted in brackets
    // when there are any.
    if (result.rows == 0) return "it has no rows of days, so there are no records to write";
    std::string text = "none of its " + std::to_string(result.rows) + " " + Plural(result.rows, "row", "rows") +
                       " gave a record to keep";
    if (result.outsideWindow > 0)
        text += " (" + std::to_string(result.outsideWindow) + " outside " + WindowText() + ")";
    return text;
}

// What the command line asked for, as strings of its own: PrintReport takes the file's name as a
// null-terminated string, which a string_view does not promise.
struct ImportArguments {
    std::string file;
    std::string name;
    std::vector<CsvTypeColumn> types;
    bool force = false;
};

// 0 when the arguments are usable, else the exit code of the usage error told.
int ReadImportArguments(const CommandEntry& command, const Arguments& given, ImportArguments& into) {
    // Walks the raw list because --type may be given several times. An entry without an option is
    // a plain name, even if its text happens to be "--type".
    for (const Argument& argument : given.given) {
        if (argument.option == nullptr || argument.text != "--type") continue;
        std::string_view value = argument.value;
        size_t equals = value.find('=');
        CsvTypeColumn type;
        // Without "=" the position is npos, and substr then takes the whole value as the column.
        // Only the first "=" divides: "a=b=c" names column a, and its description "b=c" is refused
        // for the second "=".
        type.column = std::string(value.substr(0, equals));
        if (type.column.empty()) return CommandUsageError(command, "--type needs a COLUMN");
        if (equals == std::string_view::npos) {
            type.description = DescriptionOfColumn(type.column);
        } else if (!EntryDescription(value.substr(equals + 1), type.description)) {
            return CommandUsageError(command,
                                     "the description of --type " + type.column + " takes up to 15 letters and spaces");
        }
        // Compared letter for letter, so "Pain" and "pain" pass as two columns.
        for (const CsvTypeColumn& earlier : into.types)
            if (earlier.column == type.column)
                return CommandUsageError(command, "--type " + type.column + " is given twice");
        // Tested before the column is added, so the list never grows past DayTypeCount. The "five"
        // in the message is that constant in words.
        if (into.types.size() == static_cast<size_t>(DayTypeCount))
            return CommandUsageError(command, "at most five --type options");
        into.types.push_back(std::move(type));
    }
    into.force = given.Has("--force");
    const std::vector<std::string_view> names = given.Names();
    // LUNAVUE_FILE has taken the place of a missing NAME before the command runs, so fewer than
    // two names means that the variable did not help either.
    if (names.size() < 2) return CommandUsageError(command, "it needs the CSV file and the NAME to write (or LUNAVUE_FILE for NAME)");
    if (names.size() > 2) return CommandUsageError(command, "one more argument than it takes: " + std::string(names[2]));
    into.file = names[0];
    into.name = names[1];
    // An argument given as "" counts as a name in the tests above and is caught only here.
    if (into.file.empty() || into.name.empty()) return CommandUsageError(command, "an empty name");
    return 0;
}
}  // namespace

namespace {
// The CSV as a terminal may be shown it: a description from a data file may hold
// controls that the terminal would take as commands, so each line goes escaped. A pipe
// or a file gets the bytes as they are, which import reads back.
std::string ControlsEscaped(std::string_view text) {
    // Cuts the text at each CR LF and puts the pair back unescaped, so the rows stay on lines of
    // their own. A CR or LF standing alone remains inside its piece and goes through
    // EscapeControls. A last piece without a line end gets none.
    std::string shown;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find("\r\n", from);
        const bool lineEnd = end != std::string_view::npos;
        if (!lineEnd) end = text.size();
        shown += EscapeControls(text.substr(from, end - from), Utf8Output(), true);
        if (lineEnd) shown += "\r\n";
        // Steps over both bytes of the line end; stopping at end would find the same pair again
        // without end.
        from = lineEnd ? end + 2 : end;
    }
    return shown;
}
}  // namespace

// Needs at least one name, as names[0] is read untested: RunExportCommand has refused an empty
// list before it calls this.
int RunCsvExport(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    const std::vector<std::string_view> names = arguments.Names();
    if (names.size() > 2) return CommandUsageError(command, "one more argument than --csv takes: " + std::string(names[2]));
    // The options belong to export as a whole, so the argument reader lets them through and they
    // have to be refused here.
    for (const char* icsOnly : {"--history", "--remind"})
        if (arguments.Has(icsOnly)) return CommandUsageError(command, std::string("--csv takes no option ") + icsOnly);
    const std::string_view name = names[0];
    const std::string_view out = names.size() == 2 ? names[1] : "-";
    if (out.empty()) return CommandUsageError(command, "an empty name");
    // LoadForCommand has told the reason itself, so only the exit code is left to give.
    if (!LoadForCommand(command.name, name)) return 1;
    int rows = 0;
    // The whole text is made before any output is opened, and the call also counts the days it
    // wrote into rows.
    const std::string text = arguments.Has("--all") ? CsvHistoryText(&rows) : CsvRecordsText(&rows);
    // Standard output carries nothing but the CSV on this path; the "Wrote" line below is for a
    // file only, or it would end up among the rows.
    if (out == "-") {
        if (!WriteToStandardOutput(isatty(STDOUT_FILENO) == 1 ? ControlsEscaped(text) : text)) {
            TellError(command.name, std::string("standard output: ") + std::strerror(errno));
            return 1;
        }
        return 0;
    }
    // There is no option to replace OUT: an existing file gives EEXIST, which the message
    // explains.
    SaveResult result = SaveTextFile(out, text, SaveMode::NewFileOnly);
    if (!result.saved) {
        TellError(command.name, std::string(result.path) + " could not be written: " + SaveProblemText(result) +
                                    (result.error == EEXIST ? " (it is never overwritten)" : ""));
        return 1;
    }
    std::printf("Wrote %s: %d %s of %s as CSV.\n", Printable(result.path).c_str(), rows, rows == 1 ? "day" : "days",
                Printable(name).c_str());
    // The CSV is already saved here; a 1 means that the line about it could not be written.
    return Flushed(stdout) ? 0 : 1;
}

int RunImportCommand(const CommandEntry& command, const Arguments& given, const Moment&) {
    ImportArguments arguments;
    // Any nonzero code means that the usage error has been told, so it is passed on as it is.
    if (int usage = ReadImportArguments(command, given, arguments)) return usage;
    std::string text;
    // The result is an errno value, 0 for success. EFBIG stands for more than LongestFile and gets
    // words of its own; the words for ENOENT follow a colon, while others carry on the sentence
    // after the file's name.
    if (int error = ReadTextFile(arguments.file, text, LongestFile)) {
        TellError(command.name, arguments.file + (error == EFBIG ? ": far too large for a file of cycle records"
                                                                 : (error == ENOENT ? ": " : " ") + FileProblemText(error)));
        return 1;
    }
    // The records land in the store, and result holds what was counted and met on the way.
    const CsvImport result = ReadCsvRecords(text, arguments.types);
    // A fault stops the import as a whole before the save. Rows in result.unread do not: they are
    // reported at the end, after the rest was written.
    if (result.Failed()) {
        TellError(command.name, arguments.file + " line " + std::to_string(result.failure.line) + ": " +
                                    FaultText(result.failure) + "; nothing was written.");
        return 1;
    }
    // A file of records is never replaced by one without any.
    const RecordsHistory before = HistoryOfRecords();
    // The flags of Data are not enough: a file whose rows all lie before the 24 months still has
    // records to keep, so the lists of the history are asked as well.
    if (!Data.HaveCycleData && !Data.HaveTemperatures && !Data.HaveDayTypes && before.starts.empty() &&
        before.readings.empty() && before.dayTypes.empty()) {
        TellError(command.name, arguments.file + ": " + NothingTakenText(result) + "; nothing was written.");
        return 1;
    }
    // RecordsSummary describes the store as it is now, so the note is made after the import has
    // filled it and before the save.
    std::string what = "records from ";
    what += arguments.file;
    what += ": ";
    what += RecordsSummary();
    NoteChange(command.name, what);
    // Without --force an existing file is left as it is and the save fails with EEXIST. Messages
    // use saved.path and not the name typed, because .DAT may have been added to it.
    SaveResult saved = SaveRecordsFile(arguments.name, arguments.force ? SaveMode::Replace : SaveMode::NewFileOnly);
    if (!saved.saved) {
        TellError(command.name, std::string(saved.path) + " could not be written: " + SaveProblemText(saved) +
                                    (saved.error == EEXIST ? " (it is replaced only with --force)" : ""));
        return 1;
    }
    PrintReport(result, arguments.file.c_str(), saved.path);
    // The data file stays written even when the report cannot be; the exit code is then 1.
    return Flushed(stdout) ? 0 : 1;
}
