#pragma once
#include <string>

#include "records/record_text.h"

// The data file's text for the window alone, as a save wrote it when a save kept nothing
// but the window: what an export of the window reads back to. The records in memory stay.
inline std::string WindowOnlyText() {
    const KeptRecords kept;
    ForgetTextAfterRecords();
    return RecordsText();
}
