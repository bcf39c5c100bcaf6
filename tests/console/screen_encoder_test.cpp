#include "console/screen_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/screen_model.h"
#include "console/terminal_profile.h"
#include "replay/replay_terminal.h"

namespace {

TerminalProfile Xterm256() { return ProfileFrom(nullptr, "xterm-256color", nullptr, nullptr, "UTF-8"); }
// No TERM: nothing is known of how it erases.
TerminalProfile Unnamed() { return ProfileFrom(nullptr, nullptr, nullptr, nullptr, "UTF-8"); }
// xterm with colour turned off (NO_COLOR, or TERM=xterm-mono).
TerminalProfile Monochrome(TerminalProfile profile = Xterm256()) {
    profile.colour = false;
    profile.marks = true;
    return profile;
}

// What a line discipline with ONLCR makes of the bytes.
std::string OnTheWire(const std::string& bytes, bool lineFeedReturns) {
    if (!lineFeedReturns) return bytes;
    std::string wire;
    for (char c : bytes) {
        if (c == '\n') wire += '\r';
        wire += c;
    }
    return wire;
}

// An encoder and the terminal that replays what it sends, as the line discipline passes it.
class Rig {
public:
    explicit Rig(const TerminalProfile& profile, TerminalTraits traits = {}) : terminal_(traits.rows < ScreenRows ? traits.rows : ScreenRows) {
        monochrome_ = !profile.colour;
        encoder_.UseProfile(profile);
        traits.backgroundErase = profile.backgroundErase;
        traits_ = traits;
        encoder_.UseTraits(traits);
    }
    // Sends the model and returns the bytes as the program wrote them. A window short of
    // the model shows the rows the device would choose; a screen it cannot show leaves
    // the picture unknown, as the size notice does.
    std::string Encode(const ScreenModel& model,
                       ScreenEncoder::Strategy strategy = ScreenEncoder::Strategy::Best) {
        std::string out;
        view_ = ChooseRowView(model, traits_.rows);
        cost = 0;
        if (!view_.fits) {
            encoder_.ForgetPicture();
            return out;
        }
        cost = encoder_.Encode(model, view_, model.CursorColumn(), view_.TerminalRow(model.CursorRow()), out,
                               strategy);
        const std::string wire = OnTheWire(out, traits_.lineFeedReturns);
        EXPECT_EQ(cost, static_cast<int>(wire.size())) << "the cost counts the bytes on the wire";
        terminal_.Replay(wire);
        return out;
    }
    // The terminal holds the model, cell by cell, and its cursor; without colour as
    // reverse video and bold, with no colour sent.
    void ExpectShown(const ScreenModel& model) const {
        if (!view_.fits) return;
        const std::string same(ScreenColumns, '.');
        for (int row = 1; row <= view_.rows; ++row) {
            SCOPED_TRACE("row " + std::to_string(row) + ": " + model.RowText(view_.ModelRow(row)));
            if (monochrome_)
                EXPECT_EQ(terminal_.MonochromeDifferences(model, row, view_.ModelRow(row)), same);
            else
                EXPECT_EQ(terminal_.Differences(model, row, view_.ModelRow(row)), same);
        }
        if (monochrome_) {
            EXPECT_FALSE(terminal_.ColourSent());
        }
        EXPECT_EQ(terminal_.CursorColumn(), model.CursorColumn());
        EXPECT_EQ(terminal_.CursorRow(), view_.TerminalRow(model.CursorRow()));
        EXPECT_EQ(terminal_.UnknownSequences(), 0);
    }
    ScreenEncoder& Encoder() { return encoder_; }
    int cost = 0;

private:
    bool monochrome_ = false;
    ScreenEncoder encoder_;
    TerminalTraits traits_;
    ReplayTerminal terminal_;
    RowView view_ = RowView::All();
};

struct Position {
    int column;
    int row;
};

// From one cursor position to another over a blank screen: the shortest way there. Blanks
// already shown may be sent again as a move to the right.
TEST(ScreenEncoder, TheCursorTakesTheShortestWay) {
    struct Case {
        const char* what;
        Position from;
        Position to;
        bool lineFeedReturns;
        std::string sent;
    } cases[] = {
        {"one left", {40, 10}, {39, 10}, false, "\b"},
        {"three left", {40, 10}, {37, 10}, false, "\b\b\b"},
        {"ten left", {40, 10}, {30, 10}, false, "\x1b[10D"},
        {"to the first column", {40, 10}, {1, 10}, false, "\r"},
        {"near the first column: a return and two blanks again", {40, 10}, {3, 10}, false, "\r  "},
        {"two right: the blanks again", {40, 10}, {42, 10}, false, "  "},
        {"twenty right", {40, 10}, {60, 10}, false, "\x1b[20C"},
        {"one up", {40, 10}, {40, 9}, false, "\x1b[A"},
        {"one down", {40, 10}, {40, 11}, false, "\n"},
        {"one down where a line feed also returns", {40, 10}, {40, 11}, true, "\x1b[B"},
        {"to the next row's start where a line feed returns", {40, 10}, {1, 11}, true, "\n"},
        {"to the next row's start", {40, 10}, {1, 11}, false, "\n\r"},
        {"four down", {40, 10}, {40, 14}, false, "\x1b[4B"},
        {"to the first row", {40, 10}, {40, 1}, false, "\x1b[d"},
        {"home", {40, 10}, {1, 1}, false, "\x1b[H"},
        {"far in both directions", {40, 10}, {5, 3}, false, "\x1b[3;5H"},
        {"to the last column of the first row", {40, 10}, {80, 1}, false, "\x1b[;80H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalTraits traits;
        traits.lineFeedReturns = c.lineFeedReturns;
        Rig rig(Xterm256(), traits);
        ScreenModel model;
        model.MoveCursor(c.from.column, c.from.row);
        rig.Encode(model);
        model.MoveCursor(c.to.column, c.to.row);
        EXPECT_EQ(rig.Encode(model), c.sent);
        rig.ExpectShown(model);
    }
}

// Where the terminal's cursor is not known, only a position will do; after the last column
// of a row it is not known, since terminals differ in where it waits.
TEST(ScreenEncoder, AnUnknownCursorIsPlacedAbsolutely) {
    Rig rig(Xterm256());
    ScreenModel model;
    model.MoveCursor(40, 10);
    rig.Encode(model);
    rig.Encoder().ForgetCursorAndPen();
    model.MoveCursor(39, 10);
    EXPECT_EQ(rig.Encode(model), "\x1b[10;39H");

    model.MoveCursor(80, 5);
    model.WriteChar('x');  // the model's cursor goes on to the next row
    model.MoveCursor(2, 5);
    EXPECT_EQ(rig.Encode(model), "\x1b[5;80H\x1b[0;38;5;248;48;5;16mx\x1b[5;2H");
    rig.ExpectShown(model);
}

// The attributes each terminal gets for normal text, high intensity and a brown cell, each
// on its own after someone else's bytes (so they are given whole, from a reset), as TERM,
// COLORTERM and the multiplexer's variables name the terminal. Where the terminal is known
// to take the 256 colours, light grey and brown come from them at sixteen colours: such
// terminals show ANSI colour 7 next to the bright white (xterm E5E5E5, FFFFFF) and
// colour 3 as yellow; under GNU screen the grey alone. Where nothing is known, the plain
// sixteen.
TEST(ScreenEncoder, GreyBrightAndBrownAsEachTerminalIsSentThem) {
    struct Case {
        const char* colorterm;
        const char* term;
        const char* tmux;
        const char* sty;
        const char* grey;    // a letter in normal intensity on black
        const char* bright;  // a letter in high intensity on black
        const char* brown;   // a blank on brown
    } cases[] = {
        {nullptr, "xterm", nullptr, nullptr, "0;38;5;248;40", "0;97;40", "0;38;5;248;48;5;130"},
        {nullptr, "xterm-16color", nullptr, nullptr, "0;38;5;248;40", "0;97;40", "0;38;5;248;48;5;130"},
        {nullptr, "xterm-kitty", nullptr, nullptr, "0;38;5;248;40", "0;97;40", "0;38;5;248;48;5;130"},
        // GNU screen turns 130 red for a terminal outside it that claims eight colours.
        {nullptr, "screen", nullptr, "1234.pts-0.host", "0;22;38;5;248;40", "0;1;97;40", "0;22;38;5;248;43"},
        {nullptr, "screen", nullptr, nullptr, "0;22;38;5;248;40", "0;1;97;40", "0;22;38;5;248;43"},
        {nullptr, "screen-bce", nullptr, nullptr, "0;22;38;5;248;40", "0;1;97;40", "0;22;38;5;248;43"},
        {nullptr, "screen", "/tmp/tmux-0/default,1,0", nullptr, "0;22;38;5;248;40", "0;1;97;40",
         "0;22;38;5;248;48;5;130"},
        {nullptr, "tmux", "/tmp/tmux-0/default,1,0", nullptr, "0;38;5;248;40", "0;97;40", "0;38;5;248;48;5;130"},
        {nullptr, "st", nullptr, nullptr, "0;38;5;248;40", "0;97;40", "0;38;5;248;48;5;130"},
        {nullptr, "alacritty", nullptr, nullptr, "0;38;5;248;40", "0;97;40", "0;38;5;248;48;5;130"},
        {nullptr, "foot", nullptr, nullptr, "0;38;5;248;40", "0;97;40", "0;38;5;248;48;5;130"},
        // The console's sixteen are the PC's own; rxvt-unicode's 88 number their colours otherwise.
        {nullptr, "linux", nullptr, nullptr, "0;37;40", "0;97;40", "0;37;43"},
        {nullptr, "rxvt-unicode", nullptr, nullptr, "0;37;40", "0;97;40", "0;37;43"},
        {nullptr, "vt100", nullptr, nullptr, "0;22;37;40", "0;1;97;40", "0;22;37;43"},
        {nullptr, nullptr, nullptr, nullptr, "0;22;37;40", "0;1;97;40", "0;22;37;43"},
        {nullptr, "xterm-256color", nullptr, nullptr, "0;38;5;248;48;5;16", "0;38;5;231;48;5;16",
         "0;38;5;248;48;5;130"},
        {nullptr, "screen-256color", nullptr, "1234.pts-0.host", "0;38;5;248;48;5;16", "0;38;5;231;48;5;16",
         "0;38;5;248;48;5;130"},
        {nullptr, "tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, "0;38;5;248;48;5;16", "0;38;5;231;48;5;16",
         "0;38;5;248;48;5;130"},
        {"truecolor", "xterm", nullptr, nullptr, "0;38;2;170;170;170;48;2;0;0;0", "0;38;2;255;255;255;48;2;0;0;0",
         "0;38;2;170;170;170;48;2;170;85;0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colorterm ? c.colorterm : "") + " " + (c.term ? c.term : "(no TERM)") +
                     (c.tmux ? " in tmux" : "") + (c.sty ? " in GNU screen" : ""));
        Rig rig(ProfileFrom(c.colorterm, c.term, c.tmux, c.sty, "UTF-8"));
        ScreenModel model;
        rig.Encode(model);
        // One cell after another, each sent alone at (10, 5).
        auto sentFor = [&](bool bright, int background, char ch) {
            rig.Encoder().ForgetCursorAndPen();
            model.MoveCursor(10, 5);
            if (bright)
                model.HighIntensity();
            else
                model.NormalIntensity();
            model.SetBackground(background);
            model.WriteChar(ch);
            model.MoveCursor(10, 5);
            std::string sent = rig.Encode(model);
            rig.ExpectShown(model);
            return sent;
        };
        auto expected = [](const char* sgr, char ch) { return std::string("\x1b[5;10H\x1b[") + sgr + "m" + ch + "\b"; };
        EXPECT_EQ(sentFor(false, 0, 'g'), expected(c.grey, 'g'));
        EXPECT_EQ(sentFor(true, 0, 'B'), expected(c.bright, 'B'));
        EXPECT_EQ(sentFor(false, 6, ' '), expected(c.brown, ' '));
    }
}

// Blanks where text stood: an erase to the end of the row, when the terminal fills it with
// the current background, the window is no wider than the screen, and the blanks are of
// normal intensity (an erase in high intensity leaves bold cells in some terminals only).
TEST(ScreenEncoder, RowsEndedByBlanksAreErased) {
    struct Case {
        const char* what;
        TerminalProfile profile;
        int columns;
        bool brightBlanks;
        bool erased;
    } cases[] = {
        {"xterm", Xterm256(), 80, false, true},
        {"a window wider than the screen", Xterm256(), 100, false, false},
        {"a terminal TERM does not name", Unnamed(), 80, false, false},
        {"blanks in high intensity", Xterm256(), 80, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalTraits traits;
        traits.columns = c.columns;
        Rig rig(c.profile, traits);
        ScreenModel model;
        for (int row = 3; row <= 6; ++row) {
            model.MoveCursor(1, row);
            model.WriteText("A line of text that runs a good way along the row, and on");
        }
        rig.Encode(model);
        model.SetBackground(1);
        for (int row = 3; row <= 6; ++row) {
            model.MoveCursor(6, row);
            if (c.brightBlanks) model.HighIntensity();
            model.WriteText(std::string(75, ' '));
            model.NormalIntensity();
        }
        model.MoveCursor(1, 1);
        std::string sent = rig.Encode(model);
        EXPECT_EQ(sent.find("\x1b[K") != std::string::npos, c.erased) << sent;
        EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos) << "most of the screen stays";
        if (c.erased) {
            EXPECT_LE(rig.cost, 60);
        }
        rig.ExpectShown(model);
    }
}

// A new screen in another background: one clear in its colour, then only what is not
// blank, where the clear's colour reaches no cell outside the screen.
TEST(ScreenEncoder, ANewScreenIsClearedInItsBackground) {
    struct Case {
        const char* what;
        TerminalProfile profile;
        int columns;
        int rows;
        bool clearedInColour;
    } cases[] = {
        {"80 x 25", Xterm256(), 80, 25, true},
        {"80 x 24, the view of 24 rows", Xterm256(), 80, 24, true},
        {"a taller window", Xterm256(), 80, 30, false},
        {"a wider window", Xterm256(), 100, 25, false},
        {"a terminal TERM does not name", Unnamed(), 80, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalTraits traits;
        traits.columns = c.columns;
        traits.rows = c.rows;
        Rig rig(c.profile, traits);
        ScreenModel model;
        model.SetBackground(1);
        model.ClearScreen();
        model.HighIntensity();
        for (int row = 1; row <= 20; ++row) {
            model.MoveCursor(1, row);
            model.WriteText("A page of help text in white on blue, line after line.");
        }
        rig.Encode(model);
        rig.ExpectShown(model);

        model.SetBackground(0);
        model.NormalIntensity();
        model.ClearScreen();
        model.MoveCursor(3, 5);
        model.WriteText("<H>elp");
        model.MoveCursor(4, 22);
        std::string sent = rig.Encode(model);
        const std::string clear = "m\x1b[2J";  // attributes just before it: a colour
        EXPECT_EQ(sent.find(clear) != std::string::npos, c.clearedInColour) << sent;
        if (c.clearedInColour) {
            EXPECT_LT(rig.cost, 50);
        }
        rig.ExpectShown(model);
    }
}

// Random edits of every kind, through terminals that erase in the background and one that
// is not known to, with and without a line discipline that adds returns, and in windows
// short of the model, whose rows left out change with the edits: the terminal always holds
// the model, and the chosen bytes never cost more than the yardstick's.
TEST(ScreenEncoder, RandomEditsAlwaysShowTheModel) {
    struct Setting {
        const char* what;
        TerminalProfile profile;
        bool lineFeedReturns;
        int rows;
    } settings[] = {
        {"xterm", Xterm256(), false, 25},
        {"xterm behind ONLCR", Xterm256(), true, 25},
        {"a terminal TERM does not name", Unnamed(), false, 25},
        {"the Linux console behind ONLCR", ProfileFrom(nullptr, "linux", nullptr, nullptr, "UTF-8"), true, 25},
        {"xterm at 80 x 24 behind ONLCR", Xterm256(), true, 24},
        {"a tmux pane of 80 x 23", ProfileFrom(nullptr, "tmux-256color", "/tmp/tmux-1/default,1,0", nullptr, "UTF-8"),
         false, 23},
        {"xterm without colour", Monochrome(), false, 25},
        {"an unnamed terminal without colour, 80 x 24 behind ONLCR", Monochrome(Unnamed()), true, 24},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.what);
        TerminalTraits traits;
        traits.lineFeedReturns = setting.lineFeedReturns;
        traits.rows = setting.rows;
        Rig best(setting.profile, traits);
        Rig reference(setting.profile, traits);
        std::mt19937 random(20240315);
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        ScreenModel model;
        long bestTotal = 0;
        long referenceTotal = 0;
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            switch (pick(0, 9)) {
                case 0:
                    model.SetBackground(pick(0, 7));
                    model.ClearScreen();
                    break;
                case 1:
                    model.MoveCursor(pick(1, 80), pick(1, 25));
                    model.SetBackground(pick(0, 7));
                    model.ClearToLineEnd();
                    break;
                case 2:
                    model.MoveCursor(1, 25);
                    model.WriteLineEnd();  // scrolls
                    break;
                case 3:
                    model.MoveCursor(pick(1, 80), pick(1, 25));
                    break;
                default: {
                    model.MoveCursor(pick(1, 80), pick(1, 25));
                    model.SetBackground(pick(0, 3) == 0 ? pick(0, 7) : 0);
                    if (pick(0, 2) == 0)
                        model.HighIntensity();
                    else
                        model.NormalIntensity();
                    int length = pick(1, 30);
                    for (int i = 0; i < length; ++i)
                        model.WriteChar(static_cast<char>(pick(0, 3) == 0 ? ' ' : pick(0, 4) == 0 ? pick(128, 254) : pick(33, 126)));
                    break;
                }
            }
            best.Encode(model);
            best.ExpectShown(model);
            reference.Encode(model, ScreenEncoder::Strategy::Reference);
            reference.ExpectShown(model);
            bestTotal += best.cost;
            referenceTotal += reference.cost;
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_LE(bestTotal, referenceTotal);
    }
}

// Without colour a page of the calendar goes out with no SGR colour: its marked days
// reversed, the same for every colour, bold for high intensity, black as the terminal's
// own background, cleared and erased only in it.
TEST(ScreenEncoder, WithoutColourMarkedCellsAreReversedAndNoColourIsSent) {
    for (const TerminalProfile& profile : {Monochrome(), Monochrome(Unnamed())}) {
        Rig rig(profile);
        ScreenModel model;
        model.HighIntensity();
        model.WriteText("Title");
        model.NormalIntensity();
        model.MoveCursor(37, 3);
        model.SetBackground(1);
        model.WriteText("2024");
        model.SetBackground(0);
        const int backgrounds[] = {4, 2, 5, 6};
        for (int i = 0; i < 4; ++i) {
            model.MoveCursor(7 + 3 * i, 8);
            model.SetBackground(backgrounds[i]);
            model.WriteText(std::to_string(10 + i));
            model.SetBackground(0);
        }
        // The days of four colours are one run under one attribute, the blanks between
        // them passed over.
        EXPECT_EQ(rig.Encode(model),
                  "\x1b[0;22;27m\x1b[2J\x1b[H\x1b[1mTitle\x1b[3;37H\x1b[22;7m2024\x1b[8;7H10\x1b[C11\x1b[C12\x1b[C13");
        rig.ExpectShown(model);

        // A row cleared in a colour is painted reversed, never erased reversed.
        model.MoveCursor(1, 12);
        model.SetBackground(3);
        model.ClearToLineEnd();
        model.SetBackground(0);
        const std::string reversedRow = rig.Encode(model);
        EXPECT_EQ(reversedRow.find("\x1b[K"), std::string::npos) << reversedRow;
        rig.ExpectShown(model);
        // A colour changed for another one shows the same: only the cursor moves.
        model.MoveCursor(7, 8);
        model.SetBackground(1);
        model.WriteText("10");
        model.SetBackground(0);
        model.MoveCursor(1, 1);
        EXPECT_EQ(rig.Encode(model), "\x1b[H");
        rig.ExpectShown(model);
        // A page cleared in a colour goes out cleared in the terminal's own background.
        model.SetBackground(1);
        model.ClearScreen();
        model.WriteText("Help");
        model.SetBackground(0);
        model.ClearScreen();
        model.WriteText("Menu");
        const std::string menu = rig.Encode(model);
        EXPECT_NE(menu.find("\x1b[2J"), std::string::npos) << menu;
        rig.ExpectShown(model);
    }
}

}  // namespace
