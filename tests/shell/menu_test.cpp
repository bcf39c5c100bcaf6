#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store.h"
#include "shell/program.h"
#include "tests/support/expected_screen.h"
#include "tests/support/program_harness.h"
#include "tests/support/store_day.h"

namespace {
class MenuTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CopyPages();
    }
    // The menu as drawn, with the keys given after the start pages.
    Outcome RunMenu(const std::vector<int>& keys) { return RunProgram(PastStartPages() + keys); }
};

TEST_F(MenuTest, DrawsTitleEntriesAndBrightLetters) {
    ASSERT_EQ(RunMenu({}), Outcome::WaitingForKey);
    const std::vector<std::string> expected = ExpectedScreen("menu_screen.txt");
    for (int row = 1; row <= 25; ++row) {
        SCOPED_TRACE(row);
        std::string text = Row(row);
        text.erase(text.find_last_not_of(' ') + 1);
        EXPECT_EQ(text, expected[row]);
    }
    EXPECT_EQ(Row(11).substr(0, 38), "  <G>et existing data from disk file  ");
    for (int row = 5; row <= 19; row += 2) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(Screen().At(4, row).bright);
        EXPECT_FALSE(Screen().At(3, row).bright);
        EXPECT_FALSE(Screen().At(6, row).bright);
    }
    EXPECT_TRUE(Screen().At(25, 1).bright);
    EXPECT_FALSE(Screen().At(25, 2).bright);
    EXPECT_EQ(Screen().CursorColumn(), 4);
    EXPECT_EQ(Screen().CursorRow(), 22);
}

TEST_F(MenuTest, QuitsWithExitCodeZeroAndLeavesTheMenu) {
    struct Case {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"Q", Keys("Q")},
        {"lower case q", Keys("q")},
        {"unknown keys first", Keys("xZ1 \r") + std::vector<int>{27, 8} + Keys("Q")},
        {"PgDn acts as Q", Extended(81)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RunMenu(c.keys), Outcome::Returned);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(Row(19).substr(0, 8), "  <Q>uit");
        EXPECT_EQ(Row(22).substr(0, 5), "   > ");
    }
}

TEST_F(MenuTest, ExtendedKeysActAsTheLetterOfTheirScanCode) {
    // Up is scan code 72, the letter H: the help page opens.
    WriteFile("help.txt", "Help page\r\n");
    ASSERT_EQ(RunMenu(Extended(72)), Outcome::WaitingForKey);
    EXPECT_EQ(Row(1).substr(0, 9), "Help page");
    EXPECT_EQ(Screen().At(1, 1).background, 1);
    EXPECT_EQ(Row(25).substr(29, 12), "Press Return");
}

class MenuLoopTest : public ProgramTest {
protected:
    Outcome RunLoop(const std::vector<int>& keys) {
        return Run(keys, [] {
            RunMainLoop();
            return 0;
        });
    }
    static void TagOneStart() {
        Data.CycleStart(10, 24) = 1;
        Data.Temperature(10, 24) = StartDayMark;
        Data.HaveCycleData = true;
    }
};

TEST_F(MenuLoopTest, EnterAsksBeforeDroppingRecords) {
    TagOneStart();
    ASSERT_EQ(RunLoop(Keys("e")), Outcome::WaitingForKey);
    EXPECT_EQ(Row(22).substr(0, 34), "  You have already entered data.  ");
    EXPECT_EQ(Row(23).substr(2, 58), "If you have not already saved this data it will be lost.! ");
    EXPECT_EQ(Row(24).substr(2, 41), "Are you sure you want to do this ? (Y/N) ");
    EXPECT_TRUE(Screen().At(3, 24).bright);
    EXPECT_EQ(Screen().CursorColumn(), 44);
    EXPECT_EQ(Screen().CursorRow(), 24);

    // Only Y or N ends the question; N keeps the records. They were never saved, so Q
    // asks too before it ends.
    ASSERT_EQ(RunLoop(Keys("Ex\rQn") + Keys("Qy")), Outcome::Returned);
    EXPECT_EQ(Data.Answer, 'N');
    EXPECT_EQ(Data.CycleStart(10, 24), 1);
    EXPECT_TRUE(Data.HaveCycleData);

    // Y empties the store before the entry begins (which then waits in its calendar).
    ASSERT_EQ(RunLoop(Keys("Ey")), Outcome::WaitingForKey);
    EXPECT_EQ(Data.CycleStart(10, 24), 0);
    EXPECT_FALSE(Data.HaveCycleData);
}

// Q, and PgDn that the menu takes for it, end at once unless records entered or changed
// since the last load or save are in memory; then they ask first, as E does.
TEST_F(MenuLoopTest, QuitAsksFirstWhileRecordsAreUnsaved) {
    WriteFile("CYCLES.DAT",
              "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n 1 / 15 / 2024\r\n 2 / 15 / 2024\r\n"
              "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
              "The days that have been categorized\r\n0\r\n");
    // The results rewrite a Fahrenheit reading in Celsius, a change the user never made.
    WriteFile("FAHR.DAT",
              "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n 1 / 15 / 2024\r\n 2 / 15 / 2024\r\n"
              "Temperatures for days between cycles.\r\n 1 / 20 / 2024 =  98.60\r\n 1 / 21 / 2024 =  36.50\r\n0\r\n"
              "The five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
              "The days that have been categorized\r\n0\r\n");
    constexpr int CtrlQ = 17;
    // A load that finds nothing: this session's last load held no records, whatever the
    // tests before did.
    const std::vector<int> fresh = Keys("GNOSUCH\r");
    // Enter on the calendar tags today, 15 March; then no temperatures, no day types.
    const std::vector<int> tagToday = Keys("\r") + std::vector<int>{CtrlQ} + Keys("nn");
    const std::vector<int> revise = Keys("R");
    struct Case {
        const char* what;
        std::vector<int> before;
        std::vector<int> quit;
        bool asks;
    } cases[] = {
        {"nothing in memory", fresh, Keys("Q"), false},
        {"records entered, the save declined", fresh + Keys("E") + tagToday + Keys("n"), Keys("Q"), true},
        {"PgDn with records entered", fresh + Keys("E") + tagToday + Keys("n"), Extended(81), true},
        {"records entered and saved", fresh + Keys("E") + tagToday + Keys("yMINE\r"), Keys("Q"), false},
        {"a file loaded", Keys("GCYCLES\r"), Keys("q"), false},
        {"a file loaded, its results shown", Keys("GCYCLES\rP "), Keys("Q"), false},
        {"a file of Fahrenheit readings loaded, its results shown", Keys("GFAHR\rP "), Keys("Q"), false},
        {"records entered, the save declined, the results tried", fresh + Keys("E") + tagToday + Keys("nP "),
         Keys("Q"), true},
        {"a file loaded, revised without a change",
         Keys("GCYCLES\r") + revise + std::vector<int>{CtrlQ} + Keys("nnn"), Keys("Q"), false},
        {"a file loaded, a start added", Keys("GCYCLES\r") + revise + tagToday + Keys("n"), Keys("Q"), true},
        {"a start added and taken away again", Keys("GCYCLES\r") + revise + Keys("\r") + tagToday + Keys("n"),
         Keys("Q"), false},
        {"records entered, then replaced by a load", fresh + Keys("E") + tagToday + Keys("n") + Keys("GCYCLES\r"),
         Keys("Q"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStore();
        std::vector<std::string> question;
        device_.onPresent = [&](const ScreenModel& screen) {
            if (question.empty() && screen.RowText(24).find("want to quit") != std::string::npos)
                for (int row = 22; row <= 24; ++row) question.push_back(Trimmed(screen.RowText(row)));
        };
        if (!c.asks) {
            ASSERT_EQ(RunLoop(c.before + c.quit), Outcome::Returned);
            EXPECT_TRUE(question.empty());
            EXPECT_EQ(Data.MenuChoice, 'Q');
            continue;
        }
        // Only Y or N answer; N goes back to the menu with everything kept.
        ASSERT_EQ(RunLoop(c.before + c.quit + Keys("x\r") + Keys("n")), Outcome::WaitingForKey);
        EXPECT_EQ(question, (std::vector<std::string>{
                                "  You have entered or changed records that have not been saved.",
                                "  If you quit now, they will be lost.",
                                "  Are you sure you want to quit ? (Y/N)",
                            }));
        EXPECT_EQ(Trimmed(Row(19)), "  <Q>uit");
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_EQ(Data.CycleStart(15, 24), 1);
        // Asked again, Y ends the program.
        ASSERT_EQ(RunLoop(c.quit + Keys("y")), Outcome::Returned);
        EXPECT_EQ(exitCode, 0);
    }
}

TEST_F(MenuLoopTest, TheQuitQuestionStandsWhereEsQuestionStands) {
    TagOneStart();
    ASSERT_EQ(RunLoop(Keys("Q")), Outcome::WaitingForKey);
    // In high intensity, as E's question, from column 3 to the end of "(Y/N)".
    for (int row = 22; row <= 24; ++row) EXPECT_TRUE(Screen().At(3, row).bright) << row;
    for (int column = 3; column <= 39; ++column) EXPECT_TRUE(Screen().At(column, 24).bright) << column;
    EXPECT_FALSE(Screen().At(40, 24).bright);
    EXPECT_EQ(Screen().CursorColumn(), 41);
    EXPECT_EQ(Screen().CursorRow(), 24);
    EXPECT_FALSE(Screen().Bright());
}

TEST_F(MenuLoopTest, EnterWithoutRecordsAsksNothing) {
    bool asked = false;
    device_.onPresent = [&](const ScreenModel& screen) {
        asked = asked || screen.RowText(24).find("Are you sure") != std::string::npos;
    };
    ASSERT_EQ(RunLoop(Keys("E")), Outcome::WaitingForKey);
    EXPECT_FALSE(asked);
    EXPECT_NE(Row(5).find("OCTOBER"), std::string::npos);  // the calendar of the entry
}

TEST_F(MenuLoopTest, FileNamePromptAsksAgainForAnEmptyLineAndKeeps14Characters) {
    ASSERT_EQ(RunLoop(Keys("G\r")), Outcome::WaitingForKey);
    EXPECT_EQ(Row(22).substr(0, 14), "   Filename:  ");
    EXPECT_TRUE(Screen().At(4, 22).bright);
    EXPECT_EQ(Screen().CursorColumn(), 14);
    EXPECT_EQ(Screen().CursorRow(), 22);

    ASSERT_EQ(RunLoop(Keys("GABCDEFGHIJKLMNOPQRS\r")), Outcome::WaitingForKey);
    EXPECT_EQ(Data.FileName.View(), "ABCDEFGHIJKLMN");

    // A line longer than its row stops echoing at the row's end instead of scrolling.
    ASSERT_EQ(RunLoop(Keys("G" + std::string(100, 'x'))), Outcome::WaitingForKey);
    EXPECT_EQ(Row(22), "   Filename: " + std::string(66, 'x') + " ");
    EXPECT_EQ(Row(1).substr(24, 7), "Lunavue");
}

TEST_F(MenuLoopTest, ViewWithoutDayTypesWaitsAndPassesItsKeyToTheMenu) {
    Data.HaveDayTypes = false;
    ASSERT_EQ(RunLoop(Keys("V")), Outcome::WaitingForKey);
    EXPECT_EQ(Row(22).substr(0, 43), "   Not enough day types have been entered! ");
    EXPECT_EQ(Row(23).substr(0, 29), "   Press any key to continue ");
    EXPECT_TRUE(Screen().At(4, 23).bright);
    // The key that ends the message is the next menu choice.
    ASSERT_EQ(RunLoop(Keys("Vq")), Outcome::Returned);
    EXPECT_EQ(Data.MenuChoice, 'Q');
}
}  // namespace
