#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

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

// A window one row short of the model, as most terminals open: a pseudo-terminal tells the
// device the size, and the test reads what it sends from the other side.
class ShortWindow {
public:
    static constexpr int Rows = ScreenRows - 1;

    ShortWindow() {
        termios raw{};
        cfmakeraw(&raw);  // the bytes arrive as sent
        winsize size{};
        size.ws_col = ScreenColumns;
        size.ws_row = Rows;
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

    TerminalDevice* device = nullptr;

private:
    int master_ = -1;
    int slave_ = -1;
    int input_[2] = {-1, -1};
};

// Rows 1..24 of the terminal against the model from firstRow on.
void ExpectView(const ReplayTerminal& terminal, const ScreenModel& model, int firstRow, int cursorRow) {
    const std::string same(ScreenColumns, '.');
    for (int row = 1; row <= ShortWindow::Rows; ++row) {
        const int modelRow = firstRow + row - 1;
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

TEST(OneRowShort, TheWindowShowsRows1To24OrRows2To25) {
    struct Case {
        const char* what;
        void (*lastRow)(ScreenModel&);
        int cursorColumn;
        int cursorRow;
        int firstRow;        // of the model, shown on the terminal's first row
        int shownCursorRow;  // on the terminal
    } cases[] = {
        {"row 25 blank", [](ScreenModel&) {}, 5, 10, 1, 10},
        {"row 25 blank, the cursor on it: the nearest row shown", [](ScreenModel&) {}, 1, 25, 1, 24},
        {"text on row 25",
         [](ScreenModel& m) {
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
         },
         42, 25, 2, 24},
        {"text on row 25, the cursor on row 1: the nearest row shown",
         [](ScreenModel& m) {
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
         },
         7, 1, 2, 1},
        {"a blank on blue on row 25",
         [](ScreenModel& m) {
             m.MoveCursor(79, 25);
             m.SetBackground(1);
             m.WriteChar(' ');
         },
         3, 3, 2, 2},
        {"a bright blank on row 25",
         [](ScreenModel& m) {
             m.MoveCursor(1, 25);
             m.HighIntensity();
             m.WriteChar(' ');
         },
         3, 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShortWindow window;
        ScreenModel model;
        FillRows(model, 24);
        c.lastRow(model);
        model.MoveCursor(c.cursorColumn, c.cursorRow);
        ReplayTerminal terminal(ShortWindow::Rows);
        terminal.Replay(window.Present(model));
        ExpectView(terminal, model, c.firstRow, c.shownCursorRow);
    }
}

// The view follows row 25 from present to present; the front grid must keep up, or a
// later present leaves wrong cells behind.
TEST(OneRowShort, TheViewSwitchesAndTheTerminalKeepsUp) {
    ShortWindow window;
    ScreenModel model;
    ReplayTerminal terminal(ShortWindow::Rows);
    struct Step {
        const char* what;
        void (*apply)(ScreenModel&);
        int firstRow;
        int shownCursorRow;
    };
    const Step steps[] = {
        {"a page with its prompt on row 25",
         [](ScreenModel& m) {
             m.SetBackground(1);
             m.ClearScreen();
             FillRows(m, 24);
             m.SetBackground(1);
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
         },
         2, 24},
        {"the prompt cleared to black: rows 1 to 24",
         [](ScreenModel& m) {
             m.SetBackground(0);
             m.MoveCursor(1, 25);
             m.ClearToLineEnd();
         },
         1, 24},
        {"row 1 changed while the prompt hides it",
         [](ScreenModel& m) {
             m.MoveCursor(1, 1);
             m.WriteText("changed unseen");
             m.MoveCursor(30, 25);
             m.WriteText("Press Return");
         },
         2, 24},
        {"the prompt gone again: row 1 as changed",
         [](ScreenModel& m) {
             m.MoveCursor(1, 25);
             m.ClearToLineEnd();
             m.MoveCursor(60, 12);
         },
         1, 12},
        {"a line end on row 25 scrolls the screen, row 25 blank after it",
         [](ScreenModel& m) {
             m.MoveCursor(1, 25);
             m.WriteText("last line");
             m.WriteLineEnd();
         },
         1, 24},
        {"cleared in green: every row coloured",
         [](ScreenModel& m) {
             m.SetBackground(2);
             m.ClearScreen();
             m.MoveCursor(40, 13);
             m.WriteText("green");
         },
         2, 12},
        {"a blue patch on row 15, letters on row 12",
         [](ScreenModel& m) {
             m.SetBackground(1);
             m.MoveCursor(21, 15);
             m.WriteText("   ");
             m.SetBackground(2);
             m.MoveCursor(21, 12);
             m.WriteText("xyz");
         },
         2, 11},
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
         2, 14},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.apply(model);
        terminal.Replay(window.Present(model));
        ExpectView(terminal, model, step.firstRow, step.shownCursorRow);
        EXPECT_EQ(window.Present(model), "") << "the front grid holds what the terminal shows";
    }
}

TEST(OneRowShort, EndProgramLeavesTheCursorBelowTheLastUsedRowShown) {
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
        // The bright blank shifts the view but is no text to stay clear of.
        {"rows 1 to 20 used, a bright blank on row 25: row 21 shows on row 20",
         [](ScreenModel& m) {
             m.MoveCursor(1, 25);
             m.HighIntensity();
             m.WriteChar(' ');
         },
         "\x1b[0m\x1b[20;1H\x1b[?25h"},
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
