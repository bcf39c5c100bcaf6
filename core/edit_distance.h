#pragma once
#include <cstddef>
#include <string_view>

// Edits from a to b: insertions, deletions, changes, and swaps of neighbouring letters,
// letters compared regardless of case. For telling a slip of the keyboard from another
// word.
size_t EditDistance(std::string_view a, std::string_view b);
