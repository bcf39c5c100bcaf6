#pragma once
#include <cstring>
#include <string_view>

// A string of fixed capacity in static storage: assigning a longer text keeps its
// first Capacity characters, the way the records' short strings have always behaved.
template <int Capacity>
struct FixedString {
    char text[Capacity + 1] = {};
    int length = 0;

    void Assign(std::string_view value) {
        length = value.size() > static_cast<size_t>(Capacity) ? Capacity : static_cast<int>(value.size());
        if (length > 0) std::memcpy(text, value.data(), static_cast<size_t>(length));  // an empty view may be null
        text[length] = '\0';
    }
    void Clear() { Assign({}); }
    bool Empty() const { return length == 0; }
    std::string_view View() const { return {text, static_cast<size_t>(length)}; }
    const char* CStr() const { return text; }
    static constexpr int capacity = Capacity;
};
