/*
 * Fills a table whose cell (i, j) holds the edits from the first i letters of a to the first j of
 * b, so the last cell is the answer.
 */
#include "core/edit_distance.h"

#include <algorithm>
#include <vector>

size_t EditDistance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // One block for the whole table, row after row.
    const size_t width = b.size() + 1;
    std::vector<size_t> table((a.size() + 1) * width);
    auto d = [&](size_t i, size_t j) -> size_t& { return table[i * width + j]; };
    for (size_t i = 0; i <= a.size(); ++i) d(i, 0) = i;
    for (size_t j = 0; j <= b.size(); ++j) d(0, j) = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            d(i, j) = std::min({d(i - 1, j) + 1, d(i, j - 1) + 1, d(i - 1, j - 1) + (same ? 0 : 1)});
            // A swap builds on the cell before both letters: "teh" to "the" costs d(1, 1) + 1 = 1,
            // not 2.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d(i, j) = std::min(d(i, j), d(i - 2, j - 2) + 1);
        }
    }
    return d(a.size(), b.size());
}
