// Build tool: writes the header that holds the length sum of the shipped start text.
#include <cstdio>

#include "screens/page_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: start_text_sum START_TEXT HEADER\n");
        return 2;
    }
    unsigned short sum = 0;
    if (!SumLineLengths(argv[1], sum)) {
        std::fprintf(stderr, "start_text_sum: cannot read %s\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "start_text_sum: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "#pragma once\n// Generated from the shipped start text; do not edit.\n");
    std::fprintf(out, "constexpr unsigned short ExpectedStartTextSum = %u;\n", sum);
    return std::fclose(out) == 0 ? 0 : 1;
}
