// The program where no colour may be sent (NO_COLOR) or the terminal shows none (a TERM
// whose terminfo entry has no colours): every mark that colour carries is still seen,
// as reverse video and a marker character, and not one colour goes out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_terminal.h"

namespace {

constexpr const char* EnterKey = "\r";
constexpr const char* CtrlQ = "\x11";

// The SGR colour parameters (30..49, 90..107) in what the program sent, as text.
std::string ColoursSent(const std::string& bytes) {
    std::string found;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
        size_t end = at + 2;
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
        if (end >= bytes.size() || bytes[end] != 'm') continue;
        const std::string parameters = bytes.substr(at + 2, end - at - 2);
        size_t start = 0;
        while (start <= parameters.size()) {
            size_t semicolon = parameters.find(';', start);
            if (semicolon == std::string::npos) semicolon = parameters.size();
            const std::string number = parameters.substr(start, semicolon - start);
            const int value = number.empty() ? 0 : std::stoi(number);
            if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) found += "[" + parameters + "m ";
            start = semicolon + 1;
        }
    }
    return found;
}

struct Setting {
    const char* what;
    std::vector<std::pair<std::string, std::string>> environment;
};
const Setting Monochrome[] = {
    {"NO_COLOR in a colour terminal", {{"NO_COLOR", "1"}}},
    {"a vt100", {{"TERM", "vt100"}}},
    {"xterm-mono", {{"TERM", "xterm-mono"}}},
};

// 15 March 2024, a Friday: on the last page, in the lower right month, at (68, 17).
constexpr int TodayColumn = 68, TodayRow = 17;

TEST(Monochrome, TheCalendarsMarksShowWithoutColour) {
    for (const Setting& setting : Monochrome) {
        SCOPED_TRACE(setting.what);
        SessionOptions options;
        options.environment = setting.environment;
        PtySession session(options);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
        ASSERT_TRUE(session.WaitForRow(19, "  <Q>uit")) << session.ScreenText();
        session.Send("E");
        ASSERT_TRUE(session.WaitForText("tag/untag day")) << session.ScreenText();
        // Today, untagged and without a reading: reversed, with its marker.
        EXPECT_TRUE(session.WaitUntil([&] { return session.CharAt(TodayColumn - 1, TodayRow) == ">"; }))
            << session.ScreenText();
        EXPECT_TRUE(session.WaitUntil([&] { return session.Reverse(TodayColumn, TodayRow); }));
        EXPECT_TRUE(session.WaitUntil([&] { return session.Reverse(3 + 35, 3); })) << "the year heading";
        // Tagged: the start's marker, still reversed.
        session.Send(EnterKey);
        ASSERT_TRUE(session.WaitUntil([&] { return session.CharAt(TodayColumn - 1, TodayRow) == "*"; }))
            << session.ScreenText();
        EXPECT_TRUE(session.WaitUntil([&] { return session.Reverse(TodayColumn, TodayRow); }));
        EXPECT_EQ(session.CharAt(TodayColumn, TodayRow), "1");
        EXPECT_FALSE(session.Reverse(TodayColumn - 3, TodayRow)) << "the day before";
        // A start 29 days before, 15 February at (42, 17): the days between get types.
        std::string left;
        for (int i = 0; i < 8; ++i) left += "\x1b[D";  // along the week, and on in February
        session.Send(left + EnterKey);
        ASSERT_TRUE(session.WaitUntil([&] { return session.CharAt(41, 17) == "*"; })) << session.ScreenText();

        // On to the day types: the descriptions, then the type of today.
        session.Send(CtrlQ);
        ASSERT_TRUE(session.WaitForText("Do you have complete information")) << session.ScreenText();
        session.Send("ny");
        ASSERT_TRUE(session.WaitForText("DAY: DESCRIPTION:")) << session.ScreenText();
        session.Send(std::string(5, '\r'));
        ASSERT_TRUE(session.WaitForText("day type")) << session.ScreenText();
        ASSERT_TRUE(session.WaitForText("DESCRIPTIONS:")) << session.ScreenText();
        // The legend's numbers stand reversed, as the colours' stand-in.
        EXPECT_TRUE(session.WaitUntil([&] { return session.Reverse(3, 22); })) << session.ScreenText();
        // The day before today, a day due a type: once given type 5, its digit.
        session.Settle();
        session.Send(std::string("\x1b[D") + EnterKey);
        ASSERT_TRUE(session.WaitForText("Day type for")) << session.ScreenText();
        session.Send(std::string("5") + EnterKey);
        ASSERT_TRUE(session.WaitUntil([&] { return session.CharAt(TodayColumn - 4, TodayRow) == "5"; }))
            << session.ScreenText();
        EXPECT_TRUE(session.WaitUntil([&] { return session.Reverse(TodayColumn - 3, TodayRow); }));
        EXPECT_EQ(session.CharAt(TodayColumn - 1, TodayRow), "*") << "today stays a start";

        EXPECT_EQ(ColoursSent(session.Received()), "");
    }
}
// The chart of a cycle: its readings stand as characters of their own, not as colours.
TEST(Monochrome, TheChartsReadingsShowWithoutColour) {
    for (const Setting& setting : Monochrome) {
        SCOPED_TRACE(setting.what);
        SessionOptions options;
        options.date = "2026-12-22 09:00:00";
        options.environment = setting.environment;
        options.extraFiles = {{"SAMPLE.DAT", ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT")}};
        options.command = {LUNAVUE_BINARY, "chart", "SAMPLE"};
        PtySession session(options);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.WaitForRow(1, "Cycle 25 of 25: 21 Nov 2026 to 18 Dec 2026, 27 days")) << session.ScreenText();
        session.Settle();
        // The legend names each mark by its character; the readings stand in the plot.
        EXPECT_EQ(session.RowText(24), "\u2588 Celsius  \u2500 reference 36.56  \u25B2 high") << session.ScreenText();
        int plain = 0, high = 0;
        for (int row = 3; row <= 20; ++row)
            for (int column = 6; column <= 80; ++column) {
                plain += session.CharAt(column, row) == "\u2588";
                high += session.CharAt(column, row) == "\u25B2";
            }
        // The cycle's readings, a few of them sharing a cell with a neighbour's.
        EXPECT_GE(plain, 5) << session.ScreenText();
        EXPECT_GE(high, 5) << session.ScreenText();
        EXPECT_GE(plain + high, 20) << session.ScreenText();
        session.Send("q");
        EXPECT_EQ(session.WaitForExit(), 0);
        EXPECT_EQ(ColoursSent(session.Received()), "");
    }
}
}  // namespace
