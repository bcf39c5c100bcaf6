#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/store.h"
#include "records/record_text.h"
#include "tests/support/store_day.h"

namespace {
// What a load leaves behind: the report, the records as the file would hold them and the
// store's own counts and flags.
struct Loaded {
    LoadOutcome outcome;
    long skipped;
    std::string text;
    Int16 cycleCount;
    bool haveTemperatures, haveDayTypes, haveCycleData;
};

Loaded Snapshot(const ReadReport& report) {
    return {report.outcome,        report.skipped,    RecordsText(),     Data.CycleCount,
            Data.HaveTemperatures, Data.HaveDayTypes, Data.HaveCycleData};
}

void ExpectSame(const Loaded& actual, const Loaded& expected) {
    EXPECT_EQ(actual.outcome, expected.outcome);
    EXPECT_EQ(actual.skipped, expected.skipped);
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.cycleCount, expected.cycleCount);
    EXPECT_EQ(actual.haveTemperatures, expected.haveTemperatures);
    EXPECT_EQ(actual.haveDayTypes, expected.haveDayTypes);
    EXPECT_EQ(actual.haveCycleData, expected.haveCycleData);
}

std::string Sample() {
    std::ifstream in(SAMPLES_DIR "/SAMPLE.DAT", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every kind of line the window or the reader refuses, next to lines it takes.
const std::string Refusals =
    "Cycle beginning dates. Num of cycles followed by list.\n"
    "2\n"
    " 1 /  6 / 2026\n"
    " 2 /  3 / 2026\n"
    " 3 /  3 / 2026\n"
    "Temperatures for days between cycles.\n"
    " 1 /  6 / 2026 =  36.50\n"  // a start day takes no reading
    " 1 /  8 / 2026 =  36.40\n"
    " 1 /  8 / 2026 =  36.90\n"   // the day's second reading
    " 2 / 30 / 2026 =  36.40\n"   // no such day
    " 2 / 10 / 2026 = 1200.00\n"  // beyond what a file carries
    " 5 / 10 / 2025 =  36.45\n"
    " 0\n"
    "The five different day types.\n"
    "Bleeding\n"
    "Spot\x01ting\n"  // a control character
    "Dry\n"
    "Sticky\n"
    "Wet\n"
    "The days that have been categorized\n"
    " 1 /  7 / 2026 =  1\n"
    " 1 /  7 / 2026 =  2\n"  // the day's second type
    " 1 /  9 / 2026 =  9\n"  // no such type
    "13 /  1 / 2026 =  1\n"  // no such month
    " 4 /  2 / 2026 =  3\n"
    " 0\n";

// A reading that is no number ends the read: nothing stays, the skips before it counted.
const std::string Broken =
    "Cycle beginning dates. Num of cycles followed by list.\n"
    "1\n"
    " 1 /  6 / 2026\n"
    " 2 /  3 / 2026\n"
    "Temperatures for days between cycles.\n"
    " 2 / 30 / 2026 =  36.40\n"
    " 1 /  8 / 2026 =  warm\n"
    " 0\n";

const std::string WithoutStarts =
    "Cycle beginning dates. Num of cycles followed by list.\n"
    "0\n"
    "Temperatures for days between cycles.\n"
    " 3 /  4 / 2026 =  36.50\n"
    " 0\n"
    "The five different day types.\n"
    "a\nb\nc\nd\ne\n"
    "The days that have been categorized\n"
    " 3 /  5 / 2026 =  4\n"
    " 0\n";

// Lines read once and placed under one clock after another store what reading the text
// again under each clock stores, refusals and all; the store is emptied first.
TEST(RecordLines, PlacedUnderEachClockAsTheTextReadAgainWouldBe) {
    struct Case {
        const char* name;
        std::string text;
        LoadOutcome atToday;  // today being 26 December 2026
    } cases[] = {
        {"the sample", Sample(), LoadOutcome::Clean},
        {"refused lines", Refusals, LoadOutcome::LinesSkipped},
        {"not a data file", Broken, LoadOutcome::NotDataFile},
        {"no starts", WithoutStarts, LoadOutcome::Clean},
    };
    struct Clock {
        Int16 day, month, year;
    } clocks[] = {
        {26, 12, 2026},  // the window ends with the records
        {15, 6, 2025},   // later records lie after the window
        {31, 1, 2027},   // the earliest month has left the window
        {10, 3, 2024},   // every record after the window
        {5, 5, 2031},    // every record before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordLines lines(c.text);
        for (const Clock& clock : clocks) {
            SCOPED_TRACE(std::to_string(clock.day) + "." + std::to_string(clock.month) + "." +
                         std::to_string(clock.year));
            SetStoreDay(clock.day, clock.month, clock.year);
            ReadRecordsText(Refusals == c.text ? Sample() : Refusals);  // something else in the store
            Loaded placed = Snapshot(lines.Place(ReadingOf(clock.day, clock.month, clock.year)));
            Loaded read = Snapshot(ReadRecordsText(c.text));
            ExpectSame(placed, read);
            if (clock.year == 2026) {
                EXPECT_EQ(read.outcome, c.atToday);
            }
        }
    }
}
}  // namespace
