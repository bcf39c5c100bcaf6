/*
 * Checks the cycle report in two ways. The ReportTest cases write a known history straight into
 * the global Data store, gather a Report from it, and compare its text and its parsed JSON with
 * figures worked out beforehand. The two free-standing tests run whole commands on files in a
 * scratch folder, at a moment they pass in. In the fixture the order matters: RecordWorkedExample
 * fills the store first, then Gather reads it into one shared Report, which the next Gather
 * overwrites. Text or JSON needed after that has to be taken before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/cycle_lengths.h"
#include "cli/commands.h"
#include "cli/report_command.h"
#include "core/dates.h"
#include "core/month_window.h"
#include "core/store.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_reader.h"
#include "tests/support/locale_text.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// What RecordWorkedExample writes between the starts. None writes no reading and leaves
// HaveTemperatures alone; Flat gives 36.4 on each day; RisingAfterDay13 gives 36.4 up to day 13
// after the start and 36.7 from day 14. Flat therefore has readings but no shift, which the report
// words differently from having no readings.
enum class Readings { None, Flat, RisingAfterDay13 };

// The worked example of the results table: starts on 19 October 2023 and after 27, 29,
// 31, 26 and 30 days, today Friday 15 March 2024 unless another day is given.
void RecordWorkedExample(Readings readings, std::vector<int> lengths = {27, 29, 31, 26, 30},
                         CalendarDay today = {15, 3, 2024}) {
    // The day comes first because ColumnOf places a month by the window that belongs to the
    // store's day; tags written under another day would land in other columns. Clearing next lets
    // one test record several histories in turn without traces of the one before.
    SetStoreDay(today.Day, today.Month, today.Year);
    ClearData();
    CalendarDay start;
    start.Day = 19;
    start.Month = 10;
    start.Year = 2023;
    // Returns a reference so that the callers can assign through it; the spelled-out return type
    // matters, since a plain auto return would hand back a copy.
    auto cell = [](const CalendarDay& date) -> double& {
        return Data.Temperature(date.Day, ColumnOf(date.Month, date.Year));
    };
    // A start takes two entries: the flag in CycleStart and StartDayMark in the temperature cell
    // of the same day.
    auto tag = [&](const CalendarDay& date) {
        Data.CycleStart(date.Day, ColumnOf(date.Month, date.Year)) = 1;
        cell(date) = StartDayMark;
    };
    tag(start);
    // Each length closes the cycle begun at start and tags the next one, so n lengths give n + 1
    // starts. The last start stays open, without readings after it: 10 March 2024 for the default
    // lengths.
    for (int length : lengths) {
        if (readings != Readings::None) {
            // Counts from 1 and stops before length, so the marks in the cells of both starts are
            // not overwritten by a reading.
            for (int n = 1; n < length; ++n)
                cell(AddDays(start, n)) = readings == Readings::RisingAfterDay13 && n > 13 ? 36.7 : 36.4;
            // Set inside the loop, so an empty list of lengths leaves it unset whatever readings
            // were asked for.
            Data.HaveTemperatures = true;
        }
        start = AddDays(start, length);
        tag(start);
    }
    Data.HaveCycleData = true;
    // Has to follow the last tag: it works out the lengths from the starts in the store, and the
    // report counts those.
    BuildCycleLengths();
}

// Fixture for reports gathered directly from the store, without a file or a command line. SetUp
// resets the store before each test, but report_ is static and keeps what the last Gather put
// there.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override { ResetStore(); }

    // Reads whatever the store holds now, so the records must be in place before the call. The
    // reference is to report_ itself: two results held side by side are the same object and both
    // show the later report. The name only labels the report; no file is opened for it in these
    // tests.
    const Report& Gather(std::string_view name = "cycles") {
        GatherReport(name, report_);
        return report_;
    }
    // Goes through the text form and back, so each use also proves that ReportJson writes
    // something ParseJson accepts. The check is an EXPECT because a fatal assertion cannot be used
    // in a function that returns a value; after a failure the tests go on with whatever was
    // parsed.
    JsonValue Json(const Report& report) {
        JsonValue value;
        std::string error;
        std::string text = ReportJson(report);
        EXPECT_TRUE(ParseJson(text, value, error)) << error << "\n" << text;
        return value;
    }

    static Report report_;
};
Report ReportTest::report_;

// Worked by hand. The table of P shows 28.60 days, btw 3/25 & 3/29, 4/8 +- 2 days and
// btw 3/16 & 3/30 for the calendar method and btw 3/21 & 3/25, btw 3/18 & 3/26 for the
// temperature method (luteal lengths 14, 16, 18, 13, 17: mean 15.6, spread 1.52). The
// look back judges the starts of 9 February (from 27, 29, 31: 14 January + 29 days, 3
// days late) and 10 March (from those and 26: mean 28.25, 9 February + 28, 2 days
// early); the shifts on day 13 come before both windows (days 15 to 19, and 14 to 18).
TEST_F(ReportTest, TheTextOfTheWorkedExample) {
    // The report is compared as one string, so a change to any heading, column or blank line shows
    // up here. Expected text with a plus-minus sign goes through InTheLocale before it is
    // compared.
    RecordWorkedExample(Readings::RisingAfterDay13);
    EXPECT_EQ(ReportText(Gather()),
              InTheLocale(
              "Lunavue report on cycles, Friday 15 March 2024\n"
              "\n"
              "The estimates are arithmetic on your own past cycles. They are not a method\n"
              "of contraception and not medical advice.\n"
              "\n"
              "Cycles\n"
              "  Complete cycles                     5\n"
              "  Mean length                         28.60 days\n"
              "  Shortest                            26 days\n"
              "  Longest                             31 days\n"
              "  Spread of the average               \u00b1 2 days\n"
              "\n"
              "Calendar method\n"
              "  Average length of menstrual cycle   28.60 days\n"
              "  Probable day of ovulation           Monday 25 March 2024\n"
              "                                   to Friday 29 March 2024\n"
              "  Probable beginning of next cycle    Monday 8 April 2024 \u00b1 2 days\n"
              "  90 % range                          Wednesday 3 April 2024\n"
              "                                   to Saturday 13 April 2024\n"
              "  Potentially fertile phase           Saturday 16 March 2024\n"
              "                                   to Saturday 30 March 2024\n"
              "\n"
              "Temperature method\n"
              "  Cycles with a temperature shift     5 of 5\n"
              "  Mean luteal length                  15.60 days \u00b1 1.52 days\n"
              "  Average length of menstrual cycle   -\n"
              "  Probable day of ovulation           Thursday 21 March 2024\n"
              "                                   to Monday 25 March 2024\n"
              "  Probable beginning of next cycle    -\n"
              "  Potentially fertile phase           Monday 18 March 2024\n"
              "                                   to Tuesday 26 March 2024\n"
              "\n"
              "Look back: the calendar method on the day before each of your starts\n"
              "  Starts judged                       2 (each after at least 3 complete cycles)\n"
              "  Foretold to the day                 0 of 2\n"
              "  Within 1 day                        0 of 2\n"
              "  Within 2 days                       1 of 2\n"
              "  Within 3 days                       2 of 2\n"
              "  Inside the 90 % range               2 of 2\n"
              "  Mean absolute error                 2.50 days\n"
              "  Shift inside the ovulation window   0 of 2 cycles with a temperature shift\n"
              "\n"
              "  Tagged start                Foretold                    Error  Shift\n"
              "  Friday 9 February 2024      Monday 12 February 2024        +3  outside\n"
              "  Sunday 10 March 2024        Friday 8 March 2024            -2  outside\n"
              "  (Error: foretold minus tagged, in days. Shift: whether the cycle's recognised\n"
              "  temperature shift fell inside the ovulation window foretold for it.)\n"));
}

// The same records as in the text test, so the two forms can be held against each other.
// numberText checks the digits as written, such as the trailing zero of 28.60; number checks only
// the value.
TEST_F(ReportTest, TheJsonOfTheWorkedExample) {
    RecordWorkedExample(Readings::RisingAfterDay13);
    JsonValue json = Json(Gather());
    // Compares the whole list in order, so a member that is added, dropped or moved fails here,
    // not just one that is renamed.
    EXPECT_EQ(json.Names(),
              (std::vector<std::string>{"format_version", "file", "today", "notice", "enough_data", "overdue_days",
                                        "late_days", "cycles", "calendar_method", "temperature_method", "look_back"}));
    EXPECT_EQ(json["format_version"].numberText, "1");
    EXPECT_EQ(json["overdue_days"].numberText, "0");
    EXPECT_EQ(json["late_days"].numberText, "0");
    EXPECT_EQ(json["file"].text, "cycles");
    EXPECT_EQ(json["today"].text, "2024-03-15");
    EXPECT_NE(json["notice"].text.find("not a method of contraception"), std::string::npos);
    EXPECT_TRUE(json["enough_data"].boolean);

    const JsonValue& cycles = json["cycles"];
    EXPECT_EQ(cycles["count"].numberText, "5");
    EXPECT_EQ(cycles["mean_length_days"].numberText, "28.60");
    EXPECT_EQ(cycles["shortest_days"].numberText, "26");
    EXPECT_EQ(cycles["longest_days"].numberText, "31");
    EXPECT_EQ(cycles["spread_days"].numberText, "2");
    std::vector<std::string> cycleStarts;
    for (const JsonValue& start : cycles["starts"].items) cycleStarts.push_back(start.text);
    // Six starts for five lengths: the last, 10 March, opens the cycle still running, which the
    // count of 5 leaves out.
    EXPECT_EQ(cycleStarts, (std::vector<std::string>{"2023-10-19", "2023-11-15", "2023-12-14", "2024-01-14", "2024-02-09",
                                                "2024-03-10"}));
    std::vector<std::string> lengths;
    for (const JsonValue& length : cycles["lengths"].items) lengths.push_back(length.numberText);
    EXPECT_EQ(lengths, (std::vector<std::string>{"27", "29", "31", "26", "30"}));
    EXPECT_TRUE(cycles["longer_than_40"].items.empty());
    EXPECT_TRUE(cycles["shorter_than_15"].items.empty());

    const JsonValue& calendar = json["calendar_method"];
    // The dates below are counted from the last start, 10 March. The mean of 28.6 rounds to 29
    // days, which gives 8 April; the ovulation window is days 15 to 19 after the start, 25 to 29
    // March, and the fertile phase days 6 to 20, 16 to 30 March.
    EXPECT_EQ(calendar["average_cycle_length_days"].number, 28.6);
    EXPECT_EQ(calendar["ovulation"]["from"].text, "2024-03-25");
    EXPECT_EQ(calendar["ovulation"]["to"].text, "2024-03-29");
    EXPECT_EQ(calendar["next_cycle_start"].text, "2024-04-08");
    EXPECT_EQ(calendar["next_cycle_start_spread_days"].number, 2);
    // 27, 29, 31, 26 and 30 days: t(0.95, 4) 2.132 x s 2.074 x 1.095 = 4.84, so 5 days either side.
    EXPECT_EQ(calendar["next_cycle_start_range"]["from"].text, "2024-04-03");
    EXPECT_EQ(calendar["next_cycle_start_range"]["to"].text, "2024-04-13");
    EXPECT_EQ(calendar["next_cycle_start_range"]["coverage"].numberText, "0.9");
    EXPECT_EQ(calendar["fertile_phase"]["from"].text, "2024-03-16");
    EXPECT_EQ(calendar["fertile_phase"]["to"].text, "2024-03-30");

    const JsonValue& temperature = json["temperature_method"];
    EXPECT_EQ(temperature["status"].text, "estimated");
    EXPECT_TRUE(temperature["have_temperatures"].boolean);
    EXPECT_EQ(temperature["cycles_with_shift"].number, 5);
    EXPECT_EQ(temperature["luteal_mean_days"].numberText, "15.60");
    EXPECT_EQ(temperature["luteal_spread_days"].numberText, "1.52");
    // Although the status is "estimated", this method gives no cycle length and no next start of
    // its own. Both stay as null members here, where the text prints a dash.
    EXPECT_TRUE(temperature["average_cycle_length_days"].IsNull());
    EXPECT_TRUE(temperature["next_cycle_start"].IsNull());
    // Days 11 to 15 after 10 March, two either side of day 13, the last low day of the recorded
    // cycles.
    EXPECT_EQ(temperature["ovulation"]["from"].text, "2024-03-21");
    EXPECT_EQ(temperature["ovulation"]["to"].text, "2024-03-25");
    EXPECT_EQ(temperature["fertile_phase"]["from"].text, "2024-03-18");
    EXPECT_EQ(temperature["fertile_phase"]["to"].text, "2024-03-26");

    const JsonValue& past = json["look_back"];
    EXPECT_EQ(past["cycles_needed"].number, 3);
    EXPECT_TRUE(past["enough_cycles"].boolean);
    EXPECT_EQ(past["starts_judged"].number, 2);
    EXPECT_EQ(past["within_0_days"].number, 0);
    EXPECT_EQ(past["within_1_days"].number, 0);
    EXPECT_EQ(past["within_2_days"].number, 1);
    EXPECT_EQ(past["within_3_days"].number, 2);
    // 9 February in 12 February +- 7 (27, 29, 31), 10 March in 8 March +- 6 (and 26).
    EXPECT_EQ(past["within_range"].number, 2);
    EXPECT_EQ(past["mean_absolute_error_days"].numberText, "2.50");
    EXPECT_EQ(past["cycles_with_shift"].number, 2);
    EXPECT_EQ(past["shifts_in_ovulation_window"].number, 0);
    const std::vector<JsonValue>& starts = past["starts"].items;
    // Fatal, since the loop below indexes expected by the position in starts and the table has two
    // rows.
    ASSERT_EQ(starts.size(), 2u);
    struct Expected {
        const char *tagged, *cycle, *predicted, *from, *to, *shift, *rangeFrom, *rangeTo;
        int cyclesBefore, error;
    } expected[] = {
        // From 27, 29, 31: (9 + 8) / 3 pooled, t(0.95, 3) 2.353 x 2.380 x 1.155 = 6.47, so 6 days.
        {"2024-02-09", "2024-01-14", "2024-02-12", "2024-01-29", "2024-02-02", "2024-01-27", "2024-02-06",
         "2024-02-18", 3, 3},
        // And 26: (9 + 14.75) / 4, t(0.95, 4) 2.132 x 2.437 x 1.118 = 5.81, so 5 days.
        {"2024-03-10", "2024-02-09", "2024-03-08", "2024-02-23", "2024-02-27", "2024-02-22", "2024-03-03",
         "2024-03-13", 4, -2},
    };
    // Both rows follow from the cycle start. For the first, 14 January + 29 days is 12 February, 3
    // days after the tagged 9 February; the window is days 15 to 19, 29 January to 2 February, and
    // the shift is day 13, 27 January. For the second, 9 February + 28 days is 8 March, as 2024
    // has a 29 February.
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(expected[i].tagged);
        const JsonValue& start = starts[i];
        EXPECT_EQ(start.Names(), (std::vector<std::string>{"tagged_start", "cycle_start", "cycles_before",
                                                           "predicted_start", "error_days", "ovulation_window",
                                                           "shift_ovulation_day", "shift_in_window", "range",
                                                           "in_range"}));
        EXPECT_EQ(start["tagged_start"].text, expected[i].tagged);
        EXPECT_EQ(start["cycle_start"].text, expected[i].cycle);
        EXPECT_EQ(start["cycles_before"].number, expected[i].cyclesBefore);
        EXPECT_EQ(start["predicted_start"].text, expected[i].predicted);
        EXPECT_EQ(start["error_days"].number, expected[i].error);
        EXPECT_EQ(start["ovulation_window"]["from"].text, expected[i].from);
        EXPECT_EQ(start["ovulation_window"]["to"].text, expected[i].to);
        EXPECT_EQ(start["shift_ovulation_day"].text, expected[i].shift);
        // The kind is checked as well because null has a meaning of its own here: no shift was
        // recognised in that cycle. False says there was one and it missed the window.
        EXPECT_EQ(start["shift_in_window"].kind, JsonValue::Kind::Boolean);
        EXPECT_FALSE(start["shift_in_window"].boolean);
        EXPECT_EQ(start["range"]["from"].text, expected[i].rangeFrom);
        EXPECT_EQ(start["range"]["to"].text, expected[i].rangeTo);
        // 9 February lies in 6 to 18 February, and 10 March in 3 to 13 March.
        EXPECT_TRUE(start["in_range"].boolean);
    }
}

// The worked example expects its next start on Monday 8 April 2024, with a 90 % range
// of 3 to 13 April: on that day and before it the start is awaited, from the day after
// it the days past it are counted, and from the day after the range's last it is late.
TEST_F(ReportTest, AStartPastItsExpectedDayIsLateOnlyAfterItsRange) {
    // overdue counts the days after 8 April and late those after 13 April, neither going below
    // zero: on 14 April they are 6 and 1, on 20 April 12 and 7. The sentence uses overdue while
    // the range lasts and late once it has ended, so its number drops from 5 to 1 overnight.
    struct Case {
        CalendarDay today;
        long overdue, late;
        const char* line;  // in the calendar method's lines; nullptr for none
    } cases[] = {
        {{7, 4, 2024}, 0, 0, nullptr},
        {{8, 4, 2024}, 0, 0, nullptr},
        {{9, 4, 2024}, 1, 0,
         "  The next start is 1 day past the expected day, Monday 8 April 2024, inside the 90 % range to Saturday 13 "
         "April 2024\n"},
        {{13, 4, 2024}, 5, 0,
         "  The next start is 5 days past the expected day, Monday 8 April 2024, inside the 90 % range to Saturday "
         "13 April 2024\n"},
        {{14, 4, 2024}, 6, 1,
         "  The next start is late by 1 day: its 90 % range ended Saturday 13 April 2024 (expected Monday 8 April "
         "2024)\n"},
        {{20, 4, 2024}, 12, 7,
         "  The next start is late by 7 days: its 90 % range ended Saturday 13 April 2024 (expected Monday 8 April "
         "2024)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IsoDate(c.today));
        // Only today moves between the rows. The last start stays 10 March, so the expected day
        // and its range are the same in each.
        RecordWorkedExample(Readings::None, {27, 29, 31, 26, 30}, c.today);
        const Report& report = Gather();
        const std::string text = ReportText(report);
        // The null row needs its own branch: a null pointer must not be joined to a std::string.
        // It looks for the opening words that both kinds of sentence share.
        if (c.line == nullptr) {
            EXPECT_EQ(text.find("The next start is"), std::string::npos) << text;
        } else {
            // Last among the calendar method's answers.
            EXPECT_NE(text.find(std::string("to Saturday 30 March 2024\n") + c.line + "\nTemperature method\n"),
                      std::string::npos)
                << text;
        }
        EXPECT_EQ(Json(report)["overdue_days"].number, c.overdue);
        EXPECT_EQ(Json(report)["late_days"].number, c.late);
    }
}

// A cycle longer than the calendar takes comes only from a file or an import; it is in
// the average, and the report names it.
TEST_F(ReportTest, CyclesLongerThanFortyDaysAreNamed) {
    // The starts fall on 16 November, 31 December, 24 August and 23 September, so today has to be
    // later than the usual 15 March. The median of 28, 30, 45 and 237 is 37.5, shown as 38: 45 is
    // 7 above it and stays, 237 is far beyond it.
    RecordWorkedExample(Readings::None, {28, 45, 237, 30}, {1, 10, 2024});
    const Report& report = Gather();
    const std::string text = ReportText(report);
    // 45 days is within ten of her median of 38 and counts; 237 is left out, so the
    // figures are those of 28, 45 and 30 days.
    EXPECT_NE(text.find(InTheLocale("  Complete cycles                     4\n"
                                    "  Counted in the estimates            3 (P's results table counts all 4)\n"
                                    "  Mean length                         34.33 days\n")),
              std::string::npos)
        << text;
    // The lines must follow each other directly, up to the next heading, so no other cycle can be
    // named between them. The year is written once when both dates share it, and twice for the
    // cycle that runs into 2024.
    EXPECT_NE(text.find(InTheLocale("  Spread of the average               \u00b1 9 days\n"
                                    "  A cycle of 45 days, from 16 November to 31 December 2023, is in the average\n"
                                    "  Left out: a cycle of 237 days, from 31 December 2023 to 24 August 2024\n"
                                    "    (far above your usual 38 days)\n"
                                    "\nCalendar method\n")),
              std::string::npos)
        << text;
    JsonValue json = Json(report);
    // A reference into json, which therefore has to stay in place, and not be assigned anew, while
    // the list is in use.
    const std::vector<JsonValue>& long_ = json["cycles"]["longer_than_40"].items;
    ASSERT_EQ(long_.size(), 1u);
    EXPECT_EQ(long_[0]["from"].text, "2023-11-16");
    EXPECT_EQ(long_[0]["to"].text, "2023-12-31");
    EXPECT_EQ(long_[0]["days"].number, 45);
    EXPECT_EQ(json["cycles"]["counted"].number, 3);
    const std::vector<JsonValue>& out = json["cycles"]["left_out"].items;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["from"].text, "2023-12-31");
    EXPECT_EQ(out[0]["to"].text, "2024-08-24");
    EXPECT_EQ(out[0]["days"].number, 237);
    EXPECT_FALSE(out[0]["marked"].boolean);
    EXPECT_EQ(out[0]["reason"].text, "far above your usual 38 days");
    // The mean is 34.333... but the report gives two decimals, 34.33; half a hundredth allows for
    // that rounding.
    EXPECT_NEAR(json["calendar_method"]["average_cycle_length_days"].number, 103.0 / 3, 0.005);

    // Forty days is no such cycle.
    RecordWorkedExample(Readings::None, {28, 40, 30});
    // This overwrites what report refers to above; text and json are separate objects and keep the
    // earlier figures.
    const Report& plain = Gather();
    EXPECT_EQ(ReportText(plain).find("is in the average"), std::string::npos);
    EXPECT_TRUE(Json(plain)["cycles"]["longer_than_40"].items.empty());
}

// A cycle shorter than a tag makes (an import that took spotting for a start) is named
// as well, in the text and in its own list of the JSON; 15 days is no such cycle.
TEST_F(ReportTest, CyclesShorterThanFifteenDaysAreNamed) {
    // 14 and 15 sit on either side of the limit, so the pair shows that 15 itself is not named.
    // The starts run to 11 February 2024, before the usual today.
    RecordWorkedExample(Readings::None, {28, 10, 18, 14, 15, 30});
    const Report& report = Gather();
    const std::string text = ReportText(report);
    EXPECT_NE(text.find("  Longest                             30 days\n"),
              std::string::npos) << text;
    // Both sentences and the next heading are matched as one piece, which rules out a line for the
    // 15 or 18 day cycle. With both dates in one month, the month and year are written only once.
    EXPECT_NE(text.find("  A cycle of 10 days, from 16 to 26 November 2023, is shorter than 15 days and is in the "
                        "average\n"
                        "  A cycle of 14 days, from 14 to 28 December 2023, is shorter than 15 days and is in the "
                        "average\n"
                        "\nCalendar method\n"),
              std::string::npos)
        << text;
    JsonValue json = Json(report);
    EXPECT_TRUE(json["cycles"]["longer_than_40"].items.empty());
    const std::vector<JsonValue>& short_ = json["cycles"]["shorter_than_15"].items;
    ASSERT_EQ(short_.size(), 2u);
    EXPECT_EQ(short_[0]["from"].text, "2023-11-16");
    EXPECT_EQ(short_[0]["to"].text, "2023-11-26");
    EXPECT_EQ(short_[0]["days"].number, 10);
    EXPECT_EQ(short_[1]["from"].text, "2023-12-14");
    EXPECT_EQ(short_[1]["to"].text, "2023-12-28");
    EXPECT_EQ(short_[1]["days"].number, 14);
}

// Where the temperature method has nothing to say, the text says why and the JSON has
// null answers, with the same members.
TEST_F(ReportTest, TheTemperatureMethodWithoutAnEstimate) {
    // The two ways to have no estimate: no readings at all, or readings without a rise. The text
    // puts the reason where the dates would be, and the JSON carries it in status.
    struct Case {
        Readings readings;
        const char* said;
        const char* status;
        bool haveTemperatures;
    } cases[] = {
        {Readings::None, "no temperatures", "no_temperatures", false},
        {Readings::Flat, "no temperature shift found", "no_temperature_shift", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RecordWorkedExample(c.readings);
        const Report& report = Gather();
        std::string text = ReportText(report);
        EXPECT_NE(text.find("  Probable day of ovulation           " + std::string(c.said) + "\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("  Potentially fertile phase           " + std::string(c.said) + "\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("  Mean luteal length                  -\n"), std::string::npos) << text;
        // The calendar method is unchanged by it.
        EXPECT_NE(text.find(InTheLocale("  Probable beginning of next cycle    Monday 8 April 2024 \u00b1 2 days\n")),
                  std::string::npos);

        JsonValue json = Json(report);
        const JsonValue& temperature = json["temperature_method"];
        EXPECT_EQ(temperature["status"].text, c.status);
        EXPECT_EQ(temperature["have_temperatures"].boolean, c.haveTemperatures);
        // Null without readings, since nothing could be looked for; with flat readings it is not
        // null. The look back's own count, checked below, is 0 in both cases.
        EXPECT_EQ(temperature["cycles_with_shift"].IsNull(), !c.haveTemperatures);
        for (const char* answer : {"luteal_mean_days", "luteal_spread_days", "ovulation", "fertile_phase"})
            EXPECT_TRUE(temperature[answer].IsNull()) << answer;
        EXPECT_EQ(json["calendar_method"]["next_cycle_start"].text, "2024-04-08");
        EXPECT_EQ(json["look_back"]["cycles_with_shift"].number, 0);
        // Relies on the five recorded cycles giving judged starts; with three or fewer the list
        // would be empty and have no first item.
        EXPECT_TRUE(json["look_back"]["starts"].items[0]["shift_ovulation_day"].IsNull());
        EXPECT_TRUE(json["look_back"]["starts"].items[0]["shift_in_window"].IsNull());
    }
}

// Too little to process, or to look back on: the JSON keeps its members and says so.
TEST_F(ReportTest, TooFewCycles) {
    // One tagged start and no complete cycle. The readings asked for have no effect, as they are
    // written only between two starts.
    RecordWorkedExample(Readings::RisingAfterDay13, {});
    JsonValue json = Json(Gather());
    // Checks the kind too, so that a null cannot pass for false.
    EXPECT_EQ(json["enough_data"].kind, JsonValue::Kind::Boolean);
    EXPECT_FALSE(json["enough_data"].boolean);
    EXPECT_EQ(json["cycles"]["count"].number, 0);
    for (const char* figure : {"mean_length_days", "shortest_days", "longest_days", "spread_days"})
        EXPECT_TRUE(json["cycles"][figure].IsNull()) << figure;
    for (const char* answer : {"average_cycle_length_days", "ovulation", "next_cycle_start", "fertile_phase"}) {
        EXPECT_TRUE(json["calendar_method"][answer].IsNull()) << answer;
        EXPECT_TRUE(json["temperature_method"][answer].IsNull()) << answer;
    }
    EXPECT_EQ(json["temperature_method"]["status"].text, "not_enough_data");
    EXPECT_FALSE(json["look_back"]["enough_cycles"].boolean);
    EXPECT_TRUE(json["look_back"]["mean_absolute_error_days"].IsNull());
    EXPECT_TRUE(json["look_back"]["starts"].items.empty());
    // report_ still holds the report that Gather filled for the JSON above, so text and JSON are
    // checked on the same one.
    EXPECT_NE(ReportText(report_).find("\nNot enough data has been entered to process!\n"), std::string::npos);

    // Three cycles are processed but too few to look back on.
    RecordWorkedExample(Readings::RisingAfterDay13, {27, 29, 31});
    // A start is judged only if three complete cycles come before the one it ends, so the first
    // needs four lengths. Three are enough for an estimate, though, and EnoughData is true while
    // Past.Starts is empty.
    const Report& report = Gather();
    ASSERT_TRUE(report.EnoughData);
    EXPECT_TRUE(report.Past.Starts.empty());
    std::string text = ReportText(report);
    EXPECT_NE(text.find("  Too few cycles to judge."), std::string::npos) << text;
    json = Json(report);
    EXPECT_FALSE(json["look_back"]["enough_cycles"].boolean);
    EXPECT_EQ(json["look_back"]["starts_judged"].number, 0);
    EXPECT_TRUE(json["look_back"]["mean_absolute_error_days"].IsNull());
    // With nothing judged the counts are 0, while the mean error, which would have nothing to
    // divide by, is null.
    EXPECT_EQ(json["look_back"]["within_range"].number, 0);

    // One cycle has a next start but no spread to give it a range.
    RecordWorkedExample(Readings::None, {27});
    // report above now shows this single-cycle report as well, since both names refer to report_.
    const Report& single = Gather();
    ASSERT_TRUE(single.EnoughData);
    EXPECT_NE(ReportText(single).find("\n  90 % range                          none: it needs two complete cycles\n"),
              std::string::npos)
        << ReportText(single);
    json = Json(single);
    // 15 November + 27 days. The date stays where the arithmetic puts it, although today, 15 March
    // 2024, is long past it.
    EXPECT_EQ(json["calendar_method"]["next_cycle_start"].text, "2023-12-12");
    EXPECT_TRUE(json["calendar_method"]["next_cycle_start_range"].IsNull());
}

// The name mixes a lone byte E9, which is not valid UTF-8, quotes, a backslash, an ESC sequence, a
// proper two-byte character and the two-byte form of U+009B. The JSON must carry it through
// parsing; the text must make it fit for a terminal.
TEST_F(ReportTest, TheNameOfTheFileInAnyBytes) {
    RecordWorkedExample(Readings::None);
    const std::string name = "r\xE9gles \"2024\"\\\x1b[31m\xC3\xA9\xC2\x9b";
    const Report& report = Gather(name);
    JsonValue json = Json(report);
    // The lone E9 comes back as the two bytes of U+00E9, since JSON text has to be valid UTF-8.
    // The pairs that were valid already are not converted a second time, and ESC survives the
    // round trip.
    EXPECT_EQ(json["file"].text, "r\xC3\xA9gles \"2024\"\\\x1b[31m\xC3\xA9\xC2\x9b");
    // The text never hands the terminal a control character of the name, C0 (ESC) or C1
    // (CSI, U+009B).
    // Where the terminal reads no UTF-8, the byte 0x9B is CSI also inside a character.
    std::string heading = ReportText(report).substr(0, ReportText(report).find('\n'));
    // ESC becomes a question mark, and the rest of its sequence is left as harmless letters. For
    // UTF-8 output C2 9B is one character and gives one question mark; otherwise only the byte 9B
    // is replaced and C2 stays. The lone E9 is printed as it came.
    EXPECT_EQ(heading, std::string("Lunavue report on r\xE9gles \"2024\"\\?[31m\xC3\xA9") +
                           (Utf8Output() ? "?" : "\xC2?") + ", Friday 15 March 2024");
}
}  // namespace

namespace {
// The day is the caller's: one process that reports on several days, in either order,
// gets each day's own report, as if each were the first.
TEST(ReportDay, EachRunIsForTheDayItIsGiven) {
    // The folder comes before the write, as the file is named without a path. SAMPLES_DIR has to
    // be a string literal from the build, because it is joined to the file name at compile time.
    ScratchFolder folder("report-day");
    WriteFileBytes("cycles.DAT", FileBytes(SAMPLES_DIR "/SAMPLE.DAT"));
    // What the records say by then: on 3 January 2027 the window has lost January 2025
    // and its start; on 16 November 2026 the start of 18 December lies after the window.
    const struct Case {
        ClockReading day;
        double cycles;
    } cases[] = {{ReadingOf(22, 12, 2026), 25}, {ReadingOf(3, 1, 2027), 24}, {ReadingOf(16, 11, 2026), 24}};
    // Runs the whole command with the clock set to the given day. The exit code is checked with
    // EXPECT, as the lambda returns a string; nothing resets the store between calls, so anything
    // a run leaves behind is there for the next.
    auto report = [](const ClockReading& day) {
        Ran ran = RunLunavue({"report", "cycles", "--json"}, MomentOfDay(day));
        EXPECT_EQ(ran.code, 0) << ran.err;
        return ran.out;
    };
    // forward grows as the days are run, while backward has its full size from the start because
    // it is filled from the end. Index i then means the same day in both.
    std::vector<std::string> forward, backward(std::size(cases));
    for (const Case& c : cases) forward.push_back(report(c.day));
    // Tests before it counts down, so the body sees 2, 1 and 0 and the unsigned index is never
    // used below zero.
    for (size_t i = std::size(cases); i-- > 0;) backward[i] = report(cases[i].day);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CalendarDay day = {cases[i].day.Day, cases[i].day.Month, cases[i].day.Year};
        SCOPED_TRACE(IsoDate(day));
        EXPECT_EQ(forward[i], backward[i]);
        JsonValue value;
        std::string error;
        ASSERT_TRUE(ParseJson(forward[i], value, error)) << error;
        EXPECT_EQ(value["today"].text, IsoDate(day));
        EXPECT_EQ(value["cycles"]["count"].number, cases[i].cycles);
    }
    EXPECT_NE(forward[1], forward[2]);  // the same count, from other cycles
}
}  // namespace

namespace {
// cycles.dat and CYCLES.DAT side by side hold two histories: every command that reads
// one names the other, and a change goes to the one that was read.
TEST(TwoSpellings, EachCommandNamesTheFileItDidNotRead) {
    // Needs a file system that tells upper and lower case apart; elsewhere the second write would
    // replace the first file. Both get the same bytes, so any later difference comes from a
    // command.
    ScratchFolder folder("two-spellings");
    const std::string sample = FileBytes(SAMPLES_DIR "/SAMPLE.DAT");
    WriteFileBytes("cycles.dat", sample);
    WriteFileBytes("cycles.DAT", sample);
    // add comes last, so the two commands that only read see both files still alike.
    const std::vector<std::vector<std::string>> runs = {
        {"report", "cycles"}, {"status", "cycles"}, {"add", "cycles", "--date", "2026-12-22", "--temp", "36.55"}};
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments[0]);
        Ran ran = RunLunavue(arguments, MomentOfDay(ReadingOf(22, 12, 2026)));
        EXPECT_EQ(ran.code, 0) << ran.err;
        // The notice goes to the error stream under the name of the command that ran, and the exit
        // code stays 0: the second file does not stop the work.
        EXPECT_NE(ran.err.find("lunavue " + arguments[0] +
                               ": cycles: cycles.DAT is here too and was not read; keep one of the two files "
                               "(cycles.dat was)"),
                  std::string::npos)
            << ran.err;
    }
    // The new reading is in the file that was read, written with the month first although the
    // command took the date as 2026-12-22. The other file must still match the sample byte for
    // byte.
    EXPECT_NE(FileBytes("cycles.dat").find("12 / 22 / 2026 =  36.55"), std::string::npos);
    EXPECT_EQ(FileBytes("cycles.DAT"), sample);
}
}  // namespace
