#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/screen_model.h"
#include "console/terminal_device.h"
#include "console/terminal_profile.h"
#include "tests/support/pty_output.h"
#include "replay/replay_terminal.h"

namespace {

// A terminal that TERM does not name: sixteen colours, bold with the bright white, and
// brown as ANSI colour 3.
TerminalProfile UnknownTerminal(const char* charset = "UTF-8") {
    return ProfileFrom(nullptr, nullptr, nullptr, nullptr, charset);
}

// The device writes into a pipe that the test reads back; no terminal involved, so the
// size is taken as 80 x 25.
class TerminalOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe2(output_, O_NONBLOCK), 0);
        ASSERT_EQ(pipe(input_), 0);
        device_ = new TerminalDevice(input_[0], output_[1], false);
        device_->UseProfile(UnknownTerminal());
    }
    void TearDown() override {
        delete device_;
        for (int fd : {output_[0], output_[1], input_[0], input_[1]}) close(fd);
    }
    // Presents the model and returns exactly what went out.
    std::string Present() {
        device_->Present(model_);
        std::string sent;
        char buffer[4096];
        ssize_t count;
        while ((count = read(output_[0], buffer, sizeof buffer)) > 0) sent.append(buffer, static_cast<size_t>(count));
        return sent;
    }
    void ExpectShown(const ReplayTerminal& terminal) {
        const std::string same(ScreenColumns, '.');
        for (int row = 1; row <= ScreenRows; ++row) {
            SCOPED_TRACE("row " + std::to_string(row) + ": " + model_.RowText(row));
            EXPECT_EQ(terminal.Differences(model_, row), same);
        }
        EXPECT_EQ(terminal.CursorColumn(), model_.CursorColumn());
        EXPECT_EQ(terminal.CursorRow(), model_.CursorRow());
        EXPECT_EQ(terminal.UnknownSequences(), 0);
    }

    int output_[2] = {-1, -1};
    int input_[2] = {-1, -1};
    TerminalDevice* device_ = nullptr;
    ScreenModel model_;
};

TEST_F(TerminalOutputTest, FirstPresentClearsAndPaintsEveryCell) {
    model_.SetBackground(1);
    model_.ClearScreen();
    model_.MoveCursor(3, 2);
    model_.HighIntensity();
    model_.WriteText("Title");
    model_.NormalIntensity();
    model_.SetBackground(0);
    model_.MoveCursor(1, 25);
    model_.WriteText("last row");
    model_.MoveCursor(10, 12);

    std::string sent = Present();
    EXPECT_EQ(sent.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts by clearing in default colours";
    ReplayTerminal terminal;
    terminal.Replay(sent);
    ExpectShown(terminal);
    // Every cell painted, also the blanks: blue comes from SGR, not from the clear.
    EXPECT_EQ(terminal.At(80, 24).background, 1);
    EXPECT_EQ(terminal.At(1, 25).background, 0);
    EXPECT_EQ(device_->BytesWritten(), static_cast<long long>(sent.size()));
}

TEST_F(TerminalOutputTest, LaterPresentsSendOnlyWhatChanged) {
    model_.WriteText("Menu");
    Present();

    EXPECT_EQ(Present(), "") << "an unchanged model sends nothing at all";

    model_.MoveCursor(10, 5);
    EXPECT_EQ(Present(), "\x1b[5;10H") << "a cursor move alone";

    model_.MoveCursor(7, 3);
    model_.HighIntensity();
    model_.SetBackground(1);
    model_.WriteChar('X');  // the cursor ends right behind it: no move back needed
    EXPECT_EQ(Present(), "\x1b[3;7H\x1b[1;97;44mX");

    model_.NormalIntensity();
    model_.SetBackground(0);
    model_.MoveCursor(9, 3);
    model_.WriteChar('Y');  // one unchanged blank between: sent again, cheaper than a move
    EXPECT_EQ(Present(), "\x1b[22;37;40m Y");

    model_.MoveCursor(30, 3);
    model_.WriteChar('Z');  // far along the row: a relative move, attributes as they are
    EXPECT_EQ(Present(), "\x1b[20CZ");
}

TEST_F(TerminalOutputTest, CodePageBytesGoOutAsUtf8) {
    Present();
    model_.MoveCursor(1, 1);
    model_.WriteText("37.2");
    model_.WriteChar(static_cast<char>(248));
    model_.WriteChar(static_cast<char>(0xC9));  // box corner
    model_.WriteChar(static_cast<char>(3));     // heart glyph of a control byte
    std::string sent = Present();
    EXPECT_EQ(sent, "37.2\xc2\xb0\xe2\x95\x94\xe2\x99\xa5") << "the cursor was at (1,1) already";
}

TEST_F(TerminalOutputTest, AttributesAreSentOnlyWhenTheyChange) {
    Present();
    model_.MoveCursor(1, 10);
    model_.SetBackground(4);
    model_.WriteText("ab");
    model_.SetBackground(2);
    model_.WriteText("cd");
    model_.HighIntensity();
    model_.WriteText("ef");
    model_.NormalIntensity();
    model_.SetBackground(0);
    model_.WriteText("gh");
    EXPECT_EQ(Present(), "\x1b[9B\x1b[41mab\x1b[42mcd\x1b[1;97mef\x1b[22;37;40mgh");
}

// The terminals whose colours differ, each with its TERM and COLORTERM.
struct NamedProfile {
    const char* name;
    TerminalProfile profile;
};
const NamedProfile ColourProfiles[] = {
    {"unknown terminal", UnknownTerminal()},
    {"linux console", ProfileFrom(nullptr, "linux", nullptr, nullptr, "UTF-8")},
    {"xterm at 16 colours", ProfileFrom(nullptr, "xterm", nullptr, nullptr, "UTF-8")},
    {"GNU screen at 16 colours", ProfileFrom(nullptr, "screen", nullptr, "1234.pts-0.host", "UTF-8")},
    {"256 colours", ProfileFrom(nullptr, "xterm-256color", nullptr, nullptr, "UTF-8")},
    {"24-bit colour", ProfileFrom("truecolor", "xterm-256color", nullptr, nullptr, "UTF-8")},
};

// Whatever the edits and the terminal, replaying everything sent shows exactly the model.
TEST_F(TerminalOutputTest, ReplayedOutputAlwaysShowsTheModel) {
    for (const NamedProfile& terminalProfile : ColourProfiles) {
        SCOPED_TRACE(terminalProfile.name);
        device_->UseProfile(terminalProfile.profile);
        model_ = ScreenModel();
        ReplayTerminal terminal;
        struct Edit {
            const char* name;
            void (*apply)(ScreenModel&);
        };
        const Edit edits[] = {
            {"first paint", [](ScreenModel&) {}},
            {"scattered cells with gaps",
             [](ScreenModel& m) {
                 for (int i = 0; i < 40; ++i) {
                     m.MoveCursor(1 + (i * 37) % 80, 1 + (i * 11) % 25);
                     m.SetBackground(i % 7);
                     if (i % 3 == 0)
                         m.HighIntensity();
                     else
                         m.NormalIntensity();
                     m.WriteChar(static_cast<char>('A' + i % 26));
                 }
             }},
            {"close changes bridged over mixed attributes",
             [](ScreenModel& m) {
                 m.MoveCursor(5, 7);
                 m.SetBackground(3);
                 m.WriteText("x y  z");
                 m.MoveCursor(20, 7);
                 m.WriteChar(static_cast<char>(0xB0));
             }},
            {"a red cell",
             [](ScreenModel& m) {
                 m.MoveCursor(41, 15);
                 m.SetBackground(4);
                 m.WriteChar(' ');
             }},
            {"its neighbours, the red cell left as it is",
             [](ScreenModel& m) {
                 m.SetBackground(0);
                 m.NormalIntensity();
                 m.MoveCursor(40, 15);
                 m.WriteChar('a');
                 m.MoveCursor(42, 15);
                 m.WriteChar('b');
             }},
            {"last column and last cell",
             [](ScreenModel& m) {
                 m.MoveCursor(80, 3);
                 m.WriteChar('!');
                 m.WriteChar('#');
                 m.MoveCursor(79, 25);
                 m.WriteChar('<');
             }},
            {"scroll of the whole screen",
             [](ScreenModel& m) {
                 m.MoveCursor(1, 25);
                 m.SetBackground(5);
                 m.WriteText("bottom line");
                 m.WriteLineEnd();
             }},
            {"clear in green",
             [](ScreenModel& m) {
                 m.SetBackground(2);
                 m.ClearScreen();
                 m.MoveCursor(30, 12);
                 m.NormalIntensity();
                 m.WriteText("DEGREE \xf8 done");
             }},
        };
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            edit.apply(model_);
            terminal.Replay(Present());
            ExpectShown(terminal);
        }
    }
}

// High intensity on brown, then normal text on black, after a first paint in normal on
// black: what each terminal is sent for the two changes of attributes.
TEST_F(TerminalOutputTest, ColoursAsEachTerminalTakesThem) {
    const char* expected[] = {
        "\x1b[9B\x1b[1;97;43mX\x1b[22;37;40mY",  // bold for a terminal that may not know 97
        "\x1b[9B\x1b[97;43mX\x1b[37;40mY",       // the console's colour 3 is brown
        // xterm's colour 3 is yellow and its 7 next to the bright white: 130 is brown, 248 grey
        "\x1b[9B\x1b[97;48;5;130mX\x1b[38;5;248;40mY",
        "\x1b[9B\x1b[1;97;43mX\x1b[22;38;5;248;40mY",  // the grey as xterm's, with bold as before
        "\x1b[9B\x1b[38;5;231;48;5;130mX\x1b[38;5;248;48;5;16mY",
        "\x1b[9B\x1b[38;2;255;255;255;48;2;170;85;0mX\x1b[38;2;170;170;170;48;2;0;0;0mY",
    };
    static_assert(std::size(expected) == std::size(ColourProfiles));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(ColourProfiles[i].name);
        device_->UseProfile(ColourProfiles[i].profile);
        model_ = ScreenModel();
        Present();
        model_.MoveCursor(1, 10);
        model_.HighIntensity();
        model_.SetBackground(6);
        model_.WriteChar('X');
        model_.NormalIntensity();
        model_.SetBackground(0);
        model_.WriteChar('Y');
        EXPECT_EQ(Present(), expected[i]);
    }
}

// Each screen byte goes out as one character of the locale's set; bridged gaps too.
TEST_F(TerminalOutputTest, CharactersGoOutInTheLocalesSet) {
    // 37.2 degrees, a corner and a double line, a light shade, a umlaut; then after a
    // gap of two unchanged cells, a bullet.
    const std::string text = "37.2\xf8 \xc9\xcd \xb0 \x84";
    struct Case {
        const char* charset;
        std::string sent;
    } cases[] = {
        {"UTF-8", "37.2\xc2\xb0 \xe2\x95\x94\xe2\x95\x90 \xe2\x96\x91 \xc3\xa4" "\xc3\xa4  \xe2\x88\x99"},
        {"ANSI_X3.4-1968", "37.2o += # a" "a  ."},
        {"ISO-8859-1", "37.2\xb0 += # \xe4" "\xe4  \xb7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        device_->UseProfile(UnknownTerminal(c.charset));
        model_ = ScreenModel();
        Present();
        model_.MoveCursor(1, 1);
        model_.WriteText(text);
        model_.WriteChar(static_cast<char>(0x84));  // the same again: sent again, nothing between
        model_.MoveCursor(model_.CursorColumn() + 2, 1);
        model_.WriteChar(static_cast<char>(0xF9));
        EXPECT_EQ(Present(), c.sent) << "the cursor was at (1,1) already, the gap is sent as it shows";
    }
}

// A window one or two rows short of the model, as most terminals open and as tmux's pane
// in such a terminal is: a pseudo-terminal tells the device the size, and the test reads
// what it sends from the other side.
class ShortWindow {
public:
    explicit ShortWindow(int rows = ScreenRows - 1) : rows_(rows) {
        // Counted in the bytes of a colour terminal, whatever NO_COLOR or TERM the tests see.
        TerminalProfile colour = ActiveProfile();
        colour.colour = true;
        colour.marks = false;
        SetActiveProfile(colour);
        termios raw{};
        cfmakeraw(&raw);  // the bytes arrive as sent
        winsize size{};
        size.ws_col = ScreenColumns;
        size.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(openpty(&master_, &slave_, nullptr, &raw, &size), 0);
        EXPECT_EQ(pipe(input_), 0);
        device = new TerminalDevice(input_[0], slave_, false);
    }
    ~ShortWindow() {
        delete device;
        for (int fd : {master_, slave_, input_[0], input_[1]}) close(fd);
    }
    std::string Present(const ScreenModel& model) {
        device->Present(model);
        return TakeOutput();
    }
    // What the device sent since the last call.
    std::string TakeOutput() { return TakePtyOutput(master_, slave_); }
    int Rows() const { return rows_; }

    TerminalDevice* device = nullptr;

private:
    int rows_;
    int master_ = -1;
    int slave_ = -1;
    int input_[2] = {-1, -1};
};

// The terminal's rows against the model's, top to bottom, without the rows left out.
void ExpectView(const ReplayTerminal& terminal, const ScreenModel& model, int rows, const std::vector<int>& leftOut,
                int cursorRow) {
    const std::string same(ScreenColumns, '.');
    int modelRow = 0;
    for (int row = 1; row <= rows; ++row) {
        ++modelRow;
        while (std::find(leftOut.begin(), leftOut.end(), modelRow) != leftOut.end()) ++modelRow;
        SCOPED_TRACE("terminal row " + std::to_string(row) + ", model row " + std::to_string(modelRow) + ": " +
                     model.RowText(modelRow));
        EXPECT_EQ(terminal.Differences(model, row, modelRow), same);
    }
    EXPECT_EQ(terminal.CursorColumn(), model.CursorColumn());
    EXPECT_EQ(terminal.CursorRow(), cursorRow);
    EXPECT_EQ(terminal.UnknownSequences(), 0);
}

// Each row different from its neighbours, so a view one row off shows on every row.
void FillRows(ScreenModel& model, int lastRow) {
    for (int row = 1; row <= lastRow; ++row) {
        model.MoveCursor(row, row);
        model.SetBackground(row % 3 == 0 ? 1 : 0);
        model.HighIntensity();
        model.WriteText("row " + std::to_string(row));
        model.NormalIntensity();
        model.SetBackground(0);
    }
}

void ClearRow(ScreenModel& model, int row, int background) {
    model.SetBackground(background);
    model.MoveCursor(1, row);
    model.ClearToLineEnd();
}

// The view changes from present to present as rows fill and empty; the front grid, kept
// by the terminal's rows, must keep up, or a later present leaves wrong cells behind.
TEST(ShortWindow, TheViewChangesAndTheTerminalKeepsUp) {
    ShortWindow window;
    ScreenModel model;
    ReplayTerminal terminal(window.Rows());
    struct Step {
        const char* what;
        void (*apply)(ScreenModel&);
        std::vector<int> leftOut;
        int shownCursorRow;
    };
    const Step steps[] = {
        {"a blue page, a gap of one row and one of two, the prompt on row 25: a row of the wider gap",
         [](ScreenModel& m) {
             m.SetBackground(1);
             m.ClearScreen();
             FillRows(m, 24);
             for (int row : {5, 11, 12}) ClearRow(m, row, 1);
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
         },
         {12}, 24},
        {"text on row 12: the lower of the two gaps of one row",
         [](ScreenModel& m) {
             m.MoveCursor(3, 12);
             m.WriteText("now here");
             m.MoveCursor(42, 25);
         },
         {11}, 24},
        {"the prompt cleared: the blank row 25 below everything, nothing moves",
         [](ScreenModel& m) {
             ClearRow(m, 25, 1);
             m.MoveCursor(60, 12);
         },
         {25}, 12},
        {"no blank row: the row holding the least, not the first, the last or the cursor's",
         [](ScreenModel& m) {
             m.MoveCursor(1, 5);
             m.WriteText("x");
             m.MoveCursor(2, 11);
             m.WriteText("eleven");
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
             m.MoveCursor(60, 12);
         },
         {5}, 11},
        {"cleared in green, one word: the bottom row, the cursor on the word",
         [](ScreenModel& m) {
             m.SetBackground(2);
             m.ClearScreen();
             m.MoveCursor(40, 13);
             m.WriteText("green");
         },
         {25}, 13},
        {"a blue patch on row 15, letters on row 12, a prompt on row 25: a row of the longest gap",
         [](ScreenModel& m) {
             m.SetBackground(1);
             m.MoveCursor(21, 15);
             m.WriteText("   ");
             m.SetBackground(2);
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
             m.MoveCursor(21, 12);
             m.WriteText("xyz");
         },
         {11}, 11},
        // Unchanged cells between two changes may be sent again: they must be those of the
        // row shown, in its colours, not those of the row of the same number.
        {"close changes around the unchanged cells under the letters and of the patch",
         [](ScreenModel& m) {
             m.SetBackground(2);
             m.MoveCursor(20, 13);
             m.WriteChar('<');
             m.MoveCursor(24, 13);
             m.WriteChar('>');
             m.MoveCursor(20, 15);
             m.WriteChar('[');
             m.MoveCursor(24, 15);
             m.WriteChar(']');
         },
         {11}, 14},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(model);
        terminal.Replay(window.Present(model));
        ExpectView(terminal, model, window.Rows(), step.leftOut, step.shownCursorRow);
        EXPECT_EQ(window.Present(model), "") << "the front grid holds what the terminal shows";
    }
}

// Two rows short, a screen that cannot spare two blank rows gets the notice; the next
// screen that can is painted whole, since the notice took the terminal's picture.
TEST(ShortWindow, TwoRowsShortAFullScreenShowsTheNoticeUntilOneFits) {
    ShortWindow window(ScreenRows - 2);
    ReplayTerminal terminal(window.Rows());
    ScreenModel model;
    FillRows(model, 24);
    model.MoveCursor(30, 25);
    model.WriteText("Press Return");
    ClearRow(model, 7, 0);  // one blank row: not enough
    model.MoveCursor(5, 1);
    EXPECT_NE(window.Present(model).find("Lunavue needs a window of 80 x 25 characters for this screen"),
              std::string::npos);
    model.MoveCursor(1, 3);
    model.WriteText("changed");
    EXPECT_EQ(window.Present(model), "") << "the notice stands while the screen is too full";
    ClearRow(model, 25, 0);  // row 25 blank as well: rows 7 and 25 are left out
    model.MoveCursor(5, 1);
    const std::string sent = window.Present(model);
    EXPECT_NE(sent.find("\x1b[2J"), std::string::npos) << "painted whole after the notice";
    terminal.Replay(sent);
    ExpectView(terminal, model, window.Rows(), {7, 25}, 1);
}

TEST(ShortWindow, EndProgramLeavesTheCursorBelowTheLastUsedRowShown) {
    struct Case {
        const char* what;
        void (*lastRow)(ScreenModel&);
        std::string ending;
    } cases[] = {
        {"rows 1 to 20 used", [](ScreenModel&) {}, "\x1b[0m\x1b[21;1H\x1b[?25h"},
        {"row 25 used: the line end scrolls",
         [](ScreenModel& m) {
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
         },
         "\x1b[0m\x1b[24;1H\r\n\x1b[?25h"},
        // A bright blank shows nothing: row 25 is left out, and no text is below row 20.
        {"rows 1 to 20 used, a bright blank on row 25",
         [](ScreenModel& m) {
             m.MoveCursor(1, 25);
             m.HighIntensity();
             m.WriteChar(' ');
         },
         "\x1b[0m\x1b[21;1H\x1b[?25h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortWindow window;
        ScreenModel model;
        FillRows(model, 20);
        c.lastRow(model);
        model.MoveCursor(5, 1);
        window.Present(model);
        EXPECT_EXIT(window.device->EndProgram(0), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(window.TakeOutput(), c.ending);
    }
}

}  // namespace
