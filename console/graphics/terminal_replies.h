#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "console/reply_collector.h"

// What a terminal told about itself, read from its replies.
struct TerminalAnswers {
    bool answered = false;  // a primary device attributes reply came
    bool kittyImages = false;
    bool sixel = false;
    int windowWidth = 0;  // text area in pixels; 0 when not reported
    int windowHeight = 0;
    int cellWidth = 0;
    int cellHeight = 0;
};
TerminalAnswers ReadAnswers(std::string_view replies);

// The questions: a one-pixel kitty query image (answered only by terminals that take
// kitty images), the text area and cell sizes in pixels, and primary device attributes.
extern const char TerminalQuestions[];
// The size questions alone, asked again after a resize.
extern const char SizeQuestions[];
// The id of the kitty query image.
constexpr int KittyQueryId = 31;
