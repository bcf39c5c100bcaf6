// The program as a user meets it: the two start pages, the menu, and the ways it ends,
// in a real pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/e2e_terminal.h"
#include "tests/support/expected_screen.h"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path Pages = PAGES_DIR;
const std::string PressReturn = std::string(29, ' ') + "Press Return";  // at (30, 25)
constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr int PageRows = 24;
constexpr int PcBlack = 0;
constexpr int PcBlue = 1;
// The flash of a missing page stands for three seconds before anything else happens.
constexpr Milliseconds FlashTimeout{3000 + 5000};

constexpr const char* EnterKey = "\r";
constexpr const char* PgDnKey = "\x1b[6~";
constexpr const char* LeftKey = "\x1b[D";

const std::vector<std::string>& MenuRows() {
    static const std::vector<std::string> rows = ExpectedScreen("menu_screen.txt", Rows);
    return rows;
}

bool RowsAre(const PtySession& session, const std::vector<std::string>& expected, int lastRow) {
    for (int row = 1; row <= lastRow; ++row)
        if (session.RowText(row) != expected[row]) return false;
    return true;
}

// Row by row, so that a failure names the rows that differ.
void ExpectRows(const PtySession& session, const std::vector<std::string>& expected, int lastRow) {
    for (int row = 1; row <= lastRow; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(session.RowText(row), expected[row]);
    }
}

// The screen of a text page: its rows as the page file gives them, then the prompt row,
// all on the page's colour.
struct PageScreen {
    std::vector<PageRow> rows;
    int background = PcBlue;
    std::string promptRow = PressReturn;
    // The rows a short window leaves out, blank rows of the page, top to bottom.
    std::vector<int> leftOut = {};
};

PageScreen PageOf(const std::string& file, std::string promptRow = PressReturn) {
    return PageScreen{PageAsShown(Pages / file), file == "start2.txt" ? PcBlack : PcBlue, std::move(promptRow)};
}

// The cells of the screen whose background is not the colour, the first few of them.
std::string CellsNotIn(const PtySession& session, int colour) {
    std::string wrong;
    int count = 0;
    for (int row = 1; row <= session.Rows(); ++row)
        for (int column = 1; column <= Columns; ++column) {
            int background = session.Background(column, row);
            if (background == colour) continue;
            if (++count <= 5)
                wrong +=
                    '(' + std::to_string(column) + "," + std::to_string(row) + ")=" + std::to_string(background) + " ";
        }
    return count == 0 ? "" : std::to_string(count) + " cells, e.g. " + wrong;
}

PageRow ExpectedPageRow(const PageScreen& page, int row) {
    if (row == Rows) return PageRow{true, page.promptRow};
    return row <= static_cast<int>(page.rows.size()) ? page.rows[row - 1] : PageRow{};
}

// The page's row that a row of the window shows.
int PageRowShownOn(const PageScreen& page, int row) {
    int pageRow = 0;
    for (int shown = 1; shown <= row; ++shown) {
        ++pageRow;
        while (std::find(page.leftOut.begin(), page.leftOut.end(), pageRow) != page.leftOut.end()) ++pageRow;
    }
    return pageRow;
}

bool Shows(const PtySession& session, const PageScreen& page) {
    for (int row = 1; row <= session.Rows(); ++row) {
        PageRow expected = ExpectedPageRow(page, PageRowShownOn(page, row));
        if (expected.known && session.RowText(row) != expected.text) return false;
    }
    // The colour too: a page that differs from the one before only in it is not there yet.
    return CellsNotIn(session, page.background).empty();
}

// Waits for the page; on a timeout fails with the rows that differ.
void ExpectPage(PtySession& session, const PageScreen& page, Milliseconds timeout = DefaultTimeout) {
    if (session.WaitUntil([&] { return Shows(session, page); }, timeout)) return;
    for (int row = 1; row <= session.Rows(); ++row) {
        PageRow expected = ExpectedPageRow(page, PageRowShownOn(page, row));
        if (!expected.known) continue;
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_EQ(session.RowText(row), expected.text);
    }
    EXPECT_EQ(CellsNotIn(session, page.background), "") << "the page's colour fills the whole screen";
    ADD_FAILURE() << session.ScreenText();
}

// Every character written on the rows is in high intensity.
std::string DimCharacters(const PtySession& session, int lastRow) {
    std::string dim;
    for (int row = 1; row <= lastRow; ++row)
        for (int column = 1; column <= Columns; ++column)
            if (session.CharAt(column, row) != " " && !session.Bright(column, row))
                dim += '(' + std::to_string(column) + "," + std::to_string(row) + ") ";
    return dim;
}

bool AnyRowIs(const PtySession& session, const std::string& text) {
    for (int row = 1; row <= Rows; ++row)
        if (session.RowText(row) == text) return true;
    return false;
}

// After the program ended on a page: the page is still there (the Enter that left it,
// and the terminal's next line for the shell, may have moved it up), and no menu.
void ExpectEndedOnPage(const PtySession& session, const PageScreen& page) {
    std::string lastLine;
    for (const PageRow& row : page.rows)
        if (row.known && !row.text.empty()) lastLine = row.text;
    EXPECT_TRUE(AnyRowIs(session, lastLine)) << session.ScreenText();
    EXPECT_FALSE(AnyRowIs(session, MenuRows()[1])) << session.ScreenText();
    EXPECT_FALSE(AnyRowIs(session, MenuRows()[19])) << session.ScreenText();
}

void ReachMenu(PtySession& session) {
    ASSERT_TRUE(session.Start());
    ASSERT_NO_FATAL_FAILURE(ExpectPage(session, PageOf("start2.txt")));
    session.Send(EnterKey);
    ASSERT_NO_FATAL_FAILURE(ExpectPage(session, PageOf("page2.txt")));
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitUntil([&] {
        return RowsAre(session, MenuRows(), Rows) && session.Cursor() == ScreenPosition{4, 22};
    })) << session.ScreenText();
}

std::string StartText() { return ReadFileBytes(Pages / "start2.txt"); }

// The start text changed at its first small letter: doubled, removed, replaced, or its
// line broken in two there.
std::string ChangedStartText(const std::string& how) {
    std::string text = StartText();
    size_t letter = text.find_first_of("abcdefghijklmnopqrstuvwxyz");
    if (letter == std::string::npos) return text;
    if (how == "insert") text.insert(letter, 1, text[letter]);
    if (how == "remove") text.erase(letter, 1);
    if (how == "replace") text[letter] = text[letter] == 'x' ? 'y' : 'x';
    if (how == "split") text.insert(letter, "\r\n");  // the lengths still add up to the same sum
    return text;
}

TEST(StartUp, ShowsTheStartTextThenTheSecondPageThenTheMenu) {
    PtySession session;
    ASSERT_TRUE(session.Start());

    ExpectPage(session, PageOf("start2.txt"));
    EXPECT_EQ(DimCharacters(session, Rows), "") << session.ScreenText();

    session.Send(EnterKey);
    ExpectPage(session, PageOf("page2.txt"));
    EXPECT_EQ(DimCharacters(session, Rows), "") << session.ScreenText();

    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitUntil([&] {
        return RowsAre(session, MenuRows(), Rows) && session.Cursor() == ScreenPosition{4, 22};
    })) << session.ScreenText();
    ExpectRows(session, MenuRows(), Rows);
    EXPECT_EQ(CellsNotIn(session, PcBlack), "");
    for (int column = 25; column <= 31; ++column) EXPECT_TRUE(session.Bright(column, 1)) << "title column " << column;
    EXPECT_FALSE(session.Bright(25, 2)) << "the rule under the title";
    for (int row = 5; row <= 19; row += 2) {
        SCOPED_TRACE("menu row " + std::to_string(row));
        EXPECT_FALSE(session.Bright(3, row));
        EXPECT_TRUE(session.Bright(4, row)) << "the entry's letter";
        for (int column = 5; column <= static_cast<int>(MenuRows()[row].size()); ++column)
            EXPECT_FALSE(session.Bright(column, row)) << "column " << column;
    }
    EXPECT_FALSE(session.Bright(4, 22));
    EXPECT_EQ(session.Cursor(), (ScreenPosition{4, 22}));
}

TEST(Menu, QuitKeysEndWithCodeZeroAndLeaveTheMenuOnTheScreen) {
    struct Case {
        const char* what;
        std::string ignoredFirst;  // keys that are no entry, sent before the quit key
        std::string quit;
    } cases[] = {
        {"Q", "", "Q"},
        {"lower case q", "", "q"},
        {"PgDn, whose scan code is Q's letter", "", PgDnKey},
        {"keys that are no entry are ignored", std::string("x7 ") + LeftKey + "\x0e", "Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession session;
        ASSERT_NO_FATAL_FAILURE(ReachMenu(session));
        if (!c.ignoredFirst.empty()) {
            session.Send(c.ignoredFirst);
            session.Pump(300ms);
            ExpectRows(session, MenuRows(), Rows);
            EXPECT_EQ(session.Cursor(), (ScreenPosition{4, 22})) << "nothing echoed";
        }
        session.Send(c.quit);
        EXPECT_EQ(session.WaitForExit(), 0);
        ExpectRows(session, MenuRows(), 19);
    }
}

TEST(StartText, MissingShowsItsMessageThenTheSecondPageAndEndsWithoutTheMenu) {
    SessionOptions options;
    options.omitPages = {"start2.txt"};
    PtySession session(options);
    ASSERT_TRUE(session.Start());

    EXPECT_TRUE(session.WaitForRow(18, "  File not on disc.")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForRow(15, "    Start text is missing!!! Program will not run without it.", FlashTimeout))
        << session.ScreenText();
    EXPECT_EQ(session.RowText(18), "") << "the flash is gone";

    // The key that ends the message stays waiting and lands on the next page's prompt line.
    session.Send("x");
    ExpectPage(session, PageOf("page2.txt", PressReturn + "x"));
    session.Send(EnterKey);
    EXPECT_EQ(session.WaitForExit(), 0);
    ExpectEndedOnPage(session, PageOf("page2.txt"));
}

TEST(StartText, ChangedLengthIsRefusedAfterTheSecondPage) {
    const std::string message = "    Start text has been tampered with!!! Program will not run without it.";
    for (const char* how : {"insert", "remove"}) {
        SCOPED_TRACE(std::string("a letter: ") + how);
        SessionOptions options;
        options.extraFiles = {{"start2.txt", ChangedStartText(how)}};
        PtySession session(options);
        ASSERT_TRUE(session.Start());

        ASSERT_TRUE(session.WaitUntil([&] {
            return session.RowText(15) == message && session.RowText(16) == "Press any key to exit.";
        })) << session.ScreenText();
        // That key is taken by the start text's own prompt: no page text is shown.
        session.Send("x");
        EXPECT_TRUE(session.WaitForRow(Rows, PressReturn + "x")) << session.ScreenText();
        for (int row = 1; row < Rows; ++row) {
            if (row == 15 || row == 16) continue;
            EXPECT_EQ(session.RowText(row), "") << "row " << row;
        }
        session.Send(EnterKey);
        ExpectPage(session, PageOf("page2.txt"));
        session.Send(EnterKey);
        EXPECT_EQ(session.WaitForExit(), 0);
        ExpectEndedOnPage(session, PageOf("page2.txt"));
    }
}

TEST(StartText, SameLineLengthsPass) {
    for (const char* how : {"replace", "split"}) {
        SCOPED_TRACE(std::string("a letter: ") + how);
        SessionOptions options;
        options.extraFiles = {{"start2.txt", ChangedStartText(how)}};
        PtySession session(options);
        ASSERT_TRUE(session.Start());
        ExpectPage(session, PageScreen{PageAsShown(session.Directory() / "start2.txt"), PcBlack});
        session.Send(EnterKey);
        ExpectPage(session, PageOf("page2.txt"));
        session.Send(EnterKey);
        EXPECT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), Rows); })) << session.ScreenText();
        session.Send("Q");
        EXPECT_EQ(session.WaitForExit(), 0);
    }
}

// Where the program waits for a key when its input ends or Ctrl-C comes.
struct Stop {
    const char* what;
    bool atMenu;
};
constexpr Stop Stops[] = {{"on the start text", false}, {"on the menu", true}};

void ReachStop(PtySession& session, const Stop& stop) {
    if (stop.atMenu) {
        ReachMenu(session);
        return;
    }
    ASSERT_TRUE(session.Start());
    ExpectPage(session, PageOf("start2.txt"));
}

TEST(Ending, EndOfInputEndsTheProgramWithCodeZero) {
    for (const Stop& stop : Stops) {
        SCOPED_TRACE(stop.what);
        PtySession session;
        ASSERT_NO_FATAL_FAILURE(ReachStop(session, stop));
        session.CloseTerminal();
        EXPECT_EQ(session.WaitForExit(), 0);
    }
}

TEST(Ending, CtrlCEndsTheProgramAndGivesTheTerminalBack) {
    for (const Stop& stop : Stops) {
        SCOPED_TRACE(stop.what);
        PtySession session;
        ASSERT_NO_FATAL_FAILURE(ReachStop(session, stop));
        const std::string before = DescribeSettings(session.InitialSettings());
        ASSERT_NE(DescribeSettings(session.TerminalSettings()), before) << "the program runs in its own mode";

        session.Send("\x03");
        EXPECT_EQ(session.WaitForExit(), 128 + SIGINT) << "the interrupt ends it as it ends any program";
        EXPECT_EQ(DescribeSettings(session.TerminalSettings()), before);
    }
}

// The size notice as the rows of a small window show it.
const std::vector<std::string>& StartUpNoticeAt60x20() {
    static const std::vector<std::string> rows = {
        "",
        "Lunavue needs a window of at least 80 x 25 characters",
        "(80 x 24 also works, and 80 x 23 for most screens); this one",
        "is 60 x 20.",
        "Please make the terminal window larger.",
        "Press Q or Escape to leave Lunavue.",
        "",
    };
    return rows;
}
const std::vector<std::string>& LaterNoticeAt70x25() {
    static const std::vector<std::string> rows = {
        "",
        "Lunavue needs a window of at least 80 x 25 characters (80 x 24 also",
        "works, and 80 x 23 for most screens); this one is 70 x 25.",
        "Please make the terminal window larger.",
        "Lunavue carries on when the window is large enough; nothing is lost,",
        "and keys typed meanwhile are ignored.",
        "",
    };
    return rows;
}
bool ShowsAll(const PtySession& session, const std::vector<std::string>& rows) {
    return RowsAre(session, rows, static_cast<int>(rows.size()) - 1);
}

constexpr std::string_view GrowRequest = "\x1b[8;25;80t";

size_t Occurrences(const std::string& text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(WindowSize, ASmallWindowShowsANoticeAndDropsTheKeysTypedAtIt) {
    SessionOptions options;
    options.columns = 60;
    options.rows = 20;
    PtySession session(options);
    ASSERT_TRUE(session.Start());

    ASSERT_TRUE(session.WaitUntil([&] { return ShowsAll(session, StartUpNoticeAt60x20()); })) << session.ScreenText();
    // Enter and a letter at the notice: replayed later, they would skip the first page unseen.
    session.Send(std::string(EnterKey) + "x");
    session.Pump(300ms);
    ExpectRows(session, StartUpNoticeAt60x20(), static_cast<int>(StartUpNoticeAt60x20().size()) - 1);

    session.Resize(Columns, Rows);
    ExpectPage(session, PageOf("start2.txt"));
    session.Pump(300ms);
    EXPECT_TRUE(Shows(session, PageOf("start2.txt"))) << "no key typed at the notice reached the page\n"
                                                      << session.ScreenText();
    session.Send(EnterKey);
    ExpectPage(session, PageOf("page2.txt"));
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), Rows); })) << session.ScreenText();

    // Later, with records perhaps in memory, no key at the notice ends the session.
    session.Resize(70, Rows);
    ASSERT_TRUE(session.WaitUntil([&] { return ShowsAll(session, LaterNoticeAt70x25()); })) << session.ScreenText();
    session.Send("Q\x1b");
    session.Pump(300ms);
    EXPECT_TRUE(session.Running());
    // Growing again repaints the whole menu, and the keys typed at the notice stay dropped.
    session.Resize(Columns, Rows);
    EXPECT_TRUE(session.WaitUntil([&] {
        return RowsAre(session, MenuRows(), Rows) && session.Cursor() == ScreenPosition{4, 22};
    })) << session.ScreenText();
    session.Pump(300ms);
    EXPECT_TRUE(session.Running());
    session.Send("Q");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(Occurrences(session.Transcript(), "\x1b[8;"), 1u) << "one request at start-up, nothing to give back";
}

TEST(WindowSize, QOrEscapeAtTheStartUpNoticeLeavesCleanly) {
    for (const char* key : {"Q", "q", "\x1b"}) {
        SCOPED_TRACE(key[0] == '\x1b' ? "Escape" : key);
        SessionOptions options;
        options.columns = 60;
        options.rows = 20;
        PtySession session(options);
        ASSERT_TRUE(session.Start());
        ASSERT_TRUE(session.WaitUntil([&] { return ShowsAll(session, StartUpNoticeAt60x20()); }))
            << session.ScreenText();
        session.Send(key);
        EXPECT_EQ(session.WaitForExit(), 0);
        EXPECT_EQ(DescribeSettings(session.TerminalSettings()), DescribeSettings(session.InitialSettings()));
    }
}

// Most terminals open at 80 x 24; tmux splits an 80 x 25 window into such panes, and in
// an 80 x 24 terminal its pane is 80 x 23, under its status line. Each screen leaves out
// some of its blank rows, so the pages keep their headings and their prompts.
TEST(WindowSize, ShortWindowsShowThePagesWithTheirHeadingsAndTheMenuWorks) {
    const std::pair<std::string, std::string> Tmux{"TMUX", "/tmp/tmux-1000/default,4242,0"};
    struct Case {
        const char* what;
        int rows;
        std::vector<std::pair<std::string, std::string>> environment;
        size_t requests;
        // The request and the questions the terminal's answers to which end the wait for
        // it to grow (libvterm answers the attributes), before anything of the first page.
        std::string opening;
        std::vector<int> startLeftOut;    // of the first page's rows
        std::vector<int> gettingStartedLeftOut;
    } cases[] = {
        {"80 x 24, a terminal that does not grow when asked", 24, {}, 1,
         std::string(GrowRequest) + "\x1b[18t\x1b[c\x1b[", {20}, {17}},
        {"a tmux pane of 80 x 24: not asked", 24, {Tmux}, 0, "\x1b[", {20}, {17}},
        {"a tmux pane of 80 x 23: not asked", 23, {Tmux}, 0, "\x1b[", {7, 20}, {11, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options;
        options.rows = c.rows;
        options.environment = c.environment;
        PtySession session(options);
        ASSERT_TRUE(session.Start());

        PageScreen first = PageOf("start2.txt");
        first.leftOut = c.startLeftOut;
        ExpectPage(session, first);
        session.Send(EnterKey);
        PageScreen second = PageOf("page2.txt");
        second.leftOut = c.gettingStartedLeftOut;
        ExpectPage(session, second);
        EXPECT_EQ(session.RowText(1), " GETTING STARTED");
        EXPECT_EQ(session.RowText(c.rows), PressReturn);
        session.Send(EnterKey);
        // The menu's blank rows at its end are left out: its rows as they are.
        ASSERT_TRUE(session.WaitUntil([&] {
            return RowsAre(session, MenuRows(), c.rows) && session.Cursor() == ScreenPosition{4, 22};
        })) << session.ScreenText();
        EXPECT_EQ(CellsNotIn(session, PcBlack), "");
        session.Send("Q");
        EXPECT_EQ(session.WaitForExit(), 0);
        ExpectRows(session, MenuRows(), 19);
        EXPECT_EQ(Occurrences(session.Transcript(), GrowRequest), c.requests);
        EXPECT_EQ(Occurrences(session.Transcript(), "\x1b[8;"), c.requests) << "no size given back";
        EXPECT_EQ(session.Transcript().substr(0, c.opening.size()), c.opening);
        EXPECT_EQ(Occurrences(session.Transcript(), "\x1b[c"), c.requests) << "asked once, and only with the request";
    }
}

// The help pages at 80 x 24 keep their headings: the menu's, which has no blank row,
// without its row holding the least, and the others without a blank row.
TEST(WindowSize, OneRowShortTheHelpPagesKeepTheirHeadings) {
    struct Page {
        const char* key;
        const char* file;
        std::vector<int> leftOut;
        const char* heading;
    } pages[] = {
        {"h", "help.txt", {2}, " HELP: THE MAIN MENU  -  press the letter of an entry (small or capital)"},
        {"d", "lunavue.txt", {23}, " ABOUT LUNAVUE"},
    };
    SessionOptions options;
    options.rows = PageRows;
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    for (const Page& page : pages) {
        SCOPED_TRACE(page.file);
        ASSERT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), PageRows); })) << session.ScreenText();
        session.Send(page.key);
        PageScreen shown = PageOf(page.file);
        shown.leftOut = page.leftOut;
        ExpectPage(session, shown);
        EXPECT_EQ(session.RowText(1), page.heading);
        session.Send(EnterKey);
    }
    ASSERT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), PageRows); })) << session.ScreenText();
    session.Send("Q");
    EXPECT_EQ(session.WaitForExit(), 0);
}

// Two rows short, the calendar and its help page fit; the menu's help page, with no blank
// row to spare, gets the notice with tmux's advice until the pane grows.
TEST(WindowSize, TwoRowsShortTheCalendarsHelpFitsAndAFullPageWaitsForRoom) {
    SessionOptions options;
    options.rows = 23;
    options.environment = {{"TMUX", "/tmp/tmux-1000/default,4242,0"}};
    PtySession session(options);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.PassStartPages()) << session.ScreenText();
    ASSERT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), 23); })) << session.ScreenText();

    session.Send("h");
    ASSERT_TRUE(session.WaitForText("Lunavue needs a window of 80 x 25 characters for this screen")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText("In tmux, make the terminal window larger, or this pane:")) << session.ScreenText();
    EXPECT_TRUE(session.WaitForText(":set status off")) << session.ScreenText();
    session.Send(EnterKey);  // typed at the notice: dropped
    session.Pump(300ms);
    session.Resize(Columns, Rows);
    ExpectPage(session, PageOf("help.txt"));
    // Shrunk again after the page was shown: the notice again, then the page again.
    session.Resize(Columns, 23);
    ASSERT_TRUE(session.WaitForText("for this screen")) << session.ScreenText();
    session.Resize(Columns, Rows);
    ExpectPage(session, PageOf("help.txt"));
    // Back at the menu, which fits in the pane again.
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), Rows); })) << session.ScreenText();
    session.Resize(Columns, 23);
    ASSERT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), 23); })) << session.ScreenText();

    // The calendar of E, then its help page: its heading on row 1, its prompt on row 23.
    session.Send("e");
    ASSERT_TRUE(session.WaitForText("^Q -> input finished")) << session.ScreenText();
    session.Send("?");
    PageScreen help = PageOf("Tag.txt");
    help.leftOut = {9, 18};  // its two lowest blank rows
    ExpectPage(session, help);
    EXPECT_EQ(session.RowText(1), " HELP: MARKING THE FIRST DAYS OF YOUR CYCLES");
    session.Send(EnterKey);
    ASSERT_TRUE(session.WaitForText("^Q -> input finished")) << session.ScreenText();
    session.CloseTerminal();
    EXPECT_EQ(session.WaitForExit(), 0);
}

// A terminal that honours the request: the program runs at 80 x 25 and hands the old
// size back on the way out, unless the user has resized the window since.
TEST(WindowSize, AWindowThatGrowsWhenAskedGetsItsSizeBackAtTheEnd) {
    struct Case {
        const char* what;
        int columns;
        int rows;
        std::string ending;
        int exitCode;
        int userColumns;  // 0: the user leaves the size alone
        int userRows;
        std::string givenBack;
    } cases[] = {
        {"80 x 24, Q at the menu", 80, 24, "Q", 0, 0, 0, "\x1b[8;24;80t"},
        {"80 x 24, Ctrl-C", 80, 24, "\x03", 128 + SIGINT, 0, 0, "\x1b[8;24;80t"},
        {"kitty's 71 x 20, Q at the menu", 71, 20, "Q", 0, 0, 0, "\x1b[8;20;71t"},
        {"resized by the user meanwhile: left alone", 80, 24, "Q", 0, 100, 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionOptions options;
        options.columns = c.columns;
        options.rows = c.rows;
        options.resizesWhenAsked = true;
        PtySession session(options);
        ASSERT_NO_FATAL_FAILURE(ReachMenu(session));
        EXPECT_EQ(Occurrences(session.Transcript(), GrowRequest), 1u);
        if (c.userColumns > 0) {
            session.Resize(c.userColumns, c.userRows);
            ASSERT_TRUE(session.WaitUntil([&] { return RowsAre(session, MenuRows(), Rows); })) << session.ScreenText();
        }
        const size_t before = session.Transcript().size();
        session.Send(c.ending);
        EXPECT_EQ(session.WaitForExit(), c.exitCode);
        const std::string ending = session.Transcript().substr(before);
        if (c.givenBack.empty()) {
            EXPECT_EQ(ending.find("\x1b[8;"), std::string::npos);
        } else {
            EXPECT_EQ(Occurrences(ending, "\x1b[8;"), 1u);
            EXPECT_EQ(ending.substr(ending.size() - std::min(ending.size(), c.givenBack.size())), c.givenBack)
                << "the last thing sent";
            EXPECT_EQ(session.Columns(), c.columns);
            EXPECT_EQ(session.Rows(), c.rows);
        }
    }
}

}  // namespace
