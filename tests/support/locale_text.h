#pragma once
// Expected output written with "°" and "±", as the commands print it in the locale the
// test runs in (UTF-8 or not, as the environment gives).
#include <string>
#include <string_view>

#include "cli/commands.h"

inline std::string InTheLocale(std::string text) {
    const std::pair<std::string_view, std::string_view> signs[] = {{"\u00b0", DegreeSign()},
                                                                   {"\u00b1", PlusMinusSign()}};
    for (const auto& [sign, spelled] : signs)
        for (size_t at = text.find(sign); at != std::string::npos; at = text.find(sign, at + spelled.size()))
            text.replace(at, sign.size(), spelled);
    return text;
}
