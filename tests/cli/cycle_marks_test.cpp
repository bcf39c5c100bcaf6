// Real histories hold cycles far longer than the usual ones (a pregnancy, a pause): every
// start is recorded, her marks and the rule for cycles far above her usual length decide
// what the commands' estimates count, and a break on the latest start expects no start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/store.h"
#include "records/known_files.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// A data file of the starts alone, as the program writes one.
std::string FileOfStarts(const std::vector<CalendarDay>& starts) {
    std::string text = "Cycle beginning dates. Num of cycles followed by list.\r\n";
    text += std::to_string(starts.size() - 1);
    text += "\r\n";
    for (const CalendarDay& start : starts) {
        char line[32];
        std::snprintf(line, sizeof line, "%2d / %2d / %4d\r\n", start.Month, start.Day, start.Year);
        text += line;
    }
    text += "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
            "The days that have been categorized\r\n0\r\n";
    return text;
}

// Starts lengths[k] days apart, the last on last.
std::vector<CalendarDay> StartsEndingOn(const CalendarDay& last, const std::vector<long>& lengths) {
    std::vector<CalendarDay> starts = {last};
    for (auto it = lengths.rbegin(); it != lengths.rend(); ++it) starts.insert(starts.begin(), AddDays(starts.front(), -*it));
    return starts;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

JsonValue Json(const Ran& ran) {
    JsonValue value;
    std::string error;
    EXPECT_TRUE(ParseJson(ran.out, value, error)) << error << "\n" << ran.out;
    return value;
}

// Today is Thursday 14 January 2027.
class CycleMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        Data = Store();
        SetStoreDay(14, 1, 2027);
    }
    void TearDown() override { ForgetLoadedFile(); }
    ScratchFolder folder_{"marks"};
};

TEST_F(CycleMarksTest, CyclesFarAboveHerUsualOnesAreLeftOutAndNamedHerLongNormCounts) {
    struct Case {
        const char* what;
        std::vector<long> lengths;
        long counted;
        std::vector<long> leftOut;
        double mean;
    } cases[] = {
        {"a 177-day gap among cycles of 28", {28, 28, 29, 27, 28, 177, 28}, 6, {177}, 28.0},
        {"cycles of 45 to 60 days are her norm", {45, 52, 60, 48, 55}, 5, {}, 52.0},
        {"ten days above her median of 28 is hers", {28, 38, 28, 27}, 4, {}, 30.25},
        {"eleven days above it is not", {28, 39, 28, 27}, 3, {39}, 83.0 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("h.DAT", FileOfStarts(StartsEndingOn({4, 1, 2027}, c.lengths)));
        const JsonValue json = Json(RunLunavue({"report", "h", "--json"}));
        const JsonValue& cycles = json["cycles"];
        EXPECT_EQ(cycles["count"].number, static_cast<double>(c.lengths.size()));
        EXPECT_EQ(cycles["counted"].number, static_cast<double>(c.counted));
        ASSERT_EQ(cycles["left_out"].items.size(), c.leftOut.size());
        for (size_t i = 0; i < c.leftOut.size(); ++i) {
            EXPECT_EQ(cycles["left_out"].items[i]["days"].number, static_cast<double>(c.leftOut[i]));
            EXPECT_FALSE(cycles["left_out"].items[i]["marked"].boolean);
        }
        EXPECT_NEAR(cycles["mean_length_days"].number, c.mean, 0.005);
    }
}

// A start after more than 40 days is taken and told, with whether the estimates count
// the cycle it ends.
TEST_F(CycleMarksTest, AStartAfterALongCycleIsTakenAndTold) {
    struct Case {
        const char* what;
        std::vector<long> lengths;  // before the start added
        const char* date;
        std::string told;
    } cases[] = {
        {"45 days after cycles of 28", {28, 28, 29, 27}, "2027-01-04",
         "Monday 4 January 2027: cycle start tagged (a cycle of 45 days from Friday 20 November 2026: left out of "
         "the estimates, far above your usual 28 days)"},
        {"50 days after cycles of 45 to 55", {45, 52, 55, 48}, "2027-01-09",
         "Saturday 9 January 2027: cycle start tagged (a cycle of 50 days from Friday 20 November 2026: counted in "
         "the estimates)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("l.DAT", FileOfStarts(StartsEndingOn({20, 11, 2026}, c.lengths)));
        Ran ran = RunLunavue({"add", "l", "--date", c.date, "--start"});
        ASSERT_EQ(ran.code, 0) << ran.err;
        EXPECT_EQ(FirstLine(ran.out), c.told);
    }
}

// The whole life of a pregnancy in the records: the break marked on the latest start,
// the status through it, the next start tagged after 177 days, and her word kept.
TEST_F(CycleMarksTest, ABreakMarkedEndedAndCounted) {
    const std::vector<CalendarDay> starts = StartsEndingOn({20, 7, 2026}, {28, 29, 27, 28});
    WriteFileBytes("p.DAT", FileOfStarts(starts));

    Ran marked = RunLunavue({"add", "p", "--date", "2026-08-01", "--break", "pregnancy"});
    ASSERT_EQ(marked.code, 0) << marked.err;
    EXPECT_EQ(marked.out,
              "the cycle that began on Monday 20 July 2026 is marked as a break (pregnancy), left out of the "
              "estimates\n"
              "Next start by the calendar method: none expected during the break since Monday 20 July 2026 "
              "(pregnancy)\n");
    EXPECT_NE(FileBytes("p.DAT").find("\r\n0\r\nCycles marked by Lunavue.\r\n 7 / 20 / 2026 = pregnancy\r\n0\r\n"),
              std::string::npos);

    Ran status = RunLunavue({"status", "p", "--within", "400"});
    EXPECT_EQ(status.code, 1);  // nothing is due in a break
    EXPECT_EQ(status.out, "day 179, break: pregnancy since Mon 20 Jul 2026\n");
    const JsonValue during = Json(RunLunavue({"report", "p", "--json"}));
    EXPECT_EQ(during["cycles"]["break"]["since"].text, "2026-07-20");
    EXPECT_EQ(during["cycles"]["break"]["reason"].text, "pregnancy");

    // Her next start, 177 days on: taken, and the cycle stays out as she marked it.
    Ran ended = RunLunavue({"add", "p", "--date", "2027-01-13", "--start"});
    ASSERT_EQ(ended.code, 0) << ended.err;
    EXPECT_EQ(FirstLine(ended.out),
              "Wednesday 13 January 2027: cycle start tagged (a cycle of 177 days from Monday 20 July 2026: left "
              "out of the estimates, marked as a break)");
    const JsonValue after = Json(RunLunavue({"report", "p", "--json"}));
    EXPECT_TRUE(after["cycles"]["break"].IsNull());
    ASSERT_EQ(after["cycles"]["left_out"].items.size(), 1u);
    EXPECT_TRUE(after["cycles"]["left_out"].items[0]["marked"].boolean);
    EXPECT_EQ(after["cycles"]["left_out"].items[0]["reason"].text, "pregnancy");
    EXPECT_NEAR(after["cycles"]["mean_length_days"].number, 28.0, 0.005);
    EXPECT_EQ(RunLunavue({"status", "p"}).out.rfind("day 2, next start in ", 0), 0u);

    // Counted at her word, the long cycle goes into the average; without a mark the rule
    // leaves it out again, by itself.
    ASSERT_EQ(RunLunavue({"add", "p", "--date", "2026-08-01", "--count"}).code, 0);
    EXPECT_NEAR(Json(RunLunavue({"report", "p", "--json"}))["cycles"]["mean_length_days"].number, (112.0 + 177) / 5,
                0.005);
    ASSERT_EQ(RunLunavue({"add", "p", "--date", "2026-08-01", "--no-break"}).code, 0);
    const JsonValue unmarked = Json(RunLunavue({"report", "p", "--json"}));
    ASSERT_EQ(unmarked["cycles"]["left_out"].items.size(), 1u);
    EXPECT_FALSE(unmarked["cycles"]["left_out"].items[0]["marked"].boolean);
    EXPECT_EQ(FileBytes("p.DAT").find("Cycles marked"), std::string::npos);
}

TEST_F(CycleMarksTest, MarksNeedACycleAndAKnownReason) {
    WriteFileBytes("p.DAT", FileOfStarts({{20, 7, 2026}, {17, 8, 2026}}));
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string told;
    } cases[] = {
        {{"add", "p", "--date", "2026-07-01", "--break", "pregnancy"},
         1,
         "lunavue add: no cycle start on or before Wednesday 1 July 2026 begins a cycle to mark\n"},
        {{"add", "p", "--break", "holiday"},
         1,
         "lunavue add: --break holiday: the reasons are pregnancy, breastfeeding, contraception, illness, atypical "
         "or none\n"},
    };
    const std::string before = FileBytes("p.DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        Ran ran = RunLunavue(c.arguments);
        EXPECT_EQ(ran.code, c.code);
        EXPECT_EQ(ran.err, c.told);
    }
    EXPECT_EQ(FileBytes("p.DAT"), before);
}
}  // namespace
