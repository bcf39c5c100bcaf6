#pragma once
#include <string_view>

#include "core/store.h"

// What a data file on disk holds, told before it is replaced by records that did not come
// from it.
struct FileSpan {
    bool known = false;  // false: encrypted, no data file, or nothing dated it can hold
    CalendarDay first;   // its oldest and newest dated record, also before the window
    CalendarDay last;
};

// Reads the plain data file at path (the file itself, no extension added) and finds its first and
// last dated record, placed as a load would place them; the records in memory and
// everything this run knows of its files stay as they were.
FileSpan SpanOfDataFile(std::string_view path);
