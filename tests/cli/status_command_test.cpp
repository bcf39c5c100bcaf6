/*
 * Checks the one-line status text and the answer for --within against a table of situations. Each
 * row gives its estimates as ISO dates; InputOf turns them into a StatusInput, WorkOutStatus
 * derives the facts, and StatusLine and BeginsWithin both answer from those same facts. Today is
 * given in each row rather than taken from a clock. The rows cover the wording before, on and
 * after the expected day, with and without a range, and what is left out when room is short.
 */
#include "cli/status_command.h"

#include <gtest/gtest.h>

#include <string>

#include "core/dates.h"

namespace {
// EXPECT_TRUE is not fatal: a date that does not parse marks the test as failed, but the run goes
// on with whatever date then holds. Dates that may be nullptr have to be sorted out before the
// call.
CalendarDate Day(const char* iso) {
    CalendarDate date;
    EXPECT_TRUE(ParseIsoDate(iso, date)) << iso;
    return date;
}

// The estimates as the report has them, by their dates; nullptr for what is unknown.
struct Given {
    const char* today;
    const char* start;      // the latest start on or before today
    const char* nextStart;  // nullptr: too few records for an estimate
    // Both must be given whenever nextStart is, as InputOf parses them without a test of their
    // own.
    const char* calendarFertile[2];
    // Given as a pair: InputOf looks at the first alone to decide whether to parse both.
    const char* temperatureFertile[2];  // nullptr: no shift found
    // With 3 here and 18 January expected, the range runs from 15 to 21 January.
    long rangeHalfWidth = -1;           // of the 90 % range; -1: fewer than two cycles
    // With a rangeHalfWidth of 8, a 5 here is told as -5/+8; left at -1, both sides are equal and
    // told as one +- figure.
    long rangeEarly = -1;               // days it begins before the next start; -1: as rangeHalfWidth
};

// started and estimated are set independently, since a row may have a next start but no start on
// or before today, as when every start lies after today.
StatusInput InputOf(const Given& given) {
    StatusInput input;
    input.today = Day(given.today);
    input.started = given.start != nullptr;
    if (input.started) input.cycleStart = Day(given.start);
    input.estimated = given.nextStart != nullptr;
    // Without an estimate the remaining fields keep what StatusInput gave them, and the fertile
    // dates, nullptr in such rows, never reach Day.
    if (!input.estimated) return input;
    input.nextStart = Day(given.nextStart);
    input.rangeHalfWidth = given.rangeHalfWidth;
    input.rangeEarly = given.rangeEarly;
    input.calendarFertileFrom = Day(given.calendarFertile[0]);
    input.calendarFertileTo = Day(given.calendarFertile[1]);
    input.temperatureEstimated = given.temperatureFertile[0] != nullptr;
    if (input.temperatureEstimated) {
        input.temperatureFertileFrom = Day(given.temperatureFertile[0]);
        input.temperatureFertileTo = Day(given.temperatureFertile[1]);
    }
    return input;
}

// Wednesday 20 January 2027, day 12 of a cycle that began on Saturday 9 January.
TEST(StatusLine, TellsTheCycleDayTheFertilePhaseAndTheNextStart) {
    // Inside the range, days past are counted from the expected day; after it, lateness is counted
    // from the range's end. With 18 January expected and a range of 3, 22 January is late by 1
    // day, not 4. Without a range no row is called late. Either method's phase is enough for
    // potentially fertile, its first and last day included. The year is named only where it
    // differs from today's.
    struct Case {
        const char* what;
        Given given;
        const char* line;
        // The nearer of the next start and the first day of a phase that begins today or later. On
        // 20 January, a phase from 22 January and a start on 8 February give 2; a phase that began
        // on 14 January no longer counts, so the start's 19 decides. An expected day already past
        // gives 0.
        long soonest;  // the fewest DAYS for which --within succeeds; -1: none
    } cases[] = {
        {"inside the calendar method's phase",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-14", "2027-01-28"}, {nullptr, nullptr}},
         "day 12, potentially fertile, next start in 19 days (Mon 8 Feb)",
         19},
        {"the phase begins in two days",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-22", "2027-02-01"}, {nullptr, nullptr}},
         "day 12, next start in 19 days (Mon 8 Feb)",
         2},
        {"the phase begins today",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-20", "2027-01-30"}, {nullptr, nullptr}},
         "day 12, potentially fertile, next start in 19 days (Mon 8 Feb)",
         0},
        {"the phase's last day",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-10", "2027-01-20"}, {nullptr, nullptr}},
         "day 12, potentially fertile, next start in 19 days (Mon 8 Feb)",
         19},
        {"the phase ended yesterday",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-10", "2027-01-19"}, {nullptr, nullptr}},
         "day 12, next start in 19 days (Mon 8 Feb)",
         19},
        {"inside the temperature method's phase alone",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2026-12-30", "2027-01-10"}, {"2027-01-18", "2027-01-21"}},
         "day 12, potentially fertile, next start in 19 days (Mon 8 Feb)",
         19},
        {"the temperature method's phase begins first",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-25", "2027-02-01"}, {"2027-01-23", "2027-01-26"}},
         "day 12, next start in 19 days (Mon 8 Feb)",
         3},
        {"next start tomorrow",
         {"2027-01-20", "2027-01-09", "2027-01-21", {"2027-01-01", "2027-01-12"}, {nullptr, nullptr}},
         "day 12, next start in 1 day (Thu 21 Jan)",
         1},
        {"next start today",
         {"2027-01-20", "2027-01-09", "2027-01-20", {"2027-01-01", "2027-01-12"}, {nullptr, nullptr}},
         "day 12, next start expected today (Wed 20 Jan)",
         0},
        {"a day past the expected one, without a range",
         {"2027-01-20", "2027-01-09", "2027-01-19", {"2027-01-01", "2027-01-12"}, {nullptr, nullptr}},
         "day 12, 1 day past the expected day (Tue 19 Jan)",
         0},
        {"three days past, without a range",
         {"2027-01-20", "2027-01-09", "2027-01-17", {"2027-01-01", "2027-01-12"}, {nullptr, nullptr}},
         "day 12, 3 days past the expected day (Sun 17 Jan)",
         0},
        {"a day past the expected one, inside the range 15 to 21 January",
         {"2027-01-19", "2026-12-21", "2027-01-18", {"2027-01-01", "2027-01-09"}, {nullptr, nullptr}, 3},
         "day 30, 1 day past the expected day (Mon 18 Jan), inside the 90 % range",
         0},
        {"the range's last day",
         {"2027-01-21", "2026-12-21", "2027-01-18", {"2027-01-01", "2027-01-09"}, {nullptr, nullptr}, 3},
         "day 32, 3 days past the expected day (Mon 18 Jan), inside the 90 % range",
         0},
        {"the day after the range: late",
         {"2027-01-22", "2026-12-21", "2027-01-18", {"2027-01-01", "2027-01-09"}, {nullptr, nullptr}, 3},
         "day 33, late by 1 day (expected Mon 18 Jan, 90 % range to Thu 21 Jan)",
         0},
        {"past the expected day, inside a range the line has little room for",
         {"2027-01-20", "2026-09-01", "2027-01-08", {"2027-01-14", "2027-01-28"}, {nullptr, nullptr}, 20},
         "day 142, potentially fertile, 12 days past expected, in the 90 % range",
         0},
        {"late for long, the range's end left out",
         {"2027-01-20", "2025-02-01", "2025-03-01", {"2025-02-07", "2025-02-20"}, {"2025-02-01", "2027-12-31"}, 10},
         "day 719, potentially fertile, late by 680 days (expected Sat 1 Mar 2025)",
         0},
        {"the start's own day",
         {"2027-01-09", "2027-01-09", "2027-02-08", {"2027-01-14", "2027-01-28"}, {nullptr, nullptr}},
         "day 1, next start in 30 days (Mon 8 Feb)",
         5},
        {"a next start in the coming year",
         {"2026-12-24", "2026-12-18", "2027-01-02", {"2026-12-01", "2026-12-10"}, {nullptr, nullptr}},
         "day 7, next start in 9 days (Sat 2 Jan 2027)",
         9},
        {"one start, no complete cycle",
         {"2027-01-20", "2027-01-16", nullptr, {nullptr, nullptr}, {nullptr, nullptr}},
         "day 5; too few records for an estimate (two starts needed)",
         -1},
        {"no start at all",
         {"2027-01-20", nullptr, nullptr, {nullptr, nullptr}, {nullptr, nullptr}},
         "no cycle start recorded; too few records for an estimate (two starts needed)",
         -1},
        {"every start after today",
         {"2027-01-20", nullptr, "2027-02-08", {"2027-01-14", "2027-01-28"}, {nullptr, nullptr}},
         "no cycle start recorded, potentially fertile, next start in 19 days (Mon 8 Feb)",
         19},
        {"with its 90 % range",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-14", "2027-01-28"}, {nullptr, nullptr}, 5},
         "day 12, potentially fertile, next start in 19 days (Mon 8 Feb, 90 % +-5)",
         19},
        {"the range of a start expected today",
         {"2027-01-20", "2027-01-09", "2027-01-20", {"2027-01-01", "2027-01-12"}, {nullptr, nullptr}, 0},
         "day 12, next start expected today (Wed 20 Jan, 90 % +-0)",
         0},
        {"a start past its expected day has no range of its own",
         {"2027-01-20", "2027-01-09", "2027-01-17", {"2027-01-01", "2027-01-12"}, {nullptr, nullptr}, 4},
         "day 12, 3 days past the expected day (Sun 17 Jan), inside the 90 % range",
         0},
        {"a range that begins nearer the next start than it ends",
         {"2027-01-20", "2027-01-09", "2027-02-08", {"2027-01-14", "2027-01-28"}, {nullptr, nullptr}, 8, 5},
         "day 12, potentially fertile, next start in 19 days (Mon 8 Feb, 90 % -5/+8)",
         19},
        {"a range the line has no room for",
         {"2027-01-20", "2026-09-01", "2028-01-12", {"2027-01-14", "2027-01-28"}, {nullptr, nullptr}, 123},
         "day 142, potentially fertile, next start in 357 days (Wed 12 Jan 2028)",
         357},
        {"the longest figures the records allow",
         {"2027-01-20", "2025-02-01", "2025-03-01", {"2025-02-07", "2025-02-20"}, {"2025-02-01", "2027-12-31"}},
         "day 719, potentially fertile, 690 days past the expected day (Sat 1 Mar 2025)",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StatusInput input = InputOf(c.given);
        const StatusFacts facts = WorkOutStatus(input);
        const std::string line = StatusLine(facts, input.today);
        EXPECT_EQ(line, c.line);
        // The expected lines are plain ASCII, so the bytes that size counts are also the
        // characters shown. As the text must equal the row's, this holds the table itself to the
        // limit too.
        EXPECT_LE(line.size(), LongestStatusLine);
        if (c.soonest < 0) {
            // 999 is beyond the largest figure in the table, 357, so false here means that there
            // is nothing to wait for, not that it is too far off.
            EXPECT_FALSE(BeginsWithin(facts, 999));
        } else {
            EXPECT_TRUE(BeginsWithin(facts, c.soonest));
            if (c.soonest > 0) {
                // Success at 19 with failure at 18 pins the exact day. For 0 there is no smaller
                // number of days to try.
                EXPECT_FALSE(BeginsWithin(facts, c.soonest - 1));
            }
        }
    }
}
}  // namespace
