/*
 * Turns prediction figures and tagged cycle starts into the text of an iCalendar file, held in
 * memory. CalendarFileText drives a Writer: the calendar's own properties first, then the
 * estimates, then the tagged starts if asked for, and the closing line last. The Writer carries
 * the growing text and the event count between these steps. Text values pass through
 * EscapeCalendarText and then, like the finished lines of dates and markers, through FoldedLine.
 * Escaping has to come before folding, because it lengthens the line and would turn the fold's own
 * line ends into text.
 */
#include "records/calendar_file.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/dates.h"
#include "core/month_window.h"
#include "core/utf8.h"
#include "core/walks.h"
#include "records/record_text.h"

namespace {
constexpr size_t LineOctets = 75;
constexpr std::string_view LineEnd = "\r\n";

constexpr std::string_view Notice =
    "An estimate by Lunavue from your own past cycles. It is not a method of contraception and not "
    "medical advice.";

std::string DateValue(const CalendarDay& date) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.Year, date.Month, date.Day);
    return text;
}

// The closing Z marks the time as UTC, so the reading must be in UTC already; nothing is converted
// here. 14 January 2027, 08:30:00 gives 20270114T083000Z.
std::string StampValue(const UtcReading& at) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", at.Year, at.Month, at.Day, at.Hour, at.Minute,
                  at.Second);
    return text;
}

std::string Days(long days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

std::string Decimal(double value, int places) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

// FNV-1a: short, stable across builds and machines, and enough to tell one person's
// few data files apart.
std::uint64_t NameHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : text) {
        // Where char is signed, a byte above 0x7F would widen to a negative number and flip the
        // hash's upper bits; the cast keeps the hash the same on every machine.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The name as the data file layer finds it: without its folder, ".dat" added without a
// full stop, and in any case, since a load finds any spelling.
std::string UidBase(std::string_view dataName) {
    // "data/Diary" becomes "Diary", then "Diary.dat", then "diary.dat", which is what gets hashed.
    // A full stop anywhere in the leaf keeps ".dat" from being added, and only ASCII letters are
    // made small.
    size_t slash = dataName.rfind('/');
    std::string leaf(slash == std::string_view::npos ? dataName : dataName.substr(slash + 1));
    if (leaf.find('.') == std::string::npos) leaf += ".dat";
    for (char& c : leaf)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char text[24];
    // Padded with zeros to 16 digits, so the UIDs keep one shape however small the hash is.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(NameHash(leaf)));
    return text;
}

// The calendar being written: every line goes through the fold.
class Writer {
public:
    explicit Writer(const CalendarRequest& request) : request_(request), uidBase_(UidBase(request.dataName)) {}

    // Takes the value as it is, so it suits dates, numbers and fixed words; free text must go
    // through Text, or a comma or line end in it would break the property. The name may carry
    // parameters, as in "DTSTART;VALUE=DATE".
    void Line(std::string_view name, std::string_view value) {
        std::string line(name);
        line += ':';
        line += value;
        file_.text += FoldedLine(line);
    }
    void Text(std::string_view name, std::string_view value) { Line(name, EscapeCalendarText(value)); }

    // An all-day event over first..last, both included; the two may come in either order.
    void Event(std::string_view kind, CalendarDay first, CalendarDay last, std::string_view summary,
               std::string_view description, int remindDays = -1) {
        long from = DayNumber(first), to = DayNumber(last);
        if (from > to) std::swap(from, to);
        Line("BEGIN", "VEVENT");
        // The kind must differ between the events of one file, since it is all that tells their
        // UIDs apart. It must also stay the same from one export to the next, so that a calendar
        // program can match an event with its earlier version.
        Line("UID", uidBase_ + "-" + std::string(kind) + "@lunavue");
        Line("DTSTAMP", StampValue(request_.stamp));
        long sinceEpoch = from - DayNumber({1, 1, 1970});
        // 1 January 2027 is day 20819 from 1970-01-01, so an event of that day alone gets 20819000
        // and one of five days from it 20819004. The length part stops at 999 so that it cannot
        // run into the next day's thousand, and a first day before 1970 gives 0, as a SEQUENCE may
        // not be negative.
        Line("SEQUENCE", std::to_string(sinceEpoch < 0 ? 0 : sinceEpoch * 1000 + (to - from > 999 ? 999 : to - from)));
        Line("DTSTART;VALUE=DATE", DateValue(DateOfDayNumber(from)));
        // DTEND is the first day after the event in iCalendar, hence one day more: an event of 14
        // January 2027 alone runs from 20270114 to 20270115.
        Line("DTEND;VALUE=DATE", DateValue(DateOfDayNumber(to + 1)));
        Text("SUMMARY", summary);
        Text("DESCRIPTION", description);
        Line("CLASS", "PRIVATE");
        Line("TRANSP", "TRANSPARENT");
        // The alarm belongs to the event and must be closed before END:VEVENT. Its trigger counts
        // from the event's start: 3 gives -P3D, three days before, and 0 gives PT0S, the start
        // itself. A negative number writes no alarm.
        if (remindDays >= 0) {
            Line("BEGIN", "VALARM");
            Line("ACTION", "DISPLAY");
            Text("DESCRIPTION", remindDays == 0 ? "The next cycle may start today (estimate)."
                                                : "The next cycle may start in " + Days(remindDays) + " (estimate).");
            Line("TRIGGER", remindDays == 0 ? "PT0S" : "-P" + std::to_string(remindDays) + "D");
            Line("END", "VALARM");
        }
        Line("END", "VEVENT");
        ++file_.events;
    }

    // An event with the notice as a last paragraph of its description; the two line ends before it
    // are escaped to \n\n by Text.
    void Estimate(std::string_view kind, CalendarDay first, CalendarDay last, std::string_view summary,
                  const std::string& description, int remindDays = -1) {
        Event(kind, first, last, summary, description + "\n\n" + std::string(Notice), remindDays);
    }

    // Moves the text and the count out, so it must be the last call on a Writer.
    CalendarFile Take() { return std::move(file_); }

private:
    // Held by reference: the request must outlive the Writer, as each event reads its stamp again.
    const CalendarRequest& request_;
    std::string uidBase_;
    CalendarFile file_;
};

void WriteEstimates(Writer& out, const PredictionResults& results, const NextStartRange& range, int remindDays) {
    // With a half width of 0 the range would be the same single day as the next start, so neither
    // the extra event nor the ± wording is written.
    const bool window = range.Known && range.HalfWidth > 0;
    std::string plusMinus = "\u00B1" + Days(range.HalfWidth);
    // The one estimate that is given the reminder; the others keep the default of -1 and so have
    // none.
    out.Estimate("next-start", results.NextStart, results.NextStart, "Next cycle (estimate)",
                 "Calendar method: the probable start of the next cycle, the latest tagged start plus the "
                 "average cycle length of " +
                     Decimal(results.MeanCycleLength, 2) + " days" +
                     (window ? " (90 % range " + plusMinus + ")." : "."),
                 remindDays);
    if (window)
        out.Estimate("next-start-window", range.From, range.To, "Next cycle, 90 % range (estimate)",
                     "Calendar method: the days within " + plusMinus +
                         " of the probable start of the next cycle, where nine starts in ten fall if the next "
                         "cycle varies as the complete ones have (Student's t over their lengths).");
    out.Estimate("calendar-ovulation", results.CalendarOvulationFrom, results.CalendarOvulationTo,
                 "Ovulation, calendar method (estimate)",
                 "Calendar method: the probable ovulation, 14 to 10 days before the probable start of the next "
                 "cycle.");
    out.Estimate("calendar-fertile", results.CalendarFertileFrom, results.CalendarFertileTo,
                 "Fertile phase, calendar method (estimate)",
                 "Calendar method: the potentially fertile phase, from (shortest cycle - 20) to (longest cycle - "
                 "11) days after the latest tagged start; the shortest cycle took " +
                     Days(results.ShortestCycle) + ", the longest " + Days(results.LongestCycle) + ".");
    // Without a cycle that has a temperature rise there is no average to count back by, so both
    // temperature events are left out and the calendar method's stand alone.
    if (results.ShiftCount < 1) return;
    out.Estimate("temperature-ovulation", results.TemperatureOvulationFrom, results.TemperatureOvulationTo,
                 "Ovulation, temperature method (estimate)",
                 "Temperature method: the probable ovulation, counted back from the probable start of the next "
                 "cycle by the " +
                     Decimal(results.LutealMean, 1) + " days (\u00B1" + Decimal(results.LutealSpread, 1) +
                     ") that passed on average from the temperature rise to the next start, in " +
                     std::to_string(results.ShiftCount) + (results.ShiftCount == 1 ? " cycle" : " cycles") +
                     " with a rise.");
    out.Estimate("temperature-fertile", results.TemperatureFertileFrom, results.TemperatureFertileTo,
                 "Fertile phase, temperature method (estimate)",
                 "Temperature method: the potentially fertile phase, the probable ovulation with 3 days before "
                 "and 1 day after.");
}

void WriteStart(Writer& out, const CalendarDay& start) {
    // The date is part of the kind, as in "start-20270114", which gives each start day its own
    // UID. A start moved to another day is therefore a new event, not a change to the old one.
    out.Event("start-" + DateValue(start), start, start, "Cycle start",
              "The first day of a cycle, as tagged in Lunavue's records.");
}

void WriteHistory(Writer& out, bool allStarts) {
    if (allStarts) {
        for (const CalendarDay& start : HistoryOfRecords().starts) WriteStart(out, start);
        return;
    }
    // The walk gives a day and a column of the store; MonthOf fills in the month and year that the
    // column stands for.
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        CalendarDay start;
        start.Day = day;
        MonthOf(column, start.Month, start.Year);
        WriteStart(out, start);
    });
}
}  // namespace

// Works through the text one UTF-8 character at a time and decides by its first byte. For example,
// "a,b", CRLF, "c" comes out as a\,b\nc. Empty text gives an empty value.
std::string EscapeCalendarText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    while (!text.empty()) {
        char c = text.front();
        size_t length = ReadUtf8(text).length;
        if (length == 0) {
            AppendUtf8(escaped, ReplacementCharacter);
            // Steps over one byte only, so reading resumes at the very next byte and each bad byte
            // gets its own replacement character. Left at 0, the loop would never end.
            length = 1;
        } else if (c == '\\' || c == ';' || c == ',') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\r' || c == '\n') {
            escaped += "\\n";
            // Takes both bytes of a CRLF together; otherwise one line end would come out as two.
            if (c == '\r' && text.size() > 1 && text[1] == '\n') length = 2;
        } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
            // DEL lies above the 0x20 limit and needs its own test to be left out. The other
            // control characters match no branch and are skipped by the step below.
            if (c != '\x7F') escaped.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return escaped;
}

std::string FoldedLine(std::string_view line) {
    std::string folded;
    folded.reserve(line.size() + line.size() / 24 + 2);
    // 200 ASCII octets become lines of 75, 74 and 51 octets of content, the last two after a
    // space. A line of exactly 75 is not folded.
    size_t room = LineOctets;
    while (line.size() > room) {
        // The cut moves back while the byte after it continues a character. If a two-byte ± sits
        // at offsets 74 and 75, the cut goes from 75 to 74 and the whole sign starts the next
        // line.
        size_t cut = room;
        while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(line[cut]))) --cut;
        // Only bytes that are no UTF-8 at all fill a whole line; they are cut where it ends.
        if (cut == 0) cut = room;
        folded.append(line.substr(0, cut));
        folded += LineEnd;
        folded += ' ';
        line.remove_prefix(cut);
        // The leading space counts towards the 75 octets, so a continuation has room for one less.
        room = LineOctets - 1;
    }
    folded.append(line);
    folded += LineEnd;
    return folded;
}

CalendarFile CalendarFileText(const PredictionResults& results, const CalendarRequest& request) {
    Writer out(request);
    out.Line("BEGIN", "VCALENDAR");
    out.Line("VERSION", "2.0");
    out.Line("PRODID", "-//Lunavue//Lunavue " LUNAVUE_VERSION "//EN");
    out.Line("CALSCALE", "GREGORIAN");
    WriteEstimates(out, results, CalendarNextStartRange(results), request.remindDays);
    // allStarts has an effect only together with history; alone it adds nothing.
    if (request.history) WriteHistory(out, request.allStarts);
    out.Line("END", "VCALENDAR");
    return out.Take();
}
