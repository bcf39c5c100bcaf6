/*
 * Plays scripted keys into the entry screens and checks the screen, the records in the global Data
 * and the files left in the test's folder. A run ends as Returned when the code under test
 * finishes, or as WaitingForKey when the keys run out first, which leaves the screen standing for
 * inspection. Data carries over from one run to the next within a test, so loops over cases reset
 * what they depend on.
 */
#include "entry/data_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "shell/program.h"
#include "tests/program_harness.h"

namespace {
// An arrow arrives as a 0 followed by one of these codes. The codes are also the letters H, K, M
// and P, which is what the description field makes of them.
constexpr int Up = 72, Left = 75, Right = 77, Down = 80;
constexpr int CtrlQ = 17;

// Today is Friday 15 March 2024.
class DataEntryTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CopyPages();
    }
    Outcome Enter(const std::vector<int>& keys) {
        return Run(keys, [] {
            EnterData();
            return 0;
        });
    }
    // Puts a start straight into the store without going through the tag pass: the start value,
    // the mark in the temperature cell and the flag that cycle data exists. March 2024 is column
    // 24 of the window and February 2024 column 23. CycleCount is left as it was.
    static void Tag(Int16 day, Int16 month, Int16 year) {
        Int16 column = ColumnOf(month, year);
        Data.CycleStart(day, column) = 1;
        Data.Temperature(day, column) = StartDayMark;
        Data.HaveCycleData = true;
    }
    std::string FileBytes(const std::string& name) const {
        // Binary mode keeps each carriage return, so that line ends are compared byte for byte.
        std::ifstream in(folder_ / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
    // Records every screen the user was shown, so that a test can ask whether a text
    // ever appeared.
    void Watch() {
        // The text gathers over all later runs until Watch is called again, so a case that asks
        // what was never shown must start from an empty record.
        seen_.clear();
        device_.onPresent = [this](const ScreenModel& screen) { seen_ += screen.Dump(); };
    }
    bool Seen(const std::string& text) const { return seen_.find(text) != std::string::npos; }
    std::string seen_;
};

TEST_F(DataEntryTest, QuestionsBetweenThePassesAndTheSaveOffer) {
    Tag(1, 3, 2024);
    ASSERT_EQ(Enter({CtrlQ}), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(21)), "  Do you have complete information on your body temperature taken during");
    EXPECT_EQ(Trimmed(Row(22)), "  the respective cycles every day in bed before any activity?  (Y/N)");
    // Columns count from 1: after two blanks and "Do you have ", the word "complete" fills columns
    // 15 to 22, and the blank at 14 stays dim.
    for (int column = 15; column < 23; ++column) EXPECT_TRUE(Screen().At(column, 21).bright) << column;
    EXPECT_FALSE(Screen().At(14, 21).bright);
    // Only the letters Y and N of "(Y/N)" are bright, at 65 and 67, with the stroke between them
    // dim. The cursor waits one blank past the closing bracket.
    EXPECT_TRUE(Screen().At(65, 22).bright);
    EXPECT_TRUE(Screen().At(67, 22).bright);
    EXPECT_FALSE(Screen().At(66, 22).bright);
    EXPECT_EQ(Screen().CursorColumn(), 70);
    EXPECT_EQ(Screen().CursorRow(), 22);

    // Only Y or N answers; N leads to the second question on cleared rows.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("x\r q") + Keys("n")), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(21)), "  Do you wish to categorize the days of your cycle? (Y/N)");
    EXPECT_EQ(Trimmed(Row(22)), "");
    EXPECT_TRUE(Screen().At(54, 21).bright);
    EXPECT_TRUE(Screen().At(56, 21).bright);
    EXPECT_EQ(Screen().CursorColumn(), 60);
    EXPECT_EQ(Screen().CursorRow(), 21);

    // N to both: the save offer follows the tag pass at once.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nN")), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(23)), "  Do you want to save your data on the disc ?");
    EXPECT_TRUE(Screen().At(3, 23).bright);
    EXPECT_EQ(Screen().CursorColumn(), 46);
    EXPECT_EQ(Screen().CursorRow(), 23);
    // The 7 does not answer the save offer; the n after it declines. Both passes were skipped, so
    // neither flag may be set.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nn7n")), Outcome::Returned);
    EXPECT_FALSE(Data.HaveTemperatures);
    EXPECT_FALSE(Data.HaveDayTypes);
}

TEST_F(DataEntryTest, RemovingEveryTagEndsTheEntryWithoutQuestions) {
    Tag(13, 3, 2024);
    Watch();
    // The 13 here is the Enter key, not the day. Two steps left from the 15th reach the tagged
    // 13th, Enter removes the tag, and Ctrl-Q leaves the pass with no start in the store.
    ASSERT_EQ(Enter({0, Left, 0, Left, 13, CtrlQ}), Outcome::Returned);
    EXPECT_FALSE(Data.HaveCycleData);
    // The two questions and the save offer all begin with these words, so one search rules out all
    // three.
    EXPECT_FALSE(Seen("Do you"));
}

TEST_F(DataEntryTest, DescriptionsAreTypedInUpperCaseWithinFifteenLetters) {
    Data.Description[4].Assign("OLD");
    const std::vector<int> arrows = Extended(Up) + Extended(Left) + Extended(Right) + Extended(Down);
    // Each case needs five accepted Enters to return. A field opens with its stored text, so Enter
    // alone keeps "OLD" and three backspaces erase it. A lone E beyond the first field steps back
    // and is not stored: in "E back twice", E on the third goes to B, which is erased and replaced
    // by E, which goes on to A; A becomes Z, and B is found unchanged.
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::array<const char*, 5> stored;
    } cases[] = {
        {"lower case", Keys("felt good\r\r\r\r\r"), {"FELT GOOD", "", "", "OLD", ""}},
        {"digits and punctuation", Keys("pms1,2!?\r\r\r\r\r"), {"PMS", "", "", "OLD", ""}},
        {"sixteenth letter", Keys("abcdefghijklmnop\r\r\r\r\r"), {"ABCDEFGHIJKLMNO", "", "", "OLD", ""}},
        {"backspace", Keys("ab\b\r\r\r\b\b\bnew\r\r"), {"A", "", "", "NEW", ""}},
        {"E goes back", Keys("a\re\r\bb\rc\r\r\r\r"), {"B", "C", "", "OLD", ""}},
        {"e on the first is stored", Keys("e\r\r\r\r\r"), {"E", "", "", "OLD", ""}},
        {"E back twice", Keys("a\rb\re\r\be\r\bz\r\r\r\r\r"), {"Z", "B", "", "OLD", ""}},
        {"arrows are letters", arrows + Keys("\r\r\r\r\r"), {"HKMP", "", "", "OLD", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The run before has stored its own texts, which would otherwise be offered again in this
        // case.
        for (int i = 1; i <= 5; ++i) Data.Description[i].Assign(i == 4 ? "OLD" : "");
        ASSERT_EQ(Run(c.keys,
                      [] {
                          EnterDescriptions();
                          return 0;
                      }),
                  Outcome::Returned);
        // Descriptions count from 1, the expected array from 0.
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(Data.Description[i].View(), c.stored[i - 1]) << i;
    }
}

TEST_F(DataEntryTest, DescriptionScreen) {
    ASSERT_EQ(Run(Keys("pms\rbloated\rx"),
                  [] {
                      EnterDescriptions();
                      return 0;
                  }),
              Outcome::WaitingForKey);
    // Indexed by screen row, so entry 0 is unused. A row left null must be blank, which makes the
    // loop below check the whole screen and not just the rows with text.
    const char* expected[26] = {};
    expected[5] = "Please enter five descriptions for five different day types.";
    expected[6] = "Examples of day types include : PMS, bloated, felt good,";
    expected[7] = "ovulated (based on Lutenizing Hormone test), etc.";
    expected[8] = "There is a fifteen character limit.";
    expected[12] = "DAY: DESCRIPTION:         DAY: DESCRIPTION:         DAY: DESCRIPTION:";
    // The table holds bare pointers, so this string needs a name to keep its characters alive
    // until the comparison.
    std::string thirteenth = Placed({{2, "1   PMS"}, {28, "3   X"}});
    expected[13] = thirteenth.c_str();
    expected[14] = " 2   BLOATED";
    expected[20] = "Enter an \"E\" to edit the previous day";
    expected[21] = "If you do not want to enter descriptions now,";
    expected[22] = "simply hit enter for each description.";
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trimmed(Row(row)), expected[row] ? expected[row] : "") << row;
    // The third number stands at column 28 and its text starts four further on, at 32; one typed
    // letter puts the cursor at 33.
    EXPECT_EQ(Screen().CursorColumn(), 33);
    EXPECT_EQ(Screen().CursorRow(), 13);
    // The number of each type carries that type's colour as its background, and only in its own
    // cell: column 3 beside it is back to 0.
    EXPECT_EQ(Screen().At(2, 13).background, 1);
    EXPECT_EQ(Screen().At(2, 14).background, 2);
    EXPECT_EQ(Screen().At(28, 13).background, 3);
    EXPECT_EQ(Screen().At(3, 13).background, 0);

    ASSERT_EQ(Run(Keys("\r\r\r\r"),
                  [] {
                      EnterDescriptions();
                      return 0;
                  }),
              Outcome::WaitingForKey);
    // Types 4 and 5 have backgrounds 5 and 6, so the colour is not simply the number of the type.
    // Four Enters stop at the fifth, whose empty text begins at column 58.
    EXPECT_EQ(Screen().At(28, 14).background, 5);
    EXPECT_EQ(Screen().At(54, 13).background, 6);
    EXPECT_EQ(Screen().CursorColumn(), 58);
}

TEST_F(DataEntryTest, DescriptionsAreAskedForOnlyWhileTheFirstIsEmpty) {
    struct Case {
        const char* first;
        const char* second;
        bool asked;
    } cases[] = {{"", "", true}, {"", "BLOATED", true}, {"PMS", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Data = Store();
        Tag(1, 3, 2024);
        Data.Description[1].Assign(c.first);
        // The second case has a text here and an empty first description, and is still asked: only
        // the first one decides.
        Data.Description[2].Assign(c.second);
        Watch();
        // n skips the temperatures and y opens the day types, where the keys run out, either at
        // the descriptions or on the calendar.
        ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("ny")), Outcome::WaitingForKey);
        EXPECT_EQ(Seen("Please enter five descriptions"), c.asked);
        if (!c.asked) {
            // When nothing is asked, the calendar is already up. Offset 55 is column 56, as
            // strings count from 0 and the screen from 1.
            EXPECT_EQ(Trimmed(Row(24)).substr(55), "day type");
            EXPECT_TRUE(Data.HaveDayTypes);
            EXPECT_EQ(Data.DayType(2, 24), TypeDue);  // the days after the first start are open
        }
    }
}

TEST_F(DataEntryTest, FileNameTakesOneToFourteenCharacters) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* file;
    } cases[] = {
        {"no full stop", Keys("MYCYCLES\r"), "MYCYCLES.DAT"},
        {"with a full stop", Keys("my.cyc\r"), "my.cyc"},
        {"empty, then a name", Keys("\rA\r"), "A.DAT"},
        {"fourteen", Keys("ABCDEFGHIJKLMN\r"), "ABCDEFGHIJKLMN.DAT"},
        {"fifteen refused", Keys("ABCDEFGHIJKLMNO\rSHORT\r"), "SHORT.DAT"},
    };
    // Files of earlier cases stay in the folder, so each case writes a name of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Data = Store();
        Tag(1, 3, 2024);
        Watch();
        // A refused name leaves the prompt open for a new one: after the fifteen letters and
        // Enter, SHORT starts from nothing. An empty name is refused in the same way, and a name
        // with a full stop gets no ending added.
        ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nny") + c.keys), Outcome::Returned);
        EXPECT_TRUE(Exists(c.file));
        EXPECT_FALSE(Exists("ABCDEFGHIJKLMNO.DAT"));
        EXPECT_FALSE(Exists(".DAT"));
    }
    // The prompt, on a cleared row 23, with the name echoed behind it.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nnyABCDEFGHIJKLMNOP\r")), Outcome::WaitingForKey);
    // Sixteen letters were typed and refused with Enter, so the row holds the bare prompt again.
    // The echo is looked for in the recorded screens instead.
    EXPECT_EQ(Row(23).substr(0, 14), "  Filename:   ");
    EXPECT_TRUE(Screen().At(3, 23).bright);
    EXPECT_EQ(Screen().CursorColumn(), 13);
    EXPECT_EQ(Screen().CursorRow(), 23);
    EXPECT_TRUE(Seen("  Filename: ABCDEFGHIJKLMNOP"));
}

TEST_F(DataEntryTest, FailedSaveAsksForAnotherNameAndKeepsTheRecords) {
    Tag(1, 2, 2024);
    Tag(1, 3, 2024);
    std::string screenAfterFailure;
    // Keeps the first screen that has the prompt and the failure message at the same time, so the
    // user sees why a name is asked for again.
    device_.onPresent = [&](const ScreenModel& screen) {
        if (screenAfterFailure.empty() && screen.RowText(23).find("Filename:") != std::string::npos &&
            screen.RowText(24).find("could not be saved") != std::string::npos)
            screenAfterFailure = screen.Dump();
    };
    // The folder in this name does not exist, so the file cannot be opened. The keys end there,
    // and the run must be waiting at a fresh prompt rather than have returned.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nny") + Keys("nofolder/x\r")), Outcome::WaitingForKey);
    EXPECT_NE(screenAfterFailure, "");
    EXPECT_EQ(Row(23).substr(0, 13), "  Filename:  ");
    EXPECT_EQ(Data.CycleStart(1, 23), 1);
    EXPECT_EQ(Data.CycleStart(1, 24), 1);

    // Starts again from the records the failed save left, fails once more, then succeeds under the
    // second name in the same run.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nny") + Keys("nofolder/x\rkept\r")), Outcome::Returned);
    EXPECT_TRUE(Exists("kept.DAT"));
    // Two starts enclose one complete cycle; the one begun on 1 March is still open and does not
    // count.
    EXPECT_EQ(Data.CycleCount, 1);
    EXPECT_EQ(StoreInvariantViolation(), nullptr);
}

// From the menu's E to a saved file: two starts tagged with the arrows, a reading, the
// descriptions and a day type.
TEST_F(DataEntryTest, WholeEntryFromTheMenuToTheSavedFile) {
    const std::vector<int> L = Extended(Left);
    std::vector<int> keys = Keys("E");
    // From the 15th: left twice to 13 March, tag; left to Sunday the 10th, on into
    // February, where the 17th is the end of that line, and on to the 14th, tag.
    keys = keys + L + L + Keys("\r") + L + L + L + L + L + L + L + Keys("\r") + std::vector<int>{CtrlQ};
    // Each pass begins on today, the 15th, so three steps left reach 12 March, a day between the
    // two starts.
    keys = keys + Keys("y") + L + L + L + Keys("\r36.6\r") + std::vector<int>{CtrlQ};
    // Two texts and three bare Enters fill the descriptions, then type 3 is given to today. Its
    // description is empty, which does not stop it from being used.
    keys = keys + Keys("y") + Keys("pms\rfelt good\r\r\r\r") + Keys("\r3\r") + std::vector<int>{CtrlQ};
    keys = keys + Keys("yMYCYCLES\rQ");
    ASSERT_EQ(Run(keys,
                  [] {
                      RunMainLoop();
                      return 0;
                  }),
              Outcome::Returned);
    EXPECT_EQ(Data.CycleCount, 1);
    // From 14 February to 13 March: 15 days to the end of a February of 29, and 13 more.
    EXPECT_EQ(Data.CycleLength[1], 28);
    EXPECT_TRUE(Data.HaveTemperatures);
    EXPECT_TRUE(Data.HaveDayTypes);
    EXPECT_EQ(StoreInvariantViolation(), nullptr);
    // The first number counts complete cycles, so it is one less than the dates that follow. The
    // readings and the categorized days each end with a line of 0, while the five descriptions
    // keep their blank lines.
    EXPECT_EQ(FileBytes("MYCYCLES.DAT"),
              "Cycle beginning dates. Num of cycles followed by list.\r\n"
              "1\r\n"
              " 2 / 14 / 2024\r\n"
              " 3 / 13 / 2024\r\n"
              "Temperatures for days between cycles.\r\n"
              " 3 / 12 / 2024 =  36.60\r\n"  // the reading right-aligned in six
              "0\r\n"
              "The five different day types.\r\n"
              "PMS\r\n"
              "FELT GOOD\r\n"
              "\r\n"
              "\r\n"
              "\r\n"
              "The days that have been categorized\r\n"
              " 3 / 15 / 2024 =  3\r\n"
              "0\r\n");
}
}  // namespace
