#pragma once
#include <cstdint>

// The sixteen colours a graphics screen can show, in the PC's order: 0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, then the bright eight.
constexpr int PaletteSize = 16;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb Palette[PaletteSize] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

constexpr std::uint8_t BlackColour = 0;
constexpr std::uint8_t WhiteColour = 15;

// ANSI colour number (0..7, red = 1, green = 2, ...) of the PC colours 0..7: what a
// terminal's SGR 30-37 and 40-47 expect. The bright eight use 90-97 and 100-107.
constexpr int AnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
