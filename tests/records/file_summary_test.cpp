/*
 * Writes several versions of a data file to a scratch folder and checks the date span read from
 * each. The store is first loaded with different records and trailing notes, so a span read that
 * touched memory would show up. Each case then compares the records text and the notes with their
 * state before the loop.
 */
#include "records/file_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "core/dates.h"
#include "records/record_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
const std::string Notes = "her notes\r\nafter the records\r\n";

// The cycle count line is fixed at 1, and callers pass two start lines with it. The 20 February
// 2024 reading falls between the starts used below, so it sets neither end of a span.
std::string FileOf(const std::string& starts, const std::string& after = "") {
    return "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n" + starts +
           "Temperatures for days between cycles.\r\n 2 / 20 / 2024 =  36.50\r\n0\r\n"
           "The five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
           "The days that have been categorized\r\n0\r\n" +
           after;
}

// What a file on disk holds is told from its first to its last dated record, and the
// records in memory, with the text after them, are as they were before.
TEST(FileSpan, TellsTheFilesDatesAndLeavesTheRecordsInMemory) {
    ScratchFolder folder("span");
    ResetStore();
    SetStoreDay(15, 3, 2024);
    ReadRecordsText(FileOf(" 1 /  5 / 2024\r\n 3 /  1 / 2024\r\n", Notes));
    const std::string before = RecordsText();
    // Without the notes in the snapshot, the later comparison could not show that they survived.
    ASSERT_NE(before.find(Notes), std::string::npos);

    struct Case {
        const char* what;
        std::string bytes;
        bool known;
        CalendarDay first, last;
    };
    const std::string other = FileOf(" 2 /  1 / 2024\r\n 3 /  3 / 2024\r\n");
    // File text puts the month first and CalendarDay the day first, so " 2 /  1 / 2024" is
    // expected as {1, 2, 2024}.
    const Case cases[] = {
        {"starts and a reading", other, true, {1, 2, 2024}, {3, 3, 2024}},
        {"cut before the day types", other.substr(0, other.find("The days")), true, {1, 2, 2024}, {3, 3, 2024}},
        {"a start years before the window", FileOf(" 6 /  9 / 2019\r\n 3 /  3 / 2024\r\n"), true, {9, 6, 2019},
         {3, 3, 2024}},
        {"no data file", "shopping list\r\n", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("OTHER.DAT", c.bytes);
        const FileSpan span = SpanOfDataFile("OTHER.DAT");
        EXPECT_EQ(span.known, c.known);
        // An unknown span has no expected dates, but the memory checks below still run.
        if (c.known) {
            EXPECT_EQ(IsoDate(span.first), IsoDate(c.first));
            EXPECT_EQ(IsoDate(span.last), IsoDate(c.last));
        }
        EXPECT_EQ(RecordsText(), before);
        EXPECT_EQ(TextAfterRecords(), Notes);
    }
}
}  // namespace
