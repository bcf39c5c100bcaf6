#include "cli/add_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "analysis/processing.h"
#include "cli/commands.h"
#include "cli/day_argument.h"
#include "cli/next_start_text.h"
#include "cli/report_command.h"
#include "cli/record_words.h"
#include "core/dates.h"
#include "core/day_values.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/walks.h"
#include "records/folder_lock.h"
#include "records/outcome_text.h"
#include "records/record_file.h"
#include "records/record_text.h"

const CommandHelp AddHelp = {
    nullptr,
    "\n"
    "Records one change on one day in the data file NAME, by the rules of the\n"
    "calendar, saves the file and tells the next start the calendar method now\n"
    "expects. CHANGE is exactly one of:\n"
    "\n",
    "\n"
    "A second change of the same kind on the same day replaces the first. A start\n"
    "that would leave a cycle shorter than 15 days is refused, as the calendar\n"
    "refuses it; a cycle over 40 days is taken and named, and left out of the\n"
    "estimates when it lies more than 10 days above the median of the cycles\n"
    "(unless --count). Bad input changes nothing and exits with 1.\n",
};

namespace {
// The lowest reading in Fahrenheit the entry takes as a body temperature.
constexpr double LowestFahrenheitReading = 94.5;
// Tries of a change whose file another program keeps writing meanwhile.
constexpr int MostAttempts = 3;

enum class Change { None, Temperature, NoTemperature, Start, NoStart, Type, NoType, Break, NoBreak, Count };

struct ChangeOption {
    std::string_view option;
    Change change;
};
constexpr ChangeOption ChangeOptions[] = {
    {"--temp", Change::Temperature}, {"--no-temp", Change::NoTemperature}, {"--start", Change::Start},
    {"--no-start", Change::NoStart}, {"--type", Change::Type},              {"--no-type", Change::NoType},
    {"--break", Change::Break},      {"--no-break", Change::NoBreak},       {"--count", Change::Count},
};

struct Request {
    std::string_view name;
    std::string_view dateText;
    bool dated = false;
    bool create = false;
    bool force = false;  // saves the records of a file that ends early
    Change change = Change::None;
    std::string_view changeOption;
    std::string_view value;
    std::string_view secondChange;  // a change beyond the first: refused as bad input
};

const ChangeOption* FindChangeOption(std::string_view argument) {
    for (const ChangeOption& option : ChangeOptions)
        if (option.option == argument) return &option;
    return nullptr;
}

// The arguments as given; a usage problem is returned in problem.
bool ReadRequest(const Arguments& arguments, Request& request, std::string& problem) {
    if (arguments.Count("--date") > 1) {
        problem = "--date is given twice";
        return false;
    }
    if (const Argument* date = arguments.Find("--date")) {
        request.dated = true;
        request.dateText = date->value;
    }
    request.create = arguments.Has("--create");
    request.force = arguments.Has("--force");
    for (const Argument& argument : arguments.given) {
        const ChangeOption* change = argument.option != nullptr ? FindChangeOption(argument.text) : nullptr;
        if (change == nullptr) continue;
        if (request.change != Change::None) {
            if (request.secondChange.empty()) request.secondChange = argument.text;
            continue;
        }
        request.change = change->change;
        request.changeOption = argument.text;
        request.value = argument.value;
    }
    const std::vector<std::string_view> names = arguments.Names();
    if (!names.empty() && names[0].empty()) {
        problem = "an empty name";
        return false;
    }
    if (names.size() > 1) {
        problem = "one name only; this is one more: " + std::string(names[1]);
        return false;
    }
    if (names.empty()) {
        problem = NameMissing;
        return false;
    }
    request.name = names[0];
    if (request.change == Change::None) {
        problem = "no change is given: --temp, --no-temp, --start, --no-start, --type, --no-type, --break, --no-break or --count";
        return false;
    }
    return true;
}

// Bad input: one line on standard error, and nothing is written.
int Refuse(const std::string& problem) {
    TellError("add", problem);
    return 1;
}

// The day of the records the command works on.
struct Day {
    CalendarDay date;
    Int16 column = 0;
    std::string Full() const { return FullDate(date); }
};

CalendarDay DateOfCell(Int16 day, Int16 column) {
    CalendarDay date;
    date.Day = day;
    MonthOf(column, date.Month, date.Year);
    return date;
}

CalendarDay Today() {
    CalendarDay today;
    GetToday(today.Day, today.Month, today.Year);
    return today;
}

// What the typed value says, judged as the calendar's fields judge it.
bool CheckValue(const Request& request, double& value, std::string& problem) {
    std::string given = std::string(request.changeOption) + " " + std::string(request.value);
    if (request.change == Change::Temperature) {
        if (request.value.size() > static_cast<size_t>(LongestReadingText)) {
            problem = given + ": a reading has at most " + std::to_string(LongestReadingText) +
                      " characters, as the temperature entry takes it";
            return false;
        }
        if (!ParseFieldNumber(request.value, value)) {
            problem = given + ": not a reading; write digits and at most one point, as 36.55";
            return false;
        }
        if (!AcceptedTemperature(value)) {
            const std::string degree(DegreeSign());
            problem = given + ": not a body temperature; readings of 34.5 to 40.0 (" + degree + "C) or 94.5 to 104.4 (" +
                      degree + "F) are taken";
            return false;
        }
    }
    if (request.change == Change::Break) {
        bool known = request.value == "none";
        for (std::string_view reason : CycleBreakReasons) known = known || request.value == reason;
        if (!known) {
            problem = given + ": the reasons are pregnancy, breastfeeding, contraception, illness, atypical or none";
            return false;
        }
    }
    if (request.change == Change::Type) {
        // The field takes the digits 1 to 5 and no point.
        bool digits = !request.value.empty() && request.value.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || request.value.size() > 2 || !ParseFieldNumber(request.value, value) || !AcceptedDayType(value)) {
            problem = given + ": day types are 1 to 5";
            return false;
        }
    }
    return true;
}

// The day given, or today; in the window and not after today.
bool FindDay(const Request& request, Day& day, std::string& problem) {
    // Asked once, so that reading the argument and comparing with today rest on the same date even
    // when midnight passes in between.
    CalendarDay today = Today();
    if (!request.dated) {
        day.date = today;
    } else if (!ParseDayArgument(request.dateText, today, day.date)) {
        problem = DayArgumentProblem("--date", request.dateText, today);
        return false;
    }
    CalendarDay firstKept = DateOfCell(1, 1);
    if (DayNumber(day.date) > DayNumber(today)) {
        problem = day.Full() + " is after today, " + FullDate(today);
        return false;
    }
    if (DayNumber(day.date) < DayNumber(firstKept)) {
        problem = day.Full() + " lies before the 24 months the records keep, which begin on " + FullDate(firstKept);
        return false;
    }
    // Worked out after both bounds hold, since the column is used to index the store's cells.
    day.column = ColumnOf(day.date.Month, day.date.Year);
    return true;
}

// The latest start on or before the day; false when there is none.
bool StartOfCycle(const Day& day, CalendarDay& start) {
    bool found = false;
    long target = DayNumber(day.date);
    // Each start that is not after the day overwrites the one before, so the walk has to run
    // forward in time for the latest to remain. With starts on 1 and 29 March, 30 March ends with
    // 29 March.
    ForEachTaggedStart([&](Int16 startDay, Int16 column) {
        CalendarDay date = DateOfCell(startDay, column);
        if (DayNumber(date) <= target) {
            start = date;
            found = true;
        }
    });
    return found;
}

// What a change did, for the line that tells it.
struct Outcome {
    bool changed = false;
    std::string text;     // what changed, or why nothing did
    std::string problem;  // set when the change is refused
};

// Readings and day types on days the change took out of the passes: the calendar's
// passes drop them; the command sets them aside in the file, and brings them back once
// their days take them again. Only what the change itself made unrecordable goes;
// records the passes would have dropped before stay as they were.
struct Dropped {
    std::vector<std::string> items;
    std::vector<std::string> back;
    int readings = 0;
    int types = 0;

    void Reading(double value, const CalendarDay& date) {
        items.push_back("reading " + ReadingText(value) + " on " + IsoDate(date));
        ++readings;
    }
    void Type(Int16 type, const CalendarDay& date) {
        items.push_back("day type " + std::to_string(type) + " on " + IsoDate(date));
        ++types;
    }
    void BroughtBack(const std::vector<::BroughtBack>& brought) {
        for (const ::BroughtBack& b : brought)
            back.push_back(b.reading ? "reading " + ReadingText(b.value) + " on " + IsoDate(b.date)
                                     : "day type " + std::to_string(static_cast<int>(b.value)) + " on " +
                                           IsoDate(b.date));
    }
    std::string Text() const {
        std::string text;
        if (!items.empty()) {
            text += " (set aside: ";
            if (items.size() <= MostListed) {
                text += Listed(items);
            } else {
                text += std::to_string(readings) + (readings == 1 ? " reading" : " readings") + " and " +
                        std::to_string(types) + (types == 1 ? " day type" : " day types") +
                        " of days that no longer take them";
            }
            text += ")";
        }
        if (!back.empty()) {
            text += " (brought back: ";
            text += back.size() <= MostListed ? Listed(back) : std::to_string(back.size()) + " records set aside before";
            text += ")";
        }
        return text;
    }

private:
    static constexpr size_t MostListed = 4;
    static std::string Listed(const std::vector<std::string>& list) {
        std::string text;
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0) text += ", ";
            text += list[i];
        }
        return text;
    }
};

void DropWhatLeftThePasses(const RecordableDays& before, Dropped& dropped) {
    RecordableDays after;
    FindRecordableDays(after);
    ForEachCell([&](Int16 day, Int16 column) {
        double& reading = Data.Temperature(day, column);
        if (before.reading(day, column) && !after.reading(day, column) && IsReading(reading)) {
            dropped.Reading(reading, DateOfCell(day, column));
            reading = 0.0;
        }
        Int16& type = Data.DayType(day, column);
        if (before.dayType(day, column) && !after.dayType(day, column) && IsDayType(type)) {
            dropped.Type(type, DateOfCell(day, column));
            type = 0;
        }
    });
    // What an earlier change set aside, on days that take it again.
    dropped.BroughtBack(BringBackSetAside([&](Int16 day, Int16 column, bool reading) {
        return reading ? after.reading(day, column) : after.dayType(day, column);
    }));
}

// As the calendar's Ctrl-Q: every complete cycle lasts 15 days at least. One over 40 days
// is taken, as a second Ctrl-Q takes it.
bool CheckCycleLengths(std::string& problem) {
    if (BuildCycleLengths() == CycleLengthsPlausible) return true;
    std::vector<CalendarDay> starts;
    ForEachTaggedStart([&](Int16 day, Int16 column) { starts.push_back(DateOfCell(day, column)); });
    for (Int16 k = 1; k <= Data.CycleCount; ++k) {
        Int16 length = Data.CycleLength[k];
        // A cycle over 40 days is real (a pregnancy, a pause): taken, and named after.
        if (length >= ShortestPlausibleCycle) continue;
        problem = "that leaves a cycle of " + std::to_string(length) + " days, from " + FullDate(starts[k - 1]) +
                  " to " + FullDate(starts[k]) + "; a cycle lasts " + std::to_string(ShortestPlausibleCycle) +
                  " days at least";
        return false;
    }
    return true;
}

Outcome RecordReading(const Day& day, double value) {
    Outcome outcome;
    const std::string when = day.Full();
    if (IsTaggedStart(day.date.Day, day.column)) {
        outcome.problem = "no reading on " + when + ": it is a cycle start, which takes none";
        return outcome;
    }
    RecordableDays days;
    FindRecordableDays(days);
    if (!days.reading(day.date.Day, day.column)) {
        CalendarDay start;
        if (!StartOfCycle(day, start))
            outcome.problem = "no reading on " + when +
                              ": it comes before the first cycle start; tag the start first: lunavue add NAME "
                              "--start --date YYYY-MM-DD";
        else
            outcome.problem = "no reading on " + when + ": it is day " +
                              std::to_string(DayNumber(day.date) - DayNumber(start) + 1) +
                              " of the cycle that began on " + FullDate(start) +
                              ", and readings are taken from the fourth day of a cycle on";
        return outcome;
    }
    double& cell = Data.Temperature(day.date.Day, day.column);
    const double before = cell;
    const bool had = IsReading(before);
    if (had && before == value) {
        outcome.text = when + ": temperature " + ReadingText(value) + " is recorded already; nothing changed";
        return outcome;
    }
    cell = value;
    outcome.changed = true;
    outcome.text = when + ": temperature " + ReadingText(value) + " recorded";
    if (had) outcome.text += " (replaced " + ReadingText(before) + ")";
    // The entry takes 40.1 to 40.4 as Fahrenheit, which no morning reading in it is: said
    // plainly, with the way to give Celsius.
    if (value > FahrenheitAbove && value < LowestFahrenheitReading)
        outcome.text += "; taken as Fahrenheit, as every value above 40.0 is: a reading in Celsius is 40.0 at most";
    return outcome;
}

Outcome RemoveReading(const Day& day) {
    Outcome outcome;
    const std::string when = day.Full();
    double& cell = Data.Temperature(day.date.Day, day.column);
    const bool had = IsReading(cell);
    const double before = cell;
    if (had) cell = 0.0;
    // A reading set aside on the day (a tag took its place) goes as well.
    const bool asideGone = ForgetReadingOn(day.date.Day, day.column);
    if (!had && !asideGone) {
        outcome.text = when + " has no reading; nothing changed";
        return outcome;
    }
    outcome.changed = true;
    outcome.text = when + ": " + (had ? "temperature " + ReadingText(before) : std::string("the reading set aside")) +
                   " removed";
    return outcome;
}

Outcome ChangeStart(const Day& day, bool tag) {
    Outcome outcome;
    const std::string when = day.Full();
    const Int16 cellDay = day.date.Day;
    const bool tagged = IsTaggedStart(cellDay, day.column);
    if (tagged == tag) {
        outcome.text = when + (tag ? " is a cycle start already" : " is no cycle start") + "; nothing changed";
        return outcome;
    }
    RecordableDays before;
    FindRecordableDays(before);
    Dropped dropped;
    double reading = Data.Temperature(cellDay, day.column);
    if (tag) {
        // As the calendar's tag: the start day's reading goes.
        if (IsReading(reading)) dropped.Reading(reading, day.date);
        TagCycleStart(cellDay, day.column);
    } else {
        UntagCycleStart(cellDay, day.column);
        MarkCycle(day.date, CycleMarkKind::None, "");  // her word was on the cycle that began here
    }
    DropWhatLeftThePasses(before, dropped);
    if (!CheckCycleLengths(outcome.problem)) return outcome;
    outcome.changed = true;
    outcome.text = when + (tag ? ": cycle start tagged" : ": cycle start removed") + dropped.Text();
    return outcome;
}

Outcome RecordDayType(const Day& day, Int16 type) {
    Outcome outcome;
    const std::string when = day.Full();
    RecordableDays days;
    FindRecordableDays(days);
    // Unlike a reading, a day type is not held back for the first days of a cycle.
    if (!days.dayType(day.date.Day, day.column)) {
        outcome.problem = "no day type on " + when + ": only the days after the first cycle start take one";
        return outcome;
    }
    Int16& cell = Data.DayType(day.date.Day, day.column);
    // A copy for the message, as the cell is overwritten below. It may hold something other than a
    // type, so IsDayType is asked before it is named as replaced.
    const Int16 before = cell;
    if (before == type) {
        outcome.text = when + ": " + DayTypeText(type) + " is recorded already; nothing changed";
        return outcome;
    }
    cell = type;
    outcome.changed = true;
    outcome.text = when + ": " + DayTypeText(type) + " recorded";
    if (IsDayType(before)) outcome.text += " (replaced " + DayTypeText(before) + ")";
    return outcome;
}

Outcome RemoveDayType(const Day& day) {
    Outcome outcome;
    const std::string when = day.Full();
    Int16& cell = Data.DayType(day.date.Day, day.column);
    const bool had = IsDayType(cell);
    const bool asideGone = ForgetDayTypeOn(day.date.Day, day.column);
    if (!had && !asideGone) {
        outcome.text = when + " has no day type; nothing changed";
        return outcome;
    }
    outcome.text = when + ": " + (had ? DayTypeText(cell) : std::string("the day type set aside")) + " removed";
    if (had) cell = 0;
    outcome.changed = true;
    return outcome;
}

// The start of the cycle a day lies in, for a mark on that cycle.
Outcome ChangeMark(const Day& day, Change change, std::string_view reason) {
    Outcome outcome;
    CalendarDay start;
    if (!StartOfCycle(day, start)) {
        outcome.problem = "no cycle start on or before " + day.Full() + " begins a cycle to mark";
        return outcome;
    }
    std::string cycle = "the cycle that began on " + FullDate(start);
    CycleMarkKind now = CycleMarkKind::None;
    std::string nowReason;
    for (const CycleMark& mark : CycleMarks())
        if (DayNumber(mark.start) == DayNumber(start)) {
            now = mark.kind;
            nowReason = mark.reason;
        }
    const CycleMarkKind wanted = change == Change::Break   ? CycleMarkKind::LeftOut
                                 : change == Change::Count ? CycleMarkKind::Counted
                                                           : CycleMarkKind::None;
    const std::string wantedReason = change == Change::Break && reason != "none" ? std::string(reason) : "";
    if (now == wanted && nowReason == wantedReason) {
        outcome.text = cycle + (wanted == CycleMarkKind::None ? " has no mark" : " is marked so already") +
                       "; nothing changed";
        return outcome;
    }
    MarkCycle(start, wanted, wantedReason);
    outcome.changed = true;
    switch (wanted) {
        case CycleMarkKind::LeftOut:
            outcome.text = cycle + " is marked as a break";
            if (!wantedReason.empty()) outcome.text += " (" + wantedReason + ")";
            outcome.text += ", left out of the estimates";
            break;
        case CycleMarkKind::Counted:
            outcome.text = cycle + " counts in the estimates, however long it is";
            break;
        case CycleMarkKind::None:
            outcome.text = cycle + ": its mark is taken away";
            break;
    }
    return outcome;
}

Outcome ApplyChange(const Request& request, const Day& day, double value) {
    switch (request.change) {
        case Change::Temperature:
            return RecordReading(day, value);
        case Change::NoTemperature:
            return RemoveReading(day);
        case Change::Start:
            return ChangeStart(day, true);
        case Change::NoStart:
            return ChangeStart(day, false);
        case Change::Type:
            return RecordDayType(day, static_cast<Int16>(value));
        case Change::NoType:
            return RemoveDayType(day);
        case Change::Break:
        case Change::NoBreak:
        case Change::Count:
            return ChangeMark(day, request.change, request.value);
        case Change::None:
            break;
    }
    return {};
}

// As a load sets them: whether any reading and any day type is kept.
void NoteWhatIsKept() {
    // The walk can only raise the flags, so both are lowered first; otherwise removing the last
    // day type would leave its flag set.
    Data.HaveTemperatures = false;
    Data.HaveDayTypes = false;
    ForEachCell([](Int16 day, Int16 column) {
        if (IsReading(Data.Temperature(day, column))) Data.HaveTemperatures = true;
        if (IsDayType(Data.DayType(day, column))) Data.HaveDayTypes = true;
    });
}

// The cycles over 40 days next to the day, after a change of a start there: named in
// the line that tells the change, with whether the estimates count them.
std::string LongCyclesAround(const CalendarDay& day, const Report& report) {
    std::string text;
    for (size_t k = 0; k < report.Lengths.size() && k + 1 < report.Starts.size(); ++k) {
        const bool near = DayNumber(report.Starts[k]) == DayNumber(day) || DayNumber(report.Starts[k + 1]) == DayNumber(day);
        if (!near || report.Lengths[k] <= LongestPlausibleCycle) continue;
        text += " (a cycle of ";
        text += std::to_string(report.Lengths[k]);
        text += " days from ";
        text += FullDate(report.Starts[k]);
        const CycleCounting counting = k < report.Counts.size() ? report.Counts[k] : CycleCounting();
        if (counting.counted) {
            text += ": counted in the estimates)";
        } else {
            text += ": left out of the estimates, ";
            text += counting.marked ? "marked as a break" : counting.reason;
            text += ")";
        }
    }
    return text;
}

std::string NextStartText(const Report& report) {
    if (report.InBreak) {
        return "Next start by the calendar method: none expected during the break " + BreakSinceText(report);
    }
    if (!report.EnoughData) return "Next start by the calendar method: more cycles are needed (two starts at least)";
    const PredictionResults& results = report.Results;
    const NextStartRange& range = report.Range;
    // Piece by piece: g++ 12 at -O3 takes a joined temporary here for an overlap.
    std::string text = "Next start by the calendar method: ";
    text += FullDate(results.NextStart);
    if (range.Known) {
        text += ", 90 % range ";
        text += RangeText(range);
    } else {
        text += " (a range needs two complete cycles)";
    }
    if (long overdue = report.OverdueDays; overdue > 0) {
        text += '\n';
        text += WaitText({overdue, LateToday(range)}, range, results.NextStart);
    }
    return text;
}
}  // namespace

int RunAddCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    Request request;
    std::string problem;
    if (!ReadRequest(arguments, request, problem)) return CommandUsageError(command, problem);
    if (!request.secondChange.empty())
        return Refuse("one change at a time: " + std::string(request.changeOption) + " and " +
                      std::string(request.secondChange));
    double value = 0.0;
    Day day;
    if (!CheckValue(request, value, problem) || !FindDay(request, day, problem)) return Refuse(problem);

    // Held from before the records are read until the new file is in place, so that a
    // second add at the same moment waits and then starts from this one's records.
    FolderLock folderLock;
    const std::string name(request.name);
    if (int error = LockForChange(request.name, folderLock); error != 0) return Refuse(LockProblemText(name, error));
    FolderLock fileLock;  // where a link leads the file into another folder
    Outcome outcome;
    for (int attempt = 1;; ++attempt) {
        // Loaded as G loads it, from the very file the save will replace: of the spellings a
        // load accepts, a save would otherwise write NAME.DAT beside the file that was read.
        LoadResult loaded = LoadRecordsFile(request.name);
        const bool found = loaded.outcome != LoadStatus::NotFound;
        if (found && !fileLock.Held()) {
            if (int error = LockForChange(loaded.path, fileLock); error != 0)
                return Refuse(LockProblemText(name, error));
            if (fileLock.Fresh()) {
                --attempt;
                continue;  // read again, now under both locks
            }
        }
        // A save writes every section whole from what was read: what the file lacks would
        // be gone for good, and the file could no longer be mended from a copy of it.
        const bool endedEarly = loaded.outcome == LoadStatus::EndedEarly;
        if (endedEarly && !request.force)
            return Refuse(name + " ends early, " + loaded.endsEarly +
                          "; nothing was changed. Mend the file, or give --force to save the records that were read.");
        // Lines the records cannot place are kept by the save as they are: named, not refused.
        if (attempt == 1) TellKeptLines(command.name, name, loaded.notes);
        if (IsSealProblem(loaded.outcome)) return Refuse(LoadOutcomeText(loaded));
        if (found && loaded.outcome != LoadStatus::Loaded && loaded.outcome != LoadStatus::LinesSkipped && !endedEarly)
            return Refuse(name + ": " + LoadOutcomeText(loaded));
        if (!found && (!request.create || loaded.fileError != ENOENT))
            return Refuse(LoadProblemText(name, loaded, "--create starts a new data file"));
        if (!found) ClearData();
        BuildCycleLengths();

        if (found && attempt == 1) TellOtherSpelling(command.name, name, loaded);
        outcome = ApplyChange(request, day, value);
        if (!outcome.problem.empty()) return Refuse(outcome.problem);
        if (!outcome.changed) {
            if (!found) outcome.text += "; no file was made";
            break;
        }
        NoteWhatIsKept();
        NoteChange(command.name, outcome.text);
        SaveResult saved = found ? SaveRecordsFile(loaded.path, SaveMode::ReplaceAsLoaded)
                                 : SaveRecordsFile(request.name, SaveMode::NewFileOnly);
        if (saved.saved) break;
        // Another program wrote the file between the load and the rename: the change is
        // made again on what it wrote.
        const bool overtaken = saved.problem == SaveProblem::ChangedMeanwhile || (!found && saved.error == EEXIST);
        if (overtaken && attempt < MostAttempts) continue;
        return Refuse(std::string("the records could not be saved in ") + saved.path + ": " + SaveProblemText(saved) +
                      "; the file is as it was");
    }
    BuildCycleLengths();
    Report report;
    GatherEstimates(name, report);
    if (outcome.changed && (request.change == Change::Start || request.change == Change::NoStart))
        outcome.text += LongCyclesAround(day.date, report);
    std::printf("%s\n%s\n", Printable(outcome.text).c_str(), NextStartText(report).c_str());
    return Flushed(stdout) ? 0 : 1;
}
