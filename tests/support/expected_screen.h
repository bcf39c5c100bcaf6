#pragma once
// A whole screen that more than one test expects, kept once as a file in tests/fixtures:
// one line per row, its trailing blanks left out.
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// The rows of the screen in fixtures/NAME, numbered from 1 as the screen's rows are.
inline std::vector<std::string> ExpectedScreen(const std::string& name, int rows = 25) {
    std::ifstream in(std::string(FIXTURES_DIR) + "/" + name);
    if (!in) throw std::runtime_error("no expected screen " + name);
    std::vector<std::string> screen(static_cast<size_t>(rows) + 1);
    for (int row = 1; row <= rows && std::getline(in, screen[static_cast<size_t>(row)]); ++row) {
    }
    return screen;
}
