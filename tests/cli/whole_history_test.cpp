// --all of report and export: a data file of three years, of which the window holds the
// last two, read as the commands read it. The figures the tests hold them to are worked
// out here from the starts the file was made of, not by the program's own routines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dates.h"
#include "records/age_file.h"
#include "records/age_format.h"
#include "tests/support/command_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"
#include "tests/support/three_years.h"

namespace {
constexpr CalendarDay Today = {14, 1, 2027};
// The window's first day: the 24 months ending with January 2027.
constexpr CalendarDay WindowBegins = {1, 2, 2025};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WholeHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        SetStoreDay(Today.Day, Today.Month, Today.Year);
        std::ofstream(folder_.Path() / "hist.DAT", std::ios::binary) << years_.text;
    }

    static JsonValue Json(const Ran& ran) {
        JsonValue value;
        std::string error;
        EXPECT_TRUE(ParseJson(ran.out, value, error)) << error << "\n" << ran.out;
        return value;
    }

    // The starts of the history that lie before the window.
    size_t StartsBeforeWindow() const {
        size_t before = 0;
        for (const CalendarDay& start : years_.starts)
            if (DayNumber(start) < DayNumber(WindowBegins)) ++before;
        return before;
    }

    ThreeYears years_ = ThreeYearsBefore(Today);
    ScratchFolder folder_{"history"};
};

TEST_F(WholeHistoryTest, TheFixtureReachesBackBeforeTheWindow) {
    // Else the tests below would prove nothing.
    ASSERT_GE(StartsBeforeWindow(), 10u);
    ASSERT_GE(years_.starts.size(), 35u);
}

TEST_F(WholeHistoryTest, ReportAllAveragesEveryCycleAndJudgesEveryStart) {
    Ran window = RunLunavue({"report", "hist", "--json"});
    Ran all = RunLunavue({"report", "hist", "--json", "--all"});
    ASSERT_EQ(window.code, 0) << window.err;
    ASSERT_EQ(all.code, 0) << all.err;
    const JsonValue w = Json(window), a = Json(all);

    // The calendar's figures over the history, worked out from the lengths made: the
    // cycle of 45 days lies more than ten days above the median (28) and is left out.
    std::vector<long> sorted = years_.lengths;
    std::sort(sorted.begin(), sorted.end());
    const long median = sorted[sorted.size() / 2];
    ASSERT_EQ(median, 28);
    double sum = 0;
    long shortest = 1000, longest = 0, counted = 0;
    for (long length : years_.lengths) {
        if (length > median + 10) continue;
        sum += static_cast<double>(length);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        ++counted;
    }
    const double mean = sum / static_cast<double>(counted);
    const JsonValue& cycles = a["cycles"];
    EXPECT_EQ(cycles["count"].number, static_cast<double>(years_.lengths.size()));
    EXPECT_EQ(cycles["counted"].number, static_cast<double>(counted));
    EXPECT_NEAR(cycles["mean_length_days"].number, mean, 0.005);
    EXPECT_EQ(cycles["shortest_days"].number, shortest);
    EXPECT_EQ(cycles["longest_days"].number, longest);
    EXPECT_EQ(cycles["starts"].items.size(), years_.starts.size());
    EXPECT_EQ(cycles["starts"].items.front().text, IsoDate(years_.starts.front()));
    // The cycle of 45 days is named as left out, by the rule and not by her mark.
    EXPECT_TRUE(cycles["longer_than_40"].items.empty());
    ASSERT_EQ(cycles["left_out"].items.size(), 1u);
    EXPECT_EQ(cycles["left_out"].items[0]["from"].text, IsoDate(years_.starts[3]));
    EXPECT_EQ(cycles["left_out"].items[0]["reason"].text, "far above your usual 28 days");
    EXPECT_TRUE(w["cycles"]["left_out"].items.empty());
    EXPECT_LT(w["cycles"]["count"].number, cycles["count"].number);

    const long rounded = std::lround(mean);
    EXPECT_EQ(a["calendar_method"]["next_cycle_start"].text,
              IsoDate(DateOfDayNumber(DayNumber(years_.starts.back()) + rounded)));

    // Every start from the fifth on had three complete cycles in its own 24 months.
    const JsonValue& past = a["look_back"];
    EXPECT_EQ(past["starts_judged"].number, static_cast<double>(years_.starts.size() - 4));
    ASSERT_FALSE(past["starts"].items.empty());
    EXPECT_EQ(past["starts"].items.front()["tagged_start"].text, IsoDate(years_.starts[4]));
    EXPECT_LT(w["look_back"]["starts_judged"].number, past["starts_judged"].number);

    // The temperature method keeps to the window: the same answers with --all or without.
    for (const char* member : {"status", "cycles_with_shift", "luteal_mean_days", "ovulation", "fertile_phase"}) {
        SCOPED_TRACE(member);
        const JsonValue &before = w["temperature_method"][member], &after = a["temperature_method"][member];
        EXPECT_EQ(after.numberText + after.text + after["from"].text,
                  before.numberText + before.text + before["from"].text);
    }
    EXPECT_GT(a["temperature_method"]["cycles_with_shift"].number, 0);

    const JsonValue& span = a["whole_history"];
    EXPECT_EQ(span["from"].text, IsoDate(years_.starts.front()));
    EXPECT_EQ(span["to"].text, "2027-01-14");
    EXPECT_EQ(span["temperature_method_from"].text, "2025-02-01");
    EXPECT_EQ(w.Find("whole_history"), nullptr);
}

TEST_F(WholeHistoryTest, ReportAllSaysWhatEachPartCovers) {
    Ran all = RunLunavue({"report", "hist", "--all"});
    ASSERT_EQ(all.code, 0) << all.err;
    const std::string from = FullDate(years_.starts.front());
    EXPECT_EQ(all.out.substr(0, all.out.find("\n\n")),
              "Lunavue report on hist, Thursday 14 January 2027\n"
              "The whole history, " +
                  from +
                  " to Thursday 14 January 2027:\n"
                  "  the cycles, the calendar method and the look back cover all of it;\n"
                  "  the temperature method covers the 24 months from Saturday 1 February 2025,\n"
                  "  its dates counted from their mean cycle length.");
    std::string count = "  Complete cycles";
    count.resize(38, ' ');  // where the report's answers begin
    count += std::to_string(years_.lengths.size());
    EXPECT_TRUE(Has(all.out, count + "\n")) << all.out;
    // The oldest judged start stands in the table.
    EXPECT_TRUE(Has(all.out, "\n  " + FullDate(years_.starts[4]))) << all.out;

    Ran window = RunLunavue({"report", "hist"});
    ASSERT_EQ(window.code, 0) << window.err;
    EXPECT_FALSE(Has(window.out, "whole history")) << window.out;
    EXPECT_FALSE(Has(window.out, FullDate(years_.starts[4]))) << window.out;
}

TEST_F(WholeHistoryTest, CsvOfTheWholeHistoryComesBackAsTheSameFile) {
    Ran window = RunLunavue({"export", "hist", "--csv", "window.csv"});
    Ran all = RunLunavue({"export", "hist", "--csv", "--all", "all.csv"});
    ASSERT_EQ(window.code, 0) << window.err;
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out, "Wrote all.csv: " + std::to_string(years_.recordDays.size()) + " days of hist as CSV.\n");
    const std::string csv = FileBytes(folder_.Path() / "all.csv");
    const std::string windowCsv = FileBytes(folder_.Path() / "window.csv");
    const std::string oldest = "\r\n" + IsoDate(years_.starts.front()) + ",";
    EXPECT_TRUE(Has(csv, oldest));
    EXPECT_FALSE(Has(windowCsv, oldest));

    // Over the file itself: what lies before the window comes back with the rest.
    Ran imported = RunLunavue({"import", "all.csv", "hist", "--force"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_TRUE(Has(imported.out, "Took " + std::to_string(years_.starts.size()) + " cycle starts")) << imported.out;
    EXPECT_TRUE(Has(imported.out, "rows from before February 2025 in the file as well.\n")) << imported.out;
    EXPECT_EQ(FileBytes(folder_.Path() / "hist.DAT"), years_.text);

    // The window's CSV alone gives its two years only.
    Ran part = RunLunavue({"import", "window.csv", "part"});
    ASSERT_EQ(part.code, 0) << part.err;
    const std::string partFile = FileBytes(folder_.Path() / "part.DAT");
    EXPECT_NE(partFile, years_.text);
    EXPECT_FALSE(Has(partFile, "\r\n" + std::to_string(years_.starts.front().Month) + " / "));
}

TEST_F(WholeHistoryTest, IcsAllMakesAnEventOfEveryStart) {
    auto startEvents = [](const std::string& ics) {
        size_t count = 0;
        for (size_t at = ics.find("SUMMARY:Cycle start\r\n"); at != std::string::npos;
             at = ics.find("SUMMARY:Cycle start\r\n", at + 1))
            ++count;
        return count;
    };
    Ran history = RunLunavue({"export", "hist", "--ics", "history.ics", "--history"});
    Ran all = RunLunavue({"export", "hist", "--ics", "all.ics", "--all"});
    ASSERT_EQ(history.code, 0) << history.err;
    ASSERT_EQ(all.code, 0) << all.err;
    const std::string windowIcs = FileBytes(folder_.Path() / "history.ics");
    const std::string allIcs = FileBytes(folder_.Path() / "all.ics");
    EXPECT_EQ(startEvents(windowIcs), years_.starts.size() - StartsBeforeWindow());
    EXPECT_EQ(startEvents(allIcs), years_.starts.size());
    char oldest[64];
    const CalendarDay& first = years_.starts.front();
    std::snprintf(oldest, sizeof oldest, "DTSTART;VALUE=DATE:%04d%02d%02d", first.Year, first.Month, first.Day);
    EXPECT_TRUE(Has(allIcs, oldest));
    EXPECT_FALSE(Has(windowIcs, oldest));
    // The estimates are the window's either way.
    const size_t estimates = allIcs.find("start-");
    EXPECT_EQ(allIcs.substr(0, estimates), windowIcs.substr(0, windowIcs.find("start-")));
}
// Every command that writes the file keeps every line of every year: a change in the
// window touches its own line only, plain or encrypted.
TEST_F(WholeHistoryTest, EveryWriterKeepsEveryLineOfEveryYear) {
    // Day 10 of the last two complete cycles: days that hold a reading already.
    auto lineOf = [](const CalendarDay& day) {
        char text[32];
        std::snprintf(text, sizeof text, "%2d / %2d / %4d = ", day.Month, day.Day, day.Year);
        return std::string(text);
    };
    auto replaced = [&](std::string text, const CalendarDay& day, const char* value) {
        const size_t at = text.find("\r\n" + lineOf(day));
        EXPECT_NE(at, std::string::npos) << IsoDate(day);
        if (at != std::string::npos) text.replace(at + 2 + 17, 6, value);
        return text;
    };
    unsetenv("LUNAVUE_IDENTITY");
    SetIdentityFile("");
    const size_t count = years_.starts.size();
    const CalendarDay first = AddDays(years_.starts[count - 2], 9);
    const CalendarDay second = AddDays(years_.starts[count - 3], 9);
    Ran added = RunLunavue({"add", "hist", "--date", IsoDate(first), "--temp", "36.55"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.err, "");
    const std::string withFirst = replaced(years_.text, first, " 36.55");
    // Compared whole, without printing three years of lines when they differ.
    EXPECT_TRUE(FileBytes(folder_.Path() / "hist.DAT") == withFirst);

    X25519Identity key;
    NewIdentity(key);
    std::ofstream(folder_.Path() / "key.txt", std::ios::binary) << IdentityText(key) << "\n";
    ASSERT_EQ(RunLunavue({"encrypt", "hist", "--recipient", RecipientText(key.recipient)}).code, 0);
    Ran sealedAdd = RunLunavue({"add", "hist", "--date", IsoDate(second), "--temp", "36.65", "--identity", "key.txt"});
    ASSERT_EQ(sealedAdd.code, 0) << sealedAdd.err;
    Ran decrypted = RunLunavue({"decrypt", "hist", "--identity", "key.txt"});
    ASSERT_EQ(decrypted.code, 0) << decrypted.err;
    EXPECT_TRUE(FileBytes(folder_.Path() / "hist.DAT") == replaced(withFirst, second, " 36.65"));

    // The oldest day is there to be shown, as a day of its cycle.
    Ran shown = RunLunavue({"show", "hist", "--date", IsoDate(years_.starts.front())});
    EXPECT_EQ(shown.out, "Wed 10 Jan 2024, cycle day 1: cycle start\n");
}
}  // namespace
