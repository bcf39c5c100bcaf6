// A long paste into a file-name prompt, through a real pseudo-terminal: the terminal
// holds what the program has not read yet, and nothing of it is lost. The prompt keeps
// what fits, and the Enter after the paste acts.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/e2e_terminal.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* CtrlQ = "\x11";

// Ten thousand characters after the given start, of every printable kind but the path
// separator.
std::string Paste(const std::string& start) {
    std::string text = start;
    for (int i = 0; text.size() < 10000; ++i) {
        char ch = static_cast<char>('!' + i % 94);
        text += ch == '/' ? '-' : ch;
    }
    return text;
}

void ToTheMenu(PtySession& session) {
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(19, "  <Q>uit")) << session.ScreenText();
}

TEST(Paste, TenThousandCharactersAtTheLoadPromptAndTheEnterAfterThem) {
    SessionOptions options;
    options.extraFiles.emplace_back("PASTEDNAME1234.dat",
                                    "Cycle beginning dates. Num of cycles followed by list.\r\n1\r\n 2 /  1 / 2024\r\n"
                                    " 3 /  1 / 2024\r\nTemperatures for days between cycles.\r\n0\r\n"
                                    "The five different day types.\r\n\r\n\r\n\r\n\r\n\r\n"
                                    "The days that have been categorized\r\n0\r\n");
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ToTheMenu(session);

    session.Send("G");
    ASSERT_TRUE(session.WaitForRow(22, "   Filename:")) << session.ScreenText();
    const std::string paste = Paste("PASTEDNAME1234");
    session.Send(paste + "\r");
    // The name keeps its first 14 characters; the echo runs to the end of the row.
    ASSERT_TRUE(session.WaitForRow(24, "  File has been retrieved successfully.", 10000ms)) << session.ScreenText();
    EXPECT_EQ(session.RowText(22), "   Filename: " + paste.substr(0, 66));
    ASSERT_TRUE(session.WaitForRow(22, "   >", 10000ms)) << session.ScreenText();

    session.Send("Q");
    EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(Paste, TenThousandCharactersAtTheSavePromptAreRefusedAsANameAndTheNextNameSaves) {
    PtySession session;
    ASSERT_TRUE(session.Start());
    ToTheMenu(session);

    session.Send("E");
    ASSERT_TRUE(session.WaitForText("tag/untag day")) << session.ScreenText();
    session.Send(std::string("\r") + CtrlQ);
    ASSERT_TRUE(session.WaitForText("Do you have complete information")) << session.ScreenText();
    session.Send("n");
    ASSERT_TRUE(session.WaitForText("Do you wish to categorize")) << session.ScreenText();
    session.Send("n");
    ASSERT_TRUE(session.WaitForText("Do you want to save your data on the disc ?")) << session.ScreenText();
    session.Send("y");
    ASSERT_TRUE(session.WaitForRow(23, "  Filename:")) << session.ScreenText();

    const std::string paste = Paste("");
    session.Send(paste + "\r");
    // The paste is echoed, and only the Enter at the very end empties the prompt again: a
    // name that long is refused. The echoed row may be gone again by the time the
    // terminal's output is read, so the echo is looked for in all that was sent.
    ASSERT_TRUE(session.WaitUntil([&] { return session.Transcript().find(paste.substr(0, 20)) != std::string::npos; },
                                  10000ms))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForRow(23, "  Filename:", 10000ms)) << session.ScreenText();
    session.Send("ok\r");
    ASSERT_TRUE(session.WaitForRow(22, "   >")) << session.ScreenText();
    EXPECT_EQ(ReadFileBytes(session.Directory() / "ok.DAT").substr(0, 75),
              "Cycle beginning dates. Num of cycles followed by list.\r\n0\r\n 3 / 15 / 2024\r\n");

    session.Send("Q");  // saved: Q ends at once
    EXPECT_EQ(session.WaitForExit(), 0);
}
}  // namespace
