// A user loads the shipped sample and asks for the predictions.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_terminal.h"

namespace {
using namespace std::chrono_literals;

// The calendar method's part of a row: up to the temperature column, blanks included.
std::string CalendarPart(std::string text) {
    text.resize(62, ' ');
    return text;
}

TEST(Results, TheSampleLoadsAndShowsBothMethods) {
    SessionOptions options;
    options.date = "2026-12-22 10:00:00";
    options.extraFiles.emplace_back("SAMPLE.DAT", ReadFileBytes(std::filesystem::path(SAMPLES_DIR) / "SAMPLE.DAT"));
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(19, "  <Q>uit")) << session.ScreenText();

    session.Send("g");
    ASSERT_TRUE(session.WaitForRow(22, "   Filename:")) << session.ScreenText();
    session.Send("sample\r");
    ASSERT_TRUE(session.WaitForRow(24, "  File has been retrieved successfully.")) << session.ScreenText();
    // The message stands for five seconds over the menu, which is then drawn anew.
    ASSERT_TRUE(session.WaitUntil([&] { return session.RowText(24).empty(); }, 8000ms)) << session.ScreenText();

    session.Send("P");
    ASSERT_TRUE(session.WaitForText("Questions adressed")) << session.ScreenText();
    session.Settle();
    EXPECT_EQ(session.RowText(3), std::string(37, ' ') + "2026");
    EXPECT_EQ(session.RowText(22), "Average length of menstrual cycle:     28.44 days                   -");
    EXPECT_EQ(session.RowText(24), "Probable beginning of next cycle :     1/15 +- 0 days");
    EXPECT_EQ(CalendarPart(session.RowText(23)), CalendarPart("Probable day of ovulation        :     btw 1/1 & 1/5"));
    EXPECT_EQ(CalendarPart(session.RowText(25)),
              CalendarPart("Pot. fertile phase of next cycle :     btw 12/24 & 1/7"));
    // The temperature method found shifts in the sample's readings.
    EXPECT_EQ(session.RowText(23).substr(62, 4), "btw ");
    EXPECT_EQ(session.RowText(25).substr(62, 4), "btw ");
    EXPECT_TRUE(session.Bright(40, 22));
    EXPECT_FALSE(session.Bright(1, 22));
    // The latest start, Friday 18 December, is red; today, Tuesday 22 December, is blue.
    EXPECT_EQ(session.Background(68, 17), 4) << session.ScreenText();
    EXPECT_EQ(session.Background(59, 18), 1) << session.ScreenText();

    session.Send("q");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(session.RowText(19), "  <Q>uit");
}
}  // namespace
