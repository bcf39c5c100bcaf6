#pragma once
// The fuzzer's bytes taken a piece at a time by the targets that build their input from
// them; past the end every byte is 0 and every piece empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct FuzzInput {
    std::string_view rest;
    std::uint8_t Byte() {
        if (rest.empty()) return 0;
        auto b = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return b;
    }
    std::string_view Take(size_t count) {
        std::string_view taken = rest.substr(0, count);
        rest.remove_prefix(taken.size());
        return taken;
    }
};
