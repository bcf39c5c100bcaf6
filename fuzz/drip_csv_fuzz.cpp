// Feeds arbitrary bytes to the CSV reader, with and without day type columns. A file it
// refuses leaves the store empty; one it takes leaves a store that keeps its promises,
// and whose own CSV is read back into the very same data file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/store.h"
#include "core/store_invariants.h"
#include "records/drip_csv.h"
#include "records/record_text.h"
#include "tests/support/store_day.h"

namespace {
// Aborting, rather than returning an error, is what makes libFuzzer report the input as a crash
// and keep it.
[[noreturn]] void Fail(const char* stage, const std::string& detail) {
    std::fprintf(stderr, "drip_csv_fuzz: %s: %s\n", stage, detail.c_str());
    std::abort();
}

// A null violation means the rule holds; it must be tested first, as Fail builds a std::string
// from the pointer.
void Check(const char* stage, const char* violation) {
    if (violation != nullptr) Fail(stage, violation);
}

// Looks at each cell as well as the three flags, so a value left behind under a cleared flag is
// still found. Days and columns count from 1.
bool StoreEmpty() {
    for (Int16 column = 1; column <= WindowColumns; ++column)
        for (Int16 day = 1; day <= GridDays; ++day)
            if (Data.CycleStart(day, column) != 0 || Data.Temperature(day, column) != 0.0 ||
                Data.DayType(day, column) != 0)
                return false;
    return !Data.HaveCycleData && !Data.HaveTemperatures && !Data.HaveDayTypes;
}

void TryOne(std::string_view text, const std::vector<CsvTypeColumn>& types) {
    CsvImport result = ReadCsvRecords(text, types);
    if (result.Failed()) {
        if (!StoreEmpty()) Fail("a refused file", "records stayed in the store");
        if (result.failure.line < 1) Fail("a refused file", "no line named");
        return;
    }
    Check("after the import", LoadedStoreViolation());
    // Starts before the window are kept in the records too, and counted with the tags.
    if (result.starts != static_cast<int>(HistoryOfRecords().starts.size()))
        Fail("after the import", "the count of starts is not the records' starts");
    const std::string first = RecordsText();
    const std::string csv = CsvHistoryText();
    CsvImport again = ReadCsvRecords(csv, {});
    if (again.Failed()) Fail("reading the export", "refused: line " + std::to_string(again.failure.line));
    if (!again.unread.empty() || again.outsideWindow != 0) Fail("reading the export", "rows left out");
    Check("after the second import", LoadedStoreViolation());
    if (RecordsText() != first) Fail("round trip", "the data file differs after export and import");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetStoreDay(24, 12, 2026);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TryOne(text, {});
    TryOne(text, {{"pain.cramps", "CRAMPS"}, {"mood.sad", "SAD"}, {"note.value", ""}});
    return 0;
}
