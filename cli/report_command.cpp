/*
 * Gathers the estimates for a loaded data file into a Report and writes that Report as text or
 * JSON. The file must be loaded first, since GatherEstimates reads the store; GatherReport adds
 * the look back, and GatherHistoryReport puts the whole history's cycles in place of the window's.
 * Both pass through CountOnlyCountedCycles, which works the calendar figures out again when cycles
 * are left out and may clear EnoughData. The writers only read the Report: without enough data the
 * text stops after the notice, while the JSON keeps its sections and writes unknown figures as
 * null.
 */
#include "cli/report_command.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "analysis/calendar_method.h"
#include "analysis/cycle_lengths.h"
#include "analysis/processing.h"
#include "cli/commands.h"
#include "cli/passphrase_prompt.h"
#include "cli/json_text.h"
#include "cli/look_back.h"
#include "cli/next_start_text.h"
#include "core/text_controls.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/walks.h"
#include "records/record_text.h"

const CommandHelp ReportHelp = {
    nullptr,
    "\n"
    "Loads the data file NAME as G does and prints what P shows for it today:\n"
    "the four answers of the calendar method and of the temperature method,\n"
    "with whole dates, and the figures behind them. Then a look back: how\n"
    "near the calendar method came to each of your past starts on the day\n"
    "before it, from the cycles recorded by then.\n"
    "The estimates are not a method of contraception and not medical advice.\n"
    "\n",
    "\n"
    "Exit status: 0 done; 1 the file was not loaded, or it holds no complete\n"
    "cycle (the JSON is still written, with \"enough_data\": false); 2 a usage\n"
    "error.\n",
};

namespace {
constexpr const char* Notice =
    "The estimates are arithmetic on your own past cycles. They are not a method of contraception and not medical "
    "advice.";
// The words of the results screen.
constexpr const char* NotEnoughData = "Not enough data has been entered to process!";
constexpr const char* NoTemperatures = "no temperatures";
constexpr const char* NoShift = "no temperature shift found";

constexpr const char* RangeLabel = "90 % range";
constexpr long ReportFormatVersion = 1;

// Counts the two spaces before the label. TextReport::Answer resizes the line to this width, so a
// label of more than 35 characters would touch its answer and one of more than 36 would be cut.
constexpr int LabelWidth = 38;  // where the answers begin
// A date as long as "Wednesday 22 September 2027" takes 27 characters, so at least one space is
// left before the next column.
constexpr int TableDateWidth = 28;

// std::to_chars takes no notice of the locale, so the decimal point stays a point.
// JsonWriter::Number converts in the same way, so text and JSON show the same digits for a figure:
// 28.333 with two decimals is 28.33 in both. "?" stands for a value too long for the buffer.
std::string Fixed(double value, int decimals) {
    char digits[64];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "?";
    return std::string(digits, end);
}

std::string Days(long days) { return std::to_string(days) + (days == 1 || days == -1 ? " day" : " days"); }

// " ± " between a figure and its spread, the sign as the locale spells it.
std::string PlusMinusBetween() {
    // Built up rather than " " + text: g++ 12 at -O3 warns of a false overlap there.
    std::string between(1, ' ');
    between += PlusMinusSign();
    between += ' ';
    return between;
}

// The name as a terminal can show it without taking any of it for a control: every
// control (C0, DEL, C1) becomes '?'.
std::string Shown(std::string_view name) { return MaskControls(name, Utf8Output()); }

// Lines of the text report: a label, then the answer from a fixed column.
class TextReport {
public:
    void Line(std::string_view text = {}) {
        text_.append(text);
        text_ += '\n';
    }
    void Answer(std::string_view label, std::string_view value) {
        std::string line = "  ";
        line.append(label);
        line.resize(LabelWidth, ' ');
        line.append(value);
        Line(line);
    }
    // A span of dates over two lines, its end under its beginning.
    void Span(std::string_view label, const CalendarDate& from, const CalendarDate& to) {
        Answer(label, FullDate(from));
        // 35 spaces and the three characters of "to " make 38, so the second date begins right
        // under the first.
        std::string line(LabelWidth - 3, ' ');
        line += "to ";
        line += FullDate(to);
        Line(line);
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// What the temperature method says when it has no estimate; nullptr when it has one.
const char* TemperatureSilence(const Report& report) {
    // Without temperatures there can be no shift to speak of, so that reason is looked for first.
    // JsonTemperatureMethod picks its status in the same order; keep the two in step.
    if (!report.HaveTemperatures) return NoTemperatures;
    if (report.Results.ShiftCount < 1) return NoShift;
    return nullptr;
}

// A cycle beyond the end of Counts is taken as counted, so a report whose Counts are still empty
// leaves nothing out.
bool Counted(const Report& report, size_t k) { return k >= report.Counts.size() || report.Counts[k].counted; }

// The cycles longer than the calendar allows that count in the average all the same.
// Indexes into report.Lengths.
std::vector<size_t> LongCycles(const Report& report) {
    std::vector<size_t> long_;
    // The second condition guards the readers of the list: they print both Starts[k] and Starts[k
    // + 1].
    for (size_t k = 0; k < report.Lengths.size() && k + 1 < report.Starts.size(); ++k)
        if (report.Lengths[k] > LongestPlausibleCycle && Counted(report, k)) long_.push_back(k);
    return long_;
}

// The cycles shorter than a tag makes (a start on spotting, in an import), each in the
// average too. Indexes into report.Lengths.
std::vector<size_t> ShortCycles(const Report& report) {
    std::vector<size_t> short_;
    for (size_t k = 0; k < report.Lengths.size() && k + 1 < report.Starts.size(); ++k)
        if (report.Lengths[k] < ShortestPlausibleCycle) short_.push_back(k);
    return short_;
}

// The cycles the estimates leave out, by her mark or as far above her usual ones.
std::vector<size_t> LeftOutCycles(const Report& report) {
    std::vector<size_t> out;
    // Counted is false only for an index inside Counts, so whoever uses this list may read
    // report.Counts[k] without a check of its own.
    for (size_t k = 0; k < report.Lengths.size() && k + 1 < report.Starts.size(); ++k)
        if (!Counted(report, k)) out.push_back(k);
    return out;
}

// Why a cycle is left out, as the report tells it.
std::string LeftOutWhy(const CycleCounting& counting) {
    // Three outcomes: a cycle she did not mark gives the reason that came with the counting; a
    // mark without a reason gives "marked as a break"; a mark with the reason "travel" gives
    // "marked: travel".
    if (!counting.marked) return counting.reason;
    return counting.reason.empty() ? "marked as a break" : "marked: " + counting.reason;
}

std::string BreakText(const Report& report) { return "A break " + BreakSinceText(report); }

void WriteCycles(TextReport& out, const Report& report) {
    const PredictionResults& r = report.Results;
    out.Line("Cycles");
    out.Answer("Complete cycles", std::to_string(report.CycleCount));
    // Shown only when something is left out. With 12 complete cycles and one of them left out the
    // answer reads "11 (P's results table counts all 12)".
    if (report.CountedCycles < report.CycleCount) {
        // The figures below are these cycles'; the screen's results table counts them all.
        std::string counted = std::to_string(report.CountedCycles);
        counted += " (P's results table counts all ";
        counted += std::to_string(report.CycleCount);
        counted += ")";
        out.Answer("Counted in the estimates", counted);
    }
    out.Answer("Mean length", Fixed(r.MeanCycleLength, 2) + " days");
    out.Answer("Shortest", Days(r.ShortestCycle));
    out.Answer("Longest", Days(r.LongestCycle));
    out.Answer("Spread of the average", std::string(PlusMinusSign()) + " " + Days(static_cast<long>(r.CycleSpread)));
    for (size_t k : LongCycles(report))
        out.Line("  A cycle of " + Days(report.Lengths[k]) + ", from " + DaySpan(report.Starts[k], report.Starts[k + 1]) +
                 ", is in the average");
    for (size_t k : ShortCycles(report))
        out.Line("  A cycle of " + Days(report.Lengths[k]) + ", from " + DaySpan(report.Starts[k], report.Starts[k + 1]) +
                 ", is shorter than " + Days(ShortestPlausibleCycle) + " and is in the average");
    for (size_t k : LeftOutCycles(report)) {
        out.Line("  Left out: a cycle of " + Days(report.Lengths[k]) + ", from " +
                 DaySpan(report.Starts[k], report.Starts[k + 1]));
        out.Line("    (" + LeftOutWhy(report.Counts[k]) + ")");
    }
}

void WriteCalendarMethod(TextReport& out, const Report& report) {
    const PredictionResults& r = report.Results;
    out.Line("Calendar method");
    out.Answer("Average length of menstrual cycle", Fixed(r.MeanCycleLength, 2) + " days");
    out.Span("Probable day of ovulation", r.CalendarOvulationFrom, r.CalendarOvulationTo);
    out.Answer("Probable beginning of next cycle",
               FullDate(r.NextStart) + PlusMinusBetween() + Days(static_cast<long>(r.CycleSpread)));
    // The range can be unknown although the other estimates are there, as with a single complete
    // cycle; RangeText then tells what is missing.
    if (report.Range.Known)
        out.Span(RangeLabel, report.Range.From, report.Range.To);
    else
        out.Answer(RangeLabel, RangeText(report.Range));
    out.Span("Potentially fertile phase", r.CalendarFertileFrom, r.CalendarFertileTo);
    // WaitText needs the days to be above 0, as its opening words come without a test. In a break
    // CountOnlyCountedCycles has set OverdueDays to 0, so this line and the one about the break do
    // not appear together.
    if (report.OverdueDays > 0)
        out.Line("  " + WaitText({report.OverdueDays, report.LateDays}, report.Range, r.NextStart));
    if (report.InBreak) out.Line("  " + BreakText(report) + ": no next start is expected");
}

void WriteTemperatureMethod(TextReport& out, const Report& report) {
    const PredictionResults& r = report.Results;
    // One pointer decides the three answers that need a shift: nullptr means the figures may be
    // printed, otherwise the text takes the place of the dates and the luteal length gets a dash.
    const char* silence = TemperatureSilence(report);
    out.Line("Temperature method");
    if (report.HaveTemperatures)
        out.Answer("Cycles with a temperature shift",
                   std::to_string(r.ShiftCount) + " of " + std::to_string(report.TemperatureCycleCount));
    else
        out.Answer("Cycles with a temperature shift", NoTemperatures);
    if (silence == nullptr)
        out.Answer("Mean luteal length", Fixed(r.LutealMean, 2) + " days" + PlusMinusBetween() + Fixed(r.LutealSpread, 2) + " days");
    else
        out.Answer("Mean luteal length", "-");
    // As on the screen: the method answers the two questions of the fertile days only.
    out.Answer("Average length of menstrual cycle", "-");
    if (silence == nullptr)
        out.Span("Probable day of ovulation", r.TemperatureOvulationFrom, r.TemperatureOvulationTo);
    else
        out.Answer("Probable day of ovulation", silence);
    out.Answer("Probable beginning of next cycle", "-");
    if (silence == nullptr)
        out.Span("Potentially fertile phase", r.TemperatureFertileFrom, r.TemperatureFertileTo);
    else
        out.Answer("Potentially fertile phase", silence);
}

std::string OfJudged(int count, const LookBack& past) {
    return std::to_string(count) + " of " + std::to_string(past.Starts.size());
}

void WriteLookBack(TextReport& out, const Report& report) {
    const LookBack& past = report.Past;
    out.Line("Look back: the calendar method on the day before each of your starts");
    // The figures below mean something only with judged starts, so an empty list ends the section
    // here. JsonLookBack writes its counts all the same and makes only the mean error null.
    if (past.Starts.empty()) {
        out.Line("  Too few cycles to judge. A start is judged when at least " + std::to_string(LookBackCyclesNeeded));
        out.Line("  complete cycles were recorded on the day before it; no start here has that.");
        return;
    }
    out.Answer("Starts judged", std::to_string(past.Starts.size()) + " (each after at least " +
                                    std::to_string(LookBackCyclesNeeded) + " complete cycles)");
    out.Answer("Foretold to the day", OfJudged(past.Within[0], past));
    // Within is read from 0, the exact hits, up to and including LookBackDaysCounted, so it needs
    // one entry more than that number.
    for (int days = 1; days <= LookBackDaysCounted; ++days)
        out.Answer("Within " + Days(days), OfJudged(past.Within[days], past));
    out.Answer("Inside the 90 % range", OfJudged(past.WithinRange, past));
    out.Answer("Mean absolute error", Fixed(past.MeanAbsoluteError, 2) + " days");
    if (past.CyclesWithShift > 0)
        out.Answer("Shift inside the ovulation window", std::to_string(past.ShiftsInWindow) + " of " +
                                                            std::to_string(past.CyclesWithShift) +
                                                            " cycles with a temperature shift");
    else
        out.Answer("Shift inside the ovulation window", "no judged cycle has a temperature shift");
    out.Line();
    std::string heading = "  Tagged start";
    // The columns begin at 2, 30 and 58. The rows below are filled to the same widths, and "Error"
    // is as wide as the five places the number is set in, so the headings stand over their values.
    heading.resize(2 + TableDateWidth, ' ');
    heading += "Foretold";
    heading.resize(2 + 2 * TableDateWidth, ' ');
    heading += "Error  Shift";
    out.Line(heading);
    for (const JudgedStart& judged : past.Starts) {
        std::string line = "  " + FullDate(judged.TaggedStart);
        line.resize(2 + TableDateWidth, ' ');
        line += FullDate(judged.PredictedStart);
        line.resize(2 + 2 * TableDateWidth, ' ');
        // Built up rather than "+" + text: g++ 12 at -O3 warns of a false overlap there.
        std::string error = std::to_string(judged.ErrorDays);
        // to_string writes the minus but no plus. A start foretold for the 20th and tagged on the
        // 17th is shown as "+3"; an exact hit stays "0".
        if (judged.ErrorDays > 0) error.insert(error.begin(), '+');
        // Sets the number to the right in five places: "+3" gets three spaces. The size is capped
        // at 5 because the subtraction is unsigned, and a longer number would otherwise ask for an
        // enormous count of spaces.
        line.append(5 - (error.size() < 5 ? error.size() : 5), ' ');
        line += error;
        line += "  ";
        // A ShiftDay of 0 or less means no recognised shift, so ShiftInWindow says nothing then
        // and is not looked at.
        line += judged.ShiftDay <= 0 ? "-" : judged.ShiftInWindow ? "inside" : "outside";
        out.Line(line);
    }
    out.Line("  (Error: foretold minus tagged, in days. Shift: whether the cycle's recognised");
    out.Line("  temperature shift fell inside the ovulation window foretold for it.)");
}

// What each part of a report over the whole history covers: the temperature method
// alone keeps to the window.
void WriteSpans(TextReport& out, const Report& report) {
    out.Line("The whole history, " + FullDate(report.HistoryFrom) + " to " + FullDate(report.Today) + ":");
    out.Line("  the cycles, the calendar method and the look back cover all of it;");
    out.Line("  the temperature method covers the 24 months from " + FullDate(report.WindowFrom) + ",");
    out.Line("  its dates counted from their mean cycle length.");
}

// ---------------------------------------------------------------- JSON

void SpanMember(JsonWriter& out, const char* key, bool known, const CalendarDate& from, const CalendarDate& to) {
    // JsonWriter expects one value after each key. This helper and the three after it write both
    // together, with null for what is not known, so a member stays in the object whatever the data
    // holds.
    out.Key(key);
    if (!known) {
        out.Null();
        return;
    }
    out.BeginObject();
    out.Key("from");
    out.String(IsoDate(from));
    out.Key("to");
    out.String(IsoDate(to));
    out.EndObject();
}

void DateMember(JsonWriter& out, const char* key, bool known, const CalendarDate& date) {
    out.Key(key);
    if (known)
        out.String(IsoDate(date));
    else
        out.Null();
}

void NumberMember(JsonWriter& out, const char* key, bool known, double value, int decimals) {
    out.Key(key);
    if (known)
        out.Number(value, decimals);
    else
        out.Null();
}

void IntegerMember(JsonWriter& out, const char* key, bool known, long value) {
    out.Key(key);
    if (known)
        out.Integer(value);
    else
        out.Null();
}

void JsonSpans(JsonWriter& out, const Report& report) {
    out.Key("whole_history");
    out.BeginObject();
    DateMember(out, "from", true, report.HistoryFrom);
    DateMember(out, "to", true, report.Today);
    DateMember(out, "temperature_method_from", true, report.WindowFrom);
    out.EndObject();
}

// The members of complete cycle k: its start, the next, and its length.
void CycleMembers(JsonWriter& out, const Report& report, size_t k) {
    // Writes members only, into an object the caller has opened, so that JsonCycles can add the
    // mark and the reason to the same object. k + 1 must be an index of Starts, which LongCycles,
    // ShortCycles and LeftOutCycles see to.
    out.Key("from");
    out.String(IsoDate(report.Starts[k]));
    out.Key("to");
    out.String(IsoDate(report.Starts[k + 1]));
    out.Key("days");
    out.Integer(report.Lengths[k]);
}

// The cycles at the indexes, each with its starts and its length.
void CyclesMember(JsonWriter& out, const char* key, const Report& report, const std::vector<size_t>& cycles) {
    out.Key(key);
    out.BeginArray();
    for (size_t k : cycles) {
        out.BeginObject();
        CycleMembers(out, report, k);
        out.EndObject();
    }
    out.EndArray();
}

void JsonCycles(JsonWriter& out, const Report& report) {
    const PredictionResults& r = report.Results;
    // Only the worked-out figures depend on this; the count, starts and lengths are written in any
    // case. A file with a single tagged start gives a count of 0, one start, no lengths and null
    // for the mean.
    bool known = report.EnoughData;
    out.Key("cycles");
    out.BeginObject();
    out.Key("count");
    out.Integer(report.CycleCount);
    NumberMember(out, "mean_length_days", known, r.MeanCycleLength, 2);
    IntegerMember(out, "shortest_days", known, r.ShortestCycle);
    IntegerMember(out, "longest_days", known, r.LongestCycle);
    IntegerMember(out, "spread_days", known, static_cast<long>(r.CycleSpread));
    out.Key("starts");
    out.BeginArray();
    for (const CalendarDay& start : report.Starts) out.String(IsoDate(start));
    out.EndArray();
    out.Key("lengths");
    out.BeginArray();
    for (Int16 length : report.Lengths) out.Integer(length);
    out.EndArray();
    // The 40 and the 15 in these keys are plain text, while the lists follow LongestPlausibleCycle
    // and ShortestPlausibleCycle. Changing either limit would leave its key telling the wrong
    // number, and a new key or meaning calls for a new ReportFormatVersion.
    CyclesMember(out, "longer_than_40", report, LongCycles(report));
    CyclesMember(out, "shorter_than_15", report, ShortCycles(report));
    out.Key("counted");
    out.Integer(report.CountedCycles);
    out.Key("left_out");
    out.BeginArray();
    for (size_t k : LeftOutCycles(report)) {
        out.BeginObject();
        CycleMembers(out, report, k);
        out.Key("marked");
        out.Boolean(report.Counts[k].marked);
        out.Key("reason");
        out.String(report.Counts[k].reason);
        out.EndObject();
    }
    out.EndArray();
    out.Key("break");
    if (report.InBreak) {
        out.BeginObject();
        out.Key("since");
        out.String(IsoDate(report.BreakSince));
        out.Key("reason");
        out.String(report.BreakReason);
        out.EndObject();
    } else {
        out.Null();
    }
    out.EndObject();
}

void JsonCalendarMethod(JsonWriter& out, const Report& report) {
    const PredictionResults& r = report.Results;
    bool known = report.EnoughData;
    out.Key("calendar_method");
    out.BeginObject();
    NumberMember(out, "average_cycle_length_days", known, r.MeanCycleLength, 2);
    SpanMember(out, "ovulation", known, r.CalendarOvulationFrom, r.CalendarOvulationTo);
    DateMember(out, "next_cycle_start", known, r.NextStart);
    IntegerMember(out, "next_cycle_start_spread_days", known, static_cast<long>(r.CycleSpread));
    out.Key("next_cycle_start_range");
    // Needs both: enough data for an estimate does not yet mean enough cycles for a range.
    if (known && report.Range.Known) {
        out.BeginObject();
        out.Key("from");
        out.String(IsoDate(report.Range.From));
        out.Key("to");
        out.String(IsoDate(report.Range.To));
        out.Key("coverage");
        out.Number(NextStartRangeCoverage, 1);
        out.EndObject();
    } else {
        out.Null();
    }
    SpanMember(out, "fertile_phase", known, r.CalendarFertileFrom, r.CalendarFertileTo);
    out.EndObject();
}

void JsonTemperatureMethod(JsonWriter& out, const Report& report) {
    const PredictionResults& r = report.Results;
    bool known = report.EnoughData && TemperatureSilence(report) == nullptr;
    out.Key("temperature_method");
    out.BeginObject();
    out.Key("status");
    // The tests match those behind known, so "estimated" is written exactly when the temperature
    // figures are numbers and not null.
    if (!report.EnoughData)
        out.String("not_enough_data");
    else if (!report.HaveTemperatures)
        out.String("no_temperatures");
    else if (r.ShiftCount < 1)
        out.String("no_temperature_shift");
    else
        out.String("estimated");
    out.Key("have_temperatures");
    out.Boolean(report.HaveTemperatures);
    // Does not wait for a shift as the members below do: temperatures without a recognised shift
    // give 0 here, and null is kept for no temperatures or too little data.
    IntegerMember(out, "cycles_with_shift", report.EnoughData && report.HaveTemperatures, r.ShiftCount);
    NumberMember(out, "luteal_mean_days", known, r.LutealMean, 2);
    NumberMember(out, "luteal_spread_days", known, r.LutealSpread, 2);
    // As on the screen: the method answers the two questions of the fertile days only.
    NumberMember(out, "average_cycle_length_days", false, 0.0, 2);
    SpanMember(out, "ovulation", known, r.TemperatureOvulationFrom, r.TemperatureOvulationTo);
    DateMember(out, "next_cycle_start", false, r.NextStart);
    SpanMember(out, "fertile_phase", known, r.TemperatureFertileFrom, r.TemperatureFertileTo);
    out.EndObject();
}

void JsonLookBack(JsonWriter& out, const Report& report) {
    const LookBack& past = report.Past;
    bool judged = !past.Starts.empty();
    out.Key("look_back");
    out.BeginObject();
    out.Key("cycles_needed");
    out.Integer(LookBackCyclesNeeded);
    out.Key("enough_cycles");
    out.Boolean(judged);
    out.Key("starts_judged");
    out.Integer(static_cast<long>(past.Starts.size()));
    for (int days = 0; days <= LookBackDaysCounted; ++days) {
        out.Key("within_" + std::to_string(days) + "_days");
        out.Integer(past.Within[days]);
    }
    out.Key("within_range");
    out.Integer(past.WithinRange);
    NumberMember(out, "mean_absolute_error_days", judged, past.MeanAbsoluteError, 2);
    out.Key("cycles_with_shift");
    out.Integer(past.CyclesWithShift);
    out.Key("shifts_in_ovulation_window");
    out.Integer(past.ShiftsInWindow);
    out.Key("starts");
    out.BeginArray();
    for (const JudgedStart& start : past.Starts) {
        out.BeginObject();
        DateMember(out, "tagged_start", true, start.TaggedStart);
        DateMember(out, "cycle_start", true, start.CycleStart);
        out.Key("cycles_before");
        out.Integer(start.CyclesBefore);
        DateMember(out, "predicted_start", true, start.PredictedStart);
        out.Key("error_days");
        out.Integer(start.ErrorDays);
        SpanMember(out, "ovulation_window", true, start.OvulationFrom, start.OvulationTo);
        // The arguments are worked out before the call, so AddDays runs without a shift too, but
        // its result is then not written. With a cycle start on 1 January and a ShiftDay of 14 the
        // day written is 15 January.
        bool shift = start.ShiftDay > 0;
        DateMember(out, "shift_ovulation_day", shift, AddDays(start.CycleStart, start.ShiftDay));
        out.Key("shift_in_window");
        if (shift)
            out.Boolean(start.ShiftInWindow);
        else
            out.Null();
        SpanMember(out, "range", start.Range.Known, start.Range.From, start.Range.To);
        out.Key("in_range");
        out.Boolean(start.InRange);
        out.EndObject();
    }
    out.EndArray();
    out.EndObject();
}
}  // namespace

namespace {
bool SameDate(const CalendarDay& a, const CalendarDay& b) {
    return a.Day == b.Day && a.Month == b.Month && a.Year == b.Year;
}

// Counts the calendar method over the cycles that count only, from report.Starts and
// report.Lengths, and notes a break marked on the latest start.
void CountOnlyCountedCycles(Report& report) {
    // Starts holds one entry more than Lengths: cycle k begins at Starts[k], and the latest start
    // has no complete cycle yet. A mark on an earlier start is therefore about the cycle that
    // begins there, and a mark on the latest start can only be about the time since. A mark whose
    // date is no start in the list changes nothing.
    const std::vector<CycleMark> marks = CycleMarks();
    std::vector<CycleMarkKind> kinds(report.Lengths.size(), CycleMarkKind::None);
    std::vector<std::string> reasons(report.Lengths.size());
    for (const CycleMark& mark : marks) {
        for (size_t k = 0; k < report.Lengths.size() && k < report.Starts.size(); ++k)
            if (SameDate(report.Starts[k], mark.start)) {
                kinds[k] = mark.kind;
                reasons[k] = mark.reason;
            }
        // Only a LeftOut mark on the latest start opens a break; a mark of another kind there has
        // no effect. InBreak is set here but not cleared, so the caller must pass it in as false.
        if (!report.Starts.empty() && SameDate(report.Starts.back(), mark.start) &&
            mark.kind == CycleMarkKind::LeftOut) {
            report.InBreak = true;
            report.BreakSince = mark.start;
            report.BreakReason = mark.reason;
        }
    }
    report.Counts = CountCycles(report.Lengths, kinds, reasons);
    // The calculations below take one unbroken array, so the counted lengths are copied together.
    // Of 28, 95 and 30 days with the 95 left out, 28 and 30 remain and the mean becomes 29 instead
    // of 51.
    std::vector<Int16> counted;
    for (size_t k = 0; k < report.Lengths.size(); ++k)
        if (report.Counts[k].counted) counted.push_back(report.Lengths[k]);
    report.CountedCycles = static_cast<Int16>(counted.size());
    // Has to stand before the returns below. With nothing left out the function ends on the next
    // line, and the days worked out by the caller would otherwise still call the start late during
    // a break.
    if (report.InBreak) report.OverdueDays = report.LateDays = 0;
    // When each cycle counts, the caller's figures are right already and stay as they are.
    if (!report.EnoughData || counted.size() == report.Lengths.size()) return;
    // With nothing counted there is no average to take, so the report is turned into one without
    // enough data, although complete cycles are recorded.
    if (counted.empty()) {
        report.EnoughData = false;
        return;
    }
    // The order matters: the statistics go into Results first, the calendar answers are counted
    // from them and the latest start, the range needs the new NextStart, and the overdue and late
    // days further down need both.
    CycleStatisticsOf(counted.data(), counted.size(), report.Results);
    const CalendarDate latest = report.Starts.back();
    CalendarAnswersFrom(latest, report.Results);
    report.Range =
        RangeOfNextStart(counted.data(), static_cast<Int16>(counted.size()), report.Results.NextStart, latest);
    // The estimates are renewed during a break too, but the overdue and late days must stay at 0.
    if (report.InBreak) return;
    report.OverdueDays = OverdueDays(report.Results.NextStart, latest, report.Today);
    report.LateDays = LateDays(report.Range, latest, report.Today);
}
}  // namespace

void GatherEstimates(std::string_view name, Report& report) {
    // Clears whatever an earlier use left behind; the lists below are filled with push_back and
    // would otherwise grow onto the old entries.
    report = Report();
    report.Name = std::string(name);
    GetToday(report.Today.Day, report.Today.Month, report.Today.Year);
    report.HaveTemperatures = Data.HaveTemperatures;
    report.CycleCount = Data.CycleCount;
    // A number of its own because GatherHistoryReport later sets CycleCount to the whole
    // history's, while the shifts are still counted among the window's cycles.
    report.TemperatureCycleCount = Data.CycleCount;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        CalendarDay start;
        start.Day = day;
        MonthOf(column, start.Month, start.Year);
        report.Starts.push_back(start);
    });
    // The store numbers its cycles from 1 and the report from 0: CycleLength[1] becomes
    // Lengths[0], the cycle that begins at Starts[0].
    for (Int16 k = 1; k <= Data.CycleCount; ++k) report.Lengths.push_back(Data.CycleLength[k]);
    report.EnoughData = RunPrediction(report.Results);
    if (report.EnoughData) {
        report.Range = CalendarNextStartRange(report.Results);
        report.OverdueDays = OverdueToday(report.Results);
        report.LateDays = LateToday(report.Range);
    }
    report.Past = LookBack();
    // Comes last because it reads the starts, lengths and results gathered above and may replace
    // the estimates made from them.
    CountOnlyCountedCycles(report);
}

std::string BreakSinceText(const Report& report) {
    // Makes sense only for a report with InBreak set. With the reason "travel" it reads like
    // "since Thursday 14 January 2027 (travel)"; without one the brackets are left off.
    std::string text = "since ";
    text += FullDate(report.BreakSince);
    if (!report.BreakReason.empty()) {
        text += " (";
        text += report.BreakReason;
        text += ")";
    }
    return text;
}

void GatherReport(std::string_view name, Report& report) {
    GatherEstimates(name, report);
    // RunIcsExport calls GatherEstimates directly and so does without the look back. When there is
    // not enough data Past stays empty, and the JSON then tells that no start was judged.
    if (report.EnoughData) report.Past = LookBackOverRecords(report.Results);
}

namespace {
long DayOf(const CalendarDay& date) { return DayNumber(date); }

// The oldest day the history holds a record for; today for none.
CalendarDay OldestRecord(const RecordsHistory& history, const CalendarDay& today) {
    // Begins at today and moves only backwards, so records that all lie in the future still give
    // today. Only the first entry of each list is looked at, which relies on the lists being in
    // date order, oldest first.
    CalendarDay oldest = today;
    auto older = [&](const CalendarDay& date) {
        if (DayOf(date) < DayOf(oldest)) oldest = date;
    };
    if (!history.starts.empty()) older(history.starts.front());
    if (!history.readings.empty()) older(history.readings.front().date);
    if (!history.dayTypes.empty()) older(history.dayTypes.front().date);
    return oldest;
}
}  // namespace

void GatherHistoryReport(std::string_view name, Report& report) {
    GatherEstimates(name, report);
    // This and the number of starts are kept now because the lines below overwrite EnoughData and
    // Starts with the history's, and the shifts at the end can be matched only with the window's
    // values.
    const bool windowEstimated = report.EnoughData;
    const size_t windowStarts = report.Starts.size();
    report.WholeHistory = true;
    MonthOf(1, report.WindowFrom.Month, report.WindowFrom.Year);
    report.WindowFrom.Day = 1;

    const RecordsHistory history = HistoryOfRecords();
    report.HistoryFrom = OldestRecord(history, report.Today);
    report.Starts = history.starts;
    report.Lengths.clear();
    // One length for each pair of neighbouring starts, as a difference of day numbers: 1 January
    // and 29 January give 28. No start or a single one gives no length, and the function then
    // returns before any average is taken.
    for (size_t k = 1; k < report.Starts.size(); ++k)
        report.Lengths.push_back(static_cast<Int16>(DayOf(report.Starts[k]) - DayOf(report.Starts[k - 1])));
    report.CycleCount = static_cast<Int16>(report.Lengths.size());
    report.EnoughData = !report.Lengths.empty();
    if (!report.EnoughData) return;

    // The temperature method's answers stay the window's; the calendar's are replaced.
    PredictionResults results = windowEstimated ? report.Results : PredictionResults();
    // results may start as a copy of the window's, and its ShiftDay entries are read again for the
    // look back, so the calls that fill in the calendar's figures must leave them alone.
    CycleStatisticsOf(report.Lengths.data(), report.Lengths.size(), results);
    const CalendarDate latest = report.Starts.back();
    CalendarAnswersFrom(latest, results);
    report.Results = results;
    report.Range = RangeOfNextStart(report.Lengths.data(), report.CycleCount, results.NextStart, latest);
    report.OverdueDays = OverdueDays(results.NextStart, latest, report.Today);
    report.LateDays = LateDays(report.Range, latest, report.Today);
    // The window's pass may have set this already. CountOnlyCountedCycles does not clear it, so it
    // is reset to let the history's latest start decide anew.
    report.InBreak = false;
    CountOnlyCountedCycles(report);

    // The window's starts are the last of the history's: its cycle k is cycle
    // k + offset of the history. Shifts are known only for the window's cycles.
    const size_t offset = report.Starts.size() - windowStarts;
    std::vector<Int16> shifts;
    for (size_t k = 1; k < report.Starts.size(); ++k) {
        // k > offset is tested before k - offset is formed, since the unsigned difference would
        // otherwise wrap round; the upper limit keeps the index within the cycles that ShiftDay is
        // numbered for.
        const bool inWindow = windowEstimated && k > offset && k - offset <= static_cast<size_t>(MaxCycleStarts);
        // 0 stands for no known shift, which the look back table shows as "-".
        shifts.push_back(inWindow ? results.ShiftDay[static_cast<long>(k - offset)] : 0);
    }
    report.Past = LookBackOverStarts(report.Starts, shifts);
}

std::string ReportText(const Report& report) {
    TextReport out;
    // The name is masked here because the text may go straight to a terminal. ReportJson passes it
    // on unmasked, as JsonWriter escapes control characters itself.
    out.Line("Lunavue report on " + Shown(report.Name) + ", " + FullDate(report.Today));
    if (report.WholeHistory) WriteSpans(out, report);
    out.Line();
    out.Line("The estimates are arithmetic on your own past cycles. They are not a method");
    out.Line("of contraception and not medical advice.");
    out.Line();
    // RunReportCommand does not come this far with such a report: it gives an error message
    // instead of the text.
    if (!report.EnoughData) {
        out.Line(NotEnoughData);
        return out.Text();
    }
    WriteCycles(out, report);
    out.Line();
    WriteCalendarMethod(out, report);
    out.Line();
    WriteTemperatureMethod(out, report);
    out.Line();
    WriteLookBack(out, report);
    return out.Text();
}

std::string ReportJson(const Report& report) {
    JsonWriter out;
    out.BeginObject();
    // Grows by one when a field changes its meaning or goes; new fields leave it.
    out.Key("format_version");
    out.Integer(ReportFormatVersion);
    out.Key("file");
    out.String(report.Name);
    DateMember(out, "today", true, report.Today);
    out.Key("notice");
    out.String(Notice);
    out.Key("enough_data");
    out.Boolean(report.EnoughData);
    out.Key("overdue_days");
    out.Integer(report.OverdueDays);
    out.Key("late_days");
    out.Integer(report.LateDays);
    // The member is there only for a report over the whole history, so its presence tells a reader
    // which kind this is.
    if (report.WholeHistory) JsonSpans(out, report);
    JsonCycles(out, report);
    JsonCalendarMethod(out, report);
    JsonTemperatureMethod(out, report);
    JsonLookBack(out, report);
    out.EndObject();
    return out.Text();
}

int RunReportCommand(const CommandEntry& command, const Arguments& arguments, const Moment&) {
    const bool json = arguments.Has("--json");
    const bool all = arguments.Has("--all");
    std::string_view name;
    if (int usage = 0; !TakeOneName(command, arguments, name, usage)) return usage;

    // Must come before the load, which is where an encrypted file would have its passphrase asked
    // for.
    if (arguments.Has("--no-prompt")) ForbidPassphrasePrompt();
    if (!LoadForCommand(command.name, name)) return 1;
    Report report;
    if (all)
        GatherHistoryReport(name, report);
    else
        GatherReport(name, report);
    if (!report.EnoughData) {
        // A script still gets its object, and tells this case from a failed load by
        // "enough_data"; the text has nothing to add to the message.
        if (json) WriteToStandardOutput(ReportJson(report));
        TellError(command.name, std::string(name) + ": " + NotEnoughData + " At least two tagged cycle starts are needed.");
        return 1;
    }
    // A report that could not be written in full ends in status 1, even though the estimates were
    // found.
    return WriteToStandardOutput(json ? ReportJson(report) : ReportText(report)) ? 0 : 1;
}
