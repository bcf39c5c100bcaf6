// The words of a load's outcome for what stands where the data file was looked for.
#include "records/outcome_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "records/record_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/store_day.h"

namespace {
// The screen shows a load's words from column 3 of its 80 on one row.
constexpr size_t RowColumns = 77;

// A pipe is there, and found, but is no file to load: it is told as such, not as a file
// that cannot be found.
TEST(LoadOutcomeText, APipeIsToldAsNoRegularFileAndAMissingFileAsNotFound) {
    ResetStore();
    SetStoreDay(24, 12, 2026);
    ScratchFolder folder("outcome");
    ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
    struct Case {
        const char* name;
        int fileError;
        std::string told;
    } cases[] = {
        {"pipe", NotARegularFile, "This is not a regular file; nothing has been loaded."},
        {"missing", ENOENT, "File cannot be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = LoadRecordsFile(c.name);
        EXPECT_EQ(result.outcome, LoadStatus::NotFound);
        EXPECT_EQ(result.fileError, c.fileError);
        const std::string told = LoadOutcomeText(result);
        EXPECT_EQ(told, c.told);
        EXPECT_LE(told.size(), RowColumns);
    }
}
}  // namespace
