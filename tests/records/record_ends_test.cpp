#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/store.h"
#include "core/walks.h"
#include "records/known_files.h"
#include "records/outcome_text.h"
#include "records/record_file.h"
#include "records/record_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// Three starts, three readings, five descriptions and two day types, a section a
// line or more.
const std::string Starts =
    "Cycle beginning dates. Num of cycles followed by list.\r\n"
    "2\r\n"
    " 1 /  6 / 2026\r\n"
    " 2 /  3 / 2026\r\n"
    " 3 /  3 / 2026\r\n";
const std::string Temperatures =
    "Temperatures for days between cycles.\r\n"
    " 1 /  9 / 2026 =  36.40\r\n"
    " 1 / 10 / 2026 =  36.45\r\n"
    " 2 / 10 / 2026 =  36.50\r\n"
    "0\r\n";
const std::string DescriptionHeading = "The five different day types.\r\n";
const std::string Descriptions = "CRAMPS\r\nSPOTTING\r\n\r\nHEADACHE\r\nFELT GOOD\r\n";
const std::string DayTypes =
    "The days that have been categorized\r\n"
    " 1 /  7 / 2026 =  1\r\n"
    " 2 /  4 / 2026 =  4\r\n"
    "0\r\n";
const std::string Whole = Starts + Temperatures + DescriptionHeading + Descriptions + DayTypes;

std::string Sample() {
    std::ifstream in(SAMPLES_DIR "/SAMPLE.DAT", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What of the records a read kept.
struct Kept {
    int starts = 0, readings = 0, descriptions = 0, dayTypes = 0;
    bool operator==(const Kept&) const = default;
};

Kept KeptNow() {
    Kept kept;
    kept.starts = CountTaggedStarts();
    ForEachCellHolding(CellsHolding::FileReading, [&](Int16, Int16) { ++kept.readings; });
    ForEachCellHolding(CellsHolding::DayType, [&](Int16, Int16) { ++kept.dayTypes; });
    for (Int16 i = 1; i <= DayTypeCount; ++i) kept.descriptions += Data.Description[i].Empty() ? 0 : 1;
    return kept;
}

class RecordEndsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Data = Store();
        SetStoreDay(1, 4, 2026);
    }
    void TearDown() override { ForgetLoadedFile(); }
};

// A file cut at the end of any line before its last one still loads what it holds, and
// tells where it stopped; the same from the lines kept for another day.
TEST_F(RecordEndsTest, AFileCutShortLoadsWhatItHoldsAndTellsWhereItEnds) {
    const size_t dayTypesAt = Whole.find("The days");
    struct Case {
        size_t length;
        const char* endsEarly;
        Kept kept;
    } cases[] = {
        {Starts.find(" 1 /"), "before the 3 cycle starts", {0, 0, 0, 0}},
        {Starts.find(" 2 /"), "after 1 of 3 cycle starts", {1, 0, 0, 0}},
        {Starts.size(), "before the temperatures", {3, 0, 0, 0}},
        {Starts.size() + Temperatures.find(" 2 /"), "within the temperatures", {3, 2, 0, 0}},
        {Whole.find(DescriptionHeading), "before the descriptions", {3, 3, 0, 0}},
        {Whole.find("CRAMPS"), "before the descriptions", {3, 3, 0, 0}},
        {Whole.find("\r\nHEADACHE") + 2, "after 3 of 5 descriptions", {3, 3, 2, 0}},
        {dayTypesAt, "before the day types", {3, 3, 4, 0}},
        {Whole.find(" 2 /  4", dayTypesAt), "within the day types", {3, 3, 4, 1}},
        {Whole.rfind("0\r\n"), "within the day types", {3, 3, 4, 2}},
    };
    for (const Case& c : cases) {
        const std::string cut = Whole.substr(0, c.length);
        SCOPED_TRACE(c.endsEarly + std::string(" at ") + std::to_string(c.length));
        ReadReport read = ReadRecordsText(cut);
        EXPECT_EQ(read.outcome, LoadOutcome::EndedEarly);
        EXPECT_EQ(read.endsEarly, c.endsEarly);
        EXPECT_EQ(read.skipped, 0);
        EXPECT_EQ(KeptNow(), c.kept);
        const std::string text = RecordsText();

        ReadReport placed = RecordLines(cut).Place(Data.WindowDay);
        EXPECT_EQ(placed.outcome, LoadOutcome::EndedEarly);
        EXPECT_EQ(placed.endsEarly, c.endsEarly);
        EXPECT_EQ(RecordsText(), text);
    }

    // The last line without its line end has lost nothing.
    EXPECT_EQ(ReadRecordsText(Whole.substr(0, Whole.size() - 2)).outcome, LoadOutcome::Clean);
    EXPECT_EQ(ReadRecordsText(Whole).outcome, LoadOutcome::Clean);
    EXPECT_EQ(KeptNow(), (Kept{3, 3, 4, 2}));
}

// Lines skipped before the end are still counted, and the end is what is told.
TEST_F(RecordEndsTest, SkippedLinesBeforeTheEndAreCountedToo) {
    std::string withFuture = Whole.substr(0, Whole.find("The days"));
    withFuture.replace(withFuture.find(" 1 /  9 / 2026"), 14, " 9 /  9 / 2026");  // after the month of the day
    ReadReport read = ReadRecordsText(withFuture);
    EXPECT_EQ(read.outcome, LoadOutcome::EndedEarly);
    EXPECT_EQ(read.endsEarly, "before the day types");
    EXPECT_EQ(read.skipped, 1);
}

// Of every cut of the sample at the end of a line, only those inside its first two lines
// are no data file; every other one up to its last line ends early.
TEST_F(RecordEndsTest, EveryCutOfTheSampleAtALineEndIsTold) {
    const std::string sample = Sample();
    SetStoreDay(14, 1, 2027);
    ASSERT_EQ(ReadRecordsText(sample).outcome, LoadOutcome::Clean);
    const size_t lastLine = sample.rfind("0\r\n");
    const size_t secondLineEnd = sample.find('\n', sample.find('\n') + 1);
    for (size_t at = sample.find('\n'); at < lastLine; at = sample.find('\n', at + 1)) {
        const LoadOutcome expected = at < secondLineEnd ? LoadOutcome::NotDataFile : LoadOutcome::EndedEarly;
        EXPECT_EQ(ReadRecordsText(sample.substr(0, at + 1)).outcome, expected) << "cut after byte " << at;
    }
}

// What follows the day types' section comes back after the records, byte for byte, and
// is no skipped line; the next read forgets it.
TEST_F(RecordEndsTest, TextAfterTheLastSectionIsKeptAsItWas) {
    struct Case {
        const char* name;
        std::string after;
    } cases[] = {
        {"her notes", "Notes:\nspotting on the 3rd\r\n\tasked Dr. K\r\nno line end"},
        {"blank lines", "\r\n\r\n  \r\n"},
        {"junk", std::string("\x01\xff\0junk 1 / 2 / 2026 = 3\r\n", 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadReport read = ReadRecordsText(Whole + c.after);
        EXPECT_EQ(read.outcome, LoadOutcome::Clean);
        EXPECT_EQ(read.skipped, 0);
        EXPECT_EQ(TextAfterRecords(), c.after);
        EXPECT_EQ(RecordsText(), Whole + c.after);
        RecordLines lines(Whole + c.after);
        ReadRecordsText(Whole);
        EXPECT_EQ(RecordsText(), Whole);
        EXPECT_EQ(lines.Place(Data.WindowDay).outcome, LoadOutcome::Clean);
        EXPECT_EQ(RecordsText(), Whole + c.after);
    }
    // Records started afresh take none of it along.
    ForgetLoadedFile();
    EXPECT_EQ(RecordsText(), Whole);
}

// The load of a file cut short: its words, and the mark a save over that file asks about.
TEST_F(RecordEndsTest, ALoadTellsTheEndAndMarksTheFileUntilItIsSaved) {
    ScratchFolder folder("ends");
    WriteFileBytes("cut.DAT", Whole.substr(0, Whole.find("The days")));
    WriteFileBytes("whole.DAT", Whole);
    ASSERT_EQ(symlink("cut.DAT", "link.DAT"), 0);

    LoadResult loaded = LoadRecordsFile("cut");
    ASSERT_EQ(loaded.outcome, LoadStatus::EndedEarly);
    EXPECT_EQ(loaded.endsEarly, "before the day types");
    EXPECT_EQ(LoadOutcomeText(loaded), "File has been retrieved, but it ends early, before the day types.");
    std::string where = "untouched";
    EXPECT_FALSE(LoadedFileEndedEarly("whole", where));
    EXPECT_EQ(where, "untouched");
    EXPECT_TRUE(LoadedFileEndedEarly("link", where));  // the same file by another name
    EXPECT_EQ(where, "before the day types");
    where.clear();
    ASSERT_TRUE(LoadedFileEndedEarly("cut", where));
    EXPECT_EQ(where, "before the day types");

    ASSERT_TRUE(SaveRecordsFile("other").saved);
    EXPECT_TRUE(LoadedFileEndedEarly("cut", where));  // still what it was
    ASSERT_TRUE(SaveRecordsFile("cut").saved);
    EXPECT_FALSE(LoadedFileEndedEarly("cut", where));
    EXPECT_EQ(LoadRecordsFile("cut").outcome, LoadStatus::Loaded);

    WriteFileBytes("cut.DAT", Whole.substr(0, Whole.find("The days")));
    ASSERT_EQ(LoadRecordsFile("cut").outcome, LoadStatus::EndedEarly);
    ASSERT_EQ(LoadRecordsFile("whole").outcome, LoadStatus::Loaded);
    EXPECT_FALSE(LoadedFileEndedEarly("cut", where));
    ASSERT_EQ(LoadRecordsFile("cut").outcome, LoadStatus::EndedEarly);
    ForgetLoadedFile();
    EXPECT_FALSE(LoadedFileEndedEarly("cut", where));
}
}  // namespace
