#pragma once

// An index outside its array is a fault of the program, never of the user's data:
// values read from files are checked before they index anything. Stop loudly rather
// than write over a neighbouring record.
[[noreturn]] void IndexFault(const char* what, long index, long low, long high);

inline void CheckIndex(const char* what, long index, long low, long high) {
    if (index < low || index > high) IndexFault(what, index, low, high);
}
