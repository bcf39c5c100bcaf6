/*
 * Checks how a page of text is read from its file and laid out on the 80-column screen, and how
 * the program's start depends on its start text. The start tests run the program with scripted
 * keys against a shipped, altered or missing start2.txt. The page tests give ShowTextPage bytes of
 * their own, and the last test calls SumLineLengths directly, without a screen. A run comes back
 * as WaitingForKey once its keys are used up, or as Returned when the code under test ends; the
 * screen and Data are examined after that.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/store.h"
#include "screens/page_file.h"
#include "screens/text_pages.h"
#include "tests/support/program_harness.h"

namespace {
std::string ShippedPage(const std::string& name) {
    // Binary mode keeps each CR and LF as stored, which the tests need when they search for "\r\n"
    // or cut at '\r'.
    std::ifstream in(std::string(PAGES_DIR) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class StartTextTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CopyPages();
    }
};

// What counts is the sum of the line lengths, without their line ends. Replacing a letter, joining
// two lines or adding an empty line leaves that sum as it was, while one letter more or less moves
// it by 1.
TEST_F(StartTextTest, ShippedStartTextPassesAndChangesOfLengthFail) {
    std::string shipped = ShippedPage("start2.txt");
    size_t letter = shipped.find_first_of("abcdefghijklmnopqrstuvwxyz");
    ASSERT_NE(letter, std::string::npos);
    std::string replaced = shipped;
    replaced[letter] = replaced[letter] == 'x' ? 'y' : 'x';
    std::string added = shipped;
    added.insert(letter, 1, 'x');
    std::string removed = shipped;
    removed.erase(letter, 1);
    std::string joined = shipped;
    joined.erase(joined.find("\r\n"), 2);

    struct Case {
        const char* what;
        std::string text;
        bool passes;
    } cases[] = {
        {"as shipped", shipped, true},
        {"a letter replaced", replaced, true},
        {"two lines joined", joined, true},
        {"an empty line added", "\r\n" + shipped, true},
        {"a letter added", added, false},
        {"a letter removed", removed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("start2.txt", c.text);
        // Enter leaves each page; the menu then waits for a letter, or the program ends.
        Outcome outcome = RunProgram(Keys("\r\r\r"));
        EXPECT_EQ(outcome, c.passes ? Outcome::WaitingForKey : Outcome::Returned);
        EXPECT_EQ(Data.StartTextOk, c.passes);
        if (!c.passes) {
            EXPECT_EQ(exitCode, 0);
        }
    }
}

// The extra "x" makes the first line one character longer, which is enough for the text to be
// refused.
TEST_F(StartTextTest, TamperedStartTextShowsItsMessageAndNoText) {
    std::string shipped = ShippedPage("start2.txt");
    WriteFile("start2.txt", "x" + shipped);
    ASSERT_EQ(RunProgram({}), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(15)), "    Start text has been tampered with!!! Program will not run without it.");
    EXPECT_EQ(Trimmed(Row(16)), "Press any key to exit.");
    EXPECT_TRUE(Screen().At(5, 15).bright);


    // The key that ends the message is still waiting and answers "Press Return" at once;
    // the start text itself is never shown.
    ASSERT_EQ(Run(Keys("\r"),
                  [] {
                      // Set to true beforehand, so that the false found afterwards must come from
                      // ShowTextPage itself.
                      Data.StartTextOk = true;
                      ShowTextPage("start2.txt", 0);
                      return 0;
                  }),
              Outcome::Returned);
    EXPECT_FALSE(Data.StartTextOk);
    std::string screen = ScreenText();
    EXPECT_NE(screen.find("Start text has been tampered with!!!"), std::string::npos);
    EXPECT_NE(screen.find("Press Return"), std::string::npos);
    std::string firstLine = shipped.substr(0, shipped.find('\r'));
    firstLine.erase(firstLine.find_last_not_of(' ') + 1);
    // An empty string is found at position 0 of any text, so a blank first line would make the
    // search below fail for the wrong reason.
    ASSERT_FALSE(firstLine.empty());
    EXPECT_EQ(screen.find(firstLine), std::string::npos);
}

TEST_F(StartTextTest, MissingStartTextIsReportedAndTheProgramEndsAfterTheSecondPage) {
    RemoveFile("start2.txt");
    std::string flashed;
    // The notice in row 18 is gone by the time the run waits for a key, so it has to be caught as
    // the screen is presented; the first text seen there is kept.
    device_.onPresent = [&](const ScreenModel& screen) {
        if (flashed.empty()) flashed = Trimmed(screen.RowText(18));
    };
    ASSERT_EQ(RunProgram({}), Outcome::WaitingForKey);
    EXPECT_EQ(flashed, "  File not on disc.");
    EXPECT_EQ(device_.SleptMs(), 3000);
    EXPECT_EQ(Trimmed(Row(15)), "    Start text is missing!!! Program will not run without it.");
    EXPECT_EQ(Trimmed(Row(18)), "");

    // The x ends the message and Enter leaves the second page.
    ASSERT_EQ(RunProgram(Keys("x\r")), Outcome::Returned);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Screen().At(40, 10).background, 1);  // page2 is the last screen, not the menu
}

class TextPageTest : public ProgramTest {
protected:
    Outcome Show(const std::string& bytes, const std::vector<int>& keys = {}) {
        WriteFile("help.txt", bytes);
        Data.StartTextOk = true;
        return Run(keys, [] {
            ShowTextPage("help.txt", 1);
            return 0;
        });
    }
};

TEST_F(TextPageTest, EmptyPageShowsOnlyThePrompt) {
    ASSERT_EQ(Show(""), Outcome::WaitingForKey);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(Trimmed(Row(row)), "") << row;
    EXPECT_EQ(Trimmed(Row(25)), std::string(29, ' ') + "Press Return");
    EXPECT_EQ(Screen().At(1, 1).background, 1);
    EXPECT_EQ(Screen().At(80, 25).background, 1);
}

TEST_F(TextPageTest, TwentyFourLinesFillTheScreenWithoutScrolling) {
    std::string page;
    for (int line = 1; line <= 24; ++line) page += "line " + std::to_string(line) + "\r\n";
    ASSERT_EQ(Show(page), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(1)), "line 1");
    EXPECT_EQ(Trimmed(Row(24)), "line 24");
    EXPECT_EQ(Row(25).substr(29, 12), "Press Return");
    EXPECT_TRUE(Screen().At(1, 1).bright);
}

TEST_F(TextPageTest, LongLinesAreCutAt255AndWrap) {
    std::string longLine;
    for (int i = 0; i < 300; ++i) longLine += static_cast<char>('a' + i % 26);
    ASSERT_EQ(Show(longLine + "\r\nnext\r\n"), Outcome::WaitingForKey);
    // 255 characters fill three rows of 80 and 15 columns of the fourth. The other 45 are dropped,
    // so "next" follows in row 5.
    EXPECT_EQ(Row(1) + Row(2) + Row(3) + Trimmed(Row(4)), longLine.substr(0, 255));
    EXPECT_EQ(Trimmed(Row(5)), "next");
}

// The literal is split after \x1a because the f of "five" would otherwise be read as another hex
// digit.
TEST_F(TextPageTest, LineEndsAndTheEndOfFileFollowThePageFormat) {
    // CR ends a line and swallows one LF after it; Ctrl-Z ends the file.
    ASSERT_EQ(Show("one\rtwo\r\n\r\nfour\x1a" "five\r\n"), Outcome::WaitingForKey);
    EXPECT_EQ(Trimmed(Row(1)), "one");
    EXPECT_EQ(Trimmed(Row(2)), "two");
    EXPECT_EQ(Trimmed(Row(3)), "");
    EXPECT_EQ(Trimmed(Row(4)), "four");
    EXPECT_EQ(Trimmed(Row(5)), "");
}

TEST_F(TextPageTest, EnterEndsThePageAndTypedTextIsEchoed) {
    device_.onPresent = nullptr;
    ASSERT_EQ(Show("text\r\n", Keys("ab")), Outcome::WaitingForKey);
    EXPECT_EQ(Row(25).substr(29, 15), "Press Returnab ");
    // The prompt takes columns 30 to 41, so column 42 holds the first typed letter.
    EXPECT_FALSE(Screen().At(42, 25).bright);
    ASSERT_EQ(Show("text\r\n", Keys("ab\r")), Outcome::Returned);
    EXPECT_EQ(Screen().Background(), 0);
    EXPECT_FALSE(Screen().Bright());
}

TEST(PageFileTest, LineLengthSumIgnoresLineEndsAndWraps) {
    std::string path = testing::TempDir() + "/sum.txt";
    // In the block cases, 4095 letters and the CR fill the first 4096 bytes and the LF opens the
    // next block. Counted as a character, that LF would give 258 instead of 255 + 2 = 257.
    struct Case {
        const char* what;
        std::string bytes;
        unsigned short sum;
    } cases[] = {
        {"crlf lines", "abc\r\nde\r\n", 5},
        {"lone lf counts as a character", "ab\ncd\r\n", 5},
        {"no final line end", "abc\r\nxy", 5},
        {"ctrl-z ends the file", "abc\r\n\x1axyz\r\n", 3},
        {"long line counts 255", std::string(300, 'a') + "\r\n", 255},
        // A page is read a block of 4096 bytes at a time: a line end, a line and the
        // Ctrl-Z each split by a block's end.
        {"crlf across a block's end", std::string(4095, 'a') + "\r\nbc\r\n", 257},
        {"a line across a block's end", std::string(4090, 'a') + "\r\n" + std::string(10, 'b') + "\r\n", 265},
        {"ctrl-z at a block's start", std::string(4094, 'a') + "\r\n\x1azz\r\n", 255},
        {"wraps at 65536", [] {
             // 257 full lines add up to 65535, the largest sum that fits; the 258th wraps it to
             // 65790 - 65536 = 254.
             std::string s;
             for (int i = 0; i < 258; ++i) s += std::string(255, 'a') + "\r\n";
             return s;
         }(),
         static_cast<unsigned short>(258 * 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it is read.
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Starting from 1 shows that the sum is set afresh and not added to what the caller had.
        unsigned short sum = 1;
        ASSERT_TRUE(SumLineLengths(path.c_str(), sum));
        EXPECT_EQ(sum, c.sum);
    }
    unsigned short sum = 0;
    EXPECT_FALSE(SumLineLengths((path + ".missing").c_str(), sum));
}
}  // namespace
