// The exported calendar as real readers take it: libical parses it and checks it
// against its rules, and calcurse imports it and lists its days. Both must find the
// dates that RunPrediction gave, the dates the results screen shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/next_start_range.h"
#include "analysis/processing.h"
#include "cli/commands.h"
#include "cli/export_command.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "core/walks.h"
#include "records/calendar_file.h"
#include "records/record_file.h"
#include "tests/support/calendar_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"
#include "tests/support/three_years.h"

#ifndef SAMPLES_DIR
#error "SAMPLES_DIR must name the shipped samples"
#endif

namespace {
// A run of whole days with both ends included, so a one-day event has first equal to last. The
// comparison decides in the later-export test whether an event moved.
struct Span {
    long first = 0, last = 0;  // day numbers, both days included
    bool operator==(const Span&) const = default;
};

// Spans are compared in this form so that a failed check prints dates instead of day numbers.
std::string Shown(const Span& span) {
    return IsoDate(DateOfDayNumber(span.first)) + ".." + IsoDate(DateOfDayNumber(span.last));
}

// One VEVENT as libical understood it. The alarm fields describe only the first complete alarm and
// keep their defaults when there is none, so check alarms before trusting a triggerSeconds of 0.
struct Event {
    std::string uid;
    std::string summary;
    std::string description;
    Span span;
    int sequence = -1;
    icaltimetype stamp{};
    int alarms = 0;
    int triggerSeconds = 0;  // of the first alarm
    std::string alarmText;   // of the first alarm
};

// Only day, month and year are used and the time of day is dropped. A timed event would therefore
// convert without complaint, which is why ReadWithLibical checks is_date separately.
long DayNumberOf(const icaltimetype& time) {
    return DayNumber(
        CalendarDay{static_cast<Int16>(time.day), static_cast<Int16>(time.month), static_cast<Int16>(time.year)});
}

// What libical finds: its own parse errors and restriction checks, and the properties
// every event and alarm of ours must have exactly once (libical's checks, without a
// METHOD, ask for less than the format does).
struct Reading {
    // Empty when every check passed; otherwise the findings one after another, each closed by ";
    // ". The tests compare it with "" so that a failure prints all of them.
    std::string problems;
    // Holds only events that passed the property counts. An event with a missing or doubled
    // property shows up in problems alone.
    std::vector<Event> events;
};

// Gives "" when the count is right, so that callers can simply join the results. Two SEQUENCE
// lines where one is wanted give "SEQUENCE 2 times; ", and wanted may be 0 for a property that
// must be absent.
std::string Count(icalcomponent* component, icalproperty_kind kind, const char* name, int wanted) {
    int found = icalcomponent_count_properties(component, kind);
    if (found == wanted) return "";
    return std::string(name) + " " + std::to_string(found) + " times; ";
}

// Checks from the outside in: the calendar, then each event, then each alarm. Findings are
// collected and reading goes on where it can, so one fault does not hide the next; only a wrong
// root ends it early.
Reading ReadWithLibical(const std::string& text) {
    Reading reading;
    // The root owns the whole tree and frees it on every return. The event and alarm pointers
    // below are borrowed from it, so whatever outlives this function is copied into Event.
    std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> root(icalparser_parse_string(text.c_str()),
                                                                  icalcomponent_free);
    // The parser gives null for text without a component and a different kind of root when several
    // components stand side by side; both end here.
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        reading.problems = "not one VCALENDAR";
        return reading;
    }
    std::string& problems = reading.problems;
    // libical does not stop at a line it cannot read but leaves an error property in the tree,
    // which this counts.
    if (int errors = icalcomponent_count_errors(root.get())) problems += std::to_string(errors) + " parse errors; ";
    if (!icalrestriction_check(root.get())) problems += "restrictions not met; ";
    // The restriction check can add error properties of its own, hence the second count. It
    // reports only when nothing else was found, since earlier parse errors are still in the tree
    // and would be counted twice.
    if (int errors = icalcomponent_count_errors(root.get()); errors > 0 && problems.empty())
        problems += std::to_string(errors) + " errors after the restriction check; ";
    problems += Count(root.get(), ICAL_VERSION_PROPERTY, "VERSION", 1);
    problems += Count(root.get(), ICAL_PRODID_PROPERTY, "PRODID", 1);
    problems += Count(root.get(), ICAL_CALSCALE_PROPERTY, "CALSCALE", 1);
    // A missing VERSION was already reported by the count above, so here it only has to be
    // skipped.
    if (icalproperty* version = icalcomponent_get_first_property(root.get(), ICAL_VERSION_PROPERTY))
        if (std::string(icalproperty_get_version(version)) != "2.0") problems += "VERSION not 2.0; ";
    if (icalcomponent_count_components(root.get(), ICAL_ANY_COMPONENT) !=
        icalcomponent_count_components(root.get(), ICAL_VEVENT_COMPONENT))
        problems += "a component that is no VEVENT; ";

    // libical keeps the position of such a walk inside the component being walked. The alarm loop
    // walks the event, not the root, and so does not disturb this one.
    for (icalcomponent* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
        Event read;
        const char* uid = icalcomponent_get_uid(event);
        // uid is null when the event has none, and a std::string must not be made from null. With
        // "" the event still reaches the counts, which report the missing UID.
        read.uid = uid ? uid : "";
        std::string where = "event " + read.uid + ": ";
        std::string missing;
        missing += Count(event, ICAL_UID_PROPERTY, "UID", 1);
        missing += Count(event, ICAL_DTSTAMP_PROPERTY, "DTSTAMP", 1);
        missing += Count(event, ICAL_SEQUENCE_PROPERTY, "SEQUENCE", 1);
        missing += Count(event, ICAL_DTSTART_PROPERTY, "DTSTART", 1);
        missing += Count(event, ICAL_DTEND_PROPERTY, "DTEND", 1);
        // An event may state its end or its duration but not both, and DTEND is required just
        // above.
        missing += Count(event, ICAL_DURATION_PROPERTY, "DURATION", 0);
        missing += Count(event, ICAL_SUMMARY_PROPERTY, "SUMMARY", 1);
        missing += Count(event, ICAL_DESCRIPTION_PROPERTY, "DESCRIPTION", 1);
        if (!missing.empty()) problems += where + missing;
        // The getters below return null for an absent property, which must not be assigned to a
        // std::string, so an incomplete event goes no further.
        if (!missing.empty()) continue;
        read.summary = icalcomponent_get_summary(event);
        read.description = icalcomponent_get_description(event);
        read.sequence = icalcomponent_get_sequence(event);
        read.stamp = icalcomponent_get_dtstamp(event);
        icaltimetype start = icalcomponent_get_dtstart(event), end = icalcomponent_get_dtend(event);
        if (!start.is_date || !end.is_date) problems += where + "not an all-day event; ";
        if (!icaltime_is_utc(read.stamp)) problems += where + "DTSTAMP not in UTC; ";
        // DTEND of an all-day event is the first day after it. DTSTART 20261230 with DTEND
        // 20261231 is one day, so first and last are both 30 December.
        read.span = {DayNumberOf(start), DayNumberOf(end) - 1};
        // When DTEND equals DTSTART, the subtraction above leaves last one day before first, so
        // this catches an empty event as well as a reversed one.
        if (read.span.last < read.span.first) problems += where + "DTEND not after DTSTART; ";
        for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); alarm;
             alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
            std::string alarmMissing = Count(alarm, ICAL_ACTION_PROPERTY, "ACTION", 1) +
                                       Count(alarm, ICAL_TRIGGER_PROPERTY, "TRIGGER", 1) +
                                       Count(alarm, ICAL_DESCRIPTION_PROPERTY, "DESCRIPTION", 1);
            // The continue comes before the counter, so an incomplete alarm is reported but not
            // counted in alarms.
            if (!alarmMissing.empty()) {
                problems += where + "alarm: " + alarmMissing;
                continue;
            }
            // Later alarms are counted, but their action, trigger and text are not read.
            if (++read.alarms > 1) continue;
            if (icalproperty_get_action(icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY)) !=
                ICAL_ACTION_DISPLAY)
                problems += where + "an alarm that does not display; ";
            icaltriggertype trigger =
                icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
            // Signed seconds: a trigger two days ahead of the start reads as -172800.
            read.triggerSeconds = icaldurationtype_as_int(trigger.duration);
            read.alarmText =
                icalproperty_get_description(icalcomponent_get_first_property(alarm, ICAL_DESCRIPTION_PROPERTY));
        }
        reading.events.push_back(read);
    }
    return reading;
}

// The kind of event, from its UID: "<hash>-<kind>@lunavue".
std::string KindOf(const std::string& uid) {
    // The first dash ends the hash, so the kind itself may contain dashes:
    // "ab12-next-start@lunavue" gives "next-start".
    size_t dash = uid.find('-'), at = uid.rfind("@lunavue");
    // Without the last condition, a dash standing only after the "@lunavue" would make the
    // unsigned length below wrap around.
    if (dash == std::string::npos || at == std::string::npos || at < dash) return "";
    return uid.substr(dash + 1, at - dash - 1);
}

// What one exported event must say. The description is checked only to begin with method and to
// contain Notice, not word for word.
struct Expected {
    std::string summary;
    const char* method;  // named in the description; nullptr for a recorded start
    Span span;
};

// Both days are included, so a single day is given as SpanOf(day, day).
Span SpanOf(const CalendarDay& first, const CalendarDay& last) { return {DayNumber(first), DayNumber(last)}; }

// Every event the export must hold for these results, by kind, with the dates read
// straight from the figures of P.
std::map<std::string, Expected> ExpectedEvents(const PredictionResults& results, bool history) {
    // Keyed by what KindOf extracts from a UID. The figures come partly from results and partly
    // from the global store, so call this while the store still holds the records the prediction
    // was made from.
    std::map<std::string, Expected> events;
    // The 90 % range: Student's t for one more cycle over the store's complete cycles,
    // their squared deviations pooled with one cycle's worth of a 3-day spread, in the
    // whole days below the half-width, beginning 15 days after the latest start at the
    // earliest.
    long half = 0;
    // With fewer than two cycles half stays 0 and no range is expected; this also keeps a count of
    // 0 out of the divisions.
    if (Data.CycleCount > 1) {
        // n is a double so that the divisions below are not cut to whole numbers. CycleLength is
        // counted from 1.
        double n = Data.CycleCount, mean = 0.0, squares = 0.0;
        for (Int16 k = 1; k <= Data.CycleCount; ++k) mean += Data.CycleLength[k] / n;
        for (Int16 k = 1; k <= Data.CycleCount; ++k) squares += (Data.CycleLength[k] - mean) * (Data.CycleLength[k] - mean);
        // Pooling one cycle's worth of 3 squared adds a degree of freedom to the usual n - 1, so t
        // is taken at n; its 0.95 point leaves 5 % on each side. Lengths of 26, 28 and 30 give
        // squares of 8, so 2.353 * sqrt(17 / 3) * sqrt(4 / 3) is about 6.47 and half is 6.
        half = static_cast<long>(std::floor(StudentTQuantile(0.95, Data.CycleCount) * std::sqrt((9.0 + squares) / n) *
                                            std::sqrt(1.0 + 1.0 / n)));
    }
    // Each visited start overwrites the one before, so this relies on the walk reaching the latest
    // start last.
    long latest = 0;
    ForEachTaggedStart([&](Int16 day, Int16 column) {
        CalendarDay date;
        date.Day = day;
        MonthOf(column, date.Month, date.Year);
        latest = DayNumber(date);
    });
    events["next-start"] = {"Next cycle (estimate)", "Calendar method", SpanOf(results.NextStart, results.NextStart)};
    // No range is expected when the half-width comes to less than one day. The earliest day is
    // held back: with the latest start on day 100, the estimate on day 118 and half at 6, day 112
    // becomes 115 while the end stays at 124.
    if (half > 0)
        events["next-start-window"] = {"Next cycle, 90 % range (estimate)", "Calendar method",
                                       {std::max(DayNumber(results.NextStart) - half, latest + 15),
                                        DayNumber(results.NextStart) + half}};
    events["calendar-ovulation"] = {"Ovulation, calendar method (estimate)", "Calendar method",
                                    SpanOf(results.CalendarOvulationFrom, results.CalendarOvulationTo)};
    events["calendar-fertile"] = {"Fertile phase, calendar method (estimate)", "Calendar method",
                                  SpanOf(results.CalendarFertileFrom, results.CalendarFertileTo)};
    // Without a temperature rise the two temperature events must be absent, and the comparison of
    // event counts then fails if the export writes them.
    if (results.ShiftCount > 0) {
        events["temperature-ovulation"] = {"Ovulation, temperature method (estimate)", "Temperature method",
                                           SpanOf(results.TemperatureOvulationFrom, results.TemperatureOvulationTo)};
        events["temperature-fertile"] = {"Fertile phase, temperature method (estimate)", "Temperature method",
                                         SpanOf(results.TemperatureFertileFrom, results.TemperatureFertileTo)};
    }
    if (history) {
        ForEachTaggedStart([&](Int16 day, Int16 column) {
            CalendarDay start;
            start.Day = day;
            MonthOf(column, start.Month, start.Year);
            char kind[32];
            // The date is part of the kind, as in "start-20270101", so that each recorded start
            // has its own key in the map.
            std::snprintf(kind, sizeof kind, "start-%04d%02d%02d", start.Year, start.Month, start.Day);
            events[kind] = {"Cycle start", nullptr, SpanOf(start, start)};
        });
    }
    return events;
}

// Searched for in the description as libical returns it, with folded lines joined again, so line
// breaks in the file do not split the sentence.
const char* const Notice = "It is not a method of contraception and not medical advice.";

// Binary mode keeps the file's own line ends. A file that cannot be opened gives an empty string,
// which ReadWithLibical then reports as no calendar.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The record store is global, so every test starts from an emptied one on a fixed day. Tests that
// need another day set it themselves.
class IcsReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(22, 12, 2026);
    }

    // The records each calendar is tried on: the shipped sample at the date of its last
    // month, and records whose next start has a spread but no temperature rise.
    struct Records {
        const char* name;
        bool fromSample;
        // Tells whether temperature events must appear. For the generated records it also goes to
        // TagVaryingCycles; for the sample it only states what the file is expected to yield.
        bool readings;
    };
    static constexpr Records AllRecords[] = {
        {"the shipped sample", true, true},
        {"varying cycles without readings", false, false},
        {"varying cycles with readings", false, true},
    };
    // Must return void, because ASSERT_EQ leaves the function it stands in with a plain return.
    void Load(const Records& records) {
        if (records.fromSample) {
            ASSERT_EQ(LoadRecordsFile(std::string(SAMPLES_DIR) + "/SAMPLE.DAT").outcome, LoadStatus::Loaded);
            BuildCycleLengths();
        } else {
            TagVaryingCycles(records.readings);
        }
    }

    // Runs the command inside the test process, on the same store the tests fill. The arguments
    // are those after the command's name, and the tests take 0 as success.
    int Export(std::vector<const char*> arguments) {
        return RunCommand("export", static_cast<int>(arguments.size()), arguments.data(), StoreMoment());
    }

    ScratchFolder folder_{"ics"};
};

// Compares the file with ExpectedEvents for each set of records, with and without the recorded
// starts. The counts catch a missing event, the lookup by kind catches a foreign one.
TEST_F(IcsReaderTest, LibicalFindsEveryEstimateOnTheDatesOfThePrediction) {
    for (const Records& records : AllRecords) {
        for (bool history : {false, true}) {
            SCOPED_TRACE(std::string(records.name) + (history ? ", with history" : ""));
            Load(records);
            PredictionResults results;
            ASSERT_TRUE(RunPrediction(results));
            CalendarRequest request;
            request.dataName = "cycles";
            // Year, month, day, hour, minute, second. It must come back from the file as the
            // 20261222T091500Z compared below.
            request.stamp = {2026, 12, 22, 9, 15, 0};
            request.history = history;
            CalendarFile calendar = CalendarFileText(results, request);

            Reading reading = ReadWithLibical(calendar.text);
            EXPECT_EQ(reading.problems, "");
            std::map<std::string, Expected> expected = ExpectedEvents(results, history);
            EXPECT_EQ(reading.events.size(), expected.size());
            EXPECT_EQ(calendar.events, static_cast<int>(expected.size()));
            std::set<std::string> uids;
            for (const Event& event : reading.events) {
                SCOPED_TRACE(event.uid);
                // insert reports false for a UID already seen. Calendar programs match events by
                // UID, so a repeated one could replace another event on import.
                EXPECT_TRUE(uids.insert(event.uid).second) << "a UID twice";
                auto wanted = expected.find(KindOf(event.uid));
                // Must be an ASSERT, since the lines below read through wanted.
                ASSERT_NE(wanted, expected.end()) << "an event of no expected kind";
                EXPECT_EQ(Shown(event.span), Shown(wanted->second.span));
                EXPECT_EQ(event.summary, wanted->second.summary);
                if (wanted->second.method != nullptr) {
                    EXPECT_EQ(event.description.rfind(wanted->second.method, 0), 0u) << event.description;
                    EXPECT_NE(event.description.find(Notice), std::string::npos) << event.description;
                }
                // The request asks for no reminder, so no event may carry an alarm.
                EXPECT_EQ(event.alarms, 0);
                EXPECT_EQ(icaltime_compare(event.stamp, icaltime_from_string("20261222T091500Z")), 0);
            }
            // Every estimate with a spread or a rise has its event: none is left out by
            // accident of the records.
            if (!records.fromSample) {
                EXPECT_EQ(expected.count("next-start-window"), 1u);
            }
            EXPECT_EQ(expected.count("temperature-fertile"), records.readings ? 1u : 0u);
        }
    }
}

// The checks above must catch a broken calendar: each of these faults is one a writer
// could make.
TEST_F(IcsReaderTest, TheReadersChecksCatchABrokenCalendar) {
    TagVaryingCycles(true);
    PredictionResults results;
    ASSERT_TRUE(RunPrediction(results));
    CalendarRequest request;
    request.dataName = "cycles";
    request.stamp = {2026, 12, 22, 9, 0, 0};
    // The reminder puts an alarm into the calendar, which the case without a trigger needs.
    request.remindDays = 2;
    const std::string good = CalendarFileText(results, request).text;
    // The untouched calendar has to pass first; otherwise each case below could seem caught
    // because of a problem that was there before.
    ASSERT_EQ(ReadWithLibical(good).problems, "");
    // Changes only the first occurrence. If the text to replace is gone from the export, the check
    // here says so, instead of leaving an unchanged calendar to explain the failure.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // An "X-" prefix turns a property into an extension, so its count falls to 0. The bad date
    // loses one digit: 20261230 becomes 2261230. The timed event gets a new DTEND, while the old
    // date is left behind in X-END.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"a duration beside the end", replaced("TRANSP:TRANSPARENT\r\n", "TRANSP:TRANSPARENT\r\nDURATION:P1D\r\n")},
        {"a second sequence", replaced("CLASS:PRIVATE\r\n", "CLASS:PRIVATE\r\nSEQUENCE:7\r\n")},
        {"a date that is none", replaced("DTSTART;VALUE=DATE:20", "DTSTART;VALUE=DATE:2")},
        {"no UID", replaced("UID:", "X-UID:")},
        {"no stamp", replaced("DTSTAMP:", "X-DTSTAMP:")},
        {"an alarm without its trigger", replaced("TRIGGER:", "X-TRIGGER:")},
        {"a timed event", replaced("DTEND;VALUE=DATE:", "DTEND:20270101T100000Z\r\nX-END:")},
        {"no version", replaced("VERSION:2.0\r\n", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(ReadWithLibical(c.text).problems, "");
    }
}

TEST_F(IcsReaderTest, AReminderAlarmsBeforeTheNextStartOnly) {
    TagVaryingCycles(true);
    PredictionResults results;
    ASSERT_TRUE(RunPrediction(results));
    // The three wordings of the reminder: the day itself, one day in the singular, and several
    // days.
    struct Case {
        int days;
        const char* text;
    } cases[] = {{0, "The next cycle may start today (estimate)."},
                 {1, "The next cycle may start in 1 day (estimate)."},
                 {30, "The next cycle may start in 30 days (estimate)."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        CalendarRequest request;
        request.dataName = "cycles";
        request.stamp = {2026, 12, 22, 9, 0, 0};
        request.remindDays = c.days;
        // The recorded starts are included so that the total below also shows that none of them
        // got an alarm.
        request.history = true;
        Reading reading = ReadWithLibical(CalendarFileText(results, request).text);
        EXPECT_EQ(reading.problems, "");
        int alarms = 0;
        for (const Event& event : reading.events) {
            alarms += event.alarms;
            if (KindOf(event.uid) != "next-start") continue;
            // Needed for the case of 0 days, where the expected trigger equals the default of
            // triggerSeconds; only the count shows that an alarm was read.
            EXPECT_EQ(event.alarms, 1);
            // 30 days give -2592000 seconds.
            EXPECT_EQ(event.triggerSeconds, -c.days * 86400);
            EXPECT_EQ(event.alarmText, c.text);
        }
        // Together with the single alarm on the next start, a total of 1 means that no other event
        // has one.
        EXPECT_EQ(alarms, 1);
    }
}

// Importing a later export updates the events it imported before: the UIDs stay, and
// what moved gets another SEQUENCE and a later DTSTAMP.
TEST_F(IcsReaderTest, ALaterExportKeepsTheUidsAndMarksWhatMoved) {
    TagVaryingCycles(true);
    ASSERT_TRUE(SaveRecordsFile("cycles").saved);
    ASSERT_EQ(Export({"cycles", "--ics", "cycles.ics", "--history"}), 0);
    // Read into memory now, because the second export writes to the same file name.
    Reading before = ReadWithLibical(ReadFile("cycles.ics"));

    // The next cycle began on 1 January, two days after its estimate.
    SetStoreDay(3, 1, 2027);
    ASSERT_TRUE(LoadForCommand("export", "cycles"));
    TagStart({1, 1, 2027});
    // The cycle lengths are rebuilt to take in the start just tagged before the records are saved
    // for the second export.
    BuildCycleLengths();
    ASSERT_TRUE(SaveRecordsFile("cycles").saved);
    ASSERT_EQ(Export({"cycles", "--ics", "cycles.ics", "--history"}), 0);
    Reading after = ReadWithLibical(ReadFile("cycles.ics"));

    // Events with missing properties are left out of the readings, so the comparison means
    // something only when both files are without problems.
    ASSERT_EQ(before.problems, "");
    ASSERT_EQ(after.problems, "");
    // The pointers refer into before.events, which must not change while this map is in use.
    std::map<std::string, const Event*> earlier;
    for (const Event& event : before.events) earlier[event.uid] = &event;
    int moved = 0, kept = 0;
    std::vector<std::string> added;
    for (const Event& event : after.events) {
        SCOPED_TRACE(event.uid);
        auto found = earlier.find(event.uid);
        if (found == earlier.end()) {
            added.push_back(KindOf(event.uid));
            continue;
        }
        const Event& old = *found->second;
        // Whatever remains in the map after the loop has vanished from the second export. Erasing
        // the entry leaves old valid, as it refers to the event in before and not to the map.
        earlier.erase(found);
        if (event.span == old.span) {
            ++kept;
            EXPECT_EQ(event.sequence, old.sequence);
        } else {
            ++moved;
            EXPECT_NE(event.sequence, old.sequence) << Shown(old.span) << " became " << Shown(event.span);
            // The sequence must differ for any changed span, but it is required to grow only when
            // the event now begins later.
            if (event.span.first > old.span.first) {
                EXPECT_GT(event.sequence, old.sequence);
            }
            EXPECT_GT(icaltime_compare(event.stamp, old.stamp), 0);
        }
    }
    // The message reads begin() only when the check fails, and then the map is not empty.
    EXPECT_TRUE(earlier.empty()) << earlier.size() << " events of the first export are gone, the first "
                                 << earlier.begin()->first;
    // Every estimate moved with the new start; the six recorded starts stayed.
    EXPECT_EQ(moved, 6);
    EXPECT_EQ(kept, 6);
    // The new start is an event of its own. The estimate it replaces keeps its UID and moves on to
    // the following cycle.
    EXPECT_EQ(added, std::vector<std::string>{"start-20270101"});
}

#ifdef CALCURSE_PROGRAM
// Runs a shell command; its exit status, with what it printed in output.
int RunCapturing(const std::string& command, std::string& output) {
    // Cleared first, since callers pass the same string for several commands. Error output is
    // joined in, so a failed check can show it.
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // pclose waits for the command to end. A command ended by a signal has no exit status and
    // gives -1, as does one that could not be started.
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using DayListing = std::map<std::string, std::multiset<std::string>>;

// calcurse's query lists each day as "YYYY-MM-DD:" and its events as " * SUMMARY".
DayListing ParseListing(const std::string& listing) {
    // A multiset per day, so that two events with the same summary on one day are not taken for
    // one.
    DayListing days;
    std::string day;
    size_t at = 0;
    while (at < listing.size()) {
        size_t end = listing.find('\n', at);
        // The last line may lack its line end.
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        // Ten characters of date and the colon, as in "2026-12-30:". The lines that follow belong
        // to that day until the next such line.
        if (line.size() == 11 && line[10] == ':') {
            day = line.substr(0, 10);
        } else if (line.rfind(" * ", 0) == 0) {
            days[day].insert(line.substr(3));
        } else if (!line.empty()) {
            // No date equals this key, so a line of another form makes the comparison with the
            // wanted days fail instead of being passed over.
            days["unexpected"].insert(line);
        }
    }
    return days;
}

TEST_F(IcsReaderTest, CalcurseShowsEachEventOnEachOfItsDays) {
    // Gives each set of records its own file and calcurse folder, so that events imported in an
    // earlier round do not show up in a later one.
    int round = 0;
    for (const Records& records : AllRecords) {
        SCOPED_TRACE(records.name);
        Load(records);
        PredictionResults results;
        ASSERT_TRUE(RunPrediction(results));
        CalendarRequest request;
        request.dataName = "cycles";
        request.stamp = {2026, 12, 22, 9, 0, 0};
        request.history = true;
        request.remindDays = 2;
        const std::string file = "cycles-" + std::to_string(++round) + ".ics";
        const std::string folder = "calcurse-" + std::to_string(round);
        {
            // The inner block closes the file, and so writes it out in full, before calcurse opens
            // it.
            std::ofstream out(file, std::ios::binary);
            out << CalendarFileText(results, request).text;
        }
        std::filesystem::create_directory(folder);
        std::map<std::string, Expected> expected = ExpectedEvents(results, true);

        std::string output;
        ASSERT_EQ(RunCapturing(std::string(CALCURSE_PROGRAM) + " -D " + folder + " -i " + file, output), 0) << output;
        // All-day entries count as events and not as appointments, so 0 apps is right, and 0
        // skipped means that calcurse accepted every one.
        EXPECT_NE(output.find("0 apps / " + std::to_string(expected.size()) + " events / 0 todos / 0 skipped"),
                  std::string::npos)
            << output;

        DayListing wanted;
        // 0 stands for not yet set. The query below starts a day early and runs last - first + 3
        // days: for days 100 to 110 that is 13 days, from 99 to 111.
        long first = 0, last = 0;
        for (const auto& [kind, event] : expected) {
            if (first == 0 || event.span.first < first) first = event.span.first;
            if (event.span.last > last) last = event.span.last;
            for (long day = event.span.first; day <= event.span.last; ++day)
                wanted[IsoDate(DateOfDayNumber(day))].insert(event.summary);
        }
        // A day more on each side: nothing may spill over the ends.
        ASSERT_EQ(RunCapturing(std::string(CALCURSE_PROGRAM) + " -D " + folder +
                                   " --input-datefmt 4 --output-datefmt %Y-%m-%d -Q --from " +
                                   IsoDate(DateOfDayNumber(first - 1)) + " --days " + std::to_string(last - first + 3),
                               output),
                  0)
            << output;
        DayListing shown = ParseListing(output);
        EXPECT_EQ(shown, wanted) << output;
        // Guards against a comparison that passes because both sides are nearly empty.
        EXPECT_GE(wanted.size(), 20u);
    }
}

// --all: every start of three years, the year before the window too, on its own day.
TEST_F(IcsReaderTest, CalcurseShowsEveryStartOfTheWholeHistory) {
    // Day, month, year. The records are generated back from this day, and the store is set to the
    // same one.
    const CalendarDay today = {14, 1, 2027};
    SetStoreDay(today.Day, today.Month, today.Year);
    const ThreeYears years = ThreeYearsBefore(today);
    {
        // Closed by the end of the block, before the export reads the records under the name
        // "hist".
        std::ofstream out("hist.DAT", std::ios::binary);
        out << years.text;
    }
    ASSERT_EQ(Export({"hist", "starts.ics", "--ics", "--all"}), 0);
    std::filesystem::create_directory("calcurse-all");
    std::string output;
    ASSERT_EQ(RunCapturing(std::string(CALCURSE_PROGRAM) + " -D calcurse-all -i starts.ics", output), 0) << output;

    // Relies on the starts being listed from oldest to newest; the query covers both ends.
    const long first = DayNumber(years.starts.front()), last = DayNumber(years.starts.back());
    ASSERT_EQ(RunCapturing(std::string(CALCURSE_PROGRAM) +
                               " -D calcurse-all --input-datefmt 4 --output-datefmt %Y-%m-%d -Q --from " +
                               IsoDate(DateOfDayNumber(first)) + " --days " + std::to_string(last - first + 1),
                           output),
              0)
        << output;
    std::vector<std::string> shown;
    // The listing is a map keyed by year-month-day text, so its days come in date order and can be
    // compared directly with the list of starts.
    for (const auto& [day, summaries] : ParseListing(output))
        if (summaries.count("Cycle start") > 0) shown.push_back(day);
    std::vector<std::string> wanted;
    for (const CalendarDay& start : years.starts) wanted.push_back(IsoDate(start));
    EXPECT_EQ(shown, wanted) << output;
    // Without a start this early the test would pass even if --all added nothing.
    EXPECT_LT(DayNumber(years.starts.front()), DayNumber(CalendarDay{1, 2, 2025}));  // before the window
}
#endif
}  // namespace
