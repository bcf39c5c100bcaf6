#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/graphics/canvas.h"
#include "console/graphics/graphics.h"
#include "console/graphics_terminal.h"
#include "console/graphics/terminal_replies.h"
#include "shell/graphics_startup.h"
#include "tests/support/fake_graphics_terminal.h"
#include "tests/support/graphics_decoders.h"

namespace {
class GraphicsScreenTest : public FakeTerminalTest {
protected:
    // A little of everything the graph draws.
    static void DrawSomething() {
        SetGraphicsBackground(0);
        SetLineStyle(ThickWidth);
        DrawLine(10, LargestY() - 10, 10, 10);
        SetFillStyle(3);
        FillBar(20, 30, 24, LargestY() - 12);
        SetTextStyle(SmallFont, 4);
        MoveTo(LargestX() - 40, LargestY() - 100);
        WriteGraphicsText("Press");
    }
    ProfileGuard profile_;  // the tests below expect an xterm's, unless they set another
};

TEST_F(GraphicsScreenTest, EachTerminalGetsItsDisplayAndCanvas) {
    struct Case {
        const char* what;
        bool terminal;
        std::string answer;
        TerminalSize size;
        const char* driver;
        int width, height;
        size_t queries;
    } cases[] = {
        {"kitty", true, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", {80, 25, 0, 0}, "EGA-VGA", 640, 480, 1},
        {"xterm as vt340", true, "\x1b[?63;1;2;4;6;9;15;22c", {80, 25, 0, 0}, "AT&T", 640, 480, 1},
        {"tmux", true, "\x1b[?1;2c", {80, 25, 0, 0}, "CGA", 640, 200, 1},
        {"no answer", true, "", {80, 25, 0, 0}, "CGA", 640, 200, 1},
        {"large window", true, "\x1b[?1;2c", {160, 50, 0, 0}, "PC-3720", 720, 350, 1},
        {"not a terminal: nothing asked", false, "\x1b[?63;4c", {80, 25, 0, 0}, "Hercules", 720, 348, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_ = FakeTerminal();
        fake_.terminal = c.terminal;
        fake_.answer = c.answer;
        fake_.size = c.size;
        InstallGraphicsTerminal(&fake_);
        OpenGraphicsScreen();
        ASSERT_TRUE(GraphicsScreenOpen());
        EXPECT_STREQ(GraphicsDisplayName(), c.driver);
        EXPECT_EQ(LargestX(), c.width - 1);
        EXPECT_EQ(LargestY(), c.height - 1);
        EXPECT_EQ(fake_.queries.size(), c.queries);
        if (c.queries > 0) {
            EXPECT_EQ(fake_.queries[0], TerminalQuestions);
            EXPECT_LE(fake_.longestTimeout, 500);
        }
        EXPECT_TRUE(fake_.graphicsUp);
        CloseGraphicsScreen();
        EXPECT_FALSE(fake_.graphicsUp);
        EXPECT_EQ(fake_.begins, 1);
        EXPECT_EQ(fake_.ends, 1);
    }
}

TEST_F(GraphicsScreenTest, ThePictureIsSentOnceUntilItChangesOrIsLost) {
    fake_.answer = "\x1b[4;400;640t\x1b[6;16;8t\x1b[?63;4c";
    OpenGraphicsScreen();
    DrawSomething();
    PresentGraphics();
    std::string first = fake_.written;
    // 640 x 400 pixels less a row of 16 for the image: scale 0.8, so 512 x 384.
    size_t sixel = first.find("\x1bP");
    ASSERT_NE(sixel, std::string::npos);
    EXPECT_TRUE(DecodeSixel(first.substr(sixel)) == ComposePicture(GraphicsPicture(), 512, 384));
    DrawSomething();  // the same picture again
    PresentGraphics();
    EXPECT_TRUE(fake_.written == first) << "sent again";
    fake_.lost = true;  // resized: shown again, and the size asked anew
    PresentGraphics();
    EXPECT_TRUE(fake_.written == first + first) << "not sent again after the loss";
    EXPECT_EQ(fake_.queries.size(), 2u);
    EXPECT_EQ(fake_.queries[1], SizeQuestions);
    FillBar(100, 100, 110, 110);  // a change
    PresentGraphics();
    EXPECT_GT(fake_.written.size(), 2 * first.size());
    size_t before = fake_.written.size();
    CloseGraphicsScreen();
    EXPECT_NE(fake_.written.find("\x1b[2J", before), std::string::npos);  // taken off the screen
    EXPECT_EQ(fake_.ends, 1);
    // A later opening asks nothing new of a terminal it knows, only the window's size.
    OpenGraphicsScreen();
    EXPECT_EQ(fake_.queries.size(), 3u);
    EXPECT_EQ(fake_.queries[2], SizeQuestions);
}

TEST_F(GraphicsScreenTest, ASilentTerminalIsAskedOnlyOnce) {
    OpenGraphicsScreen();
    CloseGraphicsScreen();
    OpenGraphicsScreen();
    EXPECT_EQ(fake_.queries.size(), 1u);
    EXPECT_STREQ(GraphicsDisplayName(), "CGA");
}

TEST_F(GraphicsScreenTest, KittyImageIsPlacedInCellsAndDeletedOnClosing) {
    if (KittyPixelsCompressed && !PngReaderBuilt) GTEST_SKIP() << "built without libpng: the PNG cannot be read back";
    fake_.answer = "\x1b_Gi=31;OK\x1b\\\x1b[4;600;960t\x1b[6;24;12t\x1b[?62;c";
    OpenGraphicsScreen();
    DrawSomething();
    PresentGraphics();
    // 960 x (600 - 24) pixels: the scale is 576 / 480 = 1.2, so 768 x 576 pixels, 64 x 24 cells.
    // With zlib the picture goes as a PNG, which tells its own size.
    EXPECT_NE(fake_.written.find(KittyPixelsCompressed ? "a=T,f=100,i=7431,c=64,r=24,C=1,q=2,m="
                                                       : "a=T,f=24,s=640,v=480,i=7431,c=64,r=24,C=1,q=2,m="),
              std::string::npos);
    EXPECT_NE(fake_.written.find("\x1b[1;9H\x1b_G"), std::string::npos);  // centred: (80 - 64) / 2 + 1
    // Larger than the canvas: the canvas goes as it is and the terminal scales it.
    EXPECT_TRUE(DecodeKitty(fake_.written).canvas == ComposePicture(GraphicsPicture(), 640, 480));
    CloseGraphicsScreen();
    EXPECT_NE(fake_.written.find("\x1b_Ga=d,d=I,i=7431,q=2\x1b\\"), std::string::npos);
}

// A window that shrinks below what the picture can be shown in gets the terminal's size
// notice instead of the picture drawn smaller under texts that keep their size (a kitty
// image taken off first, as the notice's clear need not take it); the picture comes back
// whole once the window grows, with the window's size asked anew.
TEST_F(GraphicsScreenTest, ATooSmallWindowGetsTheNoticeUntilItGrows) {
    struct Case {
        const char* what;
        std::string answer;
        const char* picture;  // what starts each showing of the picture
    } cases[] = {
        {"sixel", "\x1b[4;400;640t\x1b[6;16;8t\x1b[?63;4c", "\x1bP"},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;600;960t\x1b[6;24;12t\x1b[?62;c", "\x1b_Ga=T"},
        {"cells", "", "Press"},
    };
    const std::string kittyRemoval = "\x1b_Ga=d,d=I,i=7431,q=2\x1b\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_ = FakeTerminal();
        fake_.answer = c.answer;
        InstallGraphicsTerminal(&fake_);
        OpenGraphicsScreen();
        DrawSomething();
        PresentGraphics();
        const std::string first = fake_.written;
        ASSERT_NE(first.find(c.picture), std::string::npos) << first;

        fake_.written.clear();
        fake_.size = {60, 20, 0, 0};
        fake_.tooSmall = true;
        fake_.lost = true;
        PresentGraphics();
        const bool kitty = std::string(c.what) == "kitty";
        EXPECT_EQ(fake_.written, (kitty ? kittyRemoval : "") + "[notice]");
        EXPECT_EQ(fake_.queries.size(), 1u) << "a window too small is not measured";
        // Waits that end without a change, and a further resize within the notice.
        PresentGraphics();
        fake_.size = {50, 20, 0, 0};
        fake_.lost = true;
        PresentGraphics();
        EXPECT_EQ(fake_.written.find(c.picture), std::string::npos) << "no picture under the notice";
        EXPECT_EQ(fake_.written.find(kittyRemoval, kittyRemoval.size()), std::string::npos) << "taken off once";

        fake_.written.clear();
        fake_.size = {80, 25, 0, 0};
        fake_.tooSmall = false;
        fake_.lost = true;
        PresentGraphics();
        EXPECT_TRUE(fake_.written == first) << "the picture as it was first shown";
        EXPECT_EQ(fake_.queries.size(), std::string(c.what) == "cells" ? 1u : 2u);
        CloseGraphicsScreen();
    }
}

TEST_F(GraphicsScreenTest, CellDisplaysWriteTheTextAsCharacters) {
    OpenGraphicsScreen();  // no answer: colour cells, 640 x 200 in 80 x 25 cells of 8 x 8 pixels
    ASSERT_EQ(CharacterColumns(), 80);
    ASSERT_EQ(CharacterRows(), 25);
    DrawSomething();
    EXPECT_EQ(GraphicsPicture().texts.size(), 1u);
    const Canvas& canvas = GraphicsPicture().canvas;
    int white = 0;  // neither the text nor the line is stroked on the canvas, or they would show as blocks
    for (std::uint8_t pixel : canvas.Pixels()) white += pixel == 15;
    EXPECT_EQ(white, 0);
    PresentGraphics();
    EXPECT_NE(fake_.written.find("Press"), std::string::npos);
    CellScreen screen = DecodeCells(fake_.written, 80, 25);
    // The bar, x 20..24 and y 30..187: half of column 2 across, and whole rows 4..22 down.
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
            bool bar = column == 2 && row >= 4 && row <= 22;
            EXPECT_EQ(screen.At(column, row).background == 3, bar);
        }
    // The line at x 10 from y 10 to 189: one column of line characters.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.At(1, row).ch, U'\u2502') << row;
}

// xterm started with -ti vt340 answers neither CSI 14 t nor CSI 16 t, and tells the
// size of its window in TIOCGWINSZ with its border of 2 pixels on each side: its cells
// are 6 x 13 pixels, the window 6 columns + 4 by 13 rows + 4. With its window
// operations allowed it tells the text area and the cell exactly.
TEST_F(GraphicsScreenTest, TheSixelImageLeavesTheLastRowFreeWhateverSizeTheTerminalTells) {
    struct Size {
        int columns, rows;
    } sizes[] = {{90, 30}, {100, 30}, {100, 35}, {120, 40}, {80, 25}};
    enum class Told { WindowWithBorder, AreaWithBorderAlone, TextAreaAndCell, BorderInBoth };
    for (const Size& z : sizes)
        for (Told told :
             {Told::WindowWithBorder, Told::AreaWithBorderAlone, Told::TextAreaAndCell, Told::BorderInBoth}) {
            std::string columns = std::to_string(z.columns), rows = std::to_string(z.rows);
            SCOPED_TRACE(columns + " x " + rows + ", case " + std::to_string(static_cast<int>(told)));
            int width = 6 * z.columns, height = 13 * z.rows;
            fake_ = FakeTerminal();
            fake_.size = {z.columns, z.rows, 0, 0};
            std::string da1 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
            switch (told) {
                case Told::WindowWithBorder:  // xterm -ti vt340 as it comes
                    fake_.size.pixelWidth = width + 4;
                    fake_.size.pixelHeight = height + 4;
                    fake_.answer = da1;
                    break;
                case Told::AreaWithBorderAlone:  // no TIOCGWINSZ pixels, CSI 14 t with the border
                    fake_.answer = "\x1b[4;" + std::to_string(height + 4) + ";" + std::to_string(width + 4) + "t" + da1;
                    break;
                case Told::TextAreaAndCell:  // xterm with its window operations allowed
                    fake_.size.pixelWidth = width + 4;
                    fake_.size.pixelHeight = height + 4;
                    fake_.answer =
                        "\x1b[4;" + std::to_string(height) + ";" + std::to_string(width) + "t\x1b[6;13;6t" + da1;
                    break;
                case Told::BorderInBoth:
                    fake_.size.pixelWidth = width + 4;
                    fake_.size.pixelHeight = height + 4;
                    fake_.answer = "\x1b[4;" + std::to_string(height + 2) + ";" + std::to_string(width + 2) + "t" + da1;
                    break;
            }
            InstallGraphicsTerminal(&fake_);
            OpenGraphicsScreen();
            ASSERT_STREQ(GraphicsDisplayName(), "AT&T");
            DrawSomething();
            PresentGraphics();
            size_t dcs = fake_.written.find("\x1bP");
            ASSERT_NE(dcs, std::string::npos);
            Canvas image = DecodeSixel(fake_.written.substr(dcs));
            int room = (z.rows - 1) * 13;  // the rows above the last one
            EXPECT_LE(image.Height(), room);
            EXPECT_GT(image.Height(), room - 6) << "no more margin than a band of six pixels";
            EXPECT_EQ(image.Height() % 6, 0);
            EXPECT_LE(image.Width(), width);
            // Drawn from the top row, centred.
            int imageColumns = (image.Width() + 3) / 6;
            std::string at = "\x1b[1;" + std::to_string((z.columns - imageColumns) / 2 + 1) + "H\x1bP";
            EXPECT_NE(fake_.written.find(at), std::string::npos);
            CloseGraphicsScreen();
        }
}

TEST_F(GraphicsScreenTest, UnderAMultiplexerOrOnTheLinuxConsoleNoEscapeStringIsSent) {
    struct Case {
        const char* what;
        TerminalProfile profile;
        std::string answer;
        const char* driver;
    } cases[] = {
        {"tmux", ProfileFrom(nullptr, "tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, "UTF-8"), "\x1b[?1;2c",
         "CGA"},
        {"tmux that shows sixel", ProfileFrom(nullptr, "tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, "UTF-8"),
         "\x1b[?1;2;4c", "AT&T"},
        {"GNU screen", ProfileFrom(nullptr, "screen", nullptr, "1234.pts-0.host", "UTF-8"), "\x1b[?1;2c", "CGA"},
        {"a kitty answer let through is not taken", ProfileFrom(nullptr, "screen", nullptr, "1234.pts-0.host", "UTF-8"),
         "\x1b_Gi=31;OK\x1b\\\x1b[?1;2c", "CGA"},
        {"Linux console", ProfileFrom(nullptr, "linux", nullptr, nullptr, "UTF-8"), "\x1b[?6c", "CGA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileGuard guard(c.profile);
        fake_ = FakeTerminal();
        fake_.answer = c.answer;
        InstallGraphicsTerminal(&fake_);
        OpenGraphicsScreen();
        EXPECT_STREQ(GraphicsDisplayName(), c.driver);
        DrawSomething();
        PresentGraphics();
        CloseGraphicsScreen();
        ASSERT_EQ(fake_.queries.size(), 1u);
        const std::string& request = fake_.queries[0];
        EXPECT_NE(request.find("\x1b[c"), std::string::npos);  // primary device attributes
        for (const std::string& sent : {request, fake_.written})
            for (const char* string : {"\x1b_", "\x1b]", "\x1bk", "\x1bX", "\x1b^"})  // APC, OSC, title, SOS, PM
                EXPECT_EQ(sent.find(string), std::string::npos) << "sent " << string + 1;
    }
}

TEST_F(GraphicsScreenTest, CellColoursGoByTheProfilesDepthAndCharacters) {
    struct Case {
        const char* what;
        TerminalProfile profile;
        std::string brownSgr;
        Rgb shown;  // what the terminal shows for brown, where the colour is given as RGB
        bool ascii;
    } cases[] = {
        {"24-bit",
         ProfileFrom("truecolor", "xterm-256color", nullptr, nullptr, "UTF-8"),
         "48;2;170;85;0",
         {170, 85, 0},
         false},
        {"256", ProfileFrom(nullptr, "xterm-256color", nullptr, nullptr, "UTF-8"), "48;5;130", {175, 95, 0}, false},
        // xterm shows ANSI colour 3 as yellow: brown comes from the 256, as on the text screens.
        {"16, xterm", ProfileFrom(nullptr, "xterm", nullptr, nullptr, "UTF-8"), "48;5;130", {175, 95, 0}, false},
        {"16, Linux console", ProfileFrom(nullptr, "linux", nullptr, nullptr, "UTF-8"), "43", Palette[6], false},
        {"not UTF-8",
         ProfileFrom(nullptr, "xterm-256color", nullptr, nullptr, "ISO-8859-1"),
         "48;5;130",
         {175, 95, 0},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileGuard guard(c.profile);
        fake_ = FakeTerminal();
        InstallGraphicsTerminal(&fake_);
        OpenGraphicsScreen();
        DrawSomething();
        SetFillStyle(6);
        FillBar(64, 64, 79, 79);  // cells (8,8) to (9,9) in brown
        PresentGraphics();
        EXPECT_NE(fake_.written.find("\x1b[" + c.brownSgr + "m"), std::string::npos);
        CellScreen screen = DecodeCells(fake_.written, 80, 25);
        EXPECT_EQ(screen.At(8, 8).background, 6);
        EXPECT_EQ(screen.BackgroundAt(9, 9), c.shown);
        EXPECT_EQ(screen.At(1, 5).ch, c.ascii ? U'|' : U'\u2502');
        bool ascii = std::all_of(fake_.written.begin(), fake_.written.end(),
                                 [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        EXPECT_EQ(ascii, c.ascii);
        CloseGraphicsScreen();
    }
}
}  // namespace
