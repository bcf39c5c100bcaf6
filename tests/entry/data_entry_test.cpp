#include "entry/data_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/month_window.h"
#include "core/store.h"
#include "core/store_invariants.h"
#include "entry/get_data.h"
#include "shell/program.h"
#include "tests/support/program_harness.h"
#include "tests/support/store_day.h"

namespace {
// The second code of an arrow key, which arrives after a 0. Without that 0 the same numbers are
// the letters H, K, M and P, which the description test relies on.
constexpr int Up = 72, Left = 75, Right = 77, Down = 80;
constexpr int CtrlQ = 17;

// Today is Friday 15 March 2024.
class DataEntryTest : public ProgramTest {
protected:
    // The folder then holds just the copied pages, which the file count in
    // WhereNoNameCanWorkTheMenuIsStillReached depends on.
    void SetUp() override {
        ProgramTest::SetUp();
        CopyPages();
    }
    // Runs EnterData from its start on the records now in Data. Outcome::WaitingForKey means the
    // keys ran out while a prompt was still open, so the screen can be examined at that prompt;
    // Outcome::Returned means the entry came to its end.
    Outcome Enter(const std::vector<int>& keys) {
        return Run(keys, [] {
            EnterData();
            return 0;
        });
    }
    // Puts a cycle start into Data without going through the calendar. The three writes belong
    // together: the start flag, the mark in the day's temperature cell, and the flag saying there
    // is cycle data at all. Months are columns: February 2024 is 23 and March 2024 is 24 in the
    // checks below.
    static void Tag(Int16 day, Int16 month, Int16 year) {
        Int16 column = ColumnOf(month, year);
        Data.CycleStart(day, column) = 1;
        Data.Temperature(day, column) = StartDayMark;
        Data.HaveCycleData = true;
    }
    std::string FileBytes(const std::string& name) const {
        std::ifstream in(folder_.Path() / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_.Path() / name); }
    // Records every screen the user was shown, so that a test can ask whether a text
    // ever appeared.
    void Watch() {
        // Cleared so that a loop can call Watch for each case without finding text from the case
        // before.
        seen_.clear();
        // The device has one onPresent hook, shared with CaptureWhen: whichever is called last
        // replaces the other.
        device_.onPresent = [this](const ScreenModel& screen) { seen_ += screen.Dump(); };
    }
    bool Seen(const std::string& text) const { return seen_.find(text) != std::string::npos; }
    std::string seen_;

    Outcome Menu(const std::vector<int>& keys) {
        return Run(keys, [] {
            RunMainLoop();
            return 0;
        });
    }
    // The load of a name given on the command line, before the menu.
    Outcome LoadAtStartUp(std::string name) {
        return Run({}, [&name] {
            GetNamedFile(name);
            return 0;
        });
    }
    // Keeps the first screen shown with text in a row of it, as the user saw it then.
    void CaptureWhen(const std::string& text) {
        captured_.reset();
        device_.onPresent = [this, text](const ScreenModel& screen) {
            if (captured_ || screen.Dump().find(text) == std::string::npos) return;
            captured_ = std::make_unique<ScreenModel>(screen);
        };
    }
    std::string CapturedRow(int row) const { return captured_ ? Trimmed(captured_->RowText(row)) : "(not shown)"; }
    std::unique_ptr<ScreenModel> captured_;
};

// The records a data file made by these tests holds, in its own text.
std::string FileWithStarts(const std::vector<std::string>& starts) {
    // The count is of whole cycles, one fewer than the starts: two starts give 1, one start gives
    // 0, and an empty list also gives 0 instead of wrapping below zero.
    std::string text = "Cycle beginning dates. Num of cycles followed by list.\r\n" +
                       std::to_string(starts.size() > 1 ? starts.size() - 1 : 0) + "\r\n";
    for (const std::string& start : starts) text += start + "\r\n";
    // No readings, five empty descriptions and no categorized days; each of the two day lists is
    // closed by a line with 0.
    text += "Temperatures for days between cycles.\r\n0\r\nThe five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
            "The days that have been categorized\r\n0\r\n";
    return text;
}

const std::string FailureAdvice = "  Your records are still in memory; please give another name. Esc/Enter: menu";
const std::vector<int> EscapeKey = {27};

// Each Enter call starts the entry over and goes one question further, so the key lists grow from
// Ctrl-Q alone to a refusal of the save.
TEST_F(DataEntryTest, QuestionsBetweenThePassesAndTheSaveOffer) {
    Tag(1, 3, 2024);
    ASSERT_EQ(Enter({CtrlQ}), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(21)), "  Do you have complete information on your body temperature taken during");
    EXPECT_EQ(Trimmed(Row(22)), "  the respective cycles every day in bed before any activity?  (Y/N)");
    // Columns 15 to 22 are the word "complete"; column 14 is the blank before it. Columns count
    // from 1.
    for (int column = 15; column < 23; ++column) EXPECT_TRUE(Screen().At(column, 21).bright) << column;
    EXPECT_FALSE(Screen().At(14, 21).bright);
    // The Y and the N stand out, the slash between them at column 66 does not.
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
    // The 7 is passed over at the save offer and the n declines it. Refusing both passes must
    // leave both flags unset.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nn7n")), Outcome::Returned);
    EXPECT_FALSE(Data.HaveTemperatures);
    EXPECT_FALSE(Data.HaveDayTypes);
}

TEST_F(DataEntryTest, RemovingEveryTagEndsTheEntryWithoutQuestions) {
    Tag(13, 3, 2024);
    Watch();
    // Two Left keys go from the 15th to the 13th, and Enter on a tagged day takes the tag off. No
    // start is left, so Ctrl-Q has nothing to ask about.
    ASSERT_EQ(Enter({0, Left, 0, Left, 13, CtrlQ}), Outcome::Returned);
    EXPECT_FALSE(Data.HaveCycleData);
    EXPECT_FALSE(Seen("Do you"));
}

// Each key list must answer all five fields, since the run has to return. A lone E goes back one
// field and leaves the text already stored in the field it was typed in. In "E back twice", E on
// the third field leads to the second, where B is erased and E typed; that leads to the first,
// which becomes Z, and the plain Enter that follows finds B still there.
TEST_F(DataEntryTest, DescriptionsAreTypedInUpperCaseWithinFifteenLetters) {
    Data.Description[4].Assign("OLD");
    const std::vector<int> arrows = Extended(Up) + Extended(Left) + Extended(Right) + Extended(Down);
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
        // The fourth field starts filled to show that a plain Enter keeps the stored text and that
        // it can be edited: the backspace case needs three backspaces to remove OLD before it
        // types NEW.
        for (int i = 1; i <= 5; ++i) Data.Description[i].Assign(i == 4 ? "OLD" : "");
        ASSERT_EQ(Run(c.keys,
                      [] {
                          EnterDescriptions();
                          return 0;
                      }),
                  Outcome::Returned);
        // Data.Description counts from 1, the expected array from 0.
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
    // Indexed by screen row, so entry 0 is unused; a null entry means that the row must be blank.
    const char* expected[26] = {};
    expected[5] = "Please enter five descriptions for five different day types.";
    expected[6] = "Examples of day types include : PMS, bloated, felt good,";
    expected[7] = "ovulated (based on Lutenizing Hormone test), etc.";
    expected[8] = "There is a fifteen character limit.";
    expected[12] = "DAY: DESCRIPTION:         DAY: DESCRIPTION:         DAY: DESCRIPTION:";
    // Kept in a named variable because expected holds a pointer into it until the loop below has
    // run.
    std::string thirteenth = Placed({{2, "1   PMS"}, {28, "3   X"}});
    expected[13] = thirteenth.c_str();
    expected[14] = " 2   BLOATED";
    expected[20] = "Enter an \"E\" to edit the previous day";
    expected[21] = "If you do not want to enter descriptions now,";
    expected[22] = "simply hit enter for each description.";
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Trimmed(Row(row)), expected[row] ? expected[row] : "") << row;
    // The third field's number is at column 28 and its text starts four further on, at 32; after
    // the one letter X the cursor is at 33.
    EXPECT_EQ(Screen().CursorColumn(), 33);
    EXPECT_EQ(Screen().CursorRow(), 13);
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
    // The fourth and fifth types have backgrounds 5 and 6: colour 4 is not used, so a type's
    // number is not its colour from the fourth on.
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
        ResetStore();
        Tag(1, 3, 2024);
        Data.Description[1].Assign(c.first);
        Data.Description[2].Assign(c.second);
        Watch();
        ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("ny")), Outcome::WaitingForKey);
        EXPECT_EQ(Seen("Please enter five descriptions"), c.asked);
        if (!c.asked) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStore();
        Tag(1, 3, 2024);
        Watch();
        ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nny") + c.keys), Outcome::Returned);
        EXPECT_TRUE(Exists(c.file));
        EXPECT_FALSE(Exists("ABCDEFGHIJKLMNO.DAT"));
        EXPECT_FALSE(Exists(".DAT"));
    }
    // The prompt, on a cleared row 23, with the name echoed behind it.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nnyABCDEFGHIJKLMNOP\r")), Outcome::WaitingForKey);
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
    // Keeps the first screen that shows the reason and the new name prompt together, so the user
    // reads why the save failed while being asked again.
    device_.onPresent = [&](const ScreenModel& screen) {
        if (screenAfterFailure.empty() && screen.RowText(23).find("Filename:") != std::string::npos &&
            screen.RowText(24).find("could not be saved") != std::string::npos)
            screenAfterFailure = screen.Dump();
    };
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nny") + Keys("nofolder/x\r")), Outcome::WaitingForKey);
    EXPECT_NE(screenAfterFailure, "");
    EXPECT_EQ(Row(23).substr(0, 13), "  Filename:  ");
    EXPECT_EQ(Data.CycleStart(1, 23), 1);
    EXPECT_EQ(Data.CycleStart(1, 24), 1);

    // The entry starts over on the same records, fails once more, and the second name then
    // succeeds. Two starts make the one cycle counted below.
    ASSERT_EQ(Enter(std::vector<int>{CtrlQ} + Keys("nny") + Keys("nofolder/x\rkept\r")), Outcome::Returned);
    EXPECT_TRUE(Exists("kept.DAT"));
    EXPECT_EQ(Data.CycleCount, 1);
    EXPECT_EQ(StoreInvariantViolation(), nullptr);
}

// After a failed save the name prompt offers a way back: to the menu, where every
// record is still there for P, E's question and a later R that saves them.
TEST_F(DataEntryTest, AfterAFailedSaveEscapeOrAnEmptyNameGoBackToTheMenuWithTheRecords) {
    struct Case {
        const char* what;
        std::vector<int> back;
    } cases[] = {{"Escape", EscapeKey}, {"an empty name", Keys("\r")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStore();
        Tag(1, 2, 2024);
        Tag(1, 3, 2024);
        RemoveFile("kept.DAT");
        CaptureWhen("could not be saved");

        // R, straight through the passes to the save, into a folder that does not exist.
        ASSERT_EQ(Menu(Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys("nofolder/x\r") + c.back),
                  Outcome::WaitingForKey);
        // The message rows are cleared whole: nothing of the calendar's key help stays.
        EXPECT_EQ(CapturedRow(23), "  Filename: nofolder/x");
        EXPECT_EQ(CapturedRow(24), "  The data could not be saved in nofolder/x.DAT: No such file or directory.");
        EXPECT_EQ(CapturedRow(25), FailureAdvice);
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_EQ(Trimmed(Row(19)), "  <Q>uit");
        EXPECT_EQ(Data.CycleStart(1, 23), 1);
        EXPECT_EQ(Data.CycleStart(1, 24), 1);

        // P shows them: the one cycle from 1 February to 1 March.
        ASSERT_EQ(Menu(Keys("P")), Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(22)), "Average length of menstrual cycle:     29.00 days                   -");
        // E asks before it would drop them; N keeps them.
        device_.onPresent = nullptr;
        ASSERT_EQ(Menu(Keys("E")), Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(24)), "  Are you sure you want to do this ? (Y/N)");
        ASSERT_EQ(Menu(Keys("EnR") + std::vector<int>{CtrlQ} + Keys("nny") + Keys("kept\r")), Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_EQ(FileBytes("kept.DAT"), FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"}));
    }
}

// A file-size limit too small for any data file: no name can work, and only the way
// back leaves the prompt. The records wait in memory until the limit is gone.
TEST_F(DataEntryTest, WhereNoNameCanWorkTheMenuIsStillReached) {
    Tag(1, 2, 2024);
    Tag(1, 3, 2024);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    // The file's first line takes 56 bytes with its line end, so the rest cannot fit into 64. Only
    // the soft limit is lowered, which lets the process raise it again afterwards.
    limit.rlim_cur = 64;
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error the
    // program can report.
    auto* previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    Outcome limited = Menu(Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys("first\rsecond\r") + EscapeKey);
    std::string rows = Trimmed(Row(22));
    // Limit and handler are put back before the first ASSERT, which would leave the function on
    // failure and keep them in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(limited, Outcome::WaitingForKey);
    EXPECT_EQ(rows, "   >");
    EXPECT_FALSE(Exists("first.DAT"));
    EXPECT_FALSE(Exists("second.DAT"));
    // Compares the number of entries in the folder with that of the pages' source folder, so a
    // leftover of whatever name is noticed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}),
              std::distance(std::filesystem::directory_iterator(PAGES_DIR), {}))
        << "only the pages: no temporary file is left";

    ASSERT_EQ(Menu(Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys("first\r")), Outcome::WaitingForKey);
    EXPECT_EQ(FileBytes("first.DAT"), FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"}));
}

// Escape is a way back only at the prompt that offers it; everywhere else it is passed
// over as before.
TEST_F(DataEntryTest, EscapeIsPassedOverAtEveryOtherPrompt) {
    WriteFile("CYCLES.DAT", FileWithStarts({" 3 /  1 / 2024"}));
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* file;  // written, or loaded
    } cases[] = {
        {"the first save prompt", Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + EscapeKey + Keys("first\r"),
         "first.DAT"},
        {"G's prompt", Keys("G") + EscapeKey + Keys("CYCLES\r"), "CYCLES.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStore();
        Tag(1, 2, 2024);
        ASSERT_EQ(Menu(c.keys), Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_TRUE(Exists(c.file));
    }
    EXPECT_EQ(Data.CycleStart(1, 24), 1);  // G loaded CYCLES
    EXPECT_EQ(Data.CycleStart(1, 23), 0);
}

// A file another program wrote since this session loaded it is overwritten only after
// a Y; N keeps it and asks for another name, with the way back offered.
TEST_F(DataEntryTest, ASaveOverAFileChangedOnDiskAsksFirst) {
    // The two versions differ by the start on 1 January, so the file's bytes tell whether the
    // session's records or the other program's were kept.
    const std::string loaded = FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::string changed = FileWithStarts({" 1 /  1 / 2024", " 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::vector<int> saveAsCycles = Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys("CYCLES\r");
    struct Case {
        const char* what;
        std::vector<int> answer;  // other keys first: only Y or N answer
        std::string cycles;       // CYCLES.DAT afterwards
        const char* other;        // a file written instead
        const char* row23;        // what the screen shows at the end
        const char* row25;
    } cases[] = {
        {"Y overwrites it", Keys("x\ry"), loaded, nullptr, "", ""},
        {"N asks for another name", Keys("x\rn"), changed, nullptr, "  Filename:", FailureAdvice.c_str()},
        {"N, then another name", Keys("x\rnOTHER\r"), changed, "OTHER.DAT", "", ""},
        {"N, then back to the menu", Keys("x\rn") + EscapeKey, changed, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveFile("OTHER.DAT");
        WriteFile("CYCLES.DAT", loaded);
        ASSERT_EQ(Menu(Keys("GCYCLES\r")), Outcome::WaitingForKey);
        ASSERT_EQ(Data.CycleStart(1, 24), 1);
        WriteFile("CYCLES.DAT", changed);  // meanwhile, elsewhere
        std::string onDiskWhenAsked;
        int cursorColumn = 0, cursorRow = 0;
        CaptureWhen("changed on disk");
        // Wraps the callback that CaptureWhen just set, held as a copy. captured_ going from empty
        // to set marks the one screen where the question first appears, and the file and cursor
        // are read at that moment, before the answer is taken.
        device_.onPresent = [&, capture = device_.onPresent](const ScreenModel& screen) {
            bool first = !captured_;
            capture(screen);
            if (first && captured_) {
                onDiskWhenAsked = FileBytes("CYCLES.DAT");
                cursorColumn = screen.CursorColumn();
                cursorRow = screen.CursorRow();
            }
        };

        // The x and Enter that begin each answer must be passed over; if Enter counted as a yes,
        // the N cases would find the file overwritten.
        ASSERT_EQ(Menu(saveAsCycles + c.answer), Outcome::WaitingForKey);
        EXPECT_EQ(CapturedRow(23), "  Filename: CYCLES");
        EXPECT_EQ(CapturedRow(24), "  CYCLES.DAT has been changed on disk since it was loaded or saved.");
        EXPECT_EQ(CapturedRow(25), "  Overwrite it with the records in memory ? (Y/N)");
        EXPECT_EQ(cursorColumn, 51);
        EXPECT_EQ(cursorRow, 25);
        EXPECT_EQ(onDiskWhenAsked, changed) << "nothing is written before the answer";

        // A case with text for row 23 ends at the name prompt, where the message stays on row 24;
        // the others end at the menu.
        if (c.row23[0] != '\0') {
            EXPECT_EQ(Trimmed(Row(23)), c.row23);
            EXPECT_EQ(Trimmed(Row(24)), "  CYCLES.DAT has been changed on disk since it was loaded or saved.");
            EXPECT_EQ(Trimmed(Row(25)), c.row25);
        } else {
            EXPECT_EQ(Trimmed(Row(22)), "   >");
        }
        EXPECT_EQ(FileBytes("CYCLES.DAT"), c.cycles);
        if (c.other != nullptr) {
            EXPECT_EQ(FileBytes(c.other), loaded);
        }
        // The records in memory survive whichever answer was given.
        EXPECT_EQ(Data.CycleStart(1, 23), 1);
    }
}

TEST_F(DataEntryTest, ASaveOverAnUnchangedOrANewFileAsksNothing) {
    const std::string twoStarts = FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"});
    auto saveAs = [](const std::string& name) {
        return Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys(name + "\r");
    };
    struct Case {
        const char* name;
        bool fileBefore;          // a file of that name, written elsewhere, before the session's steps
        std::vector<int> before;  // from the menu, before R saves under the name
    } cases[] = {
        {"LOADED", true, Keys("GLOADED\r")},
        {"SAVED", false, saveAs("SAVED")},
        {"NEW", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".DAT";
        if (c.fileBefore) WriteFile(file, twoStarts);
        ResetStore();
        Tag(1, 2, 2024);
        Tag(1, 3, 2024);
        ASSERT_EQ(Menu(c.before), Outcome::WaitingForKey);
        Tag(1, 1, 2024);
        Watch();
        ASSERT_EQ(Menu(saveAs(c.name)), Outcome::WaitingForKey);
        EXPECT_FALSE(Seen("changed on disk"));
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_EQ(FileBytes(file), FileWithStarts({" 1 /  1 / 2024", " 2 /  1 / 2024", " 3 /  1 / 2024"}));
    }
}

// A file this session neither loaded nor saved holds another history: the save names
// what it holds and replaces it only after a Y.
TEST_F(DataEntryTest, ASaveOverAFileThisSessionNeverReadAsksFirst) {
    const std::string foreign = FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::string ours = FileWithStarts({" 1 /  1 / 2024"});
    struct Case {
        const char* what;
        const char* name;  // one each: a file saved once is known to the session
        std::vector<int> answer;
        const std::string& after;  // the file afterwards
    } cases[] = {
        {"Y replaces it", "FOREIGN", Keys("y"), ours},
        {"N keeps it, and back to the menu", "STRANGE", Keys("n") + EscapeKey, foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string(c.name) + ".DAT";
        WriteFile(file, foreign);
        ResetStore();
        Tag(1, 1, 2024);
        CaptureWhen("exists and holds");
        const std::vector<int> save = Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys(c.name) + Keys("\r");
        ASSERT_EQ(Menu(save + c.answer), Outcome::WaitingForKey);
        EXPECT_EQ(CapturedRow(24), "  " + file + " exists and holds records from 1 Feb 2024 to 1 Mar 2024.");
        EXPECT_EQ(CapturedRow(25), "  Replace it with the records in memory ? (Y/N)");
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_EQ(FileBytes(file), c.after);
        EXPECT_EQ(Data.CycleStart(1, 22), 1);  // the records in memory either way
    }
}

// Records loaded from a file cut short are saved over it only after a Y: the save would
// leave it without what stood after the cut.
TEST_F(DataEntryTest, ASaveOverAFileThatEndedEarlyAsksFirst) {
    const std::string whole = FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::string cut = whole.substr(0, whole.find("The days that have been categorized"));
    struct Case {
        const char* what;
        const char* file;  // the typed name is the file's without its extension
        const char* answer;
        bool saved;
    } cases[] = {
        {"Y saves what was read", "CUT.DAT", "y", true},
        {"N keeps the file as it is", "KEPT.DAT", "n\x1b", false},
        // The save goes to the spelling that was read, and so does the question.
        {"a name saved to its other spelling", "lower.dat", "n\x1b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.file;
        const std::string name = file.substr(0, file.find('.'));
        WriteFile(file, cut);
        ASSERT_EQ(Menu(Keys("G" + name + "\r")), Outcome::WaitingForKey);
        ASSERT_EQ(Data.CycleStart(1, 24), 1);
        CaptureWhen("ends early, before");
        const std::vector<int> save = Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys(name + "\r");
        ASSERT_EQ(Menu(save + Keys(c.answer)), Outcome::WaitingForKey);
        EXPECT_EQ(CapturedRow(24), "  " + file + " ends early, before the day types.");
        EXPECT_EQ(CapturedRow(25), "  Save only the records that were read over it ? (Y/N)");
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_EQ(FileBytes(file), c.saved ? whole : cut);
    }
}

// One name, one file: records loaded from cycles.dat are saved back into it, never into
// a new CYCLES.DAT beside it; where two spellings stand side by side, the load names the
// one it did not read.
TEST_F(DataEntryTest, ANameWithTwoSpellingsIsToldAndSavedToTheFileLoaded) {
    const std::string lower = FileWithStarts({" 2 /  1 / 2024"});
    WriteFile("cycles.dat", lower);
    ASSERT_EQ(Menu(Keys("Gcycles\r")), Outcome::WaitingForKey);
    ASSERT_EQ(Data.CycleStart(1, 23), 1);
    Tag(1, 1, 2024);
    Watch();
    ASSERT_EQ(Menu(Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys("cycles\r")), Outcome::WaitingForKey);
    EXPECT_FALSE(Seen("exists and holds"));
    EXPECT_FALSE(Exists("cycles.DAT"));
    EXPECT_EQ(FileBytes("cycles.dat"), FileWithStarts({" 1 /  1 / 2024", " 2 /  1 / 2024"}));

    WriteFile("cycles.DAT", lower);
    CaptureWhen("retrieved");
    ASSERT_EQ(Menu(Keys("Gcycles\r")), Outcome::WaitingForKey);
    EXPECT_EQ(CapturedRow(24), "  File has been retrieved successfully.");
    EXPECT_EQ(CapturedRow(25), "  cycles.DAT is here too and was not read; keep one of the two files.");
}

// Records read from a file go back to it on Enter alone at the save prompt, and on the
// name they were loaded by, wherever the file lies and in the spelling the load found;
// another name is a file in the current folder, as ever.
TEST_F(DataEntryTest, EnterAloneSavesToTheFileTheRecordsWereLoadedFrom) {
    const std::string loaded = FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::string revised = FileWithStarts({" 1 /  1 / 2024", " 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::string stranger = FileWithStarts({" 1 / 10 / 2023"});
    struct Case {
        const char* what;
        const char* file;        // holds the loaded records
        const char* loadedName;  // as given on the command line, or typed after G
        bool commandLine;
        const char* arrivesAfter;  // a file another program puts beside it after the load, or none
        const char* typed;         // at the save prompt
        const char* written;       // the file that holds the revised records
        const char* absent;        // where a save of another name would have gone, or none
    } cases[] = {
        {"a path on the command line, Enter", "deeper/cyclesfile.DAT", "deeper/cyclesfile", true, nullptr, "",
         "deeper/cyclesfile.DAT", "cyclesfile.DAT"},
        {"G in lower case, Enter", "mine.dat", "mine", false, nullptr, "", "mine.dat", "mine.DAT"},
        {"the loaded name, where another spelling came since", "cyc.DAT", "cyc", false, "cyc.dat", "cyc", "cyc.DAT",
         nullptr},
        {"a path on the command line, its own short name", "deeper/cyclesfile.DAT", "deeper/cyclesfile", true, nullptr,
         "cyclesfile", "cyclesfile.DAT", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder_.Path() / "deeper");
        std::filesystem::create_directory(folder_.Path() / "deeper");
        for (const char* name : {"mine.dat", "cyc.DAT", "cyc.dat", "cyclesfile.DAT"}) RemoveFile(name);
        WriteFile(c.file, loaded);
        ResetStore();
        if (c.commandLine) {
            ASSERT_EQ(LoadAtStartUp(c.loadedName), Outcome::Returned);
        } else {
            ASSERT_EQ(Menu(Keys(std::string("G") + c.loadedName + "\r")), Outcome::WaitingForKey);
        }
        ASSERT_EQ(Data.CycleStart(1, 24), 1) << "loaded";
        if (c.arrivesAfter != nullptr) WriteFile(c.arrivesAfter, stranger);
        Tag(1, 1, 2024);
        Watch();

        ASSERT_EQ(Menu(Keys("R") + std::vector<int>{CtrlQ} + Keys("nny") + Keys(std::string(c.typed) + "\r")),
                  Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_FALSE(Seen("exists and holds"));
        EXPECT_FALSE(Seen("changed on disk"));
        EXPECT_EQ(FileBytes(c.written), revised);
        if (std::string(c.written) != c.file) {
            EXPECT_EQ(FileBytes(c.file), loaded) << "the loaded file is left alone";
        }
        if (c.arrivesAfter != nullptr) {
            EXPECT_EQ(FileBytes(c.arrivesAfter), stranger);
        }
        if (c.absent != nullptr) {
            EXPECT_FALSE(Exists(c.absent)) << c.absent;
        }
    }
}

// Where the records come from no file, Enter alone asks for a name again, as it does
// before anything is loaded: after E, after a load that found nothing, and after a
// file that held no records. Each time the calendar's Enter tags 15 March.
TEST_F(DataEntryTest, EnterAloneAsksAgainWhereTheRecordsCameFromNoFile) {
    const std::string loaded = FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::string notes = "my notes\r\n";
    const std::vector<int> toTheSavePrompt = Keys("\r") + std::vector<int>{CtrlQ} + Keys("nny");
    struct Case {
        const char* what;
        std::vector<int> before;  // from the menu, after LOADED was loaded
    } cases[] = {
        {"E after a load", Keys("Ey")},
        {"a load that found nothing", Keys("GMISSING\rR")},
        {"a file that is no data file", Keys("GNOTES\rR")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("LOADED.DAT", loaded);
        WriteFile("NOTES.DAT", notes);
        RemoveFile("NAMED.DAT");
        ResetStore();
        const std::vector<int> keys = Keys("GLOADED\r") + c.before + toTheSavePrompt + Keys("\r");
        ASSERT_EQ(Menu(keys), Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(23)), "  Filename:");
        EXPECT_EQ(Screen().CursorRow(), 23);
        // The prompt still waits for a name, and takes one.
        ASSERT_EQ(Menu(keys + Keys("NAMED\r")), Outcome::WaitingForKey);
        EXPECT_EQ(Trimmed(Row(22)), "   >");
        EXPECT_EQ(FileBytes("NAMED.DAT"), FileWithStarts({" 3 / 15 / 2024"}));
        EXPECT_EQ(FileBytes("LOADED.DAT"), loaded);
        EXPECT_EQ(FileBytes("NOTES.DAT"), notes);
    }
}

// The questions and the lock before a save meet the loaded file where it lies, and name
// it by its path.
TEST_F(DataEntryTest, EnterAloneChecksTheLoadedFileInItsOwnFolder) {
    const std::string loaded = FileWithStarts({" 2 /  1 / 2024", " 3 /  1 / 2024"});
    const std::string changed = FileWithStarts({" 2 /  2 / 2024", " 3 /  1 / 2024"});
    const std::string cut = loaded.substr(0, loaded.find("The days that have been categorized"));
    struct Case {
        const char* what;
        const std::string& file;   // on disk before the load
        const std::string* after;  // written over it after the load
        bool locked;               // another Lunavue holds the lock of deeper/
        const char* row24;
        const char* row25;
    } cases[] = {
        {"changed on disk", loaded, &changed, false,
         "  deeper/c.DAT has been changed on disk since it was loaded or saved.",
         "  Overwrite it with the records in memory ? (Y/N)"},
        {"ended early", cut, nullptr, false, "  deeper/c.DAT ends early, before the day types.",
         "  Save only the records that were read over it ? (Y/N)"},
        {"its folder locked", loaded, nullptr, true,
         // Cut at the row's end, as every failure message is.
         "  The data could not be saved in deeper/c.DAT: another Lunavue is saving in it", FailureAdvice.c_str()},
    };
    std::filesystem::create_directory(folder_.Path() / "deeper");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("deeper/c.DAT", c.file);
        ResetStore();
        ASSERT_EQ(LoadAtStartUp("deeper/c"), Outcome::Returned);
        ASSERT_EQ(Data.CycleStart(1, 23), 1) << "loaded";
        if (c.after != nullptr) WriteFile("deeper/c.DAT", *c.after);
        const std::string before = FileBytes("deeper/c.DAT");
        Tag(1, 1, 2024);
        int folder = -1;
        if (c.locked) {
            folder = open((folder_.Path() / "deeper").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            ASSERT_EQ(flock(folder, LOCK_EX), 0);
        }
        CaptureWhen(c.row25);
        const Outcome outcome = Menu(Keys("R") + std::vector<int>{CtrlQ} + Keys("nny\r"));
        if (folder >= 0) close(folder);
        ASSERT_EQ(outcome, Outcome::WaitingForKey);
        EXPECT_EQ(CapturedRow(23), "  Filename:");
        EXPECT_EQ(CapturedRow(24), c.row24);
        EXPECT_EQ(CapturedRow(25), c.row25);
        EXPECT_EQ(FileBytes("deeper/c.DAT"), before) << "nothing written before an answer";
        EXPECT_FALSE(Exists("c.DAT"));
    }
}

// From the menu's E to a saved file: two starts tagged with the arrows, a reading, the
// descriptions and a day type.
TEST_F(DataEntryTest, WholeEntryFromTheMenuToTheSavedFile) {
    const std::vector<int> L = Extended(Left);
    std::vector<int> keys = Keys("E");
    // From the 15th: left twice to 13 March, tag; left to Sunday the 10th, on into
    // February, where the 17th is the end of that line, and on to the 14th, tag.
    keys = keys + L + L + Keys("\r") + L + L + L + L + L + L + L + Keys("\r") + std::vector<int>{CtrlQ};
    // The calendar opens on the 15th again, so three Left keys reach 12 March. Enter opens the
    // reading there, and 36.6 is stored as 36.60.
    keys = keys + Keys("y") + L + L + L + Keys("\r36.6\r") + std::vector<int>{CtrlQ};
    // Five descriptions, the last three empty, then type 3 for the 15th. A type whose description
    // is empty can still be given to a day.
    keys = keys + Keys("y") + Keys("pms\rfelt good\r\r\r\r") + Keys("\r3\r") + std::vector<int>{CtrlQ};
    keys = keys + Keys("yMYCYCLES\rQ");
    ASSERT_EQ(Run(keys,
                  [] {
                      RunMainLoop();
                      return 0;
                  }),
              Outcome::Returned);
    EXPECT_EQ(Data.CycleCount, 1);
    // 14 February to 13 March is 15 days to the end of the leap February and 13 more. The lengths
    // count from 1.
    EXPECT_EQ(Data.CycleLength[1], 28);
    EXPECT_TRUE(Data.HaveTemperatures);
    EXPECT_TRUE(Data.HaveDayTypes);
    EXPECT_EQ(StoreInvariantViolation(), nullptr);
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
